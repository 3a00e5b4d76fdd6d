/*
 * Shows the plug-in state as a text code that can be copied or sent by mail, optionally with a
 * preset name. The code is kept in shareCode, and codeEditor is a read-only view of it. Typing in
 * nameEditor calls textEditorTextChanged(), which passes code and name through
 * StateCode::withPresetName() and stores the result. The buttons hand shareCode, not the editor's
 * text, to PlatformLayer. Size changes lead through setBounds() to resized(), which places the
 * controls as computeLayout() dictates.
 */
#include "kestrune/editor/SharePresetOverlay.h"

#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/editor/PresetNameOverlays.h"
#include "kestrune/editor/StateCode.h"
#include "kestrune/lookandfeel/SharedFonts.h"

SharePresetOverlay::SharePresetOverlay (const juce::String& titleText, const juce::String& stateCode,
                                        const juce::String& productName)
    : WindowOverlay (titleText),
      productTitle (productName)
{
    for (auto* button : { &copyButton, &mailButton })
    {
        button->addListener (this);
        button->setLookAndFeel (&buttonLook);
    }

    codeEditor.setMultiLine (true, true);
    codeEditor.setReadOnly (true);
    codeEditor.setSelectAllWhenFocused (true);
    codeEditor.setLookAndFeel (&textEditorLook);

    nameEditor.setInputRestrictions (NameRules::maximumLength, NameRules::allowedCharacters);
    nameEditor.setTextToShowWhenEmpty ("Preset Name (optional)", juce::Colour (0xff808080u));
    nameEditor.setLookAndFeel (&buttonLook);
    nameEditor.addListener (this);

    // The casts give the braced list a single element type, which could not be deduced from a mix
    // of button and editor pointers.
    for (juce::Component* c : { (juce::Component*) &copyButton, (juce::Component*) &mailButton,
                                (juce::Component*) &codeEditor, (juce::Component*) &nameEditor })
        addAndMakeVisible (c);

    setBounds (getX(), getY(), scaled (designWidth), scaled (designHeight));

    shareCode = stateCode;
    // This object listens to nameEditor but not to codeEditor, so the notification sent here does
    // not come back to textEditorTextChanged().
    codeEditor.setText (buildShareCode(), true);
    nameEditor.setText ({}, false);
}

SharePresetOverlay::~SharePresetOverlay()
{
    nameEditor.removeListener (this);
    copyButton.removeListener (this);
    mailButton.removeListener (this);

    // The looks are detached while they still exist, because JUCE expects no component to refer to
    // a LookAndFeel that is being destroyed.
    for (juce::Component* c : { (juce::Component*) &copyButton, (juce::Component*) &mailButton,
                                (juce::Component*) &codeEditor, (juce::Component*) &nameEditor })
        c->setLookAndFeel (nullptr);
}

juce::String SharePresetOverlay::buildShareCode() const
{
    return StateCode::withPresetName (shareCode, nameEditor.getText());
}

void SharePresetOverlay::textEditorTextChanged (juce::TextEditor&)
{
    shareCode = buildShareCode();
    codeEditor.setText (buildShareCode(), true);
}

void SharePresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &copyButton)
    {
        // Highlighted whole, so the user sees what went to the clipboard.
        codeEditor.setHighlightedRegion ({ 0, codeEditor.getTotalNumChars() });
        PlatformLayer::get().copyToClipboard (shareCode);
    }
    else if (button == &mailButton)
    {
        // A mail program that cannot be started is not reported.
        PlatformLayer::get().openUrl (StateCode::mailAddress (productTitle, shareCode));
    }
}

void SharePresetOverlay::setScale (float newScale)
{
    // The base class goes first so that scaled() below works with the new factor.
    WindowOverlay::setScale (newScale);
    textEditorLook.scale = newScale;
    setBounds (getX(), getY(), scaled (designWidth), scaled (designHeight));
}

SharePresetOverlay::Layout SharePresetOverlay::computeLayout (int w, int h, float s) noexcept
{
    // The cast truncates: 12.5 becomes 12 at scale 1 and 25 at scale 2.
    const auto sc = [s] (float v) { return (int) (v * s); };

    Layout l;
    l.codeEditor = { sc (12.5f), sc (104.5f), w - sc (24.5f), sc (215.5f) };
    l.nameEditor = { sc (15.5f), sc (75.5f), w - sc (30.5f), sc (20.5f) };
    // With w = 400 and s = 1 the width is (400 - 45) / 2 = 177, so this button spans 15 to 192 and
    // mailButton 207 to 384.
    l.copyButton = { sc (15.5f), h - sc (41.5f), (w - sc (45.5f)) / 2, sc (26.5f) };
    l.mailButton = l.copyButton.withX (l.copyButton.getRight() + sc (15.5f));
    return l;
}

void SharePresetOverlay::resized()
{
    WindowOverlay::resized();

    codeEditor.setScrollBarThickness (scaled (8.5f));
    const auto font = SharedFonts::getRegular (13.0f * scale);
    codeEditor.setFont (font);
    // setFont() governs text inserted later; the code already shown takes the new size through
    // this call.
    codeEditor.applyFontToAllText (font);
    codeEditor.setCaretPosition (codeEditor.getCaretPosition());

    const auto l = computeLayout (getWidth(), getHeight(), scale);
    codeEditor.setBounds (l.codeEditor);
    nameEditor.setBounds (l.nameEditor);
    copyButton.setBounds (l.copyButton);
    mailButton.setBounds (l.mailButton);
}

void SharePresetOverlay::paint (juce::Graphics& g)
{
    paintWindowFrame (g, title);

    const juce::Colour black (0xff000000u);
    // Both text rows move down with the top of contentBounds, and their width leaves out the side
    // insets.
    const int top = contentBounds.getY();
    drawLabelText (g, "Copy & paste the following code to share or recall the current plug-in state.",
                   scaled (15.5f), scaled (30.5f) + top, getWidth() - scaled (30.5f), black);
    drawLabelText (g, "Optional: By specifying a preset name, this code will automatically try to create a user preset (when pasted).",
                   scaled (15.5f), scaled (49.5f) + top, getWidth() - scaled (30.5f), black);
}
