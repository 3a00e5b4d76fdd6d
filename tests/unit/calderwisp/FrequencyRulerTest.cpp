/*
 * Checks the rulers, the logo and the display that holds them without painting anything. A test
 * sets a ruler's fields, asks computePicture() for its labels and optional badge, and compares
 * texts, boxes and colours. The picture follows the field values and size at the time of the call,
 * so tests change a field and ask again on the same ruler. Expected positions are written out in
 * pixels or taken from the ruler's own frequencyToX() and levelToY(). The last test works one
 * level up and checks that setRange() on the display hands its values to both rulers and the
 * layers.
 */
#include "calderwisp/editor/FrequencyMagnitudeDisplay.h"
#include "calderwisp/editor/Logo.h"
#include "calderwisp/editor/Ruler.h"

#include <gtest/gtest.h>

using juce::Colour;
using juce::Rectangle;

namespace
{
    // The dimmed colours are what Ruler::dim() is expected to return for the plain ones: 176 per
    // channel becomes 80, and 255 becomes 115.
    const Colour label (0xffb0b0b0), dimLabel (0xff505050), white (0xffffffff), dimWhite (0xff737373);

    /** The product's frequency ruler at 44.1 kHz: 8 kHz up to 1.45 x 22050 Hz, 680 wide. */
    void setUp (HorizontalRuler& ruler, float maxFrequency, float nyquist)
    {
        // Only size and range are written here, so a second call on the same ruler leaves its
        // readout fields as they were.
        ruler.setSize (680, 26);
        ruler.minFrequency = 8000.0f;
        ruler.maxFrequency = maxFrequency;
        ruler.nyquistFrequency = nyquist;
    }

    struct Expected { const char* text; Rectangle<int> box; Colour colour; };

    void expectLabels (const Ruler::Picture& picture, const std::vector<Expected>& expected, const char* where)
    {
        // Stops this helper before the loop could index past a shorter label list. The calling
        // test still runs on after such a failure.
        ASSERT_EQ (picture.labels.size(), expected.size()) << where;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (picture.labels[i].text, juce::String (expected[i].text)) << where << " label " << i;
            EXPECT_EQ (picture.labels[i].box, expected[i].box) << where << " " << expected[i].text;
            EXPECT_EQ (picture.labels[i].colour, expected[i].colour) << where << " " << expected[i].text;
            EXPECT_FLOAT_EQ (picture.labels[i].fontHeight, 15.0f) << where;
        }
    }
}

