#pragma once

#include "core/ParamManager.h"

#include <memory>

/** Owner of the product's parameter manager: presets, A/B states, undo and the product
    settings go through it. */
class StateController
{
public:
    StateController (std::unique_ptr<ParamManager> manager, const juce::String& productTitle);
    virtual ~StateController() = default;

    ParamManager& getParamManager() noexcept         { return *paramManager; }
    const ParamManager& getParamManager() const noexcept { return *paramManager; }
    ParamList& getParams() noexcept                  { return paramManager->params; }

    /** Guards presets, A/B states and the undo history. */
    juce::CriticalSection stateMutex;

    /** "<product title>.conf" */
    const juce::String configFileName;

private:
    std::unique_ptr<ParamManager> paramManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateController)
};
