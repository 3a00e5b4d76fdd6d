/*
 * Shows the questions asked before a preset is overwritten, deleted or reverted, and a notice that
 * no preset slot is free. The three questions share a base with two buttons and supply their own
 * texts, design size and a function that places the confirm button. Constructor and setScale()
 * turn the design size into the window size, and the resize that follows places the buttons. No
 * preset is changed here: a confirmed question sends its action text, and whoever listens must
 * know that exact string.
 */
#include "kestrune/editor/PresetConfirmOverlays.h"

#include "kestrune/core/StateController.h"

namespace
{
    const juce::Colour black (0xff000000u);

    // The button keeps a plain pointer to the look and to its listener, so each call needs a
    // matching releaseButton() before either goes away.
    void setUpButton (WindowOverlay& overlay, juce::TextButton& button, juce::LookAndFeel& look)
    {
        button.addListener (&overlay);
        button.setLookAndFeel (&look);
        overlay.addAndMakeVisible (button);
    }

    void releaseButton (WindowOverlay& overlay, juce::TextButton& button)
    {
        button.removeListener (&overlay);
        // JUCE requires that a look is no longer in use when it is destroyed, so the button lets
        // go of it first.
        button.setLookAndFeel (nullptr);
    }

    /** "Cancel" sits left of the confirm button on its row. */
    juce::Rectangle<int> cancelBesides (juce::Rectangle<int> confirm, const WindowOverlay& o)
    {
        // Measured from the confirm button's left edge, with a gap of 2.5 design units: a confirm
        // button at 200 puts this one from 117 to 197.5, before rounding.
        return { confirm.getX() - o.scaled (2.5f) - o.scaled (80.5f), confirm.getY(), o.scaled (80.5f), o.scaled (26.5f) };
    }

    /** "Yes, overwrite" of the default-preset question. */
    juce::Rectangle<int> overwriteButtonBounds (const WindowOverlay& o)
    {
        const int m = o.getContentMargin();
        // The same scaled width is subtracted and used as the size, so the right edge sits exactly
        // on the content margin. Vertically the margin plays no part: the top is 39 design units
        // above the window's bottom edge, and a height of 26.5 leaves 12.5 below.
        return { o.getWidth() - m - o.scaled (120.5f), o.getHeight() - o.scaled (13.5f) - o.scaled (25.5f),
                 o.scaled (120.5f), o.scaled (26.5f) };
    }

    /** "Yes, Delete" of the delete and revert questions. */
    juce::Rectangle<int> deleteButtonBounds (const WindowOverlay& o)
    {
        const int m = o.getContentMargin();
        // Offsets and size differ here: starting 105.5 design units before the margin with a width
        // of 110.5, the button reaches 5 units past it, and 3 units past the lower margin (26.5
        // against 23.5).
        return { o.getWidth() - m - o.scaled (105.5f), o.getHeight() - m - o.scaled (23.5f), o.scaled (110.5f), o.scaled (26.5f) };
    }
}

//==============================================================================
ConfirmQuestionOverlay::ConfirmQuestionOverlay (const juce::String& titleText, const juce::String& confirmText,
                                                const juce::String& action, float width, float height,
                                                ConfirmBounds bounds)
    : WindowOverlay (titleText),
      confirmButton (confirmText),
      cancelButton ("Cancel"),
      actionMessage (action),
      designWidth (width),
      designHeight (height),
      confirmBounds (bounds)
{
    // Both buttons are set up before setSize(), because the size change calls resized() at once.
    // That already uses confirmBounds, which the initialiser list has filled in by then.
    setUpButton (*this, confirmButton, overlayLook);
    setUpButton (*this, cancelButton, overlayLook);
    setSize (scaled (designWidth), scaled (designHeight));
}

ConfirmQuestionOverlay::~ConfirmQuestionOverlay()
{
    // Done in the destructor's body, while the button members still exist.
    releaseButton (*this, confirmButton);
    releaseButton (*this, cancelButton);
}

void ConfirmQuestionOverlay::setScale (float newScale)
{
    // The base takes the new scale first, so that the size below is worked out with it. The size
    // always starts from the design size, never from the current one, so repeated changes add up
    // no rounding errors.
    WindowOverlay::setScale (newScale);
    setSize (scaled (designWidth), scaled (designHeight));
}

void ConfirmQuestionOverlay::resized()
{
    WindowOverlay::resized();
    // Only the confirm button has a position of its own; the cancel button follows from it, so
    // another bounds function moves both.
    const auto confirm = confirmBounds (*this);
    confirmButton.setBounds (confirm);
    cancelButton.setBounds (cancelBesides (confirm, *this));
    overlayLook.scale = scale;
}

