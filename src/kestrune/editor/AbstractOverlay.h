#pragma once

#include "kestrune/lookandfeel/LookAndFeelOverlay.h"
#include "kestrune/lookandfeel/LookAndFeelOverlayButton.h"
#include "kestrune/lookandfeel/LookAndFeelOverlaySymbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of every overlay of the editor: framed dialog overlays, the information banner and
    the hover help. It gives them the same four looks, one UI scale and two helpers for text
    with a light shadow one pixel below it.

    An overlay talks to its owner in one fixed order: it stores what the owner will read (a
    typed name), sends an action message ("<identifier>_<action>") and then, when it is done, a
    change message that asks the owner to delete it. Both messages are posted, so the owner
    handles the action while the overlay still exists. An overlay never deletes itself. */
class AbstractOverlay  : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ChangeBroadcaster,
                         public juce::ActionBroadcaster
{
public:
    AbstractOverlay();
    ~AbstractOverlay() override;

    void buttonClicked (juce::Button*) override {}

    /** Stores a new scale, lays the overlay out again and repaints it; a value equal to the
        stored one does nothing (a NaN always counts as new). */
    virtual void setScale (float newScale);

    float getScale() const noexcept                     { return scale; }

    /** One line of text in the rectangle: first a white shadow (alpha 0x7f) one pixel lower,
        then the text in the given colour when useColour is set, else in black with alpha 0x55.
        Text that does not fit ends in an ellipsis. The font height is used as given. */
    virtual void drawTextWithShadow (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                                     float fontHeight, bool bold, juce::Justification justification,
                                     bool useColour, juce::Colour colour);

    /** A left-aligned paragraph from x with its first baseline at baselineY, wrapped at
        maximumLineWidth, regular 14 × scale, over a white shadow (alpha 0x99) one pixel lower. */
    virtual void drawLabelText (juce::Graphics& g, const juce::String& text, int x, int baselineY,
                                int maximumLineWidth, juce::Colour colour);

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** int (designLength × scale). */
    int scaled (float designLength) const noexcept      { return (int) (designLength * scale); }

protected:
    LookAndFeelOverlay overlayLook;
    LookAndFeelOverlayButton buttonLook;
    LookAndFeelBigLabel bigLabelLook;
    LookAndFeelOverlaySymbol symbolLook;

    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbstractOverlay)
};
