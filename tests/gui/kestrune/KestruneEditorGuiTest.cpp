/*
 * Drives the editor mostly by calling timerTick() by hand, so that each test decides how many
 * ticks have passed, and then checks components, parameters and the settings file on disk. A few
 * tests instead show the editor in a window and let its refresh thread deliver ticks through the
 * message queue. Products and editors live in the fixture's lists, and an editor must always go
 * before its product. Sliders and other helpers that a test creates locally are only pointed to by
 * the editor, so those tests unregister them before they end, because the editor lives on until
 * TearDown. The settings store and the default look are shared by the open editors, which is what
 * the tests with two editors rely on.
 */
#include "gui/GuiTestSupport.h"
#include "support/FakePlatform.h"
#include "support/OnScreen.h"
#include "support/TestEnvironment.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/SettingsFile.h"
#include "support/kestrune/TestProduct.h"
#include "kestrune/editor/KestruneEditor.h"
#include "kestrune/editor/PlatformLayer.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    /** Every test: a fresh data folder, a fake platform, editors opened on real product
        instances. */
    class KestruneEditorOnScreen : public guitest::EditorDisplayTest
    {
    protected:
        // Editors go first because each one refers to its product. Both lists are simply empty
        // when a test was skipped, so no check is needed.
        void TearDown() override
        {
            editors.clear();
            processors.clear();
            EditorDisplayTest::TearDown();
        }

        // The list holds pointers, so the returned reference stays valid when later products make
        // the list grow.
        testsupport::TestProduct& addProcessor()
        {
            processors.push_back (std::make_unique<testsupport::TestProduct>());
            return *processors.back();
        }

        // The editor gets no window here. Calling timerTick() directly still does a full tick;
        // only ticks delivered by the refresh thread depend on the editor being seen.
        KestruneEditor& open (testsupport::TestProduct& processor)
        {
            editors.push_back (std::make_unique<KestruneEditor> (processor));
            return *editors.back();
        }

        KestruneEditor& openOnNewProcessor()  { return open (addProcessor()); }

        /** An editor in a window of its own on the screen, as a host shows it; ticks do their
            work only while it can be seen. */
        KestruneEditor& openShown (testsupport::TestProduct& processor)
        {
            auto& editor = open (processor);
            editor.setVisible (true);
            editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            return editor;
        }

        /** Lets the refresh thread deliver a number of ticks, shown or not. */
        static bool dispatchTicks (int count)
        {
            // Counts changes of the shared delivery time between polls. Several deliveries between
            // two polls, or within one millisecond, count once, so at least the requested number
            // has arrived when this succeeds. The time is static, so deliveries to any open editor
            // count.
            int delivered = 0;
            auto last = KestruneEditor::lastTickDeliveryMs.load();
            return testsupport::dispatchMessagesUntil ([&]
            {
                const auto now = KestruneEditor::lastTickDeliveryMs.load();
                delivered += now != last ? 1 : 0;
                last = now;
                return delivered >= count;
            });
        }

        juce::File confFile() const            { return SettingsFile::getConfigPath (juce::String (testsupport::TestProduct::title) + ".conf"); }

        /** [section] key as written in the product settings file on disk; "<missing>" when absent. */
        juce::String stored (const juce::String& section, const juce::String& key) const
        {
            // Parses the file afresh on each call, so the answer is what was really written, not
            // what the store holds in memory. A file that is absent or is not valid XML gives "<no
            // file>".
            auto xml = juce::XmlDocument::parse (confFile());
            if (xml == nullptr)
                return "<no file>";
            auto* element = xml->getChildByName (section);
            if (element == nullptr || ! element->hasAttribute (key))
                return "<missing>";
            return element->getStringAttribute (key);
        }

        // Declared before the products and editors, so it outlives them. Tests move its nowMs
        // forward instead of waiting.
        testsupport::FakePlatform platform;
        std::vector<std::unique_ptr<testsupport::TestProduct>> processors;
        std::vector<std::unique_ptr<KestruneEditor>> editors;
    };

    /** A component that asks to be closed with a change message, as banners and overlays do. */
    struct ClosingComponent : public juce::Component, public juce::ChangeBroadcaster
    {
        // Reports the deletion through a flag of the test, which must therefore outlive the
        // component; null means that nobody is watching.
        ~ClosingComponent() override   { if (deleted != nullptr) *deleted = true; }
        bool* deleted = nullptr;
    };

    /** Host notifications in the order they arrive, with the undo gesture's state at each. */
    struct HostRecorder : public juce::AudioProcessorListener
    {
        // Listens to one parameter index and records its events as words. Passing -1 matches no
        // parameter and leaves only the count of general changes.
        explicit HostRecorder (StateController& c, int watchedIndex) : controller (c), index (watchedIndex) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override
        {
            if (i == index)
                events.add ("automate");
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override  { ++changes; }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override
        {
            // A plain "begin" means that the host was told before the undo gesture opened. At the
            // other end, a plain "end" means that the undo gesture had already closed. Either
            // longer text in the list shows the wrong nesting.
            if (i == index)
                events.add (controller.isTouched (index) ? "begin after undo gesture" : "begin");
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override
        {
            if (i == index)
                events.add (controller.isTouched (index) ? "end inside undo gesture" : "end");
        }

        StateController& controller;
        const int index;
        juce::StringArray events;
        int changes = 0;
    };

    juce::Rectangle<int> r (int x, int y, int w, int h)  { return { x, y, w, h }; }
}

//==============================================================================
TEST_F (KestruneEditorOnScreen, FreshFolderGetsItsKeysAndClosingWritesNothing)
{
    auto& processor = addProcessor();
    {
        // A reference into the fixture's list; the editor itself stays open after this block and
        // is closed further down.
        auto& editor = open (processor);

        EXPECT_EQ (stored ("current_version", "version"), testsupport::TestProduct::version);
        EXPECT_EQ (stored ("last_update_check", "version"), testsupport::TestProduct::version);
        // The initial default is written as "1.0", while a scale that has been applied is written
        // with two decimals. The difference shows below which of the two wrote last.
        EXPECT_EQ (stored ("ui_scale", "scale"), "1.0");
        EXPECT_EQ (stored ("refreshRate", "fps"), "25");
        EXPECT_EQ (editor.latestVersionText, testsupport::TestProduct::version);
        EXPECT_EQ (editor.getFrameRate(), 25);
        // 1000 ms / 25 frames = 40 ms.
        EXPECT_EQ (editor.timerThread->periodMs, 40);
        EXPECT_TRUE (editor.timerThread->isThreadRunning());
        EXPECT_EQ (editor.getWidth(), 400);
        // The 28 pixel toolbar plus 300 pixels of content.
        EXPECT_EQ (editor.getHeight(), 328);
        EXPECT_TRUE (processor.isEditorOpen());
        EXPECT_TRUE (KestruneEditor::isLive (&editor));

        // The first tick re-applies the stored scale and writes it in its own form, once.
        editor.timerTick();
        EXPECT_EQ (stored ("ui_scale", "scale"), "1.00");
        // Taken after the first tick has written, so the comparison covers the second tick alone.
        const auto generation = processor.getStateController().getConfigGeneration();
        editor.timerTick();
        EXPECT_EQ (processor.getStateController().getConfigGeneration(), generation);
    }

    const auto before = confFile().loadFileAsString();
    const auto modified = confFile().getLastModificationTime();
    // Kept as an address to ask isLive() about; it is not dereferenced once the editor is gone.
    auto* closed = editors.back().get();
    editors.clear();

    EXPECT_EQ (confFile().loadFileAsString(), before);
    // The time is compared as well as the text, since rewriting the same text would also count as
    // a write.
    EXPECT_EQ (confFile().getLastModificationTime(), modified);
    EXPECT_FALSE (processor.isEditorOpen());
    EXPECT_FALSE (KestruneEditor::isLive (closed));
}

TEST_F (KestruneEditorOnScreen, StoredScaleIsReadWithoutSnapping)
{
    // afterwards is the text in the file once the editor is open but before any tick.
    struct Case { const char* text; float scale; const char* afterwards; };
    // A comma works as the decimal point, values are limited to 1.0 to 1.5, and 1.1 stays as it is
    // although setScale() would not accept it. Text that is not a number counts as 1.0 without
    // being overwritten; only the empty value is replaced by the default.
    const Case cases[] = {
        { "1,25", 1.25f, "1,25" },
        { "3",    1.5f,  "3" },
        { "0.5",  1.0f,  "0.5" },
        { "1.1",  1.1f,  "1.1" },
        { "",     1.0f,  "1.0" },
        { "big",  1.0f,  "big" },
    };

    for (const auto& c : cases)
    {
        auto& processor = addProcessor();
        // Stored before the editor is opened, because the editor reads the scale while it is being
        // built.
        processor.getStateController().setConfigValue ("ui_scale", "scale", c.text);
        auto& editor = open (processor);

        EXPECT_FLOAT_EQ (editor.getScale(), c.scale) << c.text;
        EXPECT_EQ (stored ("ui_scale", "scale"), c.afterwards) << c.text;
        // Still the height for scale 1 even when 1.5 was read: the stored scale is only applied to
        // the layout by the first tick.
        EXPECT_EQ (editor.getToolbarHeight(), 28) << c.text;
        // Closes this case's editor so that the next one opens alone; the products stay until
        // TearDown.
        editors.clear();
    }
}

TEST_F (KestruneEditorOnScreen, AnOlderLastCheckedVersionIsKeptAsTheLatest)
{
    auto& processor = addProcessor();
    processor.getStateController().setConfigValue ("current_version", "version", testsupport::TestProduct::version);
    // In a fresh folder this key is filled with the product's own version. Here it already has a
    // value, which opening the editor must neither raise nor overwrite.
    processor.getStateController().setConfigValue ("last_update_check", "version", "1.0.0");
    auto& editor = open (processor);

    EXPECT_EQ (editor.latestVersionText, "1.0.0");
    EXPECT_EQ (stored ("last_update_check", "version"), "1.0.0");
}

TEST_F (KestruneEditorOnScreen, ToolbarLayoutFollowsTheRoundedDesignSizes)
{
    struct Row { int width; float scale; KestruneEditor::ToolbarLayout expected; };
    // Sizes are rounded with halves going up: at 1.25 the height 22 becomes 27.5 and then 28, and
    // at 1.5 the margin 3 becomes 4.5 and then 5. Positions build on the rounded neighbour: at 1.5
    // redo starts at 5 + 36 + 1.5 = 42.5, so 43, not at 28 x 1.5 = 42. In the 400 pixel row the
    // preset box shrinks from 214 to 129, and the arrows, A/B and copy move left by the same 85.
    const Row rows[] = {
        // undo, redo, preset box, previous, next, A/B, copy, help, settings, product page
        { 800, 1.0f,  { r (3, 3, 24, 22), r (28, 3, 24, 22), r (66, 3, 214, 22), r (281, 3, 24, 11), r (281, 14, 24, 11),
                        r (319, 3, 36, 22), r (356, 3, 36, 22), r (722, 3, 24, 22), r (747, 3, 24, 22), r (772, 3, 24, 22) } },
        { 1000, 1.25f, { r (4, 4, 30, 28), r (35, 4, 30, 28), r (83, 4, 268, 28), r (352, 4, 30, 14), r (352, 18, 30, 14),
                         r (400, 4, 45, 28), r (446, 4, 45, 28), r (903, 4, 30, 28), r (934, 4, 30, 28), r (965, 4, 30, 28) } },
        { 1200, 1.5f,  { r (5, 5, 36, 33), r (43, 5, 36, 33), r (100, 5, 321, 33), r (423, 5, 36, 17), r (423, 22, 36, 17),
                         r (480, 5, 54, 33), r (536, 5, 54, 33), r (1081, 5, 36, 33), r (1119, 5, 36, 33), r (1157, 5, 36, 33) } },
        // Too narrow for the full preset box: it takes what is left.
        { 400, 1.0f,  { r (3, 3, 24, 22), r (28, 3, 24, 22), r (66, 3, 129, 22), r (196, 3, 24, 11), r (196, 14, 24, 11),
                        r (234, 3, 36, 22), r (271, 3, 36, 22), r (322, 3, 24, 22), r (347, 3, 24, 22), r (372, 3, 24, 22) } },
    };

    for (const auto& row : rows)
    {
        const auto l = KestruneEditor::computeToolbarLayout (row.width, row.scale, 0, 0);
        const auto& e = row.expected;
        const auto where = juce::String (row.width) + " at " + juce::String (row.scale);
        EXPECT_EQ (l.undo, e.undo) << where;
        EXPECT_EQ (l.redo, e.redo) << where;
        EXPECT_EQ (l.presetBox, e.presetBox) << where;
        EXPECT_EQ (l.previousPreset, e.previousPreset) << where;
        EXPECT_EQ (l.nextPreset, e.nextPreset) << where;
        EXPECT_EQ (l.stateAB, e.stateAB) << where;
        EXPECT_EQ (l.copyAB, e.copyAB) << where;
        EXPECT_EQ (l.help, e.help) << where;
        EXPECT_EQ (l.settings, e.settings) << where;
        EXPECT_EQ (l.productPage, e.productPage) << where;
    }

    // The editor places its components there.
    auto& editor = openOnNewProcessor();
    // Changing the size lays the components out again, so no tick is needed before the checks.
    editor.setSize (800, 300);
    EXPECT_EQ (editor.undoButton.getBounds(), r (3, 3, 24, 22));
    EXPECT_EQ (editor.presetBox.getBounds(), r (66, 3, 214, 22));
    // The two arrows share one button's height: previous has the upper 11 pixels and next the
    // lower 11, starting at y = 14.
    EXPECT_EQ (editor.nextPresetButton.getBounds(), r (281, 14, 24, 11));
    // The A and B buttons lie on the same rectangle, and so do the two copy buttons; visibility
    // decides which of each pair is seen.
    EXPECT_EQ (editor.stateBButton.getBounds(), r (319, 3, 36, 22));
    EXPECT_EQ (editor.copyBToAButton.getBounds(), r (356, 3, 36, 22));
    EXPECT_EQ (editor.productPageButton.getBounds(), r (772, 3, 24, 22));
    EXPECT_EQ (editor.curtain.getBounds(), r (0, 0, 800, 300));
}

TEST_F (KestruneEditorOnScreen, FrameRateIsLimitedToFiveToAHundred)
{
    auto& editor = openOnNewProcessor();
    // The period is 1000 / fps with the fraction dropped, after fps has been limited: 30 gives 33,
    // 60 gives 16, 0 is raised to 5 and gives 200, 1000 is lowered to 100 and gives 10. The -1
    // does not go to the lower limit but to the upper one.
    const std::pair<int, int> cases[] = { { 5, 200 }, { 0, 200 }, { 25, 40 }, { 30, 33 }, { 60, 16 },
                                          { 100, 10 }, { 1000, 10 }, { -1, 10 } };

    for (const auto& [fps, period] : cases)
    {
        editor.setFrameRate (fps);
        EXPECT_EQ (editor.timerThread->periodMs, period) << fps;
        EXPECT_EQ (editor.getFrameRate(), KestruneEditor::clampFrameRate (fps)) << fps;
        // A change of rate must leave a running thread that still points at this editor, whatever
        // is done to the thread on the way.
        EXPECT_TRUE (editor.timerThread->isThreadRunning()) << fps;
        EXPECT_EQ (editor.timerThread->editor, &editor);
    }
}

TEST_F (KestruneEditorOnScreen, SetScaleSnapsResizesAndWritesTwoDecimals)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    // The size at scale 1 without the toolbar. The editor's size follows from it: at 1.5 the width
    // is 800 x 1.5 = 1200 and the height 400 x 1.5 + 42 = 642.
    editor.baseWidth = 800;
    editor.baseHeight = 400;

    struct Case { float requested; float scale; int toolbar; const char* text; int width, height; };
    // A request that is not one of the offered steps becomes 1.0, not the nearest step: 1.2 is
    // closer to 1.25 and still gives 1.0. NaN takes the same way, so it reaches neither the layout
    // nor the file.
    const Case cases[] = {
        { 1.2f, 1.0f, 28, "1.00", 800, 428 },
        { 1.5f, 1.5f, 42, "1.50", 1200, 642 },
        { 1.25f, 1.25f, 35, "1.25", 1000, 535 },
        { 2.0f, 1.0f, 28, "1.00", 800, 428 },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, 28, "1.00", 800, 428 },
    };

    for (const auto& c : cases)
    {
        editor.setScale (c.requested);
        EXPECT_FLOAT_EQ (editor.getScale(), c.scale) << c.requested;
        EXPECT_EQ (editor.getToolbarHeight(), c.toolbar) << c.requested;
        EXPECT_EQ (editor.getWidth(), c.width) << c.requested;
        EXPECT_EQ (editor.getHeight(), c.height) << c.requested;
        EXPECT_EQ (stored ("ui_scale", "scale"), c.text) << c.requested;
        // Each look holds its own copy of the scale, so one that was left out would go on drawing
        // at the old size.
        EXPECT_FLOAT_EQ (editor.toolbarLook.scale, c.scale);
        EXPECT_FLOAT_EQ (editor.overlayLook.scale, c.scale);
        EXPECT_FLOAT_EQ (editor.contextMenuLook.scale, c.scale);
        EXPECT_FLOAT_EQ (editor.symbolLook.scale, c.scale);
        EXPECT_FLOAT_EQ (editor.stateALook.scale, c.scale);
        EXPECT_FLOAT_EQ (editor.stateBLook.scale, c.scale);
        EXPECT_FLOAT_EQ (editor.presetBox.scale, c.scale);
    }

    // The same scale twice writes once.
    editor.setScale (1.25f);
    const auto generation = processor.getStateController().getConfigGeneration();
    editor.setScale (1.25f);
    EXPECT_EQ (processor.getStateController().getConfigGeneration(), generation);
}

