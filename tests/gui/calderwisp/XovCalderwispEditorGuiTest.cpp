/*
 * Drives the real plug-in editor on a desktop and compares its sizes, controls, curves and
 * requests with fixed values. A test makes a processor, stores settings or parameters in it, opens
 * an editor on it, then calls mouse handlers or runFrameSteps by hand and reads the editor's
 * members. Settings read at construction must be stored before the editor opens, while parameter
 * changes reach the controls with the next frame step. The fixture owns both objects, and an
 * editor has to go before its processor.
 */
#include "gui/GuiTestSupport.h"
#include "support/OnScreen.h"
#include "support/TestEnvironment.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "calderwisp/editor/XovCalderwispAudioProcessorEditor.h"
#include "calderwisp/dsp/SlopeParameter.h"
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

using Editor = XovCalderwispAudioProcessorEditor;
using P = XovCalderwispAudioProcessor;
using juce::Rectangle;

namespace
{
    class XovCalderwispEditorOnScreen : public guitest::EditorDisplayTest
    {
    protected:
        // Editors refer to their processors, so they go first. Both must be gone before the base
        // class takes away the default look, the shared fonts and the data folder.
        void TearDown() override
        {
            editors.clear();
            processors.clear();
            EditorDisplayTest::TearDown();
        }

        // The vector holds pointers, so the returned reference stays valid when later processors
        // are added. The processor is prepared with blocks of 512 samples, as a host would do
        // before playing.
        P& addProcessor (double rate = 48000.0)
        {
            processors.push_back (std::make_unique<P>());
            auto& p = *processors.back();
            p.setRateAndBufferSizeDetails (rate, 512);
            p.prepareToPlay (rate, 512);
            return p;
        }

        // Builds the editor directly instead of asking the processor for it, so the fixture is its
        // one owner. The reference is good until editors.clear().
        Editor& open (P& processor)
        {
            editors.push_back (std::make_unique<Editor> (processor));
            return *editors.back();
        }

        void setConfig (P& processor, const char* section, const char* key, const char* value)
        {
            processor.getStateController().setConfigValue (section, key, value);
        }

        /** The parameter as a host or a preset would set it, with the DSP told under the lock. */
        static void setFromOutside (P& processor, int index, double plain)
        {
            processor.getParameterAt (index).setValue (true, plain);
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.dispatchParameterChanges();
        }

        // The position doubles as the mouse-down position, even for drag and release events, so a
        // handler cannot take the drag distance from the event; it has to remember where the press
        // was.
        static juce::MouseEvent mouse (Editor& editor, int x, int y, juce::ModifierKeys mods)
        {
            const juce::Point<float> position ((float) x, (float) y);
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY, &editor, &editor, now, position, now, 1, false };
        }

        std::vector<std::unique_ptr<P>> processors;
        std::vector<std::unique_ptr<Editor>> editors;
    };

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
}

