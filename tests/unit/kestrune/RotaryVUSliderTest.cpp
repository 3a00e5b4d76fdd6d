// The level rings of the product's knobs: where they are drawn, which areas a moving ring
// repaints, and the rulers' places, at the three UI scales.

#include "kestrune/lookandfeel/RotaryVUSlider.h"

#include "kestrune/lookandfeel/LookAndFeelCustom.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    const float uiScales[] = { 1.0f, 1.25f, 1.5f };

    // The angle runs clockwise from 12 o'clock. Since y grows downwards the cosine is subtracted:
    // 0 degrees gives the point above the centre, 90 degrees the one to its right.
    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
    }

    /** Stands in for the component's image cache to see which areas are marked for repainting. */
    struct RepaintLog  : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        // Returning false tells JUCE that the repaint is dealt with here, so it is logged and goes
        // no further; no window is needed.
        bool invalidateAll() override                              { ++wholeRepaints; return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
        void releaseResources() override {}

        void clear() { areas.clear(); wholeRepaints = 0; }

        std::vector<juce::Rectangle<int>> areas;
        int wholeRepaints = 0;
    };

    constexpr juce::uint32 ringArgb = 0x7f99ccff;
    constexpr juce::uint32 secondRingArgb = 0xff00ff00;

    /** A product knob as the editor sets it up: 80 × 100 design units with its text box. */
    struct Knob
    {
        // The size is set last, so the layout that JUCE runs on a size change finds the text box
        // and both scales in place. At 1.25 the casts give a knob of 100 × 125 with a text box of
        // 80 × 28, the 28.75 being cut.
        explicit Knob (float scale)
        {
            knob.setLookAndFeel (&look);
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) (64 * scale), (int) (23 * scale));
            knob.drawingOff = false;
            knob.ringThickness = 0.55f;
            knob.ringColour = juce::Colour (ringArgb);
            knob.uiScale = scale;
            knob.ruler.scale = scale;
            knob.setSize ((int) (80 * scale), (int) (100 * scale));
        }

        ~Knob() { knob.setLookAndFeel (nullptr); }

        // Both painting steps go into one recording. The children are not painted, so the ruler
        // and the text box add no events to it.
        Recording paint()
        {
            RecordingRenderer renderer (knob.getWidth(), knob.getHeight());
            juce::Graphics g (renderer);
            knob.paint (g);
            knob.paintOverChildren (g);
            return renderer.recording;
        }

        std::vector<Recording::Event> fillsIn (juce::uint32 argb)
        {
            // The match includes the alpha, so a ring drawn in the same hue but another opacity
            // would not be found. Each call paints afresh and shows the knob's present state.
            return paint().select ([argb] (const Recording::Event& e) { return e.kind == Recording::Kind::path && e.colour() == juce::Colour (argb); });
        }

        /** The middle of ring 1 at a level (0..1), on the 280-degree sweep. */
        juce::Point<float> ringPoint (float level) const
        {
            // The ring lies in a square as wide as the knob at its top. Halfway between the outer
            // radius w / 2 and the inner w / 2 * inner is w / 4 * (1 + inner): 38.8 for a width of
            // 80 and a proportion of 0.94. Level 0 falls at -140 degrees, 0.5 at 12 o'clock.
            const auto w = (float) knob.getWidth();
            const auto inner = knob.getRingInnerProportion();
            return onCircle ({ w * 0.5f, w * 0.5f }, w * 0.25f * (1.0f + inner), level * 280.0f - 140.0f);
        }

        // Declared before the knob and so destroyed after it, because a component must not outlive
        // the look it uses.
        LookAndFeelCustom look;
        RotaryVUSlider2 knob;
    };
}

