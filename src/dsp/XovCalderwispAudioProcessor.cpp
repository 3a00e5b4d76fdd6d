/*
 * Builds the plug-in's parameters, preset slots and buses, and leaves the audio buffer as it
 * arrives. The constructor passes the results of two static functions to the base class, which
 * takes them before this class's own part exists. In createParamManager() the order matters: the
 * parameters come first, since the preset slots are filled from their values, and the slots are
 * named before the presets are finished.
 */
#include "dsp/XovCalderwispAudioProcessor.h"

#include "core/ParameterKinds.h"
#include "dsp/SlopeParameter.h"

namespace
{
    // Shared by the three analyser switches, to keep display choices out of host automation and
    // the undo history.
    constexpr uint32_t displayOption = Parameter::notAutomatable | Parameter::noUndo;
}

XovCalderwispAudioProcessor::XovCalderwispAudioProcessor()
    : KestruneAudioProcessor (createParamManager(), makeBuses())
{
}

XovCalderwispAudioProcessor::~XovCalderwispAudioProcessor() = default;

juce::AudioProcessor::BusesProperties XovCalderwispAudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

std::unique_ptr<ParamManager> XovCalderwispAudioProcessor::createParamManager()
{
    auto manager = std::make_unique<ParamManager> (numParameters, numFactoryPresets, numUserPresets);
    auto& params = manager->params;

    // Created in this order; each goes to its index.
    params.set (freqIndex, std::make_unique<FrequencyParameter> ("freq", "Frequency", "Hz", 2, "", 16000.0, 30000.0, 21000.0, Parameter::sampleRateDependent));
    // This switch alone carries the bypassParameter flag; Bypass All is created with no flags.
    params.set (bypassIndex, std::make_unique<BooleanParameter> ("bypass", "Bypass", "", "Off|On", 0.0, Parameter::bypassParameter));
    params.set (bypassAllIndex, std::make_unique<BooleanParameter> ("bypassAll", "Bypass All", "", "Off|On", 0.0, 0));
    params.set (analyserInIndex, std::make_unique<BooleanParameter> ("analyserIn", "Analyser In", "", "Off|On", 1.0, displayOption));
    params.set (analyserOutIndex, std::make_unique<BooleanParameter> ("analyserOut", "Analyser Out", "", "Off|On", 1.0, displayOption));
    // Mix is created before Slope although its index comes after it, so adding by position instead
    // of by index would swap the two.
    params.set (mixIndex, std::make_unique<Parameter> ("mix", "Mix", "%", 1, "", 0.0, 100.0, 100.0, 0));
    params.set (slopeIndex, std::make_unique<SlopeParameter> ("slope", "Slope", "%", 1, "", 0.0, 100.0, 100.0, 0));
    params.set (dynamicIndex, std::make_unique<BooleanParameter> ("dynamic", "Dynamic", "", "Off|On", 0.0, 0));
    params.set (nyquistZeroIndex, std::make_unique<BooleanParameter> ("nyquistZero", "Nyquist Zero", "", "Off|On", 0.0, 0));
    params.set (analyserTiltIndex, std::make_unique<BooleanParameter> ("analyserTilt", "Analyser Tilt", "", "Off|On", 0.0, displayOption));
    params.set (analyzerSmoothingIndex, std::make_unique<DiscreteParameter> ("analyzerSmoothing", "Analyzer Smoothing", "", 0, 2, 0, "Raw|1/12 oct|1/3 oct"));

    // Each entry is dereferenced here, so every index must have its parameter by now. Those that
    // report a step count keep their own steps and get no default snap points.
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getNumSteps() == 0)
            params[i]->createDefaultSnapPoints();

    // Every slot starts with its placeholder name and the construction values.
    manager->fillPresetSlotsFromParameters();
    // With 6 factory slots, slot 0 is "Default", slots 1 to 5 become PRST001 to PRST005, and slot
    // 6 becomes USER001, as 6 - 6 + 1 = 1.
    for (int slot = 0; slot < manager->getNumPresets(); ++slot)
    {
        auto& state = manager->presets[(size_t) slot];
        if (slot == 0)
            state.name = "Default";
        else if (slot < numFactoryPresets)
            state.name = juce::String::formatted ("PRST%03d", slot);
        else
            state.name = juce::String::formatted ("USER%03d", slot - numFactoryPresets + 1);
    }

    manager->finishBuiltPresets();
    return manager;
}

bool XovCalderwispAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();

    // Mono to mono and stereo to stereo pass; mono to stereo is refused because both sides must
    // match, and a disabled main bus fits neither set.
    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void XovCalderwispAudioProcessor::processDoubleBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool)
{
    // Audio passes unchanged until the filter engine takes over.
}

void XovCalderwispAudioProcessor::parameterChanged (int)
{
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor and deletes it.
    return new XovCalderwispAudioProcessor();
}