//==============================================================================
// The first size of each scale, the controls where the layout puts them, 100 frames a second.
TEST_F (XovCalderwispEditorOnScreen, OpensAtTheDefaultSizeOfItsScaleAndLaysOutThere)
{
    struct Case { const char* stored; float scale; int width, height, toolbar; };
    // Widths are 680 times the scale. The toolbar loses its fraction: 29 x 1.25 = 36.25 gives 36
    // and 29 x 1.5 = 43.5 gives 43. At 1.5 the height is 510 x 1.5 = 765 plus 43, which is 808.
    const Case cases[] = { { "1.0", 1.0f, 680, 539, 29 }, { "1.25", 1.25f, 850, 674, 36 }, { "1.5", 1.5f, 1020, 808, 43 } };

    for (const auto& c : cases)
    {
        auto& processor = addProcessor();
        // Stored before the editor opens, as the size is chosen during construction.
        setConfig (processor, "ui_scale", "scale", c.stored);
        auto& editor = open (processor);

        EXPECT_EQ (editor.getScale(), c.scale);
        EXPECT_EQ (editor.getToolbarHeight(), c.toolbar);
        // Stops here on a wrong size, since the layout below is computed from the expected one and
        // each comparison would fail with it.
        ASSERT_EQ (editor.getWidth(), c.width) << c.stored;
        ASSERT_EQ (editor.getHeight(), c.height) << c.stored;

        // The expected rectangles come from the editor's own layout function, so this checks that
        // the components are placed by it. The fixed rectangles after the loop check the
        // function's numbers.
        const auto l = Editor::computeLayout (c.width, c.height, c.scale, c.toolbar, editor.helpButton.getX());
        EXPECT_EQ (editor.display.getBounds(), l.display);
        EXPECT_EQ (editor.freqSlider.getBounds(), l.freqSlider);
        EXPECT_EQ (editor.bypassAllButton.getBounds(), l.bypassAllButton);
        EXPECT_EQ (editor.analyserOutButton.getBounds(), l.analyserOutButton);
        EXPECT_EQ (editor.resizeHandle.getBounds(), l.resizeHandle);
        EXPECT_EQ (editor.freqSlider.getTextBoxWidth(), l.textBoxWidth);
        // The knobs are children of the plot, while the toolbar buttons belong to the editor
        // itself. Their bounds are therefore relative to different parents.
        EXPECT_EQ (editor.freqSlider.getParentComponent(), &editor.display.getPlot());
        EXPECT_EQ (editor.analyserInButton.getParentComponent(), &editor);
        EXPECT_EQ (editor.display.logo.scale, c.scale);

        EXPECT_EQ (editor.getFrameRate(), 100);
        EXPECT_EQ (editor.timerThread->periodMs, 10);
        // At 25 frames a second the period would be 40 ms; it has to stay at the 10 ms of 100
        // frames.
        editor.setFrameRate (25);
        EXPECT_EQ (editor.timerThread->periodMs, 10) << "the frame-rate setting does not reach this editor";
        editors.clear();
    }

    // The layout of the first case, in the display's own coordinates.
    auto& first = addProcessor();
    setConfig (first, "ui_scale", "scale", "1.0");
    auto& editor = open (first);
    // The logo ends at 362 + 148 = 510, which is the editor's height of 539 less the toolbar's 29.
    EXPECT_EQ (editor.display.logo.getBounds(), Rectangle<int> (2, 362, 150, 148));
    EXPECT_EQ (editor.display.horizontalRuler.getBounds(), Rectangle<int> (0, 354, 680, 26));
    EXPECT_EQ (editor.freqSlider.getBounds(), Rectangle<int> (166, 393, 110, 110));
}

TEST_F (XovCalderwispEditorOnScreen, UserDefaultAndInstanceSizesAreClampedToTheMinimum)
{
    struct Case { const char* w; const char* h; const char* instanceW; const char* instanceH; int width, height; };
    // A user default height leaves out the toolbar, so 600 becomes 600 + 29 = 629, whereas an
    // instance height includes it and 500 stays 500. Text that is no number, or empty, gives the
    // built-in size. The last row hits both limits: 100 rises to the minimum width of 660 and
    // 99999 falls to 8192.
    const Case cases[] = {
        { "800", "600", nullptr, nullptr, 800, 629 },
        { "100", "600", nullptr, nullptr, 680, 629 },   // 100 or less: the built-in width
        { "abc", "",    nullptr, nullptr, 680, 539 },
        { "800", "600", "700",   "500",   700, 500 },   // the instance's own size wins
        { "",    "",    "100",   "99999", 660, 8192 },
    };

    for (const auto& c : cases)
    {
        auto& processor = addProcessor();
        setConfig (processor, "custom_default_editor_size", "w", c.w);
        setConfig (processor, "custom_default_editor_size", "h", c.h);
        // Null means that the instance has no size of its own; the attributes are then left unset,
        // which is not the same as setting them to empty text.
        if (c.instanceW != nullptr)
        {
            processor.getParamElement().setAttribute ("width", c.instanceW);
            processor.getParamElement().setAttribute ("height", c.instanceH);
        }

        auto& editor = open (processor);
        EXPECT_EQ (editor.getWidth(), c.width) << c.w << " " << c.h;
        EXPECT_EQ (editor.getHeight(), c.height) << c.w << " " << c.h;
        // Opening also stores the clamped size in the instance, not the text that was asked for.
        EXPECT_EQ (processor.getParamElement().getIntAttribute ("width"), c.width);
        editors.clear();
    }

    // A pixel size is kept across a scale change, only clamped to the new minimum.
    auto& processor = addProcessor();
    processor.getParamElement().setAttribute ("width", 700);
    processor.getParamElement().setAttribute ("height", 500);
    auto& editor = open (processor);
    // The minimum grows with the scale: 660 x 1.5 = 990 wide and 400 x 1.5 + 43 = 643 high. Both
    // exceed 700 x 500, so both dimensions are raised.
    editor.setScale (1.5f);
    EXPECT_EQ (editor.getWidth(), 990);
    EXPECT_EQ (editor.getHeight(), 643);
    EXPECT_EQ (editor.getToolbarHeight(), 43);
}