TEST_F (KestruneEditorOnScreen, RegisteredSlidersFollowTheScaleAndTheSliderMode)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    // Lives only in this test while the editor lives until TearDown, hence the clear() at the end.
    BetterSlider slider;
    slider.attachToParameter (&processor.getParameterAt (testsupport::TestProduct::levelIndex), testsupport::TestProduct::levelIndex);
    editor.registeredSliders.add (&slider);

    // Registered sliders get the scale directly from setScale(), without a tick.
    editor.setScale (1.5f);
    EXPECT_FLOAT_EQ (slider.uiScale, 1.5f);
    EXPECT_FLOAT_EQ (slider.ruler.scale, 1.5f);

    auto& globals = processor.getGlobalParams();
    auto& mode = globals.getParameter (GlobalParamList::sliderModeIndex);
    auto& sensitivity = globals.getParameter (GlobalParamList::mouseSensitivityIndex);

    // The first three are the settings to apply, the rest is what the slider must show afterwards.
    struct Case { int mode, sensitivity; const char* increment; bool velocity; int pixels; double velocitySensitivity; bool stepped; };
    // The drag distance is 950 - 4 x sensitivity: 100 gives 550, 50 gives 750, 1 gives 946. The
    // velocity sensitivity is 0.6 + 0.0075 x sensitivity: 100 gives 1.35, 200 gives 2.1. Velocity
    // dragging needs mode 0 and no stepping, so increment "1" turns it off even in mode 0; an
    // empty increment behaves like "0".
    const Case cases[] = {
        { 0, 100, "0", true, 550, 1.35, false },
        { 0, 100, "1", false, 550, 1.35, true },
        { 1, 100, "1", false, 550, 1.35, true },
        { 1, 50, "0", false, 750, 0.975, false },
        { 0, 200, "", true, 150, 2.1, false },
        { 0, 1, "0", true, 946, 0.6075, false },
    };

    for (const auto& c : cases)
    {
        mode.setValue (true, c.mode);
        sensitivity.setValue (true, c.sensitivity);
        // Must be stored before the ticks, since the increment is read when the slider mode is
        // applied. Unlike the other two it is a setting of the product, not a global parameter.
        processor.getStateController().setConfigValue ("sliderIncrement", "mode", c.increment);
        // Both bits are set: the first tick applies on the mode's, the second on the sensitivity's.
        editor.timerTick();
        editor.timerTick();

        EXPECT_EQ (slider.getVelocityBasedMode(), c.velocity) << c.mode << " " << c.sensitivity << " " << c.increment;
        EXPECT_EQ (slider.getMouseDragSensitivity(), c.pixels) << c.sensitivity;
        EXPECT_NEAR (slider.getVelocitySensitivity(), c.velocitySensitivity, 1.0e-6) << c.sensitivity;
        EXPECT_EQ (slider.getVelocityThreshold(), 1);
        EXPECT_DOUBLE_EQ (slider.getVelocityOffset(), 0.02);
        EXPECT_FALSE (slider.getVelocityModeIsSwappable());
        EXPECT_EQ (slider.steppedMode, c.stepped) << c.increment;
    }

    // Without a change nothing is applied again.
    slider.setMouseDragSensitivity (321);
    editor.timerTick();
    EXPECT_EQ (slider.getMouseDragSensitivity(), 321);
    // Marks the parameter without changing its value. The flag alone makes the tick apply the
    // settings again, and the last case's sensitivity of 1 brings back 946.
    sensitivity.markDirty (Parameter::dirtyEditor);
    editor.timerTick();
    EXPECT_EQ (slider.getMouseDragSensitivity(), 946);

    // The list holds plain pointers; the slider is destroyed at the end of this test, before the
    // editor.
    editor.registeredSliders.clear();
}

