// The parameter-bound slider driven with synthetic mouse events. Every change travels as the
// editor sends it: a Slider::Listener standing in for the editor forwards value changes and
// drag starts and ends to the processor's editor write path and host gestures, and a processor
// listener records what the host hears.

#include "kestrune/lookandfeel/BetterSlider.h"

#include "kestrune/core/ParameterKinds.h"
#include "support/kestrune/RecordingProcessor.h"

#include <gtest/gtest.h>

using testsupport::RecordingProcessor;
using testsupport::TestProduct;

namespace
{
    // The enumerators double as parameter indices: controlParameters() adds its parameters in this
    // same order, and the tests pass these values to getParameterAt(). Changing one order without
    // the other would make the case tables address the wrong parameter.
    enum ControlParameter
    {
        continuousIndex,    // 0..100 %, reset 20
        snapIndex,          // 0..100 %, snap points at 20, 50 and 80
        steppedIndex,       // three choices
        invertedIndex,      // 0..100 %, inverted orientation
        switchIndex,        // a switch
        singleIndex,        // a choice of one
        numControlParameters
    };

    std::unique_ptr<ParamManager> controlParameters()
    {
        auto manager = std::make_unique<ParamManager> (numControlParameters, 1, 0);
        auto& params = manager->params;

        params.add (std::make_unique<Parameter> ("continuous", "Continuous", "%", 1, "", 0.0, 100.0, 20.0, 0));

        auto snap = std::make_unique<Parameter> ("snap", "Snap", "%", 1, "", 0.0, 100.0, 50.0, 0);
        // Snap points are given in plain units. On this 0..100 range they sit at 0.2, 0.5 and 0.8
        // normalised, which are the numbers the wheel and drag tables expect.
        snap->snapPoints = { 20.0, 50.0, 80.0 };
        params.add (std::move (snap));

        params.add (std::make_unique<DiscreteParameter> ("stepped", "Stepped", "", 0, 2, 1, "Low|Mid|High"));
        params.add (std::make_unique<Parameter> ("inverted", "Inverted", "%", 1, "", 0.0, 100.0, 50.0, Parameter::invertedOrientation));
        params.add (std::make_unique<BooleanParameter> ("switch", "Switch", "", "Off|On", 0.0, 0));
        params.add (std::make_unique<DiscreteParameter> ("single", "Single", "", 0, 0, 0, "Only"));
        return manager;
    }

    /** Forwards a slider's changes the way the editor does. */
    struct EditorStandIn  : juce::Slider::Listener
    {
        explicit EditorStandIn (KestruneAudioProcessor& p) : processor (p) {}

        // Yields -1 for a slider of another class, and the callbacks below skip negative indices,
        // so such a slider never reaches the processor.
        static int indexOf (juce::Slider* s)
        {
            auto* bound = dynamic_cast<BetterSlider*> (s);
            return bound != nullptr ? bound->parameterIndex : -1;
        }

        void sliderValueChanged (juce::Slider* s) override
        {
            ++valueChanges;
            if (indexOf (s) >= 0)
                processor.setParameterFromEditor (indexOf (s), (float) s->getValue());
        }

        void sliderDragStarted (juce::Slider* s) override
        {
            ++dragStarts;
            if (indexOf (s) >= 0)
                processor.beginParameterGesture (indexOf (s));
        }

        void sliderDragEnded (juce::Slider* s) override
        {
            ++dragEnds;
            if (indexOf (s) >= 0)
                processor.endParameterGesture (indexOf (s));
        }

        KestruneAudioProcessor& processor;
        int valueChanges = 0, dragStarts = 0, dragEnds = 0;
    };

    /** What the host hears: "begin", "value" and "end" in order. */
    struct HostLog  : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override       { events.add ("value"); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override      {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override   { events.add ("begin"); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override     { events.add ("end"); }

        std::string text() const { return events.joinIntoString (" ").toStdString(); }

        juce::StringArray events;
    };

    // Builds an event as if it came from the main mouse source. The press position is passed
    // separately because a slider measures a drag from it, and the last constructor argument marks
    // the event as dragged as soon as the two positions differ.
    juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                                 juce::Point<float> downPosition, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, clicks,
                 position != downPosition };
    }

