#include "core/StateController.h"

StateController::StateController (std::unique_ptr<ParamManager> manager, const juce::String& productTitle)
    : configFileName (productTitle + ".conf"),
      paramManager (std::move (manager))
{
    jassert (paramManager != nullptr);
}
