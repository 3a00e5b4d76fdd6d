/*
 * Drives the two windows that ask for a preset name, one for a new preset and one for the current
 * preset, plus the name rules and the geometry they share. Typing runs the text callback, which
 * enables or disables the confirm button from the trimmed text. The button and Return both end in
 * accept(), which stores the name before it sends the action message. The second window reuses the
 * first one's painting, layout and accept path, and changes the message prefix, the button text,
 * the question and the test for a permitted name.
 */
#include "kestrune/editor/PresetNameOverlays.h"

#include "kestrune/core/StateController.h"
#include "kestrune/lookandfeel/SharedFonts.h"

// Only kept characters count towards the limit, so rejected ones use up no room: "a/b" gives "ab"
// with a length of 2.
juce::String NameRules::filter (const juce::String& text)
{
    const juce::String allowed (allowedCharacters);
    juce::String result;
    int length = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && length < maximumLength; ++p)
    {
        if (allowed.containsChar (*p))
        {
            result += juce::String::charToString (*p);
            ++length;
        }
    }

    return result;
}

// Works from the right and bottom edges and cuts each scaled size to whole pixels on its own. With
// w = 360, h = 140, windowAreaX = 5, contentMargin = 10 and s = 1, the accept button gets x = 360
// - 5 - 10 - 120 = 225 and y = 140 - 13 - 25 = 102; Cancel gets x = 225 - 2 - 80 = 143, which
// leaves a gap of 2.
NameRules::Layout NameRules::computeLayout (int w, int h, int windowAreaX, int contentMargin, float s) noexcept
{
    const auto sc = [s] (float v) { return (int) (v * s); };

    Layout layout;
    layout.nameEditor = { w - contentMargin - sc (232.5f), sc (66.5f), sc (230.5f), sc (20.5f) };
    layout.acceptButton = { w - windowAreaX - contentMargin - sc (120.5f), h - sc (13.5f) - sc (25.5f), sc (120.5f), sc (26.5f) };
    layout.cancelButton = { layout.acceptButton.getX() - sc (2.5f) - sc (80.5f), layout.acceptButton.getY(), sc (80.5f), sc (26.5f) };
    return layout;
}

//==============================================================================
AddUserPresetOverlay::AddUserPresetOverlay (const juce::String& titleText, StateController& controller)
    : WindowOverlay (titleText),
      nameEditor ("presetNameEditor", 0),
      addButton ("Create preset"),
      cancelButton ("Cancel"),
      actionPrefix ("addUserPresetOverlay_"),
      stateController (&controller)
{
    nameEditor.setInputRestrictions (NameRules::maximumLength, NameRules::allowedCharacters);
    nameEditor.setWantsKeyboardFocus (true);
    nameEditor.addListener (this);
    nameEditor.setLookAndFeel (&overlayLook);
    addAndMakeVisible (nameEditor);

    for (auto* button : { &addButton, &cancelButton })
    {
        button->addListener (this);
        button->setLookAndFeel (&overlayLook);
        addAndMakeVisible (*button);
    }

    // The field starts empty, and no text callback has run yet, so the button is disabled by hand.
    addButton.setEnabled (false);
    // Comes after the children are added, because the size change runs resized(), which places
    // them.
    setSize (scaled (designWidth), scaled (designHeight));
}

AddUserPresetOverlay::~AddUserPresetOverlay()
{
    nameEditor.removeListener (this);
    for (juce::Component* c : { (juce::Component*) &nameEditor, (juce::Component*) &addButton, (juce::Component*) &cancelButton })
        c->setLookAndFeel (nullptr);
}

// The base class takes the new scale first, as the size and the layout are derived from it.
void AddUserPresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (designWidth), scaled (designHeight));
}

void AddUserPresetOverlay::textEditorTextChanged (juce::TextEditor& editor)
{
    // Tests the trimmed text because accept() stores it trimmed: " Bass " is looked up, and later
    // kept, as "Bass".
    const auto t = editor.getText().trim();
    addButton.setEnabled (t.isNotEmpty() && ! stateController->isPresetNameUsed (t));
}

void AddUserPresetOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (nameEditor.getText().trim().isNotEmpty())
        accept();
}

void AddUserPresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        sendChangeMessage();
    else if (button == &addButton)
        accept();
}

void AddUserPresetOverlay::accept()
{
    presetName = nameEditor.getText().trim();
    sendActionMessage (actionPrefix + "add");
    sendChangeMessage();
}

juce::String AddUserPresetOverlay::getQuestion() const
{
    return "You are about to create a new global user preset.";
}

void AddUserPresetOverlay::paint (juce::Graphics& g)
{
    paintWindowFrame (g, title);

    const juce::Colour black (0xff000000u);
    drawLabelText (g, getQuestion(), contentBounds.getX(), contentBounds.getY() + scaled (30.5f),
                   getWidth() - scaled (30.5f), black);
    drawTextWithShadow (g, "New preset name:", contentBounds.getX(), contentBounds.getY() + scaled (67.5f),
                        scaled (110.5f), scaled (21.5f), 14.0f * scale, false, juce::Justification::centredLeft, true, black);
}

void AddUserPresetOverlay::resized()
{
    WindowOverlay::resized();

    const auto layout = NameRules::computeLayout (getWidth(), getHeight(), windowArea.getX(), contentMargin, scale);
    nameEditor.setBounds (layout.nameEditor);
    addButton.setBounds (layout.acceptButton);
    cancelButton.setBounds (layout.cancelButton);

    overlayLook.scale = scale;
    nameEditor.setFont (SharedFonts::getRegular (14.0f * scale));
}

//==============================================================================
OverwriteUserPresetOverlay::OverwriteUserPresetOverlay (const juce::String& titleText, StateController& controller)
    : AddUserPresetOverlay (titleText, controller)
{
    actionPrefix = "overwriteUserPresetOverlay_";
    addButton.setButtonText ("Overwrite preset");
    setSize (scaled (designWidth), scaled (designHeight));

    presetName = stateController->getCurrentPresetName();
    // Passing false keeps the text callback from running, so the next line has to enable the
    // button itself.
    nameEditor.setText (presetName, false);
    addButton.setEnabled (true);
}

void OverwriteUserPresetOverlay::textEditorTextChanged (juce::TextEditor& editor)
{
    // The current preset's own name counts as used, so it is let through by a separate,
    // case-sensitive comparison.
    const auto t = editor.getText().trim();
    addButton.setEnabled (t.isNotEmpty()
                          && (! stateController->isPresetNameUsed (t) || t == stateController->getCurrentPresetName()));
}

juce::String OverwriteUserPresetOverlay::getQuestion() const
{
    return "You are about to overwrite the user preset.";
}
