/*
 * Supplies the common window look and measurements for overlays. A scale change reaches the button
 * and symbol looks directly, while resized derives the standard geometry from the scale alone.
 * Painting uses the component's real size instead and stores it in windowArea, whose origin the
 * press test reads.
 */
#include "kestrune/editor/WindowOverlay.h"

WindowOverlay::WindowOverlay (const juce::String& titleText)
    : title (titleText)
{
}

WindowOverlay::Geometry WindowOverlay::computeGeometry (float s) noexcept
{
    Geometry g;
    // Each product is truncated to whole pixels before the sums below: scale 1 gives 420 by 200
    // with a content margin of 14, so contentBounds is 392 by 172.
    g.windowWidth = (int) (420.5f * s);
    g.windowHeight = (int) (200.5f * s);
    g.margin = (int) (2.5f * s);
    g.windowArea = { 0, 0, g.windowWidth + g.margin, g.windowHeight };
    g.contentMargin = (int) (14.5f * s);
    g.contentBounds = { g.contentMargin, 0, g.windowWidth - 2 * g.contentMargin, g.windowHeight - 2 * g.contentMargin };
    return g;
}

void WindowOverlay::resized()
{
    const auto g = computeGeometry (scale);
    windowWidth = g.windowWidth;
    windowHeight = g.windowHeight;
    margin = g.margin;
    windowArea = g.windowArea;
    contentMargin = g.contentMargin;
    contentBounds = g.contentBounds;
}

void WindowOverlay::paint (juce::Graphics& g)
{
    paintWindowFrame (g, title);
}

void WindowOverlay::paintWindowFrame (juce::Graphics& g, const juce::String&)
{
    const int w = getWidth();
    const int h = getHeight();
    // Replaces the size resized stored; the origin stays 0, so mouseDown's insets do not change.
    windowArea = { 0, 0, w, h };

    // Reaches above the top edge, so no rounded or antialiased border shows there.
    g.setColour (juce::Colour (0xffeeeeeeu));
    g.fillRect (juce::Rectangle<float> (0.0f, -10.0f, (float) w, (float) h + 10.0f));

    const auto right = (float) w - 0.5f;

    if (scale == 1.0f)
    {
        // Falling alpha values make the shadow fade downwards. The half-pixel offset centres each
        // line on one pixel row.
        const juce::uint32 alphas[] = { 0x99000000u, 0x55000000u, 0x22000000u, 0x11000000u };
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (juce::Colour (alphas[i]));
            g.drawLine (0.0f, (float) i + 0.5f, right, (float) i + 0.5f, 1.0f);
        }
    }
    else
    {
        const juce::uint32 alphas[] = { 0x99000000u, 0x50000000u, 0x20000000u, 0x10000000u, 0x09000000u };
        for (int i = 0; i < 5; ++i)
        {
            g.setColour (juce::Colour (alphas[i]));
            g.drawLine (1.0f, (float) i + 0.5f, right, (float) i + 0.5f, 1.0f);
        }
    }

    g.setColour (juce::Colour (0xeeffffffu));
    // Drawn last, so this nearly opaque highlight covers the darkest shadow row.
    g.drawLine (0.0f, 0.5f, (float) w, 0.5f, 1.0f);
}

void WindowOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const int ix = windowArea.getX();
    const int iy = windowArea.getY();

    // Both edges count as inside, even a position equal to the width or height.
    const bool inside = p.x >= ix && p.x <= getWidth() - ix && p.y >= iy && p.y <= getHeight() - iy;
    if (! inside)
        sendChangeMessage();
}

void WindowOverlay::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    // Set without comparing with the old scale, whatever the base call did.
    buttonLook.scale = newScale;
    symbolLook.scale = newScale;
}
