// The product editor's context menu as it is built from the parameters and settings, its
// commands, the toggle buttons as the host hears them, its keys, and its hover-help areas.

#include "gui/GuiTestSupport.h"
#include "support/FakePlatform.h"
#include "support/OnScreen.h"
#include "support/TestEnvironment.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "calderwisp/editor/XovCalderwispAudioProcessorEditor.h"
#include "calderwisp/dsp/SlopeParameter.h"
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"
#include "kestrune/editor/DynamicHelpOverlay.h"
#include "kestrune/editor/EmbeddedResources.h"
#include "kestrune/editor/PlatformLayer.h"

#include <memory>
#include <vector>

using Editor = XovCalderwispAudioProcessorEditor;
using P = XovCalderwispAudioProcessor;
using juce::Rectangle;
using testsupport::dispatchPendingMessages;

namespace
{
    /** What the host hears, in order: "b<index>" gesture begin, "v<index>=<value>", "e<index>". */
    struct HostLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            events.add ("v" + juce::String (index) + "=" + juce::String (value, 1));
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("b" + juce::String (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override   { events.add ("e" + juce::String (index)); }
        juce::StringArray events;
    };

    juce::String describe (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();
            const juce::String flags = juce::String (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " off");
            if (item.isSeparator)
                lines.add ("-");
            else if (item.isSectionHeader)
                lines.add ("[" + item.text + "]");
            else if (item.subMenu != nullptr)
                lines.add ("> " + item.text + flags);
            else
                lines.add (juce::String (item.itemID) + " " + item.text + flags);
        }
        return lines.joinIntoString ("|");
    }

    class XovEditorMenusOnScreen : public guitest::EditorDisplayTest
    {
    protected:
        void SetUp() override
        {
            EditorDisplayTest::SetUp();
            if (IsSkipped())
                return;

            processor = std::make_unique<P>();
            processor->setRateAndBufferSizeDetails (48000.0, 512);
            processor->prepareToPlay (48000.0, 512);
        }

        void TearDown() override
        {
            if (processor != nullptr)
                processor->removeListener (&host);
            editor.reset();
            processor.reset();
            EditorDisplayTest::TearDown();
        }

        Editor& open()
        {
            editor = std::make_unique<Editor> (*processor);
            processor->addListener (&host);
            return *editor;
        }

        void setConfig (const char* section, const char* key, const char* value)
        {
            processor->getStateController().setConfigValue (section, key, value);
        }

        juce::String config (const char* section, const char* key)
        {
            juce::String value;
            processor->getStateController().getConfigValue (section, key, {}, value);
            return value;
        }

        /** The whole menu the editor shows now: its own entries, then the family's. */
        juce::String wholeMenu()
        {
            juce::PopupMenu menu;
            editor->addProductContextMenuItems (menu);
            editor->addContextMenuItems (menu);
            return describe (menu);
        }

        /** A window for the editor, as a host gives it one. */
        juce::Component& hostWindow()
        {
            if (hostComponent == nullptr)
            {
                hostComponent = std::make_unique<juce::Component>();
                hostComponent->setBounds (40, 30, editor->getWidth(), editor->getHeight());
                hostComponent->addToDesktop (0);
                hostComponent->setVisible (true);
                hostComponent->addAndMakeVisible (*editor);

                // A menu stays open only while a window of the process has the focus.
                hostComponent->setWantsKeyboardFocus (true);
                hostComponent->toFront (true);
                hostComponent->grabKeyboardFocus();
            }
            return *hostComponent;
        }

        testsupport::FakePlatform platform;
        HostLog host;
        std::unique_ptr<P> processor;
        std::unique_ptr<Editor> editor;
        std::unique_ptr<juce::Component> hostComponent;
    };

    const juce::String productPart (bool windowed, const char* tilt, const char* smoothing, const char* flags, bool revert)
    {
        juce::String s;
        s << "> Analyzer Tilt|" << tilt << "|> Analyzer Smoothing|" << smoothing << "|" << flags << "|-|[Plugin Size]|"
          << (windowed ? "10000 Fullscreen" : "10001 Exit Fullscreen") << "|60000 Reset Plugin Size To Default"
          << (windowed ? "" : " off") << "|> Defaults" << (windowed ? "" : " off")
          << "|60001 Use This Plugin's Size As New Default" << (windowed ? "" : " off")
          << "|60002 Revert To Factory Settings" << (windowed && revert ? "" : " off") << "|-|";
        return s;
    }

