// The base editor's settings window: opening it with the current state, and applying the
// changes it reports.

#include "kestrune/editor/KestruneEditor.h"

#include "kestrune/core/KestruneAudioProcessor.h"
#include "kestrune/core/StateController.h"
#include "kestrune/editor/SettingsOverlay.h"
#include "kestrune/editor/UpdateCheck.h"

using namespace juce;

// Fills a settings overlay from the processor, its global parameters and the state controller's
// configuration, then hands it to the dialog. Changes come back later as message strings:
// handleSettingsAction looks up the open overlay again, reads the controls the message concerns
// and writes their values to where they are kept. The two directions must agree on each encoding,
// such as 1 for linear sliders, or a reopened window would show a different choice from the one
// made.
void KestruneEditor::settingsButtonClicked()
{
    showSettingsOverlay();
}

void KestruneEditor::showSettingsOverlay()
{
    String incrementMode;
    stateController->getConfigValue ("sliderIncrement", "mode", {}, incrementMode);
    const int latency = kestruneProcessor.getDisplayedLatencySamples();

    auto overlay = std::make_unique<SettingsOverlay> ("SETTINGS", kestruneProcessor.wrapperType, kestruneProcessor.getDescription(),
                                                      stateController, this);
    auto& globals = kestruneProcessor.getGlobalParams();

    // Nothing here notifies: filling in the state must not report changes back.
    const bool linear = globals.getParameter (GlobalParamList::sliderModeIndex).getIntValue() == 1;
    // Only the value 1 means linear; any other value shows as velocity mode.
    overlay->velocityModeButton.setToggleState (! linear, dontSendNotification);
    overlay->linearModeButton.setToggleState (linear, dontSendNotification);

    // Exact float comparison works because 1.0, 1.25 and 1.5 have exact binary forms. Any other
    // scale, say 1.1, leaves all three buttons off.
    overlay->scale100Button.setToggleState (scale == 1.0f, dontSendNotification);
    overlay->scale125Button.setToggleState (scale == 1.25f, dontSendNotification);
    overlay->scale150Button.setToggleState (scale == 1.5f, dontSendNotification);

    const bool continuousOnLeft = UpdateCheck::leadingInteger (incrementMode) == 0;
    overlay->mouseToggle.setToggleState (continuousOnLeft, dontSendNotification);
    overlay->invertButtonsToggle.setToggleState (! continuousOnLeft, dontSendNotification);

    overlay->dragSensitivitySlider.setValue (globals.getParameter (GlobalParamList::mouseSensitivityIndex).getIntValue(), dontSendNotification);
    overlay->checkDailyToggle.setToggleState (globals.getParameter (GlobalParamList::checkForUpdateIndex).getBoolValue(), dontSendNotification);
    overlay->highestQualityToggle.setToggleState (kestruneProcessor.isAlwaysHighestQuality(), dontSendNotification);

    overlay->latencySamples = latency;
    overlay->sampleRate = kestruneProcessor.getCurrentSampleRate();

    // Only the exact text "1" counts as on; "yes" or "01" would show as off.
    const auto flagOn = [this] (const char* key)
    {
        String value ("0");
        stateController->getConfigValue ("on_load", key, {}, value);
        return value == "1";
    };
    overlay->aaxStepModeToggle.setToggleState (flagOn ("AAX_stepped_force_old_behavior"), dontSendNotification);
    overlay->aaxPluginIdToggle.setToggleState (flagOn ("AAX_useLegacyPluginID"), dontSendNotification);

    overlay->aboutText.setText (SettingsOverlay::makeAboutText (kestruneProcessor.wrapperType, getVersionText()), false);
    // Reads the two overlay fields back, so they must be assigned before this.
    overlay->processingInfo.setText (SettingsOverlay::makeProcessingText (overlay->latencySamples, overlay->sampleRate), false);
    overlay->updateStatusText ({});

    // Sends no request: it compares the stored version with the running one and refreshes
    // updateAvailable, which the marker needs next.
    compareVersions();
    overlay->updateMarker.setVisible (updateAvailable);

    // The unique_ptr gives up ownership here, so the overlay must be completely filled in by now.
    showOverlayInDialog (overlay.release());
}

// Returns false only for a message outside the list, and true even when nothing could be applied.
bool KestruneEditor::handleSettingsAction (const String& message)
{
    // A new action needs an entry here as well as a branch below; with the entry alone it would be
    // consumed without effect.
    static const StringArray handled { "changeSettings_scale", "changeSettings_sliderMode", "changeSettings_sliderIncrementMode",
                                       "changeSettings_mouseSensitivity", "changeSettings_checkForUpdate",
                                       "changeSettings_useHighestQualityRendering" };
    if (! handled.contains (message))
        return false;

    // The cast gives null both when no overlay is open and when it is of another type.
    auto* settings = dynamic_cast<SettingsOverlay*> (getOpenDialogOverlay());
    if (settings == nullptr)
        return true;

    auto& globals = kestruneProcessor.getGlobalParams();
    // Takes the plain value and converts it with the parameter's own normalise, since the setter
    // expects the normalised form.
    const auto setGlobal = [&globals] (int index, double plain)
    {
        auto& parameter = globals.getParameter (index);
        parameter.setNormalisedValue (true, 0xffff, parameter.normalise (plain));
    };

    if (message == "changeSettings_scale")
    {
        // The 100 button is never read: 1.0 is the result when neither of the others is on.
        setScale (settings->scale125Button.getToggleState() ? 1.25f : settings->scale150Button.getToggleState() ? 1.5f : 1.0f);
    }
    else if (message == "changeSettings_sliderMode")
    {
        setGlobal (GlobalParamList::sliderModeIndex, settings->linearModeButton.getToggleState() ? 1.0 : 0.0);
        globals.saveAndStamp();
    }
    else if (message == "changeSettings_sliderIncrementMode")
    {
        // "0" stands for mouseToggle being on, the reverse of the usual flag; showSettingsOverlay
        // decodes it the same way.
        stateController->setConfigValue ("sliderIncrement", "mode", settings->mouseToggle.getToggleState() ? "0" : "1");
        sliderModePending = true;
    }
    else if (message == "changeSettings_mouseSensitivity")
    {
        // The cast to int drops any fraction, so 57.9 is stored as 57.
        setGlobal (GlobalParamList::mouseSensitivityIndex, (double) (int) settings->dragSensitivitySlider.getValue());
        globals.saveAndStamp();
    }
    else if (message == "changeSettings_checkForUpdate")
    {
        const double on = settings->checkDailyToggle.getToggleState() ? 1.0 : 0.0;
        // One toggle drives both parameters, but only checkForUpdateIndex is read back when the
        // window opens.
        setGlobal (GlobalParamList::checkForUpdateIndex, on);
        setGlobal (GlobalParamList::showUpdateNotificationsIndex, on);
        globals.saveAndStamp();
    }
    else if (message == "changeSettings_useHighestQualityRendering")
    {
        const bool on = settings->highestQualityToggle.getToggleState();
        kestruneProcessor.setAlwaysHighestQuality (on);
        // Stored as "yes" or "no", unlike the "1" that flagOn looks for.
        stateController->setConfigValue ("rendering", "always_highest_quality", on ? "yes" : "no");
    }
    return true;
}