// Edges and corner resize by drag, within 660 x 429 and 8192; a right press or a press outside
// the zones resizes nothing.
TEST_F (XovCalderwispEditorOnScreen, DraggingAZoneResizesItsDimensionsWithinTheLimits)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);

    // A whole gesture in one go: press, a single move by (dx, dy) and release at the end point.
    const auto drag = [&] (int x, int y, int dx, int dy, juce::ModifierKeys mods)
    {
        editor.mouseDown (mouse (editor, x, y, mods));
        editor.mouseDrag (mouse (editor, x + dx, y + dy, mods));
        editor.mouseUp (mouse (editor, x + dx, y + dy, mods));
    };

    struct Case { int x, y, dx, dy; juce::ModifierKeys mods; int width, height; };
    // The rows depend on their order, as each press is placed for the size the row before it left
    // behind. For example, (100, 8185) lies in the bottom strip because the height is then 8192,
    // and moving up by 7000 leaves 1192. The strip rows also show that the other dimension ignores
    // the drag: dy 300 at the right edge changes no height.
    const Case cases[] = {
        { 670, 530, -5000, -5000, left,  660, 429 },     // corner inwards
        { 655, 424,  9000,  9000, left,  8192, 8192 },   // corner outwards
        { 100, 8185,  0, -7000, left,  8192, 1192 },     // bottom strip: height only
        { 8185, 100, -7000, 300, left,  1192, 1192 },    // right strip: width only
        { 1185, 1180, -200, -200, right, 1192, 1192 },   // right button: no resize
        { 500, 500, -200, -200, left,  1192, 1192 },     // outside the zones
    };

    for (const auto& c : cases)
    {
        drag (c.x, c.y, c.dx, c.dy, c.mods);
        EXPECT_EQ (editor.getWidth(), c.width) << c.x << "," << c.y;
        EXPECT_EQ (editor.getHeight(), c.height) << c.x << "," << c.y;
    }
    // The size reached by dragging is stored in the instance, where the next editor finds it.
    EXPECT_EQ (processor.getParamElement().getIntAttribute ("width"), 1192);
    EXPECT_EQ (processor.getParamElement().getIntAttribute ("height"), 1192);
    // Closes a menu that the right press may have opened while the editor it belongs to still
    // exists.
    juce::PopupMenu::dismissAllActiveMenus();
}

// The resize zones show their cursors while windowed; full screen shows none.
TEST_F (XovCalderwispEditorOnScreen, ResizeZonesShowTheirCursors)
{
    auto& editor = open (addProcessor());
    using C = juce::MouseCursor;
    struct Case { int x, y; C::StandardCursorType cursor; };
    // For the opening size of 680 x 539: the corner point is 20 and 19 pixels from the edges, the
    // strip points 5 and 4. The last point is 31 pixels from both edges and already outside the
    // corner zone.
    const Case cases[] = { { 660, 520, C::BottomRightCornerResizeCursor }, { 675, 100, C::RightEdgeResizeCursor },
                           { 100, 535, C::BottomEdgeResizeCursor }, { 300, 200, C::NormalCursor },
                           { 649, 508, C::NormalCursor } };
    // If all cursors compared equal, the checks below would pass whatever the editor shows.
    ASSERT_FALSE (C (C::NormalCursor) == C (C::BottomEdgeResizeCursor)) << "cursors compare by kind";

    for (const auto& c : cases)
    {
        editor.mouseMove (mouse (editor, c.x, c.y, {}));
        EXPECT_TRUE (editor.getMouseCursor() == C (c.cursor)) << c.x << "," << c.y;
    }

    editor.fullscreen = true;   // only the flag: the zones are what is looked at
    editor.mouseMove (mouse (editor, 660, 520, {}));
    EXPECT_TRUE (editor.getMouseCursor() == C (C::NormalCursor));
    // Put back so that the editor closes as the windowed one it really is.
    editor.fullscreen = false;
}