    const char* const familyTail = "99 Instance: XOV Calderwisp|-|5 Copy State (Ctrl+C)|6 Paste State (Ctrl+V)|7 Share State...";
}

//==============================================================================
// Windowed: the product's entries, then the family's with its scale section; in full screen the
// size entries are greyed and the scale section is gone. Ticks come from the parameters and the
// settings as they are when the menu opens.
TEST_F (XovEditorMenusOnScreen, ContextMenuFollowsParametersSettingsAndFullScreen)
{
    auto& e = open();
    hostWindow();
    processor->setInstanceName ("XOV Calderwisp", false);
    processor->getParameterAt (P::analyserTiltIndex).setValue (true, 0.0);

    EXPECT_EQ (wholeMenu(),
               productPart (true, "90000 Flat *|90001 3dB/oct", "90010 Raw *|90011 1/12 oct|90012 1/3 oct",
                            "70001 Filter Slope in dB|61000 Fast Animations|62000 High Contrast", false)
               + "[User Interface Scale]|20 100% *|21 125%|22 150%|-|" + familyTail);

    processor->getParameterAt (P::analyserTiltIndex).setValue (true, 1.0);
    processor->getParameterAt (P::analyserSmoothingIndex).setValue (true, 1.0);
    setConfig ("filterslope", "decibel", "1");
    setConfig ("animations", "fast", "abc");      // no number: off
    setConfig ("highcontrast", "active", "2");
    setConfig ("custom_default_editor_size", "w", "101");
    setConfig ("custom_default_editor_size", "h", "100");

    EXPECT_EQ (wholeMenu(),
               productPart (true, "90000 Flat|90001 3dB/oct *", "90010 Raw|90011 1/12 oct *|90012 1/3 oct",
                            "70001 Filter Slope in dB *|61000 Fast Animations|62000 High Contrast *", true)
               + "[User Interface Scale]|20 100% *|21 125%|22 150%|-|" + familyTail);

    // Only values above 100 are a stored default: nothing for reverting to bring back.
    setConfig ("custom_default_editor_size", "w", "100");
    EXPECT_TRUE (wholeMenu().contains ("60002 Revert To Factory Settings off"));

    e.enterFullscreen();
    EXPECT_EQ (wholeMenu(),
               productPart (false, "90000 Flat|90001 3dB/oct *", "90010 Raw|90011 1/12 oct *|90012 1/3 oct",
                            "70001 Filter Slope in dB *|61000 Fast Animations|62000 High Contrast *", false)
               + familyTail);
    e.exitFullscreen();
    EXPECT_TRUE (wholeMenu().contains ("[User Interface Scale]"));
}