TEST_F (KestruneEditorOnScreen, ADragIsWrappedInHostGesturesAroundTheUndoGestureAndUndoes)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    const int index = testsupport::TestProduct::levelIndex;
    auto& controller = processor.getStateController();
    auto& parameter = processor.getParameterAt (index);
    const auto before = parameter.getNormalisedValue();

    BetterSlider slider;
    slider.attachToParameter (&parameter, index);
    // Set silently and before the editor listens, so this first value is not taken for an edit.
    slider.setValue (before, juce::dontSendNotification);
    slider.addListener (&editor);

    HostRecorder host (controller, index);
    processor.addListener (&host);

    // Calls the listener methods directly, in the order in which a slider would during a drag.
    editor.sliderDragStarted (&slider);
    // Sent synchronously, so the editor has passed the value on before the next line runs.
    slider.setValue (0.25, juce::sendNotificationSync);
    slider.setValue (0.5, juce::sendNotificationSync);
    editor.sliderDragEnded (&slider);
    // Removed before the undo below, whose own notifications do not belong in the recorded list.
    processor.removeListener (&host);

    // Both host gesture calls must fall outside the undo gesture, hence neither of the longer
    // texts.
    EXPECT_EQ (host.events.joinIntoString (", "), "begin, automate, automate, end");
    EXPECT_FLOAT_EQ (parameter.getNormalisedValue(), 0.5f);
    EXPECT_FALSE (controller.isTouched (index));

    controller.undo();
    // Back to the value before the drag, not to the 0.25 in the middle: both changes belong to one
    // undo step.
    EXPECT_FLOAT_EQ (parameter.getNormalisedValue(), before);

    // An unbound slider and a plain juce::Slider change nothing.
    BetterSlider unbound;
    juce::Slider plain;
    unbound.addListener (&editor);
    plain.addListener (&editor);
    processor.addListener (&host);
    host.events.clear();
    // The editor listens to both sliders, so its callbacks must cope with one that has no
    // parameter and with one that is not a BetterSlider at all.
    for (juce::Slider* s : { (juce::Slider*) &unbound, &plain })
    {
        editor.sliderDragStarted (s);
        s->setValue (0.75, juce::sendNotificationSync);
        editor.sliderDragEnded (s);
    }
    processor.removeListener (&host);
    EXPECT_TRUE (host.events.isEmpty());
    EXPECT_FLOAT_EQ (parameter.getNormalisedValue(), before);
}

