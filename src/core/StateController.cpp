/*
 * Owns the parameter manager and ties it to a settings store: construction loads the user presets,
 * and later reads and writes of settings go to the store under this product's file name.
 */
#include "core/StateController.h"

#include "core/SettingsFile.h"

StateController::StateController (std::unique_ptr<ParamManager> manager, const juce::String& productTitle,
                                  ProductSettingsStore& store)
    : confFileName (productTitle + ".conf"),
      settingsStore (store),
      paramManager (std::move (manager))
{
    jassert (paramManager != nullptr);
    paramManager->settingsStore = &settingsStore;

    // Two threads that took these locks in opposite orders could deadlock. Both are held until the
    // constructor returns.
    const juce::ScopedLock sl (stateMutex);
    const ProductSettingsStore::ScopedFileLock fl (settingsStore);
    paramManager->loadUserPresets (confFileName);
}

juce::File StateController::getConfFilePath() const
{
    return SettingsFile::getConfigPath (confFileName);
}

bool StateController::getConfigValue (const juce::String& section, const juce::String& key, const juce::String& alternativeKey, juce::String& out)
{
    return settingsStore.getConfigValue (confFileName, section, key, alternativeKey, out);
}

bool StateController::setConfigValue (const juce::String& section, const juce::String& key, const juce::String& value)
{
    return settingsStore.setConfigValue (confFileName, section, key, value);
}
