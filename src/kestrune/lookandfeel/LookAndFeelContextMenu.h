#pragma once

#include "kestrune/lookandfeel/KestruneLookAndFeel.h"

/** The light look of the right-click menus (the editor's context menu and the preset box's
    menu): white ground, black text, a light grey bar under the highlighted item, Open Sans
    at 14 × scale. It is only ever handed to pop-up menus; its button, combo-box, label and
    tooltip drawing serves any component that would be given it anyway. */
class LookAndFeelContextMenu  : public KestruneLookAndFeel
{
public:
    LookAndFeelContextMenu();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    /** Neither the body of a combo box nor a label is drawn. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** Regular 14, not scaled. */
    virtual juce::Font getButtonFont();

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelContextMenu)
};