TEST_F (KestruneEditorOnScreen, PresetBoxListsTheSlotsAndLoadsTheChosenOne)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    auto& manager = processor.getStateController().getParamManager();
    auto& box = editor.presetBox;

    using T = testsupport::TestProduct;
    // Stops the test before the loop asks for rows that are not there.
    ASSERT_EQ (box.getNumItems(), T::numFactoryPresets + T::numUserPresets);
    EXPECT_EQ (box.getSelectedId(), manager.currentPreset + 1);
    for (int slot = 0; slot < T::numFactoryPresets + T::numUserPresets; ++slot)
    {
        // Item ids are the slot plus one, because a combo box uses id 0 for "nothing selected".
        EXPECT_EQ (box.getItemId (slot), slot + 1);
        EXPECT_EQ (box.getItemText (slot), processor.getStateController().getPresetName (slot));
        // The user slots of this new product are listed but cannot be chosen yet.
        EXPECT_EQ (box.isItemEnabled (slot + 1), slot < T::numFactoryPresets) << slot;
    }

    // With -1 the recorder ignores the parameters that the preset moves and only counts general
    // changes.
    HostRecorder host (processor.getStateController(), -1);
    processor.addListener (&host);
    // Id 4 stands for slot 3. The synchronous notification loads the preset before the call
    // returns.
    box.setSelectedId (4, juce::sendNotificationSync);
    processor.removeListener (&host);

    EXPECT_EQ (manager.currentPreset, 3);
    // One notification is required; further ones are allowed.
    EXPECT_GE (host.changes, 1);

    // The tick shows a renamed slot and marks the current one.
    processor.getStateController().setPresetName (3, "Renamed");
    // The box keeps its own copy of the names, which the tick refreshes, both in the list and in
    // the text shown for the selected slot.
    editor.timerTick();
    EXPECT_EQ (box.getItemText (3), "Renamed");
    EXPECT_EQ (box.getText(), "Renamed");
}