TEST (FrequencyRuler, LabelsAtTheProductsRangeWithNyquistAndDimmedLabelsAboveIt)
{
    HorizontalRuler ruler;
    setUp (ruler, 31972.501953125f, 22050.0f);
    // Positions follow a logarithmic axis. For 10k, ln (10 / 8) / ln (31972.5 / 8000) × 680 is
    // about 109.5, and the 40 wide box starts at 109 − 20 − 1 = 88. "Nyquist" lies at about 497.6
    // and is 60 wide, so it starts at 497 − 30 − 1 = 466. It comes first in the list, whatever its
    // position.
    expectLabels (ruler.computePicture(), { { "Nyquist", { 466, 4, 60, 22 }, label },
                                            { "10k", { 88, 4, 40, 22 }, label },
                                            { "20k", { 428, 4, 40, 22 }, label },
                                            { "30k", { 627, 4, 40, 22 }, dimLabel } }, "44.1 kHz");
    EXPECT_FALSE (ruler.computePicture().hasBadge);

    // Before the first frame: no Nyquist label, every kHz label dimmed.
    setUp (ruler, 31972.501953125f, 0.0f);
    expectLabels (ruler.computePicture(), { { "10k", { 88, 4, 40, 22 }, dimLabel },
                                            { "20k", { 428, 4, 40, 22 }, dimLabel },
                                            { "30k", { 627, 4, 40, 22 }, dimLabel } }, "no rate yet");

    // A label closer than 40 pixels to "Nyquist" is left out.
    setUp (ruler, 31972.501953125f, 20500.0f);
    // 20.5 kHz lies at about 461.9 and 20k at about 449.7, some 12 pixels apart, so 20k goes. At
    // 22050 Hz the gap was about 48 and the label stayed.
    const auto picture = ruler.computePicture();
    ASSERT_EQ (picture.labels.size(), 3u);
    EXPECT_EQ (picture.labels[1].text, "10k");
    EXPECT_EQ (picture.labels[2].text, "30k");

    // A span of 70 kHz or more doubles the step; no label within 30 pixels of the right edge.
    setUp (ruler, 198000.0f, 0.0f);
    // The step doubles from label to label, 10, 20, 40, 80, 160, which spaces them evenly at about
    // 147 pixels on the logarithmic axis.
    expectLabels (ruler.computePicture(), { { "10k", { 26, 4, 40, 22 }, dimLabel },
                                            { "20k", { 173, 4, 40, 22 }, dimLabel },
                                            { "40k", { 320, 4, 40, 22 }, dimLabel },
                                            { "80k", { 466, 4, 40, 22 }, dimLabel },
                                            { "160k", { 613, 4, 40, 22 }, dimLabel } }, "wide span");
    // Narrower: 160k comes within 30 pixels of the right edge, and 10k within 40 pixels of the
    // Nyquist position, which counts as 0 before the first frame.
    ruler.setSize (400, 26);
    // At 400 wide, 10k lies at about 27.8, less than 40 from zero, and 160k at about 373.4, past
    // the limit of 370. That leaves 20k, 40k and 80k.
    const auto narrow = ruler.computePicture();
    ASSERT_EQ (narrow.labels.size(), 3u);
    EXPECT_EQ (narrow.labels[0].text, "20k");
    EXPECT_EQ (narrow.labels[2].text, "80k");
}

TEST (FrequencyRuler, ReadoutBadgeTextsPointersAndColours)
{
    HorizontalRuler ruler;
    setUp (ruler, 31972.501953125f, 22050.0f);
    ruler.readoutVisible = true;

    struct Case { float frequency; const char* text; Colour colour; bool pointsLeft; Rectangle<int> box; };
    // The cases cover a plain number below 1 kHz, one decimal with "k" above it, "DC" near zero,
    // and the dimmed text above the Nyquist frequency of 22050 Hz.
    const Case cases[] = {
        { 950.0f,   "950",   white,    false, { 14, 3, 40, 22 } },   // below the axis: held at 34 pixels
        { 21460.0f, "21.5k", white,    false, { 464, 3, 40, 22 } },
        { 3.0f,     "DC",    white,    true,  { 14, 3, 40, 22 } },
        { 25000.0f, "25.0k", dimWhite, false, { 0, 3, 40, 22 } },
    };

    for (const auto& c : cases)
    {
        ruler.readoutValue = c.frequency;
        const auto picture = ruler.computePicture();
        ASSERT_TRUE (picture.hasBadge) << c.frequency;
        const auto& b = picture.badge;
        EXPECT_EQ (b.label.text, juce::String (c.text)) << c.frequency;
        EXPECT_EQ (b.label.colour, c.colour) << c.frequency;
        EXPECT_EQ (b.fill, Colour (0xff99ccff).withMultipliedSaturation (0.5f).withMultipliedBrightness (0.3f));

        // The badge is 40 wide and centred on x. Holding x at 34 or more keeps its left edge at
        // 14, which leaves room for a pointer on that side.
        const float x = juce::jmax (ruler.frequencyToX (c.frequency), 34.0f);
        EXPECT_EQ (b.box, Rectangle<float> (x - 20.0f, 4.0f, 40.0f, 20.0f)) << c.frequency;
        // The table's box is not used for 25 kHz. Its expected box is worked out from x instead.
        if (c.frequency != 25000.0f)
            EXPECT_EQ (b.label.box, c.box) << c.frequency;
        else
            EXPECT_EQ (b.label.box, Rectangle<int> ((int) x - 20, 3, 40, 22));

        if (c.pointsLeft)
        {
            // The left pointer starts on the badge's edge at x = 14, with its tip 5 pixels further
            // out at y = 14, the middle of a box that runs from 4 to 24.
            EXPECT_EQ (b.pointer[0], juce::Point<float> (14.0f, 9.0f));
            EXPECT_EQ (b.pointer[1], juce::Point<float> (9.0f, 14.0f));
            EXPECT_EQ (b.pointer[2], juce::Point<float> (14.0f, 19.0f));
        }
        else
        {
            // Otherwise the tip touches the ruler's top edge at x. The 950 Hz case still points
            // up, although its true position is off the axis.
            EXPECT_EQ (b.pointer[0], juce::Point<float> (x, 0.0f)) << c.frequency;
            EXPECT_EQ (b.pointer[1], juce::Point<float> (x - 5.0f, 5.0f)) << c.frequency;
        }
    }
}