// The expected proportions follow 1 - 0.06 * int (thickness * scale + 0.5). A thickness of 1.0 at
// 1.25 gives int (1.75), one step and 0.94; at 1.5 it gives int (2.0), two steps and 0.88.
TEST (RotaryVUSlider2, RingThicknessIsWholeStepsOfTheScaledFactor)
{
    struct Case { float thickness, scale, expected; };
    const Case cases[] = {
        { 0.55f, 1.0f, 0.94f }, { 0.55f, 1.25f, 0.94f }, { 0.55f, 1.5f, 0.94f },   // int (1.325) is still 1
        { 1.0f, 1.0f, 0.94f }, { 1.0f, 1.25f, 0.94f }, { 1.0f, 1.5f, 0.88f },
        { 0.5f, 1.0f, 0.94f }, { 0.45f, 1.0f, 1.0f },                            // int (0.95): no ring width
    };

    for (const auto& c : cases)
    {
        RotaryVUSlider2 knob;
        knob.ringThickness = c.thickness;
        knob.uiScale = c.scale;
        EXPECT_FLOAT_EQ (knob.getRingInnerProportion(), c.expected) << c.thickness << " at " << c.scale;
    }
}

TEST (RotaryVUSlider2, RingsAreDrawnWhereTheirLevelsSayAtEveryScale)
{
    for (auto scale : uiScales)
    {
        Knob k (scale);

        // Equal ends (the initial 1.0, 1.0) draw no ring.
        EXPECT_TRUE (k.fillsIn (ringArgb).empty()) << scale;

        k.knob.ringStart = 0.0f;
        k.knob.ringEnd = 0.5f;
        k.knob.updateMeterPaths();
        auto rings = k.fillsIn (ringArgb);
        ASSERT_EQ (rings.size(), 1u) << scale;
        // The probes sit 0.05 of the range, or 14 degrees, away from the ring's ends, so rounded
        // edges cannot decide the result: -126 and -14 degrees are inside, +14 is past the end at
        // 0.
        EXPECT_TRUE (rings[0].covers (k.ringPoint (0.05f))) << scale;
        EXPECT_TRUE (rings[0].covers (k.ringPoint (0.45f))) << scale;
        EXPECT_FALSE (rings[0].covers (k.ringPoint (0.55f))) << scale;

        // Ring 2 lies inside ring 1, on a square inset by 4 and narrowed by 8 design units.
        k.knob.secondRingEnabled = true;
        k.knob.secondRingColour = juce::Colour (secondRingArgb);
        k.knob.secondRingStart = 0.25f;
        k.knob.secondRingEnd = 0.75f;
        k.knob.updateMeterPaths();
        const auto square = k.knob.getSecondRingSquare();
        // Offset and narrowing are rounded separately. At 1.25 the offset is int (5.5) = 5 and the
        // width 100 - int (10.5) = 90; at 1.5 they are 6 and 120 - 12 = 108.
        EXPECT_EQ (square.getX(), (float) (int) (4.0f * scale + 0.5f));
        EXPECT_EQ (square.getWidth(), (float) k.knob.getWidth() - (float) (int) (8.0f * scale + 0.5f));

        const auto second = k.fillsIn (secondRingArgb);
        ASSERT_EQ (second.size(), 1u);
        // At scale 1 this radius is 36 - 2.6 = 33.4. The ends 0.25 and 0.75 lie evenly about 12
        // o'clock, so 0 degrees is inside the ring and 90 degrees is beyond its end.
        const auto middle = square.getWidth() * 0.5f - 0.0325f * (float) k.knob.getWidth();
        EXPECT_TRUE (second[0].covers (onCircle (square.getCentre(), middle, 0.0f))) << scale;
        EXPECT_FALSE (second[0].covers (onCircle (square.getCentre(), middle, 90.0f))) << scale;

        // The ruler spans the whole knob, text box included.
        EXPECT_EQ (k.knob.ruler.getBounds(), k.knob.getLocalBounds());
    }
}

TEST (RotaryVUSlider2, DrawsNothingUntilItsOwnerSwitchesDrawingOn)
{
    Knob k (1.0f);
    k.knob.ringStart = 0.0f;
    k.knob.ringEnd = 0.5f;
    k.knob.updateMeterPaths();

    // Not a single event may be recorded, not just no ring. Switching drawing back on needs no new
    // updateMeterPaths: the ring computed before is still there.
    k.knob.drawingOff = true;
    EXPECT_TRUE (k.paint().events.empty());

    k.knob.drawingOff = false;
    EXPECT_FALSE (k.fillsIn (ringArgb).empty());
}

