/*
 * Shows a one-line message on a lightened colour with a close button, and asks by change message
 * to be closed. The timeout, the close button and a click on a text without an action all end in
 * timerCallback(), the single place that sends that request.
 */
#include "kestrune/editor/InfoBanner.h"

InfoBanner::InfoBanner (juce::Colour bannerColour, const juce::String& bannerText, const juce::String& bannerAction)
    : closeButton (juce::String::charToString ((juce::juce_wchar) 0xf00d)),
      colour (bannerColour),
      action (bannerAction),
      text (bannerText)
{
    closeButton.setLookAndFeel (&closeButtonLook);
    addAndMakeVisible (closeButton);
    closeButton.addListener (this);
    setOpaque (true);
}

InfoBanner::~InfoBanner()
{
    stopTimer();
    closeButton.removeListener (this);
    closeButton.setLookAndFeel (nullptr);
}

void InfoBanner::startTimeout (int milliseconds)
{
    // Zero means no timeout: the banner then waits for a click.
    if (milliseconds != 0)
        startTimer (milliseconds);
}

juce::Colour InfoBanner::lightened (juce::Colour c) noexcept
{
    const auto lift = [] (juce::uint8 v)
    {
        // Cuts the distance to 255 to a third, dropping the fraction: 0 becomes 170, 100 becomes
        // 203 and 255 stays.
        return (juce::uint8) (int) (255.0f - (float) (255 - (int) v) * 0.33333334f);
    };

    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

juce::Rectangle<int> InfoBanner::closeButtonBounds (int width, int height, float s) noexcept
{
    // At scale 1 a banner of 300 by 30 gives size 20 and inset 3, so the button sits at x 277, y 3
    // and is 24 high.
    const int size = (int) (20.5f * s);
    const int inset = (int) (3.5f * s);
    return { width - size - inset, inset, size, height - (int) (6.5f * s) };
}

void InfoBanner::paint (juce::Graphics& g)
{
    g.setColour (lightened (colour));
    g.fillRect (0, 0, getWidth(), getHeight());

    drawTextWithShadow (g, text, 6, 3, getWidth() - scaled (40.5f), getHeight() - scaled (6.5f),
                        15.5f * scale, false, juce::Justification::centredLeft, true, juce::Colour (0xff000000u));
}

void InfoBanner::resized()
{
    if (closeButton.getParentComponent() == this)
        closeButton.setBounds (closeButtonBounds (getWidth(), getHeight(), scale));
}

void InfoBanner::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    closeButtonLook.scale = newScale;
    repaint();
}

void InfoBanner::mouseUp (const juce::MouseEvent& e)
{
    // Judged where the press began: a drag into the close strip still counts as a click.
    const int x = juce::roundToInt (e.getMouseDownPosition().x);

    if (! isTextClick (x, getWidth()))
        return;

    // With an action the click only reports it; the banner does not ask to be closed and a running
    // timeout goes on.
    if (action.isNotEmpty())
        sendActionMessage (action);
    else
        timerCallback();
}

void InfoBanner::buttonClicked (juce::Button* button)
{
    // The animator is shared by the whole desktop, so a close click is ignored while any component
    // is being animated by it.
    if (juce::Desktop::getInstance().getAnimator().isAnimating())
        return;

    if (button == &closeButton)
        timerCallback();
}

void InfoBanner::timerCallback()
{
    // JUCE timers repeat, so stopping here makes the timeout fire once, and also cancels it when a
    // click came first.
    stopTimer();
    sendChangeMessage();
}