    juce::MouseWheelDetails notch (float deltaY, bool smooth = false, bool reversed = false)
    {
        juce::MouseWheelDetails wheel;
        wheel.deltaX = 0.0f;
        wheel.deltaY = deltaY;
        wheel.isReversed = reversed;
        wheel.isSmooth = smooth;
        wheel.isInertial = false;
        return wheel;
    }

    constexpr int left = juce::ModifierKeys::leftButtonModifier;
    constexpr int right = juce::ModifierKeys::rightButtonModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int control = juce::ModifierKeys::ctrlModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    // gtest constructs a new fixture for each TEST_F, so no test sees another's parameter values
    // or log. A change travels from the slider through the editor to the processor, and from there
    // to the host log; the tests check both ends of that path.
    class SliderFixture  : public ::testing::Test
    {
    protected:
        // The text box takes 20 of the 100 pixels of height, which leaves 80 by 80 for the rotary
        // part; its middle is the point (40, 40) that the synthetic events use. The slider starts
        // with linear dragging at sensitivity 100 and free increments.
        SliderFixture()
        {
            processor.addListener (&host);
            slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
            slider.setSize (80, 100);
            slider.addListener (&editor);
            slider.applySliderMode (1, 100, 0);
        }

        ~SliderFixture() override
        {
            slider.removeListener (&editor);
            processor.removeListener (&host);
        }

        /** Sets the parameter, binds the slider to it and forgets what the host heard so far. */
        void bind (int index, float normalised)
        {
            // The value has to be set before attaching, because attaching copies the parameter's
            // current value into the slider. The log and the counters are reset last, so anything
            // sent during the set-up does not count towards the test.
            auto& p = processor.getParameterAt (index);
            p.setNormalisedValue (true, Parameter::allConsumers, normalised);
            p.clearDirty (Parameter::allConsumers);
            slider.attachToParameter (&p, index);
            host.events.clear();
            editor.valueChanges = editor.dragStarts = editor.dragEnds = 0;
        }

        float valueOf (int index) { return processor.getParameterAt (index).getNormalisedValue(); }

        void wheel (int mods, const juce::MouseWheelDetails& details)
        {
            slider.mouseWheelMove (mouseEvent (slider, centre, juce::ModifierKeys (mods), centre), details);
        }

        // Positive distances go up, which means a smaller y. The button flags are removed from the
        // release event while keys such as control stay set, as when a user lets go of the mouse
        // with the key still down.
        void drag (int mods, float pixelsUp)
        {
            const auto to = centre.translated (0.0f, -pixelsUp);
            slider.mouseDown (mouseEvent (slider, centre, juce::ModifierKeys (mods), centre));
            slider.mouseDrag (mouseEvent (slider, to, juce::ModifierKeys (mods), centre));
            slider.mouseUp (mouseEvent (slider, to, juce::ModifierKeys (mods & ~juce::ModifierKeys::allMouseButtonModifiers), centre));
        }

        const juce::Point<float> centre { 40.0f, 40.0f };
        // The declaration order matters: the editor keeps a reference to the processor, so the
        // processor comes first, and the slider comes last so that it is destroyed before the
        // others.
        RecordingProcessor processor { controlParameters() };
        EditorStandIn editor { processor };
        HostLog host;
        BetterSlider slider;
    };
}

