#pragma once

#include "kestrune/editor/WindowOverlay.h"
#include "kestrune/lookandfeel/BetterTextEditor.h"
#include "kestrune/lookandfeel/LfTextEditor.h"

/** Shows the state code of the moment it was opened in a read-only field, lets the user lead it
    with an optional preset name (a pasted code with a name creates a user preset), and copies
    it to the clipboard or hands it to the mail program. It sends no messages of its own: it is
    closed through its dialog window. */
class SharePresetOverlay  : public WindowOverlay,
                            public juce::TextEditor::Listener
{
public:
    SharePresetOverlay (const juce::String& title, const juce::String& stateCode, const juce::String& productTitle);
    ~SharePresetOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void setScale (float newScale) override;

    /** Every edit of the name rebuilds the code at once. */
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}

    /** The code with the typed name put in, or taken out when the field is empty. */
    juce::String buildShareCode() const;

    const juce::String& getShareCode() const noexcept   { return shareCode; }
    juce::TextEditor& getCodeEditor() noexcept          { return codeEditor; }
    BetterTextEditor& getNameEditor() noexcept          { return nameEditor; }
    juce::TextButton& getCopyButton() noexcept          { return copyButton; }
    juce::TextButton& getMailButton() noexcept          { return mailButton; }

    static constexpr float designWidth = 440.5f, designHeight = 370.5f;

    /** Places of the children in an overlay of that width and height at a scale. */
    struct Layout
    {
        juce::Rectangle<int> codeEditor, nameEditor, copyButton, mailButton;
    };

    static Layout computeLayout (int width, int height, float scale) noexcept;

private:
    LfTextEditor textEditorLook;
    juce::TextButton copyButton { "Copy to Clipboard" };
    juce::TextButton mailButton { "Share via e-mail" };
    juce::TextEditor codeEditor;
    BetterTextEditor nameEditor;
    juce::String shareCode;
    const juce::String productTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharePresetOverlay)
};