void ConfirmQuestionOverlay::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
    {
        // The action text goes out before the change message. Cancel sends the change message
        // alone, so a change by itself does not mean yes.
        sendActionMessage (actionMessage);
        sendChangeMessage();
    }
    else if (button == &cancelButton)
    {
        sendChangeMessage();
    }
}

//==============================================================================
OverwriteDefaultPresetOverlay::OverwriteDefaultPresetOverlay (const juce::String& titleText)
    : ConfirmQuestionOverlay (titleText, "Yes, overwrite", "overwriteDefaultPresetOverlay_overwrite",
                              designWidth, designHeight, overwriteButtonBounds)
{
}

void OverwriteDefaultPresetOverlay::paint (juce::Graphics& g)
{
    // The frame is painted first, as later drawing covers earlier drawing.
    paintWindowFrame (g, title);
    drawLabelText (g, "You are about to overwrite the default preset. Are you sure?\n"
                      "(the default present can be reset to factory any time).",
                   contentBounds.getX(), contentBounds.getY() + scaled (30.5f), contentBounds.getWidth(), black);
}

//==============================================================================
DeleteUserPresetOverlay::DeleteUserPresetOverlay (const juce::String& titleText, StateController& controller)
    : ConfirmQuestionOverlay (titleText, "Yes, Delete", "deleteUserPresetOverlay_delete",
                              designWidth, designHeight, deleteButtonBounds),
      presetName (controller.getCurrentPresetName())
{
}

// The name was fetched from the controller in the constructor, and painting does not ask again. A
// preset called Warm Pad gives: You are about to delete "Warm Pad", are you sure? The action text
// sent on confirmation does not contain the name.
juce::String DeleteUserPresetOverlay::getQuestion() const
{
    return "You are about to delete \"" + presetName + "\", are you sure?";
}

void DeleteUserPresetOverlay::paint (juce::Graphics& g)
{
    paintWindowFrame (g, title);
    // The baseline stays 30 pixels below the content at every scale.
    drawLabelText (g, getQuestion(), contentBounds.getX(), contentBounds.getY() + 30, contentBounds.getWidth(), black);
}

//==============================================================================
RevertDefaultPresetOverlay::RevertDefaultPresetOverlay (const juce::String& titleText)
    : ConfirmQuestionOverlay (titleText, "Yes, Delete", "revertDefaultPresetOverlay_revert",
                              designWidth, designHeight, deleteButtonBounds)
{
}

void RevertDefaultPresetOverlay::paint (juce::Graphics& g)
{
    paintWindowFrame (g, title);
    // The text width comes from the whole window less 30.5 design units, not from the content's
    // width as in the overwrite and delete questions.
    drawLabelText (g, "You are about to revert your default preset back to the factory setting, are you sure?",
                   contentBounds.getX(), contentBounds.getY() + scaled (30.5f), getWidth() - scaled (30.5f), black);
}

//==============================================================================
CannotCreatePresetOverlay::CannotCreatePresetOverlay (const juce::String& titleText)
    : WindowOverlay (titleText),
      okButton ("Ok")
{
    setUpButton (*this, okButton, overlayLook);
    // Comes after the button's set-up, since it leads straight to resized(), which places the
    // button.
    setSize (scaled (designWidth), scaled (designHeight));
}

CannotCreatePresetOverlay::~CannotCreatePresetOverlay()
{
    releaseButton (*this, okButton);
}

void CannotCreatePresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (designWidth), scaled (designHeight));
}

void CannotCreatePresetOverlay::paint (juce::Graphics& g)
{
    paintWindowFrame (g, title);
    drawLabelText (g, "All available preset slots are already in use. You'll have to delete at least one preset before creating a new one.",
                   contentBounds.getX(), contentBounds.getY() + scaled (30.5f), getWidth() - scaled (30.5f), black);
}

void CannotCreatePresetOverlay::resized()
{
    WindowOverlay::resized();
    // Offsets and size use the same scaled values, so the button's lower right corner lies exactly
    // on the content margin at every scale.
    okButton.setBounds (getWidth() - contentMargin - scaled (80.5f), getHeight() - contentMargin - scaled (22.5f),
                        scaled (80.5f), scaled (22.5f));
    overlayLook.scale = scale;
}

void CannotCreatePresetOverlay::buttonClicked (juce::Button* button)
{
    // There is nothing to confirm, so no action text is sent, just the change message that Cancel
    // sends in the questions.
    if (button == &okButton)
        sendChangeMessage();
}