// A press on the spectrum freezes the display unless [plot] freeze says otherwise.
TEST_F (XovCalderwispEditorOnScreen, APressOnTheSpectrumFreezesTheLayersUntilRelease)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    // Two steps are needed: what one frame asks for is read by a later one, so a single step need
    // not show a curve yet.
    editor.runFrameSteps();
    editor.runFrameSteps();   // the description the constructor asked for, without any change
    ASSERT_EQ (editor.filterCurveDb.size(), 1024u);
    EXPECT_NEAR (editor.filterCurveDb.front(), 0.0, 0.01) << "8 kHz lies in the passband";
    EXPECT_LT (editor.filterCurveDb.back(), -60.0) << "far above the cut-off";

    auto& filter = editor.display.getLayer (0);
    auto& output = editor.display.getLayer (2);
    EXPECT_EQ (filter.curve.y, editor.filterCurveDb);
    ASSERT_EQ (output.curve.y.size(), 1024u);
    // Samples every 97th of the 1024 points. Levels in dB add where gains multiply, so the output
    // spectrum is the analyser's level plus the filter's at each point.
    for (size_t i = 0; i < 1024; i += 97)
        EXPECT_DOUBLE_EQ (output.curve.y[i], editor.analyserDb[i] + editor.filterCurveDb[i]) << i;

    editor.mouseDown (mouse (editor, 300, 200, left));
    EXPECT_TRUE (editor.displayFrozen);
    EXPECT_TRUE (editor.display.getPlot().isPlotPressed());

    // A copy, not a reference: it has to keep the old curve while the layer may change.
    const auto held = filter.curve.y;
    // Moving the cut-off during the press makes the computed curve differ from the shown one,
    // which is what tells a frozen display from an idle one.
    setFromOutside (processor, P::freqIndex, 12000.0);
    editor.runFrameSteps();
    EXPECT_NE (editor.filterCurveDb, held) << "the curve is computed";
    EXPECT_EQ (filter.curve.y, held) << "but not shown while frozen";

    editor.mouseUp (mouse (editor, 300, 200, left));
    EXPECT_FALSE (editor.displayFrozen);
    // Release alone does not redraw the curve; the next frame step brings the layer up to date.
    editor.runFrameSteps();
    EXPECT_EQ (filter.curve.y, editor.filterCurveDb);

    // Set with the editor already open, so the setting has to be read at the press and not just at
    // construction.
    setConfig (processor, "plot", "freeze", "1");
    editor.mouseDown (mouse (editor, 300, 200, left));
    EXPECT_FALSE (editor.displayFrozen);
    editor.mouseUp (mouse (editor, 300, 200, left));
}

// The display's upper frequency follows the host's rate, and stays above its lower one.
TEST_F (XovCalderwispEditorOnScreen, TickSetsTheDisplayRangeFromTheSampleRate)
{
    struct Case { double rate; float upper; float nyquist; };
    // The upper limit is the Nyquist frequency times a factor that depends on the rate: 22050 x
    // 1.45, 24000 x 1.35, 44100 x 1.15 and 48000 x 1.15. At 8000 Hz the limit is 10000, which
    // keeps it above the fixed lower end of 8000. The long fraction is the float one step above
    // 31972.5, and the comparison is exact.
    const Case cases[] = { { 44100.0, 31972.501953125f, 22050.0f }, { 48000.0, 32400.0f, 24000.0f },
                           { 88200.0, 50715.0f, 44100.0f }, { 96000.0, 55200.0f, 48000.0f },
                           { 8000.0, 10000.0f, 4000.0f },
                           { 0.0, 31972.501953125f, 0.0f } };   // a host that never gave a rate

    auto& processor = addProcessor();
    auto& editor = open (processor);
    for (const auto& c : cases)
    {
        // Changes the rate without preparing the processor again. One frame step has to notice it
        // and pass the new range to the display, ruler, plot and analyser.
        processor.setRateAndBufferSizeDetails (c.rate, 512);
        editor.runFrameSteps();
        EXPECT_EQ (editor.display.getMaxFrequency(), c.upper) << c.rate;
        EXPECT_EQ (editor.display.getMinFrequency(), 8000.0f);
        EXPECT_EQ (editor.display.horizontalRuler.maxFrequency, c.upper) << c.rate;
        EXPECT_EQ (editor.display.horizontalRuler.nyquistFrequency, c.nyquist) << c.rate;
        EXPECT_EQ (editor.display.getPlot().getNyquistFrequency(), c.nyquist) << c.rate;
        EXPECT_EQ (editor.lastSampleRate, c.rate);
        ASSERT_EQ (editor.analyserCurve.binFrequencies.size(), 1024u);
        // The last bin sits on the upper limit, so the analyser curve spans the full width of the
        // display. The tolerance is relative, one part in a million.
        EXPECT_NEAR (editor.analyserCurve.binFrequencies.back(), (double) c.upper, 1e-6 * c.upper) << c.rate;
    }
}

