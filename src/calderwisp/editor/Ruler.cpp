/*
 * Works out the axis labels and the mouse read-out as plain data and then draws that data. Each
 * axis class builds a Picture from the public fields, the scale and its own size, and its paint
 * hands the result straight to the shared paintPicture. Labels and badge on an axis share one
 * mapping, frequencyToX or levelToY. The fields have no setters, so code that changes one must
 * also call repaint, or the buffered image keeps showing the old state.
 */
#include "calderwisp/editor/Ruler.h"

#include "kestrune/lookandfeel/SharedFonts.h"
#include "kestrune/lookandfeel/ThemePalette.h"

#include <cmath>

namespace
{
    /** int (v * s): design lengths ending in .5 truncate at every scale. */
    int u (float v, float s) noexcept   { return (int) (v * s); }
}

//==============================================================================
void drawRulerText (juce::Graphics& g, const juce::String& text, int x, int y, int w, int h,
                    float fontHeight, juce::Justification justification, juce::Colour colour)
{
    g.setFont (SharedFonts::getSemiBold (fontHeight));
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> ((float) x, (float) y, (float) w, (float) h), justification, true);
}

//==============================================================================
Ruler::Ruler()
{
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

Ruler::~Ruler() = default;

juce::Colour Ruler::labelColour()     { return ThemePalette::get (29); }
juce::Colour Ruler::readoutColour()   { return ThemePalette::get (0); }

juce::Colour Ruler::badgeColour()
{
    return ThemePalette::get (17).withMultipliedSaturation (0.5f).withMultipliedBrightness (0.3f);
}

juce::Colour Ruler::dim (juce::Colour c)
{
    constexpr float k = 0.45454544f;
    return juce::Colour ((juce::uint8) ((float) c.getRed() * k), (juce::uint8) ((float) c.getGreen() * k),
                         (juce::uint8) ((float) c.getBlue() * k), c.getAlpha());
}

void Ruler::paintPicture (juce::Graphics& g, const Picture& picture) const
{
    // Fading happens only here, on alpha, so computePicture gives the same colours whether or not
    // the ruler is dimmed.
    const auto fade = [this] (juce::Colour c) { return dimmed ? c.withMultipliedAlpha (dimmedAlpha) : c; };
    const auto draw = [&] (const Label& l)
    {
        drawRulerText (g, l.text, l.box.getX(), l.box.getY(), l.box.getWidth(), l.box.getHeight(),
                       l.fontHeight, l.justification, fade (l.colour));
    };

    for (const auto& label : picture.labels)
        draw (label);

    if (! picture.hasBadge)
        return;

    const auto& b = picture.badge;
    g.setColour (fade (b.fill));
    g.fillRoundedRectangle (b.box, b.cornerSize);
    juce::Path pointer;
    pointer.addTriangle (b.pointer[0], b.pointer[1], b.pointer[2]);
    g.fillPath (pointer);
    draw (b.label);
}

//==============================================================================
float HorizontalRuler::frequencyToX (float hz) const noexcept
{
    // Dividing by logMin cancels out, leaving log (hz / min) / log (max / min) as the share of the
    // width: on a 900 pixel ruler from 20 to 20000, 200 Hz lies at 300. minFrequency must be above
    // 0 and not 1, where its logarithm is 0, and the two limits must differ.
    const float logMin = std::log (minFrequency);
    return (std::log (hz) / logMin - 1.0f) / (std::log (maxFrequency) / logMin - 1.0f) * (float) getWidth();
}

Ruler::Picture HorizontalRuler::computePicture() const
{
    const float s = scale;
    const int pad = u (0.5f, s);
    const int W = getWidth();
    const auto L = labelColour();
    Picture picture;

    // Stays 0 while Nyquist is unknown; the spacing test below then drops labels near the left
    // edge, and each label counts as above Nyquist and is dimmed.
    float xNyquist = 0.0f;
    if (nyquistFrequency != 0.0f)
    {
        xNyquist = (float) (int) frequencyToX (nyquistFrequency) - 0.5f;
        picture.labels.push_back ({ "Nyquist", { pad + (int) xNyquist - u (30.5f, s), pad + u (4.5f, s), u (60.5f, s), u (22.5f, s) },
                                    L, 15.0f * s, juce::Justification::centred });
    }

    if (maxFrequency > 10000.0f)
    {
        // A span below 70000 steps by 10000, a wider one doubles: 20 to 40000 tries 10k, 20k and
        // 30k, as the upper limit itself is excluded, while 8000 to 198000 tries 10k, 20k, 40k,
        // 80k and 160k.
        const bool linearSteps = (maxFrequency - minFrequency) / 10000.0f < 7.0f;
        for (float f = 10000.0f; f < maxFrequency; f = linearSteps ? f + 10000.0f : 2.0f * f)
        {
            const float x = (float) (int) frequencyToX (f) - 0.5f;
            // Skips a label too near the right edge or the Nyquist label. With Nyquist at x 499.5
            // and scale 1, a label at 459.5 is dropped, being exactly 40 away, and one at 458.5
            // stays.
            if (! (x < (float) (W - u (30.5f, s)) && std::abs (xNyquist - x) > (float) u (40.5f, s)))
                continue;

            picture.labels.push_back ({ juce::String ((int) (f / 1000.0f + 0.5f)) + "k",
                                        { (int) x + pad - u (20.5f, s), pad + u (4.5f, s), u (40.5f, s), u (22.5f, s) },
                                        f > nyquistFrequency ? dim (L) : L, 15.0f * s, juce::Justification::centred });
        }
    }

    if (readoutVisible)
    {
        const float f = readoutValue;
        // The lower limit keeps the box's left edge 14 design units in, which leaves room for the
        // DC pointer, 5 further left. It also catches a read-out of 0, whose logarithm is minus
        // infinity.
        const float x = juce::jmax (frequencyToX (f), 34.0f * s);
        const bool dc = (double) f <= 4.4;
        auto& b = picture.badge;
        picture.hasBadge = true;
        b.box = { x + (float) pad - 20.0f * s, (float) pad + 4.0f * s, 40.0f * s, 20.0f * s };
        b.cornerSize = 2.0f * s;
        b.fill = badgeColour();

        if (dc)
        {
            const float x0 = x + (float) pad - 20.0f * s, y0 = (float) pad + 4.0f * s;
            b.pointer[0] = { x0, y0 + 5.0f * s };
            b.pointer[1] = { x0 - 5.0f * s, y0 + 10.0f * s };
            b.pointer[2] = { x0, y0 + 15.0f * s };
        }
        else
        {
            b.pointer[0] = { x + (float) pad, (float) pad };
            b.pointer[1] = { x + (float) pad - 5.0f * s, 5.0f * s };
            b.pointer[2] = { x + (float) pad + 5.0f * s, 5.0f * s };
        }

        // The format is chosen before rounding: 999.6 prints as 1000 with no k, 1000 as 1.0k and
        // 12345 as 12.3k.
        const juce::String text = dc ? juce::String ("DC")
                                : f < 1000.0f ? juce::String ((int) (f + 0.5f))
                                              : juce::String ((double) f / 1000.0, 1) + "k";
        const auto T = readoutColour();
        b.label = { text, { pad + (int) x - u (20.5f, s), pad + u (3.5f, s), u (40.5f, s), u (22.5f, s) },
                    ! dc && f > nyquistFrequency ? dim (T) : T, 15.0f * s, juce::Justification::centred };
    }

    return picture;
}

void HorizontalRuler::paint (juce::Graphics& g)
{
    paintPicture (g, computePicture());
}

//==============================================================================
float VerticalRuler::levelToY (float v) const noexcept
{
    const float H = (float) getHeight();
    // The quotient equals (v - minLevel) / (maxLevel - minLevel), so with -160 to 10 a level of
    // -75 falls at half the height. minLevel must not be 0, as it is a divisor.
    return H - (v / minLevel - 1.0f) / (maxLevel / minLevel - 1.0f) * H;
}

Ruler::Picture VerticalRuler::computePicture() const
{
    const float s = scale;
    const int pad = u (0.5f, s);
    const int H = getHeight();
    const int strip = H - u (150.5f, s);
    Picture picture;

    const float lo = std::ceil (minLevel * 0.1f) * 10.0f;
    const float hi = std::floor (maxLevel * 0.1f) * 10.0f;
    // The loop leaves out both end multiples: -160 to 10 gives n = 17 and labels from 0 down to
    // -150.
    const int n = (int) ((hi - lo) / 10.0f);

    for (int i = 1; i < n; ++i)
    {
        const float v = hi - 10.0f * (float) i;
        const float y = levelToY (v);
        if (y < (float) strip)
            picture.labels.push_back ({ juce::String ((int) v), { pad + u (8.5f, s), (int) y - u (10.5f, s), u (26.5f, s), u (20.5f, s) },
                                        labelColour(), 15.0f * s, juce::Justification::centredRight });
    }

    if (readoutVisible)
    {
        const float v = readoutValue;
        const float y = levelToY (v);
        if (y <= (float) strip)
        {
            auto& b = picture.badge;
            picture.hasBadge = true;
            b.box = { 6.0f * s + (float) pad, y + (float) pad - (float) u (10.5f, s), 42.0f * s, 20.0f * s };
            b.cornerSize = 2.0f * s;
            b.fill = badgeColour();
            // Despite its name this is the x of the pointer's base, at the box's right edge (6 +
            // 42 design units); the point itself lies 5 further right.
            const float tip = (float) u (48.5f, s);
            b.pointer[0] = { tip, y - 5.0f * s };
            b.pointer[1] = { tip + 5.0f * s, y };
            b.pointer[2] = { tip, y + 5.0f * s };
            b.label = { juce::String (std::round ((double) v * 10.0) / 10.0, 1),
                        { pad + u (16.0f, s) - u (17.5f, s), (int) (y - (float) u (10.5f, s)), u (44.5f, s), u (20.5f, s) },
                        readoutColour(), 15.0f * s, juce::Justification::centredRight };
        }
    }

    return picture;
}

void VerticalRuler::paint (juce::Graphics& g)
{
    paintPicture (g, computePicture());
}
