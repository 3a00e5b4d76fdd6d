#pragma once

#include "kestrune/editor/WindowOverlay.h"

class StateController;

/** A question with a confirm button and "Cancel" on one row at the bottom right: the confirm
    button sends the action message, then asks to be closed; "Cancel" only asks to be closed.
    The overlay keeps its design size at every scale. */
class ConfirmQuestionOverlay  : public WindowOverlay
{
public:
    /** Where the confirm button sits in an overlay; "Cancel" goes left of it. */
    using ConfirmBounds = juce::Rectangle<int> (*) (const WindowOverlay&);

    ConfirmQuestionOverlay (const juce::String& title, const juce::String& confirmText,
                            const juce::String& actionMessage, float designWidth, float designHeight,
                            ConfirmBounds confirmBounds);
    ~ConfirmQuestionOverlay() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    juce::TextButton& getConfirmButton() noexcept   { return confirmButton; }
    juce::TextButton& getCancelButton() noexcept    { return cancelButton; }

private:
    juce::TextButton confirmButton;
    juce::TextButton cancelButton;
    const juce::String actionMessage;
    const float designWidth, designHeight;
    const ConfirmBounds confirmBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmQuestionOverlay)
};

/** Asks before the current state becomes the default preset: "Yes, overwrite" sends
    "overwriteDefaultPresetOverlay_overwrite", then asks to be closed; "Cancel" only closes. */
class OverwriteDefaultPresetOverlay  : public ConfirmQuestionOverlay,
                                       public juce::ChangeListener
{
public:
    explicit OverwriteDefaultPresetOverlay (const juce::String& title);

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void paint (juce::Graphics&) override;

    static constexpr float designWidth = 330.5f, designHeight = 140.5f;
};

/** Asks before the current user preset is deleted, naming it in straight double quotes:
    "Yes, Delete" sends "deleteUserPresetOverlay_delete", then asks to be closed. */
class DeleteUserPresetOverlay  : public ConfirmQuestionOverlay
{
public:
    DeleteUserPresetOverlay (const juce::String& title, StateController& stateController);

    void paint (juce::Graphics&) override;

    /** The question with the preset's name. */
    juce::String getQuestion() const;

    const juce::String& getPresetName() const noexcept  { return presetName; }

    static constexpr float designWidth = 320.5f, designHeight = 110.5f;

private:
    juce::String presetName;
};

/** Asks before the default preset goes back to its factory setting: "Yes, Delete" sends
    "revertDefaultPresetOverlay_revert", then asks to be closed. */
class RevertDefaultPresetOverlay  : public ConfirmQuestionOverlay
{
public:
    explicit RevertDefaultPresetOverlay (const juce::String& title);

    void paint (juce::Graphics&) override;

    static constexpr float designWidth = 360.5f, designHeight = 140.5f;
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