TEST (RotaryVUSlider2, AMovingRingRepaintsOnlyTheSectorItsEndSwept)
{
    for (auto scale : uiScales)
    {
        Knob k (scale);
        auto* log = new RepaintLog();
        // The knob takes ownership of the log and deletes it, so the raw pointer is good only as
        // long as k lives.
        k.knob.setCachedComponentImage (log);
        // JUCE drops repaints of an invisible component, so without this the log would stay empty
        // whatever moved.
        k.knob.setVisible (true);

        k.knob.ringStart = 0.0f;
        k.knob.ringEnd = 0.5f;
        k.knob.updateMeterPaths();
        // Showing the knob and setting the first ring have already asked for repaints; clearing
        // leaves only the one under test.
        log->clear();

        // The end moves from 0 to 28 degrees. The points at 0.25 (-70 degrees) and 0.85 (+98
        // degrees) lie well away on either side, so an area that held them would cover more than
        // the swept sector.
        k.knob.ringEnd = 0.6f;
        k.knob.updateMeterPaths();

        ASSERT_EQ (log->areas.size(), 1u) << scale;
        EXPECT_EQ (log->wholeRepaints, 0);
        const auto area = log->areas[0];
        EXPECT_TRUE (area.contains (k.ringPoint (0.5f).toInt())) << scale;
        EXPECT_TRUE (area.contains (k.ringPoint (0.6f).toInt())) << scale;
        EXPECT_FALSE (area.contains (k.ringPoint (0.25f).toInt())) << scale;
        EXPECT_FALSE (area.contains (k.ringPoint (0.85f).toInt())) << scale;
        EXPECT_LT (area.getWidth() * area.getHeight(), k.knob.getWidth() * k.knob.getHeight() / 4);

        // Ends that did not move cost nothing.
        log->clear();
        k.knob.updateMeterPaths();
        EXPECT_TRUE (log->areas.empty());
        EXPECT_EQ (log->wholeRepaints, 0);

        // Both ends moving repaint both sectors; ring 2 repaints the whole ring square.
        k.knob.ringStart = 0.1f;
        k.knob.ringEnd = 0.7f;
        k.knob.updateMeterPaths();
        // The start went from 0 to 0.1 and the end from 0.6 to 0.7. The two sectors lie far apart
        // and are reported one by one, not joined into an area that spans the unchanged middle.
        EXPECT_EQ (log->areas.size(), 2u);

        log->clear();
        k.knob.secondRingEnabled = true;
        k.knob.secondRingStart = 0.0f;
        k.knob.secondRingEnd = 0.3f;
        k.knob.updateMeterPaths();
        ASSERT_EQ (log->areas.size(), 1u);
        // Ring 1 has not moved since the last update, so this one area comes from ring 2. It ends
        // at the knob's width and leaves out the text box below.
        EXPECT_EQ (log->areas[0], juce::Rectangle<int> (0, 0, k.knob.getWidth(), k.knob.getWidth()));
    }
}