TEST_F (KestruneEditorOnScreen, HostAsksWhichParameterAControlEdits)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);

    BetterSlider knob;
    // The knob is not a child of the editor; its index comes from its own attachment and needs no
    // entry in the list.
    knob.attachToParameter (&processor.getParameterAt (5), 5);
    juce::Component shown, hidden;
    editor.addAndMakeVisible (shown);
    editor.addChildComponent (hidden);
    // Pairs a component that has no parameter of its own with an index. The hidden one is listed
    // before and after the shown one, so the check covers an entry on either side of the match.
    editor.extraControlIndices.add ({ &hidden, 7 });
    editor.extraControlIndices.add ({ &shown, 8 });
    editor.extraControlIndices.add ({ &hidden, 9 });

    EXPECT_EQ (editor.getControlParameterIndex (knob), 5);
    EXPECT_EQ (editor.getControlParameterIndex (shown), 8);
    // Two entries exist for it, yet a component that is not showing gets -1, the same answer as a
    // control without a parameter.
    EXPECT_EQ (editor.getControlParameterIndex (hidden), -1);
    EXPECT_EQ (editor.getControlParameterIndex (editor.undoButton), -1);
    EXPECT_EQ (editor.getControlParameterIndex (editor.presetBox), -1);

    // Both components are locals, so neither the editor nor its list may still refer to them when
    // they are destroyed.
    editor.removeChildComponent (&shown);
    editor.removeChildComponent (&hidden);
    editor.extraControlIndices.clear();
}

TEST_F (KestruneEditorOnScreen, CurtainFadesAtTheThirdTickAndGoesAtTheFourth)
{
    auto& editor = openOnNewProcessor();
    const auto curtainShown = [&editor] { return editor.curtain.getParentComponent() == &editor; };

    EXPECT_TRUE (curtainShown());
    // The last child is drawn in front, so the curtain covers all the other components.
    EXPECT_EQ (editor.getIndexOfChildComponent (&editor.curtain), editor.getNumChildComponents() - 1);

    // The values after ticks one to three; the fourth tick removes the curtain altogether.
    const float alphas[] = { 1.0f, 1.0f, 0.5f };
    for (float alpha : alphas)
    {
        editor.timerTick();
        EXPECT_TRUE (curtainShown()) << editor.getTickCount();
        EXPECT_NEAR (editor.curtain.getAlpha(), alpha, 1.0 / 255.0) << editor.getTickCount();   // kept in 8 bits
    }

    editor.timerTick();
    EXPECT_FALSE (curtainShown());

    // Together with the four ticks above that makes 64, but the count stops at 50. Code that waits
    // for a tick count must not ask for more.
    for (int i = 0; i < 60; ++i)
        editor.timerTick();
    EXPECT_EQ (editor.getTickCount(), 50);
}