//==============================================================================
TEST_F (SliderFixture, BindingTakesRangeStepsAndResetFromTheParameter)
{
    struct Case { int index; double interval; double low, high; bool editable; };
    const Case cases[] = {
        { continuousIndex, 0.0, 0.0, 1.0, true },
        { steppedIndex, 0.5, 0.0, 1.0, false },     // three steps
        { switchIndex, 1.0, 0.0, 1.0, false },
        { singleIndex, 0.0, 0.0, 1.0e-6, false },   // one step: no grid, no room, its text box left alone
    };

    for (const auto& c : cases)
    {
        // A new slider for each case, so no range or interval is left over from the one before.
        // The text box starts read-only, so the editable box expected for the continuous parameter
        // has to come from attaching.
        BetterSlider fresh;
        fresh.setTextBoxIsEditable (false);
        auto& p = processor.getParameterAt (c.index);
        fresh.attachToParameter (&p, c.index);

        EXPECT_EQ (fresh.parameter, &p);
        EXPECT_EQ (fresh.parameterIndex, c.index);
        EXPECT_DOUBLE_EQ (fresh.getInterval(), c.interval) << c.index;
        EXPECT_DOUBLE_EQ (fresh.getMinimum(), c.low);
        EXPECT_NEAR (fresh.getMaximum(), c.high, 1e-12) << c.index;
        EXPECT_EQ (fresh.isTextBoxEditable(), c.editable) << c.index;
        EXPECT_FLOAT_EQ ((float) fresh.getDoubleClickReturnValue(), p.normalise (p.getResetValue()));
        EXPECT_FLOAT_EQ ((float) fresh.getValue(), p.getNormalisedValue());
    }

    // An active range narrows the slider and the ruler; the orientation never reverses them.
    auto& inverted = processor.getParameterAt (invertedIndex);
    // The inverted orientation maps 20 to 1 - 0.2 = 0.8 and 60 to 1 - 0.6 = 0.4. The smaller
    // result must still become the minimum, so the slider runs from 0.4 to 0.8.
    inverted.setActiveRange (1, 20.0, 60.0, 40.0);
    slider.attachToParameter (&inverted, invertedIndex);
    EXPECT_NEAR (slider.getMinimum(), 0.4, 1e-6);
    EXPECT_NEAR (slider.getMaximum(), 0.8, 1e-6);
    EXPECT_NEAR (slider.ruler.rangeLow, 0.4f, 1e-6f);
    EXPECT_NEAR (slider.ruler.rangeHigh, 0.8f, 1e-6f);

    // The wheel step comes from the parameter: 2 % of the level's range.
    TestProduct product;
    slider.attachToParameter (&product.getParameterAt (TestProduct::levelIndex), TestProduct::levelIndex);
    EXPECT_NEAR (slider.wheelStep, 0.02, 1e-6);
}