// What the next frame asks for, for each analyser and gate state.
TEST_F (XovCalderwispEditorOnScreen, RequestsForTheNextFrameFollowTheParameters)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);

    struct Case { bool in, out, dynamic; std::vector<int> pending; };
    // Requests 0, 1, 2 and 4 are pending in each case. Request 3 joins when either analyser is on,
    // and request 5 when the dynamic parameter is on.
    const Case cases[] = {
        { false, false, false, { 0, 1, 2, 4 } },
        { true,  false, false, { 0, 1, 2, 3, 4 } },
        { false, true,  true,  { 0, 1, 2, 3, 4, 5 } },
        { false, false, true,  { 0, 1, 2, 4, 5 } },
    };

    for (const auto& c : cases)
    {
        setFromOutside (processor, P::analyserInIndex, c.in ? 1.0 : 0.0);
        setFromOutside (processor, P::analyserOutIndex, c.out ? 1.0 : 0.0);
        setFromOutside (processor, P::dynamicIndex, c.dynamic ? 1.0 : 0.0);
        // The step leaves its requests pending for the frame after it, and these are what the test
        // reads.
        editor.runFrameSteps();

        std::vector<int> pending;
        // Asking in ascending order lets the result be compared with the lists above as a whole.
        for (int id = 0; id < 6; ++id)
            if (processor.isRequestPending (id))
                pending.push_back (id);
        EXPECT_EQ (pending, c.pending) << c.in << c.out << c.dynamic;
        EXPECT_EQ (editor.analyserInButton.getToggleState(), c.in);
        EXPECT_EQ (editor.display.getLayer (2).shown, c.out);
    }
}

// Changes from the host or a preset move the controls, and nothing is written back.
TEST_F (XovCalderwispEditorOnScreen, MirroredParametersAreNotWrittenBack)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    // Brings the controls in line with the starting values first, so the later step handles
    // nothing but the changes made below.
    editor.runFrameSteps();

    // Counts value changes and gesture starts reported to the host. A control that moved as if the
    // user had turned it would raise the count.
    struct Recorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override  { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++changes; }
        int changes = 0;
    } recorder;
    processor.addListener (&recorder);

    setFromOutside (processor, P::freqIndex, 18000.0);
    // Read back instead of assuming 18000, since the point is that the mirrored control leaves the
    // value exactly as it was, without a rounding through the slider.
    const double frequency = processor.getParameterAt (P::freqIndex).getValue();
    setFromOutside (processor, P::mixIndex, 40.0);
    setFromOutside (processor, P::bypassAllIndex, 1.0);
    setFromOutside (processor, P::nyquistZeroIndex, 1.0);
    // Clears marks left by the calls above, so a dirtyHost mark found after the frame step was set
    // by that step.
    for (int i = 0; i < processor.getParams().size(); ++i)
        processor.getParameterAt (i).clearDirty (Parameter::dirtyHost);

    editor.runFrameSteps();

    // The sliders work in normalised values, so they are compared with the parameter's normalised
    // value and not with 18000 or 40.
    EXPECT_FLOAT_EQ ((float) editor.freqSlider.getValue(), processor.getParameterAt (P::freqIndex).getNormalisedValue());
    EXPECT_FLOAT_EQ ((float) editor.mixSlider.getValue(), processor.getParameterAt (P::mixIndex).getNormalisedValue());
    EXPECT_TRUE (editor.bypassAllButton.getToggleState());
    EXPECT_TRUE (editor.nyquistZeroButton.getToggleState());
    EXPECT_DOUBLE_EQ (processor.getParameterAt (P::freqIndex).getValue(), frequency);
    for (int i = 0; i < processor.getParams().size(); ++i)
        EXPECT_FALSE (processor.getParameterAt (i).isDirty (Parameter::dirtyHost)) << i;
    // The recorder was attached before setFromOutside was used, so zero covers those calls as well
    // as the frame step.
    EXPECT_EQ (recorder.changes, 0);
    // The recorder is local and dies before the processor, which must not keep a pointer to it.
    processor.removeListener (&recorder);
}