TEST_F (KestruneEditorOnScreen, ToolbarFollowsUndoAndABState)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    auto& controller = processor.getStateController();

    // The buttons take their state from the controller only at a tick, so each change below is
    // followed by one.
    editor.timerTick();
    EXPECT_FALSE (editor.undoButton.isEnabled());
    EXPECT_FALSE (editor.redoButton.isEnabled());
    EXPECT_TRUE (editor.stateAButton.isVisible());
    EXPECT_FALSE (editor.stateBButton.isVisible());

    // Slot 2 lies between others, so both arrows are enabled, and the box shows id 2 + 1 = 3.
    controller.loadPreset (2);
    editor.timerTick();
    EXPECT_TRUE (editor.undoButton.isEnabled());
    EXPECT_FALSE (editor.redoButton.isEnabled());
    EXPECT_TRUE (editor.undoButton.getTooltip().isNotEmpty());
    EXPECT_TRUE (editor.previousPresetButton.isEnabled());
    EXPECT_TRUE (editor.nextPresetButton.isEnabled());
    EXPECT_EQ (editor.presetBox.getSelectedId(), 3);

    controller.undo();
    editor.timerTick();
    EXPECT_FALSE (editor.undoButton.isEnabled());
    EXPECT_TRUE (editor.redoButton.isEnabled());
    // The tooltip is empty when there is nothing to undo.
    EXPECT_TRUE (editor.undoButton.getTooltip().isEmpty());
    EXPECT_TRUE (editor.redoButton.getTooltip().isNotEmpty());
    EXPECT_FALSE (editor.previousPresetButton.isEnabled());   // slot 0 is current again

    // Only the button of the active state is shown, and the copy button beside it offers the way
    // from that state to the other.
    controller.switchToB();
    editor.timerTick();
    EXPECT_FALSE (editor.stateAButton.isVisible());
    EXPECT_TRUE (editor.stateBButton.isVisible());
    EXPECT_FALSE (editor.copyAToBButton.isVisible());
    EXPECT_TRUE (editor.copyBToAButton.isVisible());
}

TEST_F (KestruneEditorOnScreen, ChangeMessagesCloseTheirSenderAndTheDialog)
{
    auto& editor = openOnNewProcessor();

    // The first three say what is open, sender who reports the change, and the last two what must
    // remain. The dialog needs no such field, since it is closed whoever the sender is.
    struct Case { bool banner, help, dialog; int sender; bool bannerLeft, helpLeft; };
    // sender: 0 the banner, 1 the help overlay, 2 something else
    const Case cases[] = {
        { true, true, true, 0, false, true },
        { true, true, false, 1, true, false },
        { true, true, true, 2, true, true },
        { false, false, true, 2, false, false },
    };

    for (const auto& c : cases)
    {
        bool bannerDeleted = false, helpDeleted = false, dialogDeleted = false;
        // Stands for any broadcaster that the editor does not own; it closes neither the banner
        // nor the overlay.
        ClosingComponent other;
        if (c.banner)
        {
            auto banner = std::make_unique<ClosingComponent>();
            banner->deleted = &bannerDeleted;
            editor.addAndMakeVisible (*banner);
            // The editor owns the banner from here on, so its flag is set when the editor lets go
            // of it.
            editor.infoBanner = std::move (banner);
        }
        if (c.help)
        {
            auto help = std::make_unique<ClosingComponent>();
            help->deleted = &helpDeleted;
            editor.addAndMakeVisible (*help);
            editor.helpOverlay = std::move (help);
            // Opening help through its button turns tooltips off, so the same state is set up by
            // hand here.
            editor.tooltipWindow.setEnabled (false);
        }
        if (c.dialog)
        {
            auto dialog = std::make_unique<ClosingComponent>();
            dialog->deleted = &dialogDeleted;
            editor.dialogWindow = std::move (dialog);
        }

        // The editor holds these as components, so the cast crosses over to the broadcaster part
        // of the same object. In each case with sender 0 or 1 the matching component has been
        // created above.
        juce::ChangeBroadcaster* sender = c.sender == 0 ? dynamic_cast<juce::ChangeBroadcaster*> (editor.infoBanner.get())
                                        : c.sender == 1 ? dynamic_cast<juce::ChangeBroadcaster*> (editor.helpOverlay.get())
                                                        : &other;
        editor.changeListenerCallback (sender);

        EXPECT_EQ (editor.infoBanner != nullptr, c.bannerLeft);
        EXPECT_EQ (bannerDeleted, c.banner && ! c.bannerLeft);
        EXPECT_EQ (editor.helpOverlay != nullptr, c.helpLeft);
        EXPECT_EQ (helpDeleted, c.help && ! c.helpLeft);
        // Tooltips come back exactly when the overlay goes; closing the banner alone leaves them
        // off.
        EXPECT_EQ (editor.tooltipWindow.isEnabled(), ! c.helpLeft);
        EXPECT_EQ (editor.dialogWindow, nullptr);
        EXPECT_EQ (dialogDeleted, c.dialog);

        // The rest goes with the editor's own close-up; start the next case empty.
        for (auto* open : { editor.infoBanner.get(), editor.helpOverlay.get() })
            if (open != nullptr)
                editor.removeChildComponent (open);
        // What is still open must be deleted inside this pass, because the destructors write to
        // flags that end with it.
        editor.infoBanner.reset();
        editor.helpOverlay.reset();
        editor.tooltipWindow.setEnabled (true);
    }
}

