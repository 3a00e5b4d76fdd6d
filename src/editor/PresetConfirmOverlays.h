#pragma once

#include "editor/WindowOverlay.h"

class StateController;

/** Asks before the current state becomes the default preset: "Yes, overwrite" sends
    "overwriteDefaultPresetOverlay_overwrite", then asks to be closed; "Cancel" only closes. */
class OverwriteDefaultPresetOverlay  : public WindowOverlay,
                                       public juce::ChangeListener
{
public:
    explicit OverwriteDefaultPresetOverlay (const juce::String& title);
    ~OverwriteDefaultPresetOverlay() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    juce::TextButton& getConfirmButton() noexcept   { return confirmButton; }
    juce::TextButton& getCancelButton() noexcept    { return cancelButton; }

    static constexpr float designWidth = 330.5f, designHeight = 140.5f;

private:
    juce::TextButton confirmButton;
    juce::TextButton cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteDefaultPresetOverlay)
};

/** Asks before the current user preset is deleted, naming it in straight double quotes:
    "Yes, Delete" sends "deleteUserPresetOverlay_delete", then asks to be closed. */
class DeleteUserPresetOverlay  : public WindowOverlay
{
public:
    DeleteUserPresetOverlay (const juce::String& title, StateController& stateController);
    ~DeleteUserPresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    /** The question with the preset's name. */
    juce::String getQuestion() const;

    const juce::String& getPresetName() const noexcept  { return presetName; }
    juce::TextButton& getConfirmButton() noexcept   { return confirmButton; }
    juce::TextButton& getCancelButton() noexcept    { return cancelButton; }

    static constexpr float designWidth = 320.5f, designHeight = 110.5f;

private:
    juce::TextButton confirmButton;
    juce::TextButton cancelButton;
    juce::String presetName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteUserPresetOverlay)
};

/** Asks before the default preset goes back to its factory setting: "Yes, Delete" sends
    "revertDefaultPresetOverlay_revert", then asks to be closed. */
class RevertDefaultPresetOverlay  : public WindowOverlay
{
public:
    explicit RevertDefaultPresetOverlay (const juce::String& title);
    ~RevertDefaultPresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    juce::TextButton& getConfirmButton() noexcept   { return confirmButton; }
    juce::TextButton& getCancelButton() noexcept    { return cancelButton; }

    static constexpr float designWidth = 360.5f, designHeight = 140.5f;

private:
    juce::TextButton confirmButton;
    juce::TextButton cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RevertDefaultPresetOverlay)
};

/** Tells that every user preset slot is in use; "Ok" only asks to be closed. */
class CannotCreatePresetOverlay  : public WindowOverlay
{
public:
    explicit CannotCreatePresetOverlay (const juce::String& title);
    ~CannotCreatePresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    juce::TextButton& getOkButton() noexcept        { return okButton; }

    static constexpr float designWidth = 320.5f, designHeight = 110.5f;

private:
    juce::TextButton okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CannotCreatePresetOverlay)
};