// A right click on the display opens the menu asynchronously; dismissing it runs nothing.
TEST_F (XovEditorMenusOnScreen, RightClickOpensTheMenuWithoutWaiting)
{
    auto& e = open();
    hostWindow();
    const auto before = e.getBounds();

    e.mouseDown (guitest::makeMouseDown (e, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (e.isFullscreen());
    dispatchPendingMessages();
    EXPECT_NE (guitest::findMenuWindow(), nullptr);

    juce::PopupMenu::dismissAllActiveMenus();
    dispatchPendingMessages();
    EXPECT_EQ (e.getBounds(), before);
    EXPECT_FALSE (e.isFullscreen());
}

//==============================================================================
// Every command of the product's menu, in turn on one editor.
TEST_F (XovEditorMenusOnScreen, MenuCommandsChangeParametersAndSettings)
{
    auto& e = open();
    hostWindow();
    auto& tilt = processor->getParameterAt (P::analyserTiltIndex);
    auto& smoothing = processor->getParameterAt (P::analyserSmoothingIndex);

    // The tilt is written through the editor's path each time, ticked or not.
    e.handleMenuResult (Editor::tilt3dBCommand);
    EXPECT_TRUE (tilt.getBoolValue());
    host.events.clear();
    e.handleMenuResult (Editor::tilt3dBCommand);
    EXPECT_TRUE (tilt.getBoolValue());
    EXPECT_EQ (host.events, juce::StringArray ("v9=1.0"));
    e.handleMenuResult (Editor::tiltFlatCommand);
    EXPECT_FALSE (tilt.getBoolValue());

    struct SmoothingCase { int id, value; };
    for (const auto& c : { SmoothingCase { 90012, 2 }, SmoothingCase { 90011, 1 }, SmoothingCase { 90010, 0 } })
    {
        e.handleMenuResult (c.id);
        EXPECT_EQ (smoothing.getIntValue(), c.value) << c.id;
    }

    // Each toggle writes "1" over off (or a value that is no number) and "0" over on.
    struct ToggleCase { int id; const char* section; const char* key; const char* start; };
    for (const auto& c : { ToggleCase { 61000, "animations", "fast", "" }, ToggleCase { 62000, "highcontrast", "active", "x7" },
                           ToggleCase { 70001, "filterslope", "decibel", "0" } })
    {
        setConfig (c.section, c.key, c.start);
        e.handleMenuResult (c.id);
        EXPECT_EQ (config (c.section, c.key), "1") << c.id;
        e.handleMenuResult (c.id);
        EXPECT_EQ (config (c.section, c.key), "0") << c.id;
    }

    // The slope's text switches between a share and dB per octave at once.
    auto* slope = dynamic_cast<SlopeParameter*> (&processor->getParameterAt (P::slopeIndex));
    ASSERT_NE (slope, nullptr);
    const auto knobText = [&e]
    {
        for (auto* child : e.slopeSlider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return juce::String ("no text box");
    };
    const auto percentText = knobText();
    EXPECT_TRUE (percentText.endsWith ("%")) << percentText;
    e.handleMenuResult (Editor::slopeInDbCommand);
    EXPECT_TRUE (slope->dbMode.load());
    const auto dbText = knobText();
    EXPECT_TRUE (dbText.endsWith ("dB")) << dbText;
    EXPECT_NE (dbText, percentText);
    e.handleMenuResult (Editor::slopeInDbCommand);
    EXPECT_FALSE (slope->dbMode.load());
    EXPECT_EQ (knobText(), percentText);

    // Ids the product does not know reach the family's handler.
    e.handleMenuResult (Editor::scale125Command);
    EXPECT_EQ (e.getScale(), 1.25f);
    e.handleMenuResult (12345);
    EXPECT_EQ (e.getScale(), 1.25f);

    e.handleMenuResult (Editor::enterFullscreenCommand);
    EXPECT_TRUE (e.isFullscreen());
    const auto fullBounds = e.getBounds();
    e.handleMenuResult (Editor::enterFullscreenCommand);
    e.handleMenuResult (Editor::storeSizeAsDefaultCommand);
    e.handleMenuResult (Editor::resetEditorSizeCommand);
    EXPECT_EQ (e.getBounds(), fullBounds) << "size commands wait for the window";
    EXPECT_EQ (config ("custom_default_editor_size", "w"), "");
    e.handleMenuResult (Editor::exitFullscreenCommand);
    EXPECT_FALSE (e.isFullscreen());
    EXPECT_EQ (e.getScale(), 1.25f);
}

// The size commands: the current size kept as the default in design units, the built-in default
// brought back, and a reset to 100 % at the default size, which the instance remembers.
TEST_F (XovEditorMenusOnScreen, SizeCommandsStoreAndApplyTheDefaultSize)
{
    setConfig ("ui_scale", "scale", "1.5");
    auto& e = open();
    hostWindow();
    ASSERT_EQ (e.getWidth(), 1020);
    ASSERT_EQ (e.getHeight(), 808);

    e.handleMenuResult (Editor::storeSizeAsDefaultCommand);
    EXPECT_EQ (config ("custom_default_editor_size", "w"), "680");
    EXPECT_EQ (config ("custom_default_editor_size", "h"), "510");

    e.handleMenuResult (Editor::revertDefaultSizeCommand);
    EXPECT_EQ (config ("custom_default_editor_size", "w"), "0");
    EXPECT_EQ (config ("custom_default_editor_size", "h"), "0");

    e.setEditorSizeClamped (1200, 900);
    e.handleMenuResult (Editor::storeSizeAsDefaultCommand);
    EXPECT_EQ (config ("custom_default_editor_size", "w"), "800");
    EXPECT_EQ (config ("custom_default_editor_size", "h"), "571");   // 857 / 1.5 = 571.33

    e.handleMenuResult (Editor::resetEditorSizeCommand);
    EXPECT_EQ (e.getScale(), 1.0f);
    EXPECT_EQ (config ("ui_scale", "scale"), "1.00");
    EXPECT_EQ (e.getWidth(), 800);
    EXPECT_EQ (e.getHeight(), 571 + 29);
    EXPECT_EQ (processor->getParamElement().getIntAttribute ("width"), 800);
    EXPECT_EQ (processor->getParamElement().getIntAttribute ("height"), 600);
}

//==============================================================================
// Each toggle's click reaches the host as one gesture around the new value; the full-screen
// button switches full screen both ways.
TEST_F (XovEditorMenusOnScreen, ToggleClicksReachTheHostAsGestures)
{
    auto& e = open();
    hostWindow();

    struct Case { juce::TextButton& button; int index; };
    const Case cases[] = { { e.bypassButton, P::bypassIndex }, { e.bypassAllButton, P::bypassAllIndex },
                           { e.analyserInButton, P::analyserInIndex }, { e.analyserOutButton, P::analyserOutIndex },
                           { e.dynamicButton, P::dynamicIndex }, { e.nyquistZeroButton, P::nyquistZeroIndex } };

    for (const auto& c : cases)
    {
        const bool wasOn = processor->getParameterAt (c.index).getBoolValue();
        const auto i = juce::String (c.index);
        for (const bool on : { ! wasOn, wasOn })
        {
            host.events.clear();
            c.button.triggerClick();
            dispatchPendingMessages();
            EXPECT_EQ (processor->getParameterAt (c.index).getBoolValue(), on) << c.index;
            EXPECT_EQ (host.events, juce::StringArray ("b" + i, "v" + i + (on ? "=1.0" : "=0.0"), "e" + i)) << c.index;
        }
    }

    e.fullscreenButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (e.isFullscreen());
    e.fullscreenButton.triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE (e.isFullscreen());
}

// A preset chosen in the box is loaded and the host hears it.
TEST_F (XovEditorMenusOnScreen, PresetBoxLoadsTheChosenPreset)
{
    auto& e = open();
    hostWindow();
    ASSERT_EQ (processor->getCurrentProgram(), 0);

    e.presetBox.setSelectedId (4, juce::dontSendNotification);
    e.comboBoxChanged (&e.presetBox);
    EXPECT_EQ (processor->getCurrentProgram(), 3);

    e.presetBox.setSelectedId (0, juce::dontSendNotification);
    e.comboBoxChanged (&e.presetBox);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
}

// ESC is used only in full screen, so a windowed editor leaves it to the host; Command+C and
// Command+V copy and paste the state code.
TEST_F (XovEditorMenusOnScreen, KeysLeaveFullScreenAndCopyAndPaste)
{
    auto& e = open();
    hostWindow();
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    EXPECT_FALSE (e.keyPressed (escape, &e));
    EXPECT_FALSE (e.isFullscreen());

    e.enterFullscreen();
    EXPECT_TRUE (e.keyPressed (escape, &e));
    EXPECT_FALSE (e.isFullscreen());
    EXPECT_FALSE (e.keyPressed (escape, &e));

    const auto command = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('c', command, 'c'), &e));
    const auto code = platform.clipboard;
    EXPECT_TRUE (code.startsWith ("<XOVCalderwisp")) << code;

    const double mix = processor->getParameterAt (P::mixIndex).getValue();
    processor->getParameterAt (P::mixIndex).setValue (true, mix == 40.0 ? 60.0 : 40.0);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('v', command, 'v'), &e));
    EXPECT_DOUBLE_EQ (processor->getParameterAt (P::mixIndex).getValue(), mix);

    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('c'), &e));
}