TEST_F (XovCalderwispEditorOnScreen, DisplaySettingsAreReadAtConstruction)
{
    {
        // First without stored settings, to pin the defaults: slow animations, a background 1.2
        // times brighter than the base colour and slopes not shown in dB mode.
        auto& processor = addProcessor();
        auto& editor = open (processor);
        auto& plot = editor.display.getPlot();
        EXPECT_FALSE (plot.getFastAnimations());
        EXPECT_DOUBLE_EQ (plot.filterAlpha.rate.load(), 219.31568569324492);
        EXPECT_DOUBLE_EQ (plot.crosshairAlpha.rate.load(), 152.87712379549447);
        EXPECT_EQ (plot.getBackgroundColour(), juce::Colour (0xff232527).withMultipliedBrightness (1.2f));
        EXPECT_FALSE (dynamic_cast<SlopeParameter&> (processor.getParameterAt (P::slopeIndex)).dbMode.load());
        editors.clear();
    }

    auto& processor = addProcessor();
    // All three settings have to be stored before open(), as construction reads them.
    setConfig (processor, "animations", "fast", "1");
    setConfig (processor, "highcontrast", "active", "2");
    setConfig (processor, "filterslope", "decibel", "1");
    auto& editor = open (processor);
    auto& plot = editor.display.getPlot();
    EXPECT_TRUE (plot.getFastAnimations());
    EXPECT_DOUBLE_EQ (plot.crosshairAlpha.rate.load(), 66.43856189774725);
    EXPECT_EQ (plot.getBackgroundColour(), juce::Colour (0xff232527));
    EXPECT_TRUE (dynamic_cast<SlopeParameter&> (processor.getParameterAt (P::slopeIndex)).dbMode.load());

    // The tick follows a later change.
    setConfig (processor, "animations", "fast", "0");
    // Unlike a change made before opening, this one needs a frame step to arrive, and the fade
    // rate then returns to its slower default.
    editor.runFrameSteps();
    EXPECT_FALSE (plot.getFastAnimations());
    EXPECT_DOUBLE_EQ (plot.inputAlpha.rate.load(), 219.31568569324492);
}

// Each bypass source against each control; a disabled control is dimmed too.
TEST_F (XovCalderwispEditorOnScreen, BypassSourcesDimTheirControls)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    // About 0.302. JUCE keeps a component's alpha in 8 bits, so getAlpha returns whole 255ths and
    // a plain 0.3 would not compare equal.
    const float dim = 77.0f / 255.0f;

    struct Case { bool parameter, host, all; float knobs, bypass; };
    // Each source is tried alone. Any of the three dims the knobs and the other listed controls,
    // but the bypass button itself dims for bypass-all alone.
    const Case cases[] = { { false, false, false, 1.0f, 1.0f }, { true, false, false, dim, 1.0f },
                           { false, true, false, dim, 1.0f }, { false, false, true, dim, dim } };

    for (const auto& c : cases)
    {
        processor.getParameterAt (P::bypassIndex).setValue (true, c.parameter ? 1.0 : 0.0);
        // The two flags are set by hand and updatePluginControls is called directly, so that no
        // frame step runs in between and replaces them.
        editor.hostBypassed = c.host;
        editor.bypassAllActive = c.all;
        editor.updatePluginControls();

        for (juce::Component* control : std::initializer_list<juce::Component*> {
                 &editor.freqSlider, &editor.mixSlider, &editor.slopeSlider, &editor.dynamicButton,
                 &editor.analyserInButton, &editor.analyserOutButton, &editor.nyquistZeroButton })
            EXPECT_FLOAT_EQ (control->getAlpha(), c.knobs) << control->getName() << " " << c.parameter << c.host << c.all;

        EXPECT_FLOAT_EQ (editor.bypassButton.getAlpha(), c.bypass);
        // These three keep their full alpha in each case, bypass-all included.
        EXPECT_FLOAT_EQ (editor.bypassAllButton.getAlpha(), 1.0f);
        EXPECT_FLOAT_EQ (editor.fullscreenButton.getAlpha(), 1.0f);
        EXPECT_FLOAT_EQ (editor.resizeHandle.getAlpha(), 1.0f);
        EXPECT_EQ (editor.display.dimmed, c.knobs != 1.0f);
        EXPECT_EQ (editor.display.horizontalRuler.dimmed, c.knobs != 1.0f);
        EXPECT_EQ (editor.display.getLayer (0).dimmed, c.knobs != 1.0f);
    }

    // The last case left bypass-all on. With it cleared no bypass source remains, so the slope
    // knob is dimmed by being disabled and the frequency knob is back at full alpha.
    editor.bypassAllActive = false;
    editor.slopeSlider.setEnabled (false);
    editor.updatePluginControls();
    EXPECT_FLOAT_EQ (editor.slopeSlider.getAlpha(), dim);
    EXPECT_FLOAT_EQ (editor.freqSlider.getAlpha(), 1.0f);
}

