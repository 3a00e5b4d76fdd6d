#pragma once

#include "lookandfeel/ScalableLookAndFeel.h"

/** The dark look of the editor's toolbar strip: grey button faces raised by three stacked
    gradients, white texts with a dark shadow, the preset box with its dark drop-down list,
    and white tooltips below and right of the mouse. Every toolbar button is a toggle, so
    `drawToggleButton` draws them; the subclasses change only that. */
class LookAndFeelToolbar  : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelToolbar();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColourToUse) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** Regular 14, not scaled: `drawButtonText` sets the height to 14 × scale. */
    virtual juce::Font getButtonFont();

    /** The raised button face in unscaled pixels (only the corners scale): an outer shape, an
        edge highlight along the top and left, and the face, each a vertical gradient of
        brightnesses derived from `colour`; darker when down, half bright when disabled. */
    void drawRaisedFace (juce::Graphics&, bool isDown, bool isEnabled, juce::Colour colour,
                         float width, float height) const;

    /** Tooltip texts: Regular 13 × scale, centred, balanced lines of at most
        int (360.5 × scale). */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

protected:
    /** The button text with its dark shadow one pixel right of and below it, in the on or off
        text colour (alpha halved when disabled). Uses the font already set. */
    static void drawShadowedButtonText (juce::Graphics&, juce::Button&);

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelToolbar)
};