//==============================================================================
// The areas the hover help knows: the toolbar's, then the product's in their order and places,
// the plot's children moved by the display's origin; in full screen without the resize areas.
TEST_F (XovEditorMenusOnScreen, HelpAreasWindowedAndInFullScreen)
{
    auto& e = open();
    hostWindow();
    ASSERT_EQ (e.getBounds().getWidth(), 680);

    DynamicHelpOverlay overlay;
    e.registerHelpItems (overlay);

    struct Expected { const char* id; Rectangle<int> area; int placement; };
    const Expected windowed[] = {
        { "fullscreen", { 577, 3, 24, 22 }, 0 },
        { "resize", { 650, 509, 30, 30 }, 3 },
        { "resizeH", { 670, 0, 10, 539 }, 3 },
        { "resizeV", { 0, 529, 680, 10 }, 0 },
        { "resizeHandle", { 664, 523, 16, 16 }, 2 },
        { "frequency", { 166, 422, 110, 110 }, 2 },
        { "slope", { 287, 422, 78, 78 }, 2 },
        { "mix", { 376, 422, 78, 78 }, 2 },
        { "dynamic", { 380, 500, 70, 24 }, 3 },
        { "bypass", { 590, 444, 71, 55 }, 3 },
        { "bypassall", { 590, 500, 71, 24 }, 3 },
        { "analyzerIn", { 497, 4, 32, 23 }, 0 },
        { "analyzerOut", { 532, 4, 32, 23 }, 0 },
        { "nyquistzero", { 291, 500, 70, 24 }, 0 },
        { "display", { 0, 49, 680, 369 }, 2 },
    };

    const auto& items = overlay.getHelpItems();
    const juce::StringArray family { "undoRedo", "presetManagement", "abStates", "settings", "help" };
    ASSERT_EQ (items.size(), family.size() + 15);
    for (int i = 0; i < family.size(); ++i)
        EXPECT_EQ (items[i].id, family[i]);
    for (int i = 0; i < 15; ++i)
    {
        const auto& item = items[family.size() + i];
        EXPECT_EQ (item.id, windowed[i].id);
        EXPECT_EQ (item.area, windowed[i].area) << windowed[i].id;
        EXPECT_EQ (item.placement, windowed[i].placement) << windowed[i].id;
    }

    // Registering again gives the same list.
    e.registerHelpItems (overlay);
    EXPECT_EQ (overlay.getHelpItems().size(), family.size() + 15);

    e.enterFullscreen();
    e.registerHelpItems (overlay);
    juce::StringArray ids;
    for (const auto& item : overlay.getHelpItems())
        ids.add (item.id);
    EXPECT_EQ (ids.joinIntoString (" "), family.joinIntoString (" ")
                   + " fullscreen frequency slope mix dynamic bypass bypassall analyzerIn analyzerOut nyquistzero display");
    EXPECT_EQ (overlay.getHelpItems().getLast().area,
               Rectangle<int> (0, 49, e.getWidth(), e.getHeight() - 170));
    e.exitFullscreen();
}

