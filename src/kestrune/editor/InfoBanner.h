#pragma once

#include "kestrune/editor/AbstractOverlay.h"

/** A coloured strip over the editor's toolbar showing one line of text. A click on the text
    sends the banner's action message (the banner stays), or closes the banner when it has no
    action; the close glyph at its right end closes it; an optional timeout closes it once.
    Closing is a change message: the editor deletes the banner. */
class InfoBanner  : public AbstractOverlay,
                    private juce::Timer
{
public:
    InfoBanner (juce::Colour colour, const juce::String& text, const juce::String& action);
    ~InfoBanner() override;

    /** The timeout in milliseconds; 0 starts no timer. */
    void startTimeout (int milliseconds);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** The base behaviour, then in every case the close glyph's look follows and the banner
        repaints. */
    void setScale (float newScale) override;

    /** Stops the timeout and asks to be closed. */
    void timerCallback() override;

    /** Each channel moved two thirds of the way towards 255; alpha kept. */
    static juce::Colour lightened (juce::Colour colour) noexcept;

    /** Whether a press at that x (in the banner) counts as a click on the text. */
    static bool isTextClick (int pressX, int bannerWidth) noexcept   { return pressX < bannerWidth - 34; }

    /** Where the close glyph goes in a banner of that size. */
    static juce::Rectangle<int> closeButtonBounds (int width, int height, float scale) noexcept;

    juce::Colour getColour() const noexcept             { return colour; }
    const juce::String& getText() const noexcept        { return text; }
    const juce::String& getAction() const noexcept      { return action; }
    juce::ToggleButton& getCloseButton() noexcept       { return closeButton; }
    bool isTimeoutRunning() const noexcept              { return isTimerRunning(); }

private:
    LookAndFeelOverlaySymbol closeButtonLook;
    juce::ToggleButton closeButton;
    juce::Colour colour;
    juce::String action;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBanner)
};
