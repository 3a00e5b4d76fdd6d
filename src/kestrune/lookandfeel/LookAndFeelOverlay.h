#pragma once

#include "kestrune/lookandfeel/KestruneLookAndFeel.h"

/** The light, raised look of everything shown over or beside the editor: overlay dialogs,
    the dialog window that carries one (title bar and close button) and alert boxes. Text
    buttons are grey faces with a soft shadow and a white rim, tick boxes are round knobs,
    pop-up menus are dark. The editor makes one the process default look, so alert windows
    and plain fonts go through it. */
class LookAndFeelOverlay  : public KestruneLookAndFeel
{
public:
    LookAndFeelOverlay();

    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** JUCE's own items, in this look's colours and fonts. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColourToUse) override;

    /** The box as a button face, no arrow. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionOnLeft) override;

    /** Regular 14 × scale. */
    virtual juce::Font getButtonFont();

    /** The raised button face: shadow, white rim and a vertical gradient that depends on the
        pressed and highlighted states; half transparent when disabled. */
    virtual void drawButtonFace (juce::Graphics&, float x, float y, float width, float height,
                                 bool isHighlighted, bool isDown, bool isEnabled);

    /** The shadow of windows drawn with this look: black, radius int (1.5 × scale), no offset. */
    juce::DropShadow getWindowShadow() const;

protected:
    /** The overlay's label: background, then (unless being edited) the text, then a one-unit
        frame, black or, while being edited, in the outline colour. */
    void drawFramedLabel (juce::Graphics&, juce::Label&, float minimumHorizontalScale);

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelOverlay)
};
