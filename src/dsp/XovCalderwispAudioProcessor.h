#pragma once

#include "core/KestruneAudioProcessor.h"

/** XOV Calderwisp: a steep linear-phase low-pass that removes content above the audible band. */
class XovCalderwispAudioProcessor : public KestruneAudioProcessor
{
public:
    /** Parameter indices: the product's vocabulary for the DSP and the editor data. */
    enum ParameterIndex
    {
        freqIndex = 0,
        bypassIndex,
        bypassAllIndex,
        analyserInIndex,
        analyserOutIndex,
        slopeIndex,
        mixIndex,
        dynamicIndex,
        nyquistZeroIndex,
        analyserTiltIndex,
        analyzerSmoothingIndex,
        numParameters
    };

    static constexpr int numFactoryPresets = 6;
    static constexpr int numUserPresets = 30;

    XovCalderwispAudioProcessor();
    ~XovCalderwispAudioProcessor() override;

    static std::unique_ptr<ParamManager> createParamManager();

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void processDoubleBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;
    void parameterChanged (int index) override;

private:
    static BusesProperties makeBuses();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XovCalderwispAudioProcessor)
};