TEST (RotaryVUSlider, RingsFollowTheKnobAreaAboveTheTextBox)
{
    for (auto scale : uiScales)
    {
        LookAndFeelCustom look;
        RotaryVUSlider slider;
        slider.setLookAndFeel (&look);
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, (int) (64 * scale), (int) (20 * scale));
        slider.drawingOff = false;
        slider.ringColour = juce::Colour (ringArgb);
        slider.ringInset = 2.0f;
        slider.uiScale = scale;
        slider.setSize ((int) (100 * scale), (int) (80 * scale));

        // The knob area is 100 × 60 design units: a 60-unit square centred across, less the inset.
        const auto h = (float) (slider.getHeight() - slider.getTextBoxHeight());
        const auto w = (float) slider.getWidth();
        const auto m = 2.0f * scale;
        // At scale 1 the height left is 80 - 20 = 60, which puts the square at (100.5 - 60) / 2 +
        // 2 = 22.25 with a side of 56. The ruler below gets the full width but stops at the text
        // box, unlike that of RotaryVUSlider2.
        EXPECT_EQ (slider.getRingSquare(), juce::Rectangle<float> (((w + 0.5f) - h) * 0.5f + m, m, h - 2.0f * m, h - 2.0f * m));
        EXPECT_EQ (slider.ruler.getBounds(), juce::Rectangle<int> (0, 0, slider.getWidth(), (int) h));

        slider.ringStart = 0.0f;
        slider.ringEnd = 0.5f;
        slider.updateMeterPaths();

        RecordingRenderer renderer (slider.getWidth(), slider.getHeight());
        juce::Graphics g (renderer);
        slider.paint (g);
        EXPECT_TRUE (renderer.select ([] (const Recording::Event& e) { return e.colour() == juce::Colour (ringArgb); }).empty())
            << "drawn above the children, not in paint";
        slider.paintOverChildren (g);
        const auto rings = renderer.select ([] (const Recording::Event& e) { return e.colour() == juce::Colour (ringArgb); });
        ASSERT_EQ (rings.size(), 1u);

        // The 264-degree sweep: level 0.25 at −66 degrees, 0.75 at +66.
        const auto square = slider.getRingSquare();
        // The middle of the ring, as in Knob::ringPoint, but measured from the inset square and
        // not from the slider's width.
        const auto radius = square.getWidth() * 0.25f * (1.0f + slider.getRingInnerProportion());
        EXPECT_TRUE (rings[0].covers (onCircle (square.getCentre(), radius, -66.0f))) << scale;
        EXPECT_FALSE (rings[0].covers (onCircle (square.getCentre(), radius, 66.0f))) << scale;

        slider.setLookAndFeel (nullptr);
    }
}

TEST (BetterSlider, PointerAndIndicatorDotAreDrawnOverTheKnobWhenAsked)
{
    LookAndFeelCustom look;
    BetterSlider slider;
    slider.setLookAndFeel (&look);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 16);
    // A dark body keeps the knob out of the white and orange fills that the checks below select by
    // colour.
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff202020));
    slider.setSize (54, 70);

    auto paint = [&slider]
    {
        RecordingRenderer renderer (slider.getWidth(), slider.getHeight());
        juce::Graphics g (renderer);
        slider.paint (g);
        EXPECT_TRUE (renderer.events.empty()) << "the knob is drawn over the children";
        slider.paintOverChildren (g);
        return renderer.recording;
    };

    auto white = [] (const Recording::Event& e) { return e.kind == Recording::Kind::path && e.colour() == juce::Colour (0xffffffff); };
    EXPECT_TRUE (paint().select (white).empty());

    slider.showPointer = true;
    slider.pointerValue = 1.0f;
    const auto needles = paint().select (white);
    ASSERT_EQ (needles.size(), 1u);
    // With 16 pixels of text box the knob area is 54 × 54, centred at 27. A pointer value of 1
    // stands at the end of the sweep, +132 degrees, and the needle has to reach 25 of the 27
    // pixels of radius.
    EXPECT_TRUE (needles[0].covers (onCircle ({ 27.0f, 27.0f }, 25.0f, 132.0f)));

    // A 54-pixel slider without dot bounds gets its fixed dot.
    slider.showPointer = false;
    slider.showIndicatorDot = true;
    slider.indicatorDotColour = juce::Colour (0xffff8000);
    const auto dots = paint().select ([] (const Recording::Event& e) { return e.colour() == juce::Colour (0xffff8000); });
    ASSERT_EQ (dots.size(), 1u);
    EXPECT_TRUE (dots[0].covers ({ 26.5f, 25.0f }));
    EXPECT_FALSE (dots[0].covers ({ 14.0f, 25.0f }));

    slider.setLookAndFeel (nullptr);
}
