/*
 * Defines a small product with fixed parameters and presets and a plain gain as its effect. The
 * factory places each parameter at its enum index, fills the preset slots from them and then
 * alters single values in the factory presets. While audio runs, each chunk is scaled and then
 * parameter changes are dispatched; parameterChanged turns them into gain and bypassOn, which
 * later chunks read.
 */
#include "support/kestrune/TestProduct.h"

#include "kestrune/core/ParameterKinds.h"

namespace testsupport
{

// The manager and the description are made by static methods because the base class needs them
// before this object's own members exist.
TestProduct::TestProduct (const juce::String& productTitle)
    : KestruneAudioProcessor (createParamManager(),
                              BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                              describe (productTitle))
{
}

ProductDescription TestProduct::describe (const juce::String& productTitle)
{
    ProductDescription d;
    d.title = productTitle;
    d.version = version;
    d.numDataIds = 6;
    d.productLineName = "Kestrune test products";
    d.webPage = "kestrune-test";
    return d;
}

std::unique_ptr<ParamManager> TestProduct::createParamManager()
{
    auto manager = std::make_unique<ParamManager> (numParameters, numFactoryPresets, numUserPresets);
    auto& params = manager->params;

    // Each parameter must sit at its enum index, since the presets, parameterChanged and the tests
    // look it up by that number.
    params.set (toneIndex, std::make_unique<FrequencyParameter> ("tone", "Tone", "Hz", 2, "", 1000.0, 20000.0, 8000.0, Parameter::sampleRateDependent));
    params.set (bypassIndex, std::make_unique<BooleanParameter> ("bypass", "Bypass", "", "Off|On", 0.0, Parameter::bypassParameter));
    params.set (levelIndex, std::make_unique<Parameter> ("level", "Level", "%", 1, "", 0.0, 100.0, 100.0, 0));
    params.set (widthIndex, std::make_unique<Parameter> ("width", "Width", "%", 1, "", 0.0, 200.0, 100.0, 0));
    params.set (modeIndex, std::make_unique<DiscreteParameter> ("mode", "Mode", "", 0, 2, 0, "Soft|Medium|Hard"));
    params.set (boostIndex, std::make_unique<BooleanParameter> ("boost", "Boost", "", "Off|On", 0.0, 0));
    params.set (meterIndex, std::make_unique<BooleanParameter> ("meter", "Meter", "", "Off|On", 1.0,
                                                                Parameter::notAutomatable | Parameter::noUndo));

    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getNumSteps() == 0)
            params[i]->createDefaultSnapPoints();

    // Comes after all parameters are set and before single preset values are changed, so that
    // those changes are laid over the filled slots.
    manager->fillPresetSlotsFromParameters();

    const char* factoryNames[] = { "Default", "Bright", "Subtle", "Boosted" };
    // Slots 0 to 3 take the factory names. Slot 4 gives 4 - 4 + 1 = 1, so "USER001", and slot 11
    // gives "USER008".
    for (int slot = 0; slot < manager->getNumPresets(); ++slot)
        manager->presets[(size_t) slot].name = slot < numFactoryPresets
                                                   ? juce::String (factoryNames[slot])
                                                   : juce::String::formatted ("USER%03d", slot - numFactoryPresets + 1);

    // The default preset differs from the built values, as a product's usually does.
    auto& presets = manager->presets;
    presets[0].setValue (widthIndex, 50.0);
    // Values are in the parameter's own terms: 16000 Hz here, and the choice 2 below is "Hard".
    // This preset leaves the width alone, unlike the other three, which set it to 50.
    presets[1].setValue (toneIndex, 16000.0);
    presets[1].setValue (modeIndex, 2.0);
    presets[2].setValue (levelIndex, 40.0);
    presets[2].setValue (widthIndex, 50.0);
    presets[2].setValue (modeIndex, 1.0);
    presets[3].setValue (toneIndex, 4000.0);
    presets[3].setValue (widthIndex, 50.0);
    presets[3].setValue (boostIndex, 1.0);

    manager->finishBuiltPresets();
    return manager;
}

void TestProduct::parameterChanged (int index)
{
    if (index == bypassIndex)
        bypassOn = getParameterAt (bypassIndex).getBoolValue();

    // Either parameter recomputes the whole product, so the order in which they arrive does not
    // matter. A level of 40 with the boost on gives 40 / 100 * 2 = 0.8. Tone, width, mode and
    // meter do not touch the signal.
    if (index == levelIndex || index == boostIndex)
        gain = getParameterAt (levelIndex).getValue() / 100.0 * (getParameterAt (boostIndex).getBoolValue() ? 2.0 : 1.0);
}

void TestProduct::processDoubleBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed)
{
    const int total = buffer.getNumSamples();

    // A block of 100 samples runs as chunks of 32, 32, 32 and 4; an empty block does nothing and
    // dispatches nothing.
    for (int start = 0; start < total; start += chunkSize)
    {
        const int n = juce::jmin (chunkSize, total - start);

        // Either the host's bypass or the product's own leaves the samples as they came. bypassOn
        // is read anew for each chunk, so a change can take hold within a block.
        if (! (bypassed || bypassOn))
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.applyGain (c, start, n, gain);

        // Runs for bypassed chunks as well, since the change that ends the product's own bypass
        // has to get through. What is handed over here applies from the next chunk on, without a
        // ramp.
        dispatchParameterChangesInBlock (n);
    }
}

}