TEST (LevelRuler, LabelsStayAboveTheControlStripAndTheBadgeFollowsTheLevel)
{
    VerticalRuler ruler;
    ruler.setSize (52, 510);
    ruler.minLevel = -160.0f;
    ruler.maxLevel = 10.0f;

    // 10 and -160 are not drawn; -110 and below sit in the bottom 150 pixels.
    const auto picture = ruler.computePicture();
    // 170 dB over 510 pixels makes 3 pixels per dB, so −110 falls at y = 360, exactly where the
    // bottom 150 pixels begin. Labels 0 to −100 remain.
    ASSERT_EQ (picture.labels.size(), 11u);
    for (int i = 0; i < 11; ++i)
    {
        const auto& l = picture.labels[(size_t) i];
        EXPECT_EQ (l.text, juce::String (-10 * i));
        EXPECT_NEAR (ruler.levelToY ((float) (-10 * i)), 30.0f + 30.0f * (float) i, 0.001f);
        // Using levelToY() here too gives the same truncation to int as the ruler, even if a float
        // lands just under a whole pixel.
        EXPECT_EQ (l.box, Rectangle<int> (8, (int) ruler.levelToY ((float) (-10 * i)) - 10, 26, 20));
        EXPECT_EQ (l.justification, juce::Justification (juce::Justification::centredRight));
        EXPECT_EQ (l.colour, label);
    }

    ruler.readoutVisible = true;
    ruler.readoutValue = -42.37f;
    auto withBadge = ruler.computePicture();
    ASSERT_TRUE (withBadge.hasBadge);
    const float y = ruler.levelToY (-42.37f);
    EXPECT_NEAR (y, 157.11f, 0.001f);
    EXPECT_EQ (withBadge.badge.label.text, "-42.4");
    EXPECT_EQ (withBadge.badge.label.box, Rectangle<int> (-1, (int) (y - 10.0f), 44, 20));
    EXPECT_EQ (withBadge.badge.box, Rectangle<float> (6.0f, y - 10.0f, 42.0f, 20.0f));
    // The box ends at 6 + 42 = 48 and the tip lies 5 further right, one pixel beyond the ruler's
    // width of 52.
    EXPECT_EQ (withBadge.badge.pointer[1], juce::Point<float> (53.0f, y));

    // −130 maps to y = 420, inside the bottom 150 pixels, so the badge is dropped even though
    // readoutVisible is still true.
    ruler.readoutValue = -130.0f;
    EXPECT_FALSE (ruler.computePicture().hasBadge) << "no badge over the knobs";
}

TEST (FrequencyRuler, DimmingHalvesOnlyTheColourChannels)
{
    EXPECT_EQ (Ruler::dim (Colour (0xffb0b0b0)), dimLabel);
    // A half-transparent input shows that alpha is kept: 0x80 stays while 0xff becomes 0x73 in
    // each colour channel.
    EXPECT_EQ (Ruler::dim (Colour (0x80ffffff)), Colour (0x80737373));
}

