#pragma once

#include "kestrune/editor/WindowOverlay.h"
#include "kestrune/lookandfeel/BetterTextEditor.h"

class StateController;

/** What a preset or instance name may hold: at most 32 characters of this set. The field's
    input filter applies it to typed and pasted text alike. */
namespace NameRules
{
    inline constexpr int maximumLength = 32;
    inline constexpr const char* allowedCharacters
        = "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ()-+,";

    /** The characters of the set only, cut at the length; not trimmed. */
    juce::String filter (const juce::String& text);

    /** Places of the name field and the two buttons of the name overlays at a scale, in an
        overlay of that width and height. */
    struct Layout
    {
        juce::Rectangle<int> nameEditor, acceptButton, cancelButton;
    };

    Layout computeLayout (int width, int height, int windowAreaX, int contentMargin, float scale) noexcept;
}

/** Asks for the name of a new global user preset. "Create preset" is enabled only for a name
    (trimmed) that no preset bears in any letter case. Accepting (the button, or Return with a
    non-empty name whatever the button's state) stores the trimmed name in presetName, sends
    "addUserPresetOverlay_add" and then asks to be closed. */
class AddUserPresetOverlay  : public WindowOverlay,
                              public juce::ChangeListener,
                              public juce::TextEditor::Listener
{
public:
    AddUserPresetOverlay (const juce::String& title, StateController& stateController);
    ~AddUserPresetOverlay() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    /** The accepted, trimmed name; the editor reads it when it handles the action. */
    const juce::String& getPresetName() const noexcept  { return presetName; }

    BetterTextEditor& getNameEditor() noexcept          { return nameEditor; }
    juce::TextButton& getAddButton() noexcept           { return addButton; }
    juce::TextButton& getCancelButton() noexcept        { return cancelButton; }

    static constexpr float designWidth = 360.5f, designHeight = 140.5f;

protected:
    /** Stores the trimmed name, sends the action and asks to be closed. */
    void accept();

    virtual juce::String getQuestion() const;

    BetterTextEditor nameEditor;
    juce::TextButton addButton;
    juce::TextButton cancelButton;
    juce::String presetName;
    juce::String actionPrefix;
    StateController* stateController;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddUserPresetOverlay)
};

/** Overwrites or renames the current user preset: opens with its name and "Overwrite preset"
    enabled; the button stays enabled for the current name exactly, or for a name no preset
    bears. Sends "overwriteUserPresetOverlay_add". */
class OverwriteUserPresetOverlay  : public AddUserPresetOverlay
{
public:
    OverwriteUserPresetOverlay (const juce::String& title, StateController& stateController);

    void textEditorTextChanged (juce::TextEditor&) override;

protected:
    juce::String getQuestion() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverwriteUserPresetOverlay)
};