// At 150 % the display's area starts 30 pixels below the 43-pixel toolbar and is 255 pixels
// shorter than the editor; every registered id has its text, the product's from its own document.
TEST_F (XovEditorMenusOnScreen, HelpAreasAtScaleOneAndAHalfHaveTheirTexts)
{
    setConfig ("ui_scale", "scale", "1.5");
    auto& e = open();
    hostWindow();
    ASSERT_EQ (e.getHeight(), 808);

    e.setHelpOverlayOpen (true);
    auto* overlay = e.getHelpOverlay();
    ASSERT_NE (overlay, nullptr);
    const auto& items = overlay->getHelpItems();
    ASSERT_EQ (items.getLast().id, "display");
    EXPECT_EQ (items.getLast().area, Rectangle<int> (0, 73, 1020, 553));

    int size = 0;
    const char* data = getNamedResource ("help_json", size);
    juce::var productDocument;
    ASSERT_TRUE (parseHelpJson (juce::String::fromUTF8 (data, size), productDocument).wasOk());

    for (int i = 0; i < items.size(); ++i)
    {
        const auto text = overlay->lookUp (items[i].id);
        EXPECT_TRUE (text.title.isNotEmpty()) << items[i].id;
        EXPECT_TRUE (text.description.isNotEmpty()) << items[i].id;
        if (i >= 5)
            EXPECT_EQ (text.title, productDocument["help"][juce::Identifier (items[i].id)]["title"].toString()) << items[i].id;
    }

    e.setHelpOverlayOpen (false);
}
