#pragma once

#include "core/ParamManager.h"
#include "core/ProductSettingsStore.h"

#include <memory>

/** Owner of the product's parameter manager: presets, A/B states, undo and the product
    settings go through it. */
class StateController
{
public:
    /** Takes the manager built by the product's factory and loads the user presets from the
        product settings file "<product title>.conf". */
    StateController (std::unique_ptr<ParamManager> manager, const juce::String& productTitle,
                     ProductSettingsStore& store = ProductSettingsStore::getProcessStore());
    virtual ~StateController() = default;

    ParamManager& getParamManager() noexcept             { return *paramManager; }
    const ParamManager& getParamManager() const noexcept { return *paramManager; }
    ParamList& getParams() noexcept                      { return paramManager->params; }

    /** Guards presets, A/B states and the undo history; taken before the settings file lock. */
    juce::CriticalSection stateMutex;

    /** "<product title>.conf" */
    const juce::String confFileName;

    /** Full path of the product settings file in the per-user data folder. */
    juce::File getConfFilePath() const;

    //==============================================================================
    /** Product settings (sections and keys of the product settings file), shared by every
        instance in the process through one cached document. */
    bool getConfigValue (const juce::String& section, const juce::String& key, const juce::String& alternativeKey, juce::String& out);
    bool setConfigValue (const juce::String& section, const juce::String& key, const juce::String& value);

    /** Moves whenever the product settings were loaded or written; an editor compares it with
        configGenerationSeen and re-reads its settings when they differ. */
    uint32_t getConfigGeneration() const noexcept        { return settingsStore.getConfigGeneration(); }
    uint32_t configGenerationSeen = 0;

    ProductSettingsStore& getSettingsStore() noexcept    { return settingsStore; }

private:
    ProductSettingsStore& settingsStore;
    std::unique_ptr<ParamManager> paramManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateController)
};
