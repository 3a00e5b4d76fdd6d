#pragma once

#include "kestrune/core/KestruneAudioProcessor.h"

#include <atomic>

namespace testsupport
{
    /** A small product of the family's own, for the tests of what the family does whatever the
        product: a frequency, the product's own bypass, two plain settings, a choice, a switch
        and a display option; four factory presets and eight user slots; a stereo effect that
        scales its signal by the level (doubled by the boost) in chunks of 32 samples, handing
        parameters over between them as every product of the family does. */
    class TestProduct : public KestruneAudioProcessor
    {
    public:
        enum ParameterIndex
        {
            toneIndex = 0,      // 1 to 20 kHz, 8 kHz at first; follows the sample rate
            bypassIndex,        // the one the host's bypass stands for
            levelIndex,         // 0 to 100 %, one decimal, 100 at first
            widthIndex,         // 0 to 200 %, one decimal, 100 at first
            modeIndex,          // "Soft", "Medium" or "Hard"
            boostIndex,         // off or on
            meterIndex,         // a display option: on at first, neither automated nor undone
            numParameters
        };

        /** The name the host sees; also names the settings file and the state element. */
        static constexpr const char* title = "Kestrune Test";
        /** Its version, as a build would give it. */
        static constexpr const char* version = "2.3.4";

        /** "Default", "Bright", "Subtle", "Boosted", then "USER001" to "USER008". */
        static constexpr int numFactoryPresets = 4;
        static constexpr int numUserPresets = 8;

        static constexpr int chunkSize = 32;

        explicit TestProduct (const juce::String& productTitle = title);

        /** The description of a test product of that title: six data ids (it captures none),
            no help of its own, a page name of its own. */
        static ProductDescription describe (const juce::String& productTitle = title);

        /** The parameters and presets, as a product's factory builds them. */
        static std::unique_ptr<ParamManager> createParamManager();

        void parameterChanged (int index) override;
        void processDoubleBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;

        /** Whether the family's editor says it is open and showing. */
        void setEditorOpen (bool isOpen) noexcept override   { editorOpen = isOpen; }
        bool isEditorOpen() const noexcept                   { return editorOpen.load(); }

        /** What the parameters handed over so far make of the signal. */
        double getGain() const noexcept     { return gain; }
        bool isBypassOn() const noexcept    { return bypassOn; }

    private:
        double gain = 1.0;
        bool bypassOn = false;
        std::atomic<bool> editorOpen { false };
    };
}