TEST_F (KestruneEditorOnScreen, ClosingHandsTheDefaultLookToAnotherOpenEditor)
{
    auto& first = openOnNewProcessor();
    auto& second = openOnNewProcessor();
    // The editor opened last has put its look in place as the default for the whole process.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second.overlayLook);

    // Destroys the second editor. The default must move to one that is still open, or it would
    // point into freed memory.
    editors.pop_back();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first.overlayLook);

    // Only the address is kept, to be compared after the editor is gone.
    auto* firstLook = &first.overlayLook;
    editors.clear();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), firstLook);
    // With no editor left, the default is no longer one of the overlay looks at all.
    EXPECT_EQ (dynamic_cast<LookAndFeelOverlay*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (KestruneEditorOnScreen, TicksArriveThroughTheRefreshThreadAndAScaleChangeReachesTheOtherEditor)
{
    // Both need a window, because ticks from the refresh thread do their work only for an editor
    // that can be seen.
    auto& first = openShown (addProcessor());
    auto& second = openShown (addProcessor());
    // A tick every 10 ms, to keep the waiting short.
    first.setFrameRate (100);
    second.setFrameRate (100);

    // Four ticks are enough for the curtain to be gone in both editors.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return first.getTickCount() >= 4 && second.getTickCount() >= 4; }));
    EXPECT_EQ (first.curtain.getParentComponent(), nullptr);
    EXPECT_EQ (second.curtain.getParentComponent(), nullptr);
    EXPECT_EQ (stored ("ui_scale", "scale"), "1.00");

    first.setScale (1.25f);
    // Read after the first editor has written its new scale. The second one has to take that scale
    // over without writing it again, which would raise the number.
    const auto generation = ProductSettingsStore::getProcessStore().getConfigGeneration();
    EXPECT_TRUE (testsupport::dispatchMessagesUntil ([&] { return second.getScale() == 1.25f; }));
    EXPECT_EQ (second.getToolbarHeight(), 35);

    // Let both tick a few more times: neither writes the file again.
    const int ticks = second.getTickCount();
    // The tick count ends at 50, so the target is limited to that: from 48 it would otherwise wait
    // for 53, which never comes.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return second.getTickCount() >= juce::jmin (50, ticks + 5); }));
    EXPECT_EQ (ProductSettingsStore::getProcessStore().getConfigGeneration(), generation);
    EXPECT_EQ (stored ("ui_scale", "scale"), "1.25");
    EXPECT_FLOAT_EQ (first.getScale(), 1.25f);
}

// Hidden, the editor's ticks only look whether it is shown again: no frame work, and the
// processor stops feeding its analysers; shown again, both resume at the next tick.
TEST_F (KestruneEditorOnScreen, AHiddenEditorsTicksDoNoWorkAndItsAnalysersRestUntilItIsShown)
{
    auto& processor = addProcessor();
    auto& editor = openShown (processor);
    // Past the curtain, so the editor is in its normal running state before it is hidden.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return editor.getTickCount() >= 4; }));
    EXPECT_TRUE (editor.isEditorShown());
    EXPECT_TRUE (processor.isEditorOpen());

    editor.setVisible (false);
    // Hiding alone does not change this answer; the next delivered tick notices it, so it has to
    // be waited for.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return ! editor.isEditorShown(); }));
    EXPECT_FALSE (processor.isEditorOpen());
    // A counter that the frame work moves on. If it stands still while ticks are delivered, that
    // work is being skipped.
    const int counter = editor.updateBannerCounter;
    // Ten deliveries prove that the thread keeps going while the editor is hidden; otherwise the
    // unchanged counter would show nothing.
    ASSERT_TRUE (dispatchTicks (10));
    EXPECT_EQ (editor.updateBannerCounter, counter);
    EXPECT_FALSE (processor.isEditorOpen());

    editor.setVisible (true);
    // Compared with != because the counter wraps round and may come back lower than it was.
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return editor.updateBannerCounter != counter; }));
    EXPECT_TRUE (editor.isEditorShown());
    EXPECT_TRUE (processor.isEditorOpen());
}

// A message thread busy for longer than the refresh thread's old 500 ms wait finds one tick
// queued, not one per half second: the tick in flight is waited for until it arrives.
TEST_F (KestruneEditorOnScreen, ABusyMessageThreadFindsOneTickQueued)
{
    auto& editor = openShown (addProcessor());
    editor.setFrameRate (100);
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return editor.getTickCount() >= 4; }));

    const int before = editor.updateBannerCounter;
    // At 100 frames a second this covers about 130 periods, so a thread that did not wait for its
    // tick would have queued many.
    juce::Thread::sleep (1300);   // the host keeps its message thread busy

    // Queued behind the ticks that came meanwhile, so it runs after all of them.
    int queued = -1;
    // The counter runs from 0 to 199, and adding 200 before the remainder handles the wrap: from
    // 199 to 0 is (0 - 199 + 200) % 200 = 1.
    juce::MessageManager::callAsync ([&] { queued = (editor.updateBannerCounter - before + 200) % 200; });
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return queued >= 0; }));
    EXPECT_EQ (queued, 1);
}

TEST_F (KestruneEditorOnScreen, ATickForAClosedEditorOnlySignalsItsDelivery)
{
    auto& editor = openOnNewProcessor();
    // Used only as the address inside the message, as when an editor closes while its tick is
    // still in the queue.
    auto* closed = &editor;
    editors.clear();

    // The message is reference counted, and the pointer keeps it alive so that its event can be
    // checked after the callback.
    juce::MessageManager::MessageBase::Ptr message = new KestruneEditor::TimerThreadMessage (closed);
    auto* tick = static_cast<KestruneEditor::TimerThreadMessage*> (message.get());
    tick->messageCallback();
    // A wait of 0 returns at once and says whether the event was set. It must be set even without
    // an editor, since the refresh thread waits for it.
    EXPECT_TRUE (tick->delivered.wait (0));
}

