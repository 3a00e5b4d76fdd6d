#pragma once

// Shared by the preset, settings and undo tests: a fresh per-user data folder per test
// and a small parameter manager with one parameter of each kind that matters to states.

#include "kestrune/core/ParamManager.h"
#include "kestrune/core/ParameterKinds.h"
#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/SettingsFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace testsupport
{
    /** Every test starts with an empty data folder and no cached settings document. */
    class FreshDataFolderTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File (useFreshDataFolder());
            ProductSettingsStore::getProcessStore().releaseCache();
        }

        void TearDown() override
        {
            ProductSettingsStore::getProcessStore().releaseCache();
            folder.deleteRecursively();
        }

        juce::File dataFile (const juce::String& name) const  { return SettingsFile::getConfigPath (name); }

        static juce::String readText (const juce::File& file)  { return file.loadFileAsString(); }

        void writeText (const juce::String& name, const juce::String& text) const
        {
            SettingsFile::getConfigPath().createDirectory();
            ASSERT_TRUE (dataFile (name).replaceWithText (text, false, false, nullptr));
        }

        juce::File folder;
    };

    /** Indices of the small manager's parameters. */
    enum SmallIndex { smallFreq, smallMix, smallKept, smallHidden, smallGain, smallSwitch, smallCount };

    constexpr int smallFactorySlots = 3;
    constexpr int smallUserSlots = 4;

    /** A manager built the way a product's factory builds one: a frequency, a plain parameter, a
        parameter kept on recall, one never stored, one with an alternative id, a switch without
        undo; three factory slots ("Default", "Bright", "Dark") and four user slots. */
    inline std::unique_ptr<ParamManager> makeSmallManager()
    {
        auto manager = std::make_unique<ParamManager> (smallCount, smallFactorySlots, smallUserSlots);
        auto& params = manager->params;
        params.set (smallFreq, std::make_unique<FrequencyParameter> ("freq", "Frequency", "Hz", 2, "", 16000.0, 30000.0, 21000.0, 0));
        params.set (smallMix, std::make_unique<Parameter> ("mix", "Mix", "%", 1, "", 0.0, 100.0, 100.0, 0));
        params.set (smallKept, std::make_unique<Parameter> ("kept", "Kept", "", 0, "", 0.0, 10.0, 5.0, Parameter::keepOnRecall));
        params.set (smallHidden, std::make_unique<Parameter> ("hidden", "Hidden", "", 0, "", 0.0, 10.0, 1.0, Parameter::notStored));
        params.set (smallGain, std::make_unique<Parameter> ("gain|volume", "Gain", "dB", 1, "", -24.0, 24.0, 0.0, 0));
        params.set (smallSwitch, std::make_unique<BooleanParameter> ("display", "Display", "", "Off|On", 1.0, Parameter::noUndo | Parameter::notAutomatable));

        manager->fillPresetSlotsFromParameters();

        const char* names[] = { "Default", "Bright", "Dark" };
        for (int slot = 0; slot < manager->getNumPresets(); ++slot)
            manager->presets[(size_t) slot].name = slot < smallFactorySlots ? juce::String (names[slot])
                                                                            : juce::String::formatted ("USER%03d", slot - smallFactorySlots + 1);

        // Two factory presets that differ from the default.
        manager->presets[1].setValue (smallFreq, 25000.0);
        manager->presets[1].setValue (smallMix, 80.0);
        manager->presets[2].setValue (smallFreq, 18000.0);
        manager->presets[2].setValue (smallGain, -6.0);

        manager->finishBuiltPresets();
        return manager;
    }
}