// Control swaps the behaviour of the current increment mode: in continuous mode it makes the wheel
// snap, and in stepped mode it makes the wheel move freely.
TEST_F (SliderFixture, WheelNotchesFollowTheWheelLaw)
{
    struct Case
    {
        const char* what;
        int index;
        float start;
        bool stepped;
        int mods;
        juce::MouseWheelDetails wheel;
        double wheelStep;   // 0: as bound
        float expected;
    };

    // Rows with a wheel step of 0.05 move by that amount, or by 0.005 with shift alone. A smooth
    // wheel scales with its delta: 0.1 at a step of 0.01 moves 0.0256, or 2.56 steps. 0.98 + 0.05
    // would be 1.03 and is held at 1.0. Outside the outer snap points a notch lands on the nearest
    // one, 0.95 on 0.8 and 0.1 on 0.2, whichever way the wheel turns. On a point it goes to the
    // next one in the wheel's direction, or stays if there is none.
    const Case cases[] = {
        { "continuous up",                 continuousIndex, 0.5f, false, 0,             notch (0.14f),         0.05, 0.55f },
        { "continuous down",               continuousIndex, 0.5f, false, 0,             notch (-0.14f),        0.05, 0.45f },
        { "shift is fine",                 continuousIndex, 0.5f, false, shift,         notch (0.14f),         0.05, 0.505f },
        { "shift with command is coarse",  continuousIndex, 0.5f, false, shift | control, notch (0.14f),       0.05, 0.55f },
        { "alt does not reset",            continuousIndex, 0.5f, false, alt,           notch (0.14f),         0.05, 0.55f },
        { "reversed wheel",                continuousIndex, 0.5f, false, 0,             notch (0.14f, false, true), 0.05, 0.45f },
        { "smooth scroll",                 continuousIndex, 0.5f, false, 0,             notch (0.1f, true),    0.01, 0.5256f },
        { "limited to the range",          continuousIndex, 0.98f, false, 0,            notch (0.14f),         0.05, 1.0f },
        { "stepped parameter up",          steppedIndex,    0.0f, false, 0,             notch (0.14f),         0.0,  0.5f },
        { "stepped has no fine factor",    steppedIndex,    0.5f, false, shift,         notch (-0.14f),        0.0,  0.0f },
        { "stepped ignores smooth",        steppedIndex,    0.5f, false, 0,             notch (0.3f, true),    0.0,  0.5f },
        { "inverted, continuous mode",     invertedIndex,   0.5f, false, 0,             notch (0.14f),         0.05, 0.55f },
        { "inverted, stepped mode",        invertedIndex,   0.5f, true,  0,             notch (0.14f),         0.05, 0.45f },
        { "snap: to the nearer point",     snapIndex,       0.45f, false, control,      notch (0.14f),         0.0,  0.5f },
        { "snap: on a point moves on",     snapIndex,       0.5f, false, control,       notch (0.14f),         0.0,  0.8f },
        { "snap: last point stays",        snapIndex,       0.8f, false, control,       notch (0.14f),         0.0,  0.8f },
        { "snap: down from a point",       snapIndex,       0.5f, false, control,       notch (-0.14f),        0.0,  0.2f },
        { "snap: above the last, up",      snapIndex,       0.95f, false, control,      notch (0.14f),         0.0,  0.8f },
        { "snap: above the last, down",    snapIndex,       0.95f, false, control,      notch (-0.14f),        0.0,  0.8f },
        { "snap: below the first, down",   snapIndex,       0.1f, false, control,       notch (-0.14f),        0.0,  0.2f },
        { "snap: below the first, up",     snapIndex,       0.1f, false, control,       notch (0.14f),         0.0,  0.2f },
        { "snap: smooth goes to nearest",  snapIndex,       0.45f, false, control,      notch (0.1f, true),    0.0,  0.5f },
        { "stepped mode snaps plainly",    snapIndex,       0.45f, true,  0,            notch (0.14f),         0.0,  0.5f },
        { "stepped mode, control is free", snapIndex,       0.45f, true,  control,      notch (0.14f),         0.01, 0.46f },
        { "continuous mode, plain is free", snapIndex,      0.45f, false, 0,            notch (0.14f),         0.01, 0.46f },
    };

    for (const auto& c : cases)
    {
        slider.steppedMode = c.stepped;
        bind (c.index, c.start);
        // This has to follow bind(), because attaching sets the wheel step from the parameter and
        // would overwrite the row's value.
        if (c.wheelStep > 0.0)
            slider.wheelStep = c.wheelStep;

        wheel (c.mods, c.wheel);

        EXPECT_NEAR (valueOf (c.index), c.expected, 1e-6f) << c.what;
        EXPECT_FLOAT_EQ ((float) slider.getValue(), valueOf (c.index)) << c.what;

        // Each notch is one complete gesture; a notch that changes nothing sends no value.
        const std::string expectedEvents = std::abs (c.expected - c.start) > 1e-6f ? "begin value end" : "begin end";
        EXPECT_EQ (host.text(), expectedEvents) << c.what;
        EXPECT_EQ (editor.dragStarts, 1) << c.what;
        EXPECT_EQ (editor.dragEnds, 1) << c.what;
    }
}

TEST_F (SliderFixture, WheelIsIgnoredWhileDisabledDraggingOrWithoutVerticalDelta)
{
    bind (continuousIndex, 0.5f);

    // An event without vertical movement must not even open a gesture. This differs from a notch
    // that changes nothing, which still logs "begin end".
    wheel (0, notch (0.0f));
    EXPECT_EQ (host.text(), "");

    // Disabled directly, and through a disabled parent.
    slider.setEnabled (false);
    wheel (0, notch (0.14f));
    slider.setEnabled (true);

    juce::Component parent;
    parent.addAndMakeVisible (slider);
    parent.setEnabled (false);
    wheel (0, notch (0.14f));
    parent.setEnabled (true);
    parent.removeChildComponent (&slider);

    EXPECT_EQ (host.text(), "");
    EXPECT_FLOAT_EQ (valueOf (continuousIndex), 0.5f);

    // A notch during a drag opens no second gesture and moves nothing.
    slider.mouseDown (mouseEvent (slider, centre, juce::ModifierKeys (left), centre));
    // Sent once with the button flag and once without, so it is the slider's own drag state that
    // has to block the wheel and not the modifiers of the event.
    wheel (left, notch (0.14f));
    wheel (0, notch (0.14f));
    slider.mouseUp (mouseEvent (slider, centre, juce::ModifierKeys(), centre));

    EXPECT_EQ (host.text(), "begin end");
    EXPECT_FLOAT_EQ (valueOf (continuousIndex), 0.5f);
}