//==============================================================================
// Full screen on the main display and back to the exact old place in the host's window.
TEST_F (XovCalderwispEditorOnScreen, FullScreenAndBackRestoresTheBoundsAndTheParent)
{
    auto& processor = addProcessor();
    juce::Component host;
    host.setBounds (40, 30, 680, 539);
    host.addToDesktop (0);
    host.setVisible (true);
    auto& editor = open (processor);
    host.addAndMakeVisible (editor);
    const auto before = editor.getBounds();

    editor.enterFullscreen();
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    EXPECT_TRUE (editor.isFullscreen());
    EXPECT_TRUE (editor.isOnDesktop());
    EXPECT_EQ (editor.getParentComponent(), nullptr);
    EXPECT_EQ (editor.getWidth(), area.getWidth());
    EXPECT_EQ (editor.getHeight(), area.getHeight());
    EXPECT_FALSE (editor.resizeHandle.isVisible());
    ASSERT_EQ (host.getNumChildComponents(), 1) << "a stand-in keeps the editor's place";
    EXPECT_EQ (host.getChildComponent (0)->getBounds(), before);

    // The request is ignored in full screen, so 700 x 500 must not show in the width.
    editor.setEditorSizeClamped (700, 500);
    EXPECT_EQ (editor.getWidth(), area.getWidth()) << "no size changes in full screen";
    // The button follows the full-screen state with the next frame step.
    editor.runFrameSteps();
    EXPECT_TRUE (editor.fullscreenButton.getToggleState());

    editor.exitFullscreen();
    EXPECT_FALSE (editor.isFullscreen());
    EXPECT_EQ (editor.getParentComponent(), &host);
    EXPECT_EQ (host.getNumChildComponents(), 1);
    EXPECT_EQ (host.getChildComponent (0), &editor);
    EXPECT_EQ (editor.getBounds(), before);
    EXPECT_TRUE (editor.resizeHandle.isVisible());
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
    // The host is a local of this test, so the editor is deleted while its parent still exists.
    editors.clear();
}

// A host that deletes its window's children while the editor is full screen (as JUCE's VST 2
// wrapper does on close) ends the editor: no window, no refresh thread, no active editor.
TEST_F (XovCalderwispEditorOnScreen, HostClosingInFullScreenDeletesTheEditor)
{
    struct HostWindow : juce::Component
    {
        ~HostWindow() override { deleteAllChildren(); }
    };

    auto& processor = addProcessor();
    auto host = std::make_unique<HostWindow>();
    host->setBounds (40, 30, 680, 539);
    host->addToDesktop (0);
    host->setVisible (true);

    // Created through the processor, so that the processor knows its active editor. It is kept out
    // of the fixture's list because the host's destructor is to delete it, and a second owner
    // would delete it again.
    auto* editor = dynamic_cast<Editor*> (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    host->addAndMakeVisible (editor);
    editor->enterFullscreen();
    ASSERT_TRUE (editor->isOnDesktop());

    // A SafePointer turns null when its component is deleted, which makes the deletion visible
    // without touching the old pointer.
    juce::Component::SafePointer<juce::Component> watch (editor);
    // Counted while both the host and the full-screen editor are on the desktop; closing has to
    // remove both, hence the 2 below.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    host.reset();

    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_FALSE (KestruneEditor::isLive (editor));
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_FALSE (processor.isEditorOpen());
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore - 2);
}

//==============================================================================
namespace
{
    /** A remote peer that refuses the first messages and answers requests with fixed values. */
    struct FakePeer : RemoteDataChannel
    {
        bool send (int tag, const juce::var& payload) override
        {
            // Logs the tag in hexadecimal followed by the payload as one line of JSON. Refused
            // messages are logged too, so the list counts tries.
            sent.add (juce::String::toHexString (tag) + " " + juce::JSON::toString (payload, true));
            // Refuses as many times as refusals says: with 2 the counter goes 1, 0, -1, so the
            // third try is the first to be accepted.
            return --refusals < 0;
        }