TEST (ProductLogo, EmblemFitsItsBoxAndTheTextsAreTheProducts)
{
    EXPECT_EQ (Logo::productText(), "CALDERWISP");
    EXPECT_EQ (Logo::makerText(), "KESTRUNE");
    EXPECT_EQ (Logo::emblemBox (148, 1.0f), Rectangle<float> (38.0f, 39.0f, 80.0f, 49.0f));
    // The box scales in whole pixels: 39 × 1.5 = 58.5 gives 58, and 49 × 1.5 = 73.5 gives 74.
    EXPECT_EQ (Logo::emblemBox (222, 1.5f), Rectangle<float> (57.0f, 58.0f, 120.0f, 74.0f));

    const auto emblem = Logo::createEmblem();
    // The flag keeps the emblem's proportions. Height is the side that limits the fit, so it fills
    // all 49 pixels, and the small margin below only absorbs float rounding.
    const auto fitted = emblem.getBoundsTransformed (emblem.getTransformToScaleToFit (Logo::emblemBox (148, 1.0f), true));
    EXPECT_TRUE (Logo::emblemBox (148, 1.0f).expanded (0.01f).contains (fitted));
    EXPECT_NEAR (fitted.getHeight(), 49.0f, 0.01f);
}

// Only a range that differs reaches the rulers; the same range again changes nothing.
TEST (ProductDisplay, RangeReachesTheRulersAndTheLayers)
{
    FrequencyMagnitudeDisplay display;
    display.setSize (680, 510);
    // The order is lowest level, highest level, lowest frequency, highest frequency.
    display.setRange (-160.0f, 10.0f, 8000.0f, 31972.5f);

    // Both rulers receive all four values, although each draws just one axis.
    for (const Ruler* ruler : { static_cast<const Ruler*> (&display.horizontalRuler), static_cast<const Ruler*> (&display.verticalRuler) })
    {
        EXPECT_EQ (ruler->minLevel, -160.0f);
        EXPECT_EQ (ruler->maxLevel, 10.0f);
        EXPECT_EQ (ruler->minFrequency, 8000.0f);
        EXPECT_EQ (ruler->maxFrequency, 31972.5f);
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (display.getLayer (i).minValue, -160.0f);
        EXPECT_EQ (display.getLayer (i).maxFrequency, 31972.5f);
        EXPECT_EQ (display.getLayer (i).valueOffset, -10.0f);
        EXPECT_FALSE (display.getLayer (i).centred);
        EXPECT_EQ (display.getLayer (i).fillEnabled, i != 0);
    }

    EXPECT_EQ (display.horizontalRuler.getBounds(), Rectangle<int> (0, 354, 680, 26));
    EXPECT_EQ (display.logo.getBounds(), Rectangle<int> (2, 362, 150, 148));
    EXPECT_EQ (display.getLayer (0).getBounds(), Rectangle<int> (0, 0, 680, 510));
    EXPECT_EQ (display.getLayer (1).getMask().bottom, 154);
    EXPECT_EQ (display.getPlot().getMask().left, 46);

    display.horizontalRuler.minFrequency = 1.0f;   // a stale copy shows that nothing is written
    display.setRange (-160.0f, 10.0f, 8000.0f, 31972.5f);
    EXPECT_EQ (display.horizontalRuler.minFrequency, 1.0f);
    // Changing the highest frequency alone rewrites the whole range, which also replaces the stale
    // 1.0 from above.
    display.setRange (-160.0f, 10.0f, 8000.0f, 32400.0f);
    EXPECT_EQ (display.horizontalRuler.minFrequency, 8000.0f);
    EXPECT_EQ (display.verticalRuler.maxFrequency, 32400.0f);
}