TEST_F (SliderFixture, DraggingMovesFreelyOrSnapsByModeAndModifier)
{
    struct Case
    {
        const char* what;
        int index;
        float start;
        int sensitivity;
        int incrementMode;
        int mods;
        float pixelsUp;
        float expected;
    };

    // Sensitivity 100 gives 0.5 * 800 + 150 = 550 pixels, so 55 pixels move the value by 0.1. In
    // the snapping rows 0.45 + 0.1 = 0.55 is nearest to the point at 0.5. On the three-step grid
    // with 150 pixels for the full range, 45 pixels make 0.3, which is above half a step (0.25)
    // and rounds to 0.5, while 30 pixels make 0.2 and round to 0.
    const Case cases[] = {
        // Linear dragging: the full range takes (1 − sensitivity / 200) × 800 + 150 pixels.
        { "550 pixels at the default sensitivity", continuousIndex, 0.5f, 100, 0, left, 55.0f, 0.6f },
        { "150 pixels at the highest",             continuousIndex, 0.5f, 200, 0, left, 15.0f, 0.6f },
        { "946 pixels at the lowest",              continuousIndex, 0.5f, 1,   0, left, 94.6f, 0.6f },
        { "downwards",                             continuousIndex, 0.5f, 100, 0, left, -55.0f, 0.4f },
        { "continuous mode, plain drag is free",   snapIndex, 0.45f, 100, 0, left, 55.0f, 0.55f },
        { "continuous mode, control snaps",        snapIndex, 0.45f, 100, 0, left | control, 55.0f, 0.5f },
        { "continuous mode, right button snaps",   snapIndex, 0.45f, 100, 0, right, 55.0f, 0.5f },
        { "stepped mode, plain drag snaps",        snapIndex, 0.45f, 100, 1, left, 55.0f, 0.5f },
        { "stepped mode, control is free",         snapIndex, 0.45f, 100, 1, left | control, 55.0f, 0.55f },
        { "a stepped parameter keeps its grid",    steppedIndex, 0.0f, 200, 0, left, 45.0f, 0.5f },
        { "and rounds back below half a step",     steppedIndex, 0.0f, 200, 0, left, 30.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Applied for each row, because sensitivity and increment mode stay on the shared slider.
        // The first argument, 1, selects linear dragging; the velocity test passes 0.
        slider.applySliderMode (1, c.sensitivity, c.incrementMode);
        bind (c.index, c.start);

        drag (c.mods, c.pixelsUp);

        EXPECT_NEAR (valueOf (c.index), c.expected, 1e-5f) << c.what;
        // The check fixes the two ends of the log and leaves the number of values between them
        // open, since a drag that rounds back to its start need not send one.
        EXPECT_EQ ((host.events[0] + " " + host.events[host.events.size() - 1]).toStdString(), "begin end") << c.what;
        // The search starts at entry 1, behind the opening "begin", so a hit would mean that a
        // second gesture was started inside the drag.
        EXPECT_EQ (host.events.indexOf ("begin", false, 1), -1) << c.what;
        EXPECT_FALSE (slider.mouseIsDown);
    }
}

TEST_F (SliderFixture, VelocityDraggingFollowsTheSensitivity)
{
    // Drags 20 pixels up in five moves of 4 and returns the change from 0.5. Several small moves
    // are used because velocity-based dragging works from the distance between successive events,
    // not from the total distance to the press.
    auto moved = [this] (int sensitivity)
    {
        slider.applySliderMode (0, sensitivity, 0);
        bind (continuousIndex, 0.5f);

        auto at = centre;
        slider.mouseDown (mouseEvent (slider, at, juce::ModifierKeys (left), centre));
        for (int i = 0; i < 5; ++i)
        {
            at = at.translated (0.0f, -4.0f);
            slider.mouseDrag (mouseEvent (slider, at, juce::ModifierKeys (left), centre));
        }
        slider.mouseUp (mouseEvent (slider, at, juce::ModifierKeys(), centre));

        EXPECT_EQ ((host.events[0] + " " + host.events[host.events.size() - 1]).toStdString(), "begin end");
        return valueOf (continuousIndex) - 0.5f;
    };

    const auto slow = moved (1);
    const auto fast = moved (200);
    EXPECT_GT (slow, 0.0f);
    EXPECT_GT (fast, slow * 2.0f);

    // The stepped increment mode turns velocity dragging off: the drag is linear again.
    slider.applySliderMode (0, 100, 1);
    EXPECT_FALSE (slider.getVelocityBasedMode());
    EXPECT_TRUE (slider.steppedMode);
    EXPECT_EQ (slider.getMouseDragSensitivity(), 550);

    // A sensitivity from a damaged settings file is held to 1..200.
    slider.applySliderMode (1, 5000, 0);
    // Held to 200, the formula gives 150 pixels. Unlimited, 5000 would give (1 - 25) * 800 + 150 =
    // -19050, which is no usable drag distance.
    EXPECT_EQ (slider.getMouseDragSensitivity(), 150);
    slider.applySliderMode (1, -3, 0);
    // -3 is raised to 1, which gives 0.995 * 800 + 150 = 946; taken as it is, it would give 962.
    EXPECT_EQ (slider.getMouseDragSensitivity(), 946);
}

TEST_F (SliderFixture, AltClickAndDoubleClickReturnToTheResetValue)
{
    const auto reset = processor.getParameterAt (continuousIndex).normalise (20.0);

    bind (continuousIndex, 0.7f);
    slider.mouseDown (mouseEvent (slider, centre, juce::ModifierKeys (left | alt), centre));
    slider.mouseUp (mouseEvent (slider, centre, juce::ModifierKeys (alt), centre));
    EXPECT_FLOAT_EQ (valueOf (continuousIndex), reset);
    EXPECT_EQ (host.text(), "begin value end");

    bind (continuousIndex, 0.7f);
    slider.mouseDown (mouseEvent (slider, centre, juce::ModifierKeys (left), centre));
    slider.mouseUp (mouseEvent (slider, centre, juce::ModifierKeys(), centre));
    slider.mouseDown (mouseEvent (slider, centre, juce::ModifierKeys (left), centre, 2));
    slider.mouseDoubleClick (mouseEvent (slider, centre, juce::ModifierKeys (left), centre, 2));
    slider.mouseUp (mouseEvent (slider, centre, juce::ModifierKeys(), centre, 2));
    EXPECT_FLOAT_EQ (valueOf (continuousIndex), reset);
    // The first click has already logged its own gesture, so the check counts from the first value
    // to the end instead of comparing the whole text.
    EXPECT_EQ (host.events.size() - host.events.indexOf ("value"), 3);     // value, then the gestures close
    EXPECT_EQ (editor.dragStarts, editor.dragEnds);
}

TEST (BetterSlider, TypedTextIsReadByTheParameter)
{
    TestProduct product;
    EditorStandIn editor { product };
    HostLog host;
    product.addListener (&host);

    BetterSlider slider;
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    slider.setSize (80, 100);
    slider.addListener (&editor);

    // The text box is found as the slider's child label. The pointer is taken once and used for
    // all rows, so attaching must not make the slider build a new box.
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);

    struct Case { int index; const char* typed; double expectedPlain; bool changes; const char* shown; };
    // A number above the range is limited, so 150 becomes 100. Text without a number and empty
    // text leave the value alone. For the tone parameter a bare 20 means 20 kHz, while an explicit
    // Hz is taken as written.
    const Case cases[] = {
        { TestProduct::levelIndex, "25",       25.0,    true,  "25.0 %" },
        { TestProduct::levelIndex, "37.5 %",   37.5,    true,  "37.5 %" },
        { TestProduct::levelIndex, "150",      100.0,   true,  "100.0 %" },
        { TestProduct::levelIndex, "loud",     100.0,   false, "100.0 %" },
        { TestProduct::levelIndex, "",         100.0,   false, "100.0 %" },
        { TestProduct::toneIndex,  "20",       20000.0, true,  nullptr },    // read as kHz
        { TestProduct::toneIndex,  "18000 Hz", 18000.0, true,  nullptr },
    };

    for (const auto& c : cases)
    {
        auto& p = product.getParameterAt (c.index);
        // Rows that expect no change start from the top of the range, so rejected text that was
        // wrongly read as 0 would show up.
        if (c.index == TestProduct::levelIndex && ! c.changes)
            p.setNormalisedValue (true, Parameter::allConsumers, 1.0f);

        slider.attachToParameter (&p, c.index);
        host.events.clear();

        // The synchronous notification makes the slider handle the text before setText() returns,
        // so the checks can follow at once.
        box->setText (c.typed, juce::sendNotificationSync);

        EXPECT_NEAR (p.getValue(), c.expectedPlain, 1e-2) << c.typed;
        EXPECT_EQ (host.text(), c.changes ? "begin value end" : "") << c.typed;
        if (c.shown != nullptr)
        {
            // The box is rewritten from the parameter: "25" gains a decimal and the unit, and
            // "loud" is replaced by the value that still holds.
            EXPECT_EQ (box->getText().toStdString(), c.shown) << c.typed;
        }
    }

    slider.removeListener (&editor);
    product.removeListener (&host);
}

