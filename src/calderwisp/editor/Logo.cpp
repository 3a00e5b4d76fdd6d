/*
 * Draws the emblem with two lines of centred text beneath it. The constructor builds the emblem
 * path once; paint then fits it into emblemBox and writes both texts. The horizontal centre comes
 * from centreX and the vertical positions from makerBaseline, which counts up from the bottom
 * edge, so the mark stays at the bottom when the height changes.
 */
#include "calderwisp/editor/Logo.h"

#include "kestrune/lookandfeel/SharedFonts.h"

namespace
{
    int u (float v, float s) noexcept   { return (int) (v * s); }

    const juce::Colour textColour { 0xe0f0f0f0 }, makerColour { 0xe0707070 }, shadowColour { 0x50000000 };
}

Logo::Logo()
    : emblem (createEmblem())
{
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

Logo::~Logo() = default;

const juce::String& Logo::productText()
{
    static const juce::String text ("CALDERWISP");
    return text;
}

const juce::String& Logo::makerText()
{
    static const juce::String text ("KESTRUNE");
    return text;
}

juce::Path Logo::createEmblem()
{
    // A flame-like wisp above a shallow bowl, 80 x 50 units: plain curves, no artwork.
    juce::Path p;
    p.startNewSubPath (40.0f, 0.0f);
    p.cubicTo (52.0f, 10.0f, 56.0f, 20.0f, 48.0f, 30.0f);
    p.cubicTo (44.0f, 35.0f, 36.0f, 35.0f, 33.0f, 30.0f);
    p.cubicTo (30.0f, 25.0f, 34.0f, 20.0f, 38.0f, 17.0f);
    p.cubicTo (36.0f, 23.0f, 40.0f, 27.0f, 43.0f, 24.0f);
    p.cubicTo (47.0f, 19.0f, 45.0f, 9.0f, 40.0f, 0.0f);
    p.closeSubPath();

    p.startNewSubPath (4.0f, 36.0f);
    p.lineTo (76.0f, 36.0f);
    p.cubicTo (72.0f, 46.0f, 58.0f, 50.0f, 40.0f, 50.0f);
    p.cubicTo (22.0f, 50.0f, 8.0f, 46.0f, 4.0f, 36.0f);
    p.closeSubPath();
    return p;
}

int Logo::centreX (float s) noexcept                        { return u (78.5f, s); }
int Logo::makerBaseline (int height, float s) noexcept      { return height - u (40.5f, s); }

juce::Rectangle<float> Logo::emblemBox (int height, float s)
{
    // For height 148 at scale 1 the centre is 78 and the baseline 108, so the box starts at (38,
    // 39) and measures 80 x 49.
    const int cx = centreX (s), yb = makerBaseline (height, s);
    return { (float) (cx - u (40.5f, s)), (float) (yb - u (69.5f, s)), (float) u (80.5f, s), (float) u (49.5f, s) };
}

void Logo::paint (juce::Graphics& g)
{
    const float s = scale;
    const int cx = centreX (s), yb = makerBaseline (getHeight(), s);

    if (! emblem.isEmpty())
    {
        g.setColour (textColour);
        // The last argument keeps the proportions: the path spans 72 x 50 units, so at scale 1 the
        // height sets the factor, 49/50.
        g.fillPath (emblem, emblem.getTransformToScaleToFit (emblemBox (getHeight(), s), true));
    }

    const auto drawCentred = [&g] (const juce::String& text, juce::Colour colour, int x, int baseline)
    {
        g.setColour (colour);
        g.drawSingleLineText (text, x, baseline, juce::Justification::horizontallyCentred);
    };

    g.setFont (SharedFonts::getRegular (27.5f * s));
    // The shadow goes first so that the text covers it; its offset is one pixel at every scale.
    // The product name's baseline lies below the maker's.
    drawCentred (productText(), shadowColour, cx + 1, yb + u (20.5f, s) + 1);
    drawCentred (productText(), textColour, cx, yb + u (20.5f, s));

    g.setFont (SharedFonts::getSemiBold (17.75f * s));
    drawCentred (makerText(), shadowColour, cx + 1, yb + 1);
    drawCentred (makerText(), makerColour, cx, yb);
}
