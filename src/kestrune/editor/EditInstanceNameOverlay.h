#pragma once

#include "kestrune/editor/WindowOverlay.h"
#include "kestrune/lookandfeel/BetterTextEditor.h"

class KestruneAudioProcessor;

/** Renames the plug-in instance. "Rename Instance" is enabled only for a name (as typed, not
    trimmed) that no live instance bears exactly, this one included. Renaming (the button, or
    Return with a non-empty field) applies the trimmed name to the processor itself, then sends
    "editInstanceNamerOverlay_rename" and asks to be closed. */
class EditInstanceNameOverlay  : public WindowOverlay,
                                 public juce::ChangeListener,
                                 public juce::TextEditor::Listener
{
public:
    EditInstanceNameOverlay (const juce::String& title, KestruneAudioProcessor& processor);
    ~EditInstanceNameOverlay() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    /** Applies the trimmed name, sends the action and asks to be closed. */
    void rename();

    /** Whether any live instance bears exactly this name. */
    static bool isNameOfLiveInstance (const juce::String& name);

    BetterTextEditor& getNameEditor() noexcept          { return nameEditor; }
    juce::TextButton& getRenameButton() noexcept        { return renameButton; }
    juce::TextButton& getCancelButton() noexcept        { return cancelButton; }

    static constexpr float designWidth = 360.5f, designHeight = 140.5f;

private:
    BetterTextEditor nameEditor;
    juce::TextButton renameButton;
    juce::TextButton cancelButton;
    KestruneAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditInstanceNameOverlay)
};