TEST_F (SliderFixture, HostChangesMoveTheControlWithoutAWriteBack)
{
    bind (snapIndex, 0.3f);

    // The host automates the parameter through its adaptor.
    processor.getParameters()[snapIndex]->setValue (0.62f);
    auto& p = processor.getParameterAt (snapIndex);
    // clearDirty() reports whether the flag was set, which shows that the host's change was marked
    // for the editor. Clearing it here also prepares the last check: showing the value must not
    // mark the parameter again.
    ASSERT_TRUE (p.clearDirty (Parameter::dirtyEditor));

    slider.showParameterValue();

    EXPECT_FLOAT_EQ ((float) slider.getValue(), 0.62f);     // shown as it is, not snapped
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.62f);
    // Showing the value must not notify the slider's listeners, since EditorStandIn would turn
    // that into a write to the processor and a host gesture.
    EXPECT_EQ (editor.valueChanges + editor.dragStarts + editor.dragEnds, 0);
    EXPECT_EQ (host.text(), "");
    EXPECT_FALSE (p.isDirty (Parameter::dirtyHost | Parameter::dirtyEditor));
}

TEST (BetterSlider, UnboundSliderShowsTwoDecimalsAndNeverSnaps)
{
    RecordingProcessor processor;
    EditorStandIn editor { processor };
    BetterSlider slider;
    slider.setRange (0.0, 1.0);
    slider.addListener (&editor);

    EXPECT_EQ (slider.getTextFromValue (0.5).toStdString(), "0.50");
    // Without a parameter to read the text, the conversion falls back to the current value, so the
    // 0.7 is ignored.
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("0.7"), slider.getValue());

    // Puts the slider by hand into the state of a drag with control held, in which a slider bound
    // to a parameter with snap points snaps. With no parameter there are no points, so 0.43 has to
    // come back unchanged.
    slider.mouseIsDown = true;
    slider.lastModifiers = control;
    EXPECT_DOUBLE_EQ (slider.snapValue (0.43, juce::Slider::absoluteDrag), 0.43);
    slider.mouseIsDown = false;

    // The wheel still moves it; the editor ignores a slider without a parameter.
    slider.setValue (0.5, juce::dontSendNotification);
    slider.mouseWheelMove (mouseEvent (slider, {}, {}, {}), notch (0.14f));
    EXPECT_NEAR (slider.getValue(), 0.55, 1e-9);
    EXPECT_EQ (editor.valueChanges, 1);

    slider.removeListener (&editor);
}