        // Has an answer ready on each call and counts the calls, so the test can see how often
        // replies were collected.
        bool receive (int& tag, juce::var& payload) override
        {
            ++receives;
            tag = DataInterface::replyTag;
            payload = reply;
            return true;
        }

        int refusals = 0, receives = 0;
        juce::StringArray sent;
        juce::var reply;
    };
}

// Served elsewhere, the editor sends its control message as 'ctr0', retrying a refused one (at
// most 100 times), and reads the gate's gain into the mix knob's ring.
TEST_F (XovCalderwispEditorOnScreen, ARemotePeerGetsTheControlMessageAndFeedsTheRing)
{
    struct Case { int refusals; int sends; };
    // Two refusals take three tries. With 1000 the editor gives up after its limit of 100, and
    // none of them was accepted.
    const Case cases[] = { { 0, 1 }, { 2, 3 }, { 1000, 100 } };

    for (const auto& c : cases)
    {
        auto& processor = addProcessor();
        FakePeer peer;
        peer.refusals = c.refusals;
        // Connected before the editor opens, since the control message goes out during
        // construction.
        processor.setReplyChannel (&peer);
        auto& editor = open (processor);

        // At least, not exactly: other messages may follow the control message. The loop then
        // checks that the first ones are all the same message; 63 74 72 30 are the character codes
        // of "ctr0".
        ASSERT_GE (peer.sent.size(), c.sends) << c.refusals;
        for (int i = 0; i < c.sends; ++i)
            EXPECT_EQ (peer.sent[i], "63747230 [0, null]") << c.refusals;
        // Replies are collected after each refused try but not after the accepted one: 1 - 1 = 0,
        // 3 - 1 = 2, and 100 - 0 = 100 when none is accepted.
        EXPECT_EQ (peer.receives, c.sends - (c.refusals >= c.sends ? 0 : 1)) << "replies collected between tries";

        if (c.refusals == 0)
        {
            setFromOutside (processor, P::dynamicIndex, 1.0);
            setFromOutside (processor, P::mixIndex, 50.0);
            // Answers request 5, the one that is pending while the dynamic parameter is on, with a
            // gain of 1.0. With the mix at 50 this fills the ring from 0 to 0.5.
            peer.reply = juce::Array<juce::var> { 5, 1.0 };
            editor.runFrameSteps();   // asks for the gain
            editor.runFrameSteps();   // reads it
            EXPECT_FLOAT_EQ (editor.mixSlider.ringStart, 0.0f);
            EXPECT_FLOAT_EQ (editor.mixSlider.ringEnd, 0.5f);

            setFromOutside (processor, P::dynamicIndex, 0.0);
            // Turning the dynamic parameter off empties the ring within one step, although the
            // peer still offers the same gain.
            editor.runFrameSteps();
            EXPECT_FLOAT_EQ (editor.mixSlider.ringEnd, 0.0f) << "no gate, empty ring";
        }

        editors.clear();
        // The peer dies at the end of this pass while the processor lives on until TearDown, so it
        // is disconnected here, after the editor that uses it has closed.
        processor.setReplyChannel (nullptr);
    }
}

// The tilt switch sets a 3.01 dB per octave weighting through 0 dB at 1 kHz.
TEST_F (XovCalderwispEditorOnScreen, TiltParameterSetsTheAnalyserWeighting)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    editor.runFrameSteps();

    setFromOutside (processor, P::analyserTiltIndex, 1.0);
    editor.runFrameSteps();
    EXPECT_TRUE (editor.analyserCurve.weightingEnabled);
    EXPECT_DOUBLE_EQ (editor.analyserCurve.tiltDb, 3.01);
    ASSERT_EQ (editor.analyserCurve.weightingDb.size(), 1024u);
    const double f = editor.analyserCurve.binFrequencies[0];
    // At 8 kHz, three octaves above 1 kHz, this comes to 3.01 x 3 = 9.03 dB.
    EXPECT_NEAR (editor.analyserCurve.weightingDb[0], 3.01 * std::log2 (f / 1000.0), 1e-6);

    setFromOutside (processor, P::analyserTiltIndex, 0.0);
    editor.runFrameSteps();
    // Turning the switch off has to reset both the flag and the tilt; a leftover 3.01 would be a
    // stale value.
    EXPECT_FALSE (editor.analyserCurve.weightingEnabled);
    EXPECT_DOUBLE_EQ (editor.analyserCurve.tiltDb, 0.0);
}
