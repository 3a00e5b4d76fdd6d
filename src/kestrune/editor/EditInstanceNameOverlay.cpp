/*
 * Lets the user type a new name for one plug-in instance and hands it to the processor. An edit of
 * the field decides anew whether the rename button is enabled, by comparing the text with the
 * names of the live processors. The button and the Return key both lead to rename(), which sets
 * the name before it broadcasts, while Cancel broadcasts only the request to close. The processor
 * is held by a plain pointer, so it must outlive the overlay.
 */
#include "kestrune/editor/EditInstanceNameOverlay.h"

#include "kestrune/core/KestruneAudioProcessor.h"
#include "kestrune/editor/PresetNameOverlays.h"
#include "kestrune/lookandfeel/SharedFonts.h"

EditInstanceNameOverlay::EditInstanceNameOverlay (const juce::String& titleText, KestruneAudioProcessor& p)
    : WindowOverlay (titleText),
      nameEditor (juce::String(), 0),
      renameButton ("Rename Instance"),
      cancelButton ("Cancel"),
      processor (&p)
{
    nameEditor.setInputRestrictions (NameRules::maximumLength, NameRules::allowedCharacters);
    nameEditor.setWantsKeyboardFocus (true);
    nameEditor.addListener (this);
    nameEditor.setLookAndFeel (&overlayLook);
    // With a notification: the enabling rule runs once, just after construction.
    nameEditor.setText (processor->getInstanceName(), true);
    addAndMakeVisible (nameEditor);

    for (auto* button : { &renameButton, &cancelButton })
    {
        button->addListener (this);
        button->setLookAndFeel (&overlayLook);
        addAndMakeVisible (*button);
    }

    // Comes last because a change of size makes JUCE call resized(), which places the three
    // children set up above.
    setSize (scaled (designWidth), scaled (designHeight));
}

EditInstanceNameOverlay::~EditInstanceNameOverlay()
{
    // A JUCE component does not own its look, so all three let go of overlayLook before they are
    // destroyed.
    nameEditor.removeListener (this);
    for (juce::Component* c : { (juce::Component*) &nameEditor, (juce::Component*) &renameButton, (juce::Component*) &cancelButton })
        c->setLookAndFeel (nullptr);
}

bool EditInstanceNameOverlay::isNameOfLiveInstance (const juce::String& name)
{
    // Held for the whole walk, so that the list cannot change under the loop by way of code that
    // takes the same lock.
    const juce::ScopedLock sl (KestruneAudioProcessor::getLiveProcessorsLock());

    for (auto* live : KestruneAudioProcessor::getLiveProcessors())
        if (live->getInstanceName() == name)
            return true;

    return false;
}

void EditInstanceNameOverlay::textEditorTextChanged (juce::TextEditor& editor)
{
    const auto t = editor.getText();
    const bool enable = t.isNotEmpty() && ! isNameOfLiveInstance (t);
    renameButton.setEnabled (enable);
}

void EditInstanceNameOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return is tested for emptiness alone, not by the button's enabling rule: with the name
    // unchanged it still runs rename().
    if (nameEditor.getText().isNotEmpty())
        rename();
}

void EditInstanceNameOverlay::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        sendChangeMessage();
    else if (button == &renameButton)
        rename();
}

void EditInstanceNameOverlay::rename()
{
    // A field of blanks is enabled (no instance bears that text) but names nothing: an instance
    // without a name could not be told apart, so it keeps the one it has.
    const auto name = nameEditor.getText().trim();
    if (name.isNotEmpty())
        processor->setInstanceName (name, false);

    // Sent for a blank name too. JUCE delivers both messages asynchronously, so listeners find the
    // name already set.
    sendActionMessage ("editInstanceNamerOverlay_rename");
    sendChangeMessage();
}

void EditInstanceNameOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (designWidth), scaled (designHeight));
}

void EditInstanceNameOverlay::paint (juce::Graphics& g)
{
    paintWindowFrame (g, title);

    const juce::Colour black (0xff000000u);
    drawLabelText (g, "Rename this specific plugin instance.", contentBounds.getX(), contentBounds.getY() + scaled (30.5f),
                   getWidth() - scaled (30.5f), black);
    drawTextWithShadow (g, "Instance name:", contentBounds.getX(), contentBounds.getY() + scaled (67.5f),
                        scaled (110.5f), scaled (21.5f), 14.0f * scale, false, juce::Justification::centredLeft, true, black);
}

void EditInstanceNameOverlay::resized()
{
    WindowOverlay::resized();

    const auto layout = NameRules::computeLayout (getWidth(), getHeight(), windowArea.getX(), contentMargin, scale);
    nameEditor.setBounds (layout.nameEditor);
    renameButton.setBounds (layout.acceptButton);
    cancelButton.setBounds (layout.cancelButton);

    // A new scale gets here through the setSize() in setScale(); at scale 2 the font height
    // becomes 28.
    overlayLook.scale = scale;
    nameEditor.setFont (SharedFonts::getRegular (14.0f * scale));
}