TEST_F (KestruneEditorOnScreen, MakerSettingsWrittenElsewhereReachTheOpenEditorAfterASecond)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    BetterSlider slider;
    slider.attachToParameter (&processor.getParameterAt (0), 0);
    editor.registeredSliders.add (&slider);
    editor.timerTick();
    // The starting state is velocity dragging, so the change to linear can be seen later.
    ASSERT_TRUE (slider.getVelocityBasedMode());

    // Another plug-in of the family switches to linear dragging.
    {
        // A second product in its own block: it saves the shared settings and is gone again before
        // the open editor looks for them.
        testsupport::TestProduct other;
        other.getGlobalParams().getParameter (GlobalParamList::sliderModeIndex).setValue (true, 1.0);
        ASSERT_TRUE (other.getGlobalParams().saveAndStamp());
    }

    // Half a second on the fake clock is too early for the next look at the shared settings, so
    // the old mode still holds.
    platform.nowMs += 500;
    editor.timerTick();
    EXPECT_TRUE (slider.getVelocityBasedMode());

    // Now 1500 ms in all. This one tick both reads the new mode and applies it to the registered
    // slider.
    platform.nowMs += 1000;
    editor.timerTick();
    EXPECT_EQ (processor.getGlobalParams().getParameter (GlobalParamList::sliderModeIndex).getIntValue(), 1);
    EXPECT_FALSE (slider.getVelocityBasedMode());

    editor.registeredSliders.clear();
}

// A knob of the editor dragged with mouse events through its window, as the windowing system
// delivers them: the host sees begin, the value changes and end, with the undo gesture inside.
TEST_F (KestruneEditorOnScreen, AKnobDraggedThroughTheWindowIsOneHostGestureAndOneUndoStep)
{
    auto& processor = addProcessor();
    auto& editor = open (processor);
    const int index = testsupport::TestProduct::levelIndex;
    auto& controller = processor.getStateController();
    auto& parameter = processor.getParameterAt (index);
    const auto before = parameter.getNormalisedValue();

    BetterSlider knob;
    knob.setSliderStyle (juce::Slider::LinearHorizontal);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.attachToParameter (&parameter, index);
    // Set silently and before the editor is added as a listener, so that it leaves no undo step
    // behind.
    knob.setValue (before, juce::dontSendNotification);
    knob.addListener (&editor);
    editor.addAndMakeVisible (knob);
    // Covers x from 50 to 350 and y from 100 to 140; the mouse events below stay inside it, at y =
    // 120.
    knob.setBounds (50, 100, 300, 40);
    editor.registeredSliders.add (&knob);
    editor.setSliderMode (1, 100, 0);   // linear dragging: the value follows the pointer

    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    // Runs the curtain off, which would otherwise lie over the knob and receive the mouse events.
    for (int i = 0; i < 4; ++i)
        editor.timerTick();

    HostRecorder host (controller, index);
    processor.addListener (&host);

    // Sends one event to the window's peer, in the editor's coordinates. The buttons held are part
    // of each event, so a press or a release is simply a change between two calls.
    const auto send = [&] (float x, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { x, 120.0f }, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // First a move without a button, so the pointer is over the knob before the press in the next
    // line.
    send (200.0f, {});
    send (200.0f, left);
    // Eight moves from 205 down to 100 in steps of 15: a little to the right at first, then to the
    // left, so the value ends up lower.
    for (float x = 205.0f; x >= 100.0f; x -= 15.0f)
        send (x, left);
    // The same place without the button is the release, which ends the drag.
    send (100.0f, {});
    processor.removeListener (&host);

    // At least begin, one change and end. The exact number of changes is left open, as it depends
    // on how the slider turns the moves into values.
    ASSERT_GE (host.events.size(), 3);
    EXPECT_EQ (host.events[0], "begin");
    EXPECT_EQ (host.events[host.events.size() - 1], "end");
    for (int i = 1; i < host.events.size() - 1; ++i)
        EXPECT_EQ (host.events[i], "automate") << i;
    EXPECT_LT (parameter.getNormalisedValue(), before - 0.02f);
    EXPECT_FALSE (controller.isTouched (index));

    // One undo step for the whole drag.
    controller.undo();
    EXPECT_FLOAT_EQ (parameter.getNormalisedValue(), before);
    // Nothing is left to undo, so neither the set-up nor the single moves of the drag made steps
    // of their own.
    EXPECT_FALSE (controller.undoHistory.canUndo());

    // The knob is a local, so it leaves the window, the editor and the list before it is
    // destroyed.
    editor.removeFromDesktop();
    editor.removeChildComponent (&knob);
    editor.registeredSliders.clear();
}

TEST_F (KestruneEditorOnScreen, TickSendsThePendingRequestsToARemotePeerInOneMessage)
{
    struct Peer : public RemoteDataChannel
    {
        // Keeps each message for the checks and reports success.
        bool send (int tag, const juce::var& payload) override   { sent.push_back ({ tag, payload }); return true; }
        bool receive (int&, juce::var&) override                 { return false; }
        std::vector<std::pair<int, juce::var>> sent;
    } peer;

    auto& processor = addProcessor();
    auto& editor = open (processor);
    processor.setReplyChannel (&peer);

    // With no request pending, a tick sends nothing, not even an empty list.
    editor.timerTick();
    EXPECT_TRUE (peer.sent.empty());

    // Asked for out of order and with an index that is left out: the message lists 1 before 4, and
    // 99 does not appear.
    processor.requestData (4);
    processor.requestData (1);
    processor.requestData (99);
    editor.timerTick();
    // The peer is a local of this test, so the product must drop its pointer before the test ends.
    processor.setReplyChannel (nullptr);

    ASSERT_EQ (peer.sent.size(), 1u);
    EXPECT_EQ (peer.sent[0].first, 0x72657130);   // 'req0'
    EXPECT_EQ (juce::JSON::toString (peer.sent[0].second, true), "[1, 4]");
}
