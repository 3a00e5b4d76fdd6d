/*
 * Checks the editor's static helpers by value, without opening a window: the product menu, the two
 * size calculations and the embedded help text. Each test walks a table, and the name, size, scale
 * or id in the failure message tells which row broke. Menus are first flattened by describe() into
 * one string, so that entries, order, ids, ticks and enabled flags are compared in a single step.
 * The help test instead loads the embedded JSON, parses it and looks up each expected entry by its
 * id.
 */
#include "calderwisp/editor/XovCalderwispAudioProcessorEditor.h"
#include "kestrune/editor/DynamicHelpOverlay.h"
#include "kestrune/editor/EmbeddedResources.h"

#include <gtest/gtest.h>

using Editor = XovCalderwispAudioProcessorEditor;
using juce::Rectangle;

namespace
{
    /** One line per entry: "-" separator, "[text]" header, "> text" submenu (its entries
        indented below it), else "id text"; " *" ticked, " off" disabled. */
    juce::StringArray describe (const juce::PopupMenu& menu, const juce::String& indent = {})
    {
        juce::StringArray lines;
        // The iterator stays on this level, since it does not search recursively unless asked to;
        // the submenu branch below does the descending. A recursive iterator would list the
        // submenu entries twice.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // The tick comes before the off mark when an entry has both. Submenu titles carry the
            // flags too, which is how a greyed submenu shows as "> Defaults off"; separators and
            // headers leave them out.
            const juce::String flags = juce::String (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " off");
            if (item.isSeparator)
                lines.add (indent + "-");
            else if (item.isSectionHeader)
                lines.add (indent + "[" + item.text + "]");
            else if (item.subMenu != nullptr)
            {
                lines.add (indent + "> " + item.text + flags);
                // Two more spaces per level tell an entry inside a submenu from one that follows
                // it: 90001 is indented, while 70001 after it is back at the outer level.
                lines.addArray (describe (*item.subMenu, indent + "  "));
            }
            else
                lines.add (indent + juce::String (item.itemID) + " " + item.text + flags);
        }
        return lines;
    }
}

// Ticks follow the parameters and the settings; the size entries apply only while windowed, and
// reverting the default size only when a default is stored.
TEST (XovEditorMenu, ProductEntriesShowTheStateTheyAreGiven)
{
    struct Case
    {
        const char* name;
        Editor::MenuState state;
        const char* expected;
    };

    // The untouched state is the baseline: Flat and Raw are ticked and nothing else is, and the
    // revert entry is off because no default size is stored.
    Editor::MenuState plain;
    Editor::MenuState allOn;
    allOn.analyserTilt = true;
    // The ticked id is 90010 plus this value: 2 ticks 90012, and the 1 used further down ticks
    // 90011.
    allOn.analyserSmoothing = 2;
    allOn.slopeInDb = allOn.fastAnimations = allOn.highContrast = true;
    allOn.customDefaultSize = true;
    Editor::MenuState twelfth;
    twelfth.analyserSmoothing = 1;
    // Starts from allOn so that a default size is stored. The revert entry must still go off here,
    // together with the reset and the whole submenu, because full screen outranks the stored
    // default. The full screen entry changes both its text and its id, from 10000 to 10001.
    Editor::MenuState full = allOn;
    full.fullscreen = true;

    const Case cases[] = {
        { "nothing set", plain,
          "> Analyzer Tilt|  90000 Flat *|  90001 3dB/oct|> Analyzer Smoothing|  90010 Raw *|  90011 1/12 oct|  90012 1/3 oct|"
          "70001 Filter Slope in dB|61000 Fast Animations|62000 High Contrast|-|[Plugin Size]|10000 Fullscreen|"
          "60000 Reset Plugin Size To Default|> Defaults|  60001 Use This Plugin's Size As New Default|"
          "  60002 Revert To Factory Settings off|-" },
        { "everything on", allOn,
          "> Analyzer Tilt|  90000 Flat|  90001 3dB/oct *|> Analyzer Smoothing|  90010 Raw|  90011 1/12 oct|  90012 1/3 oct *|"
          "70001 Filter Slope in dB *|61000 Fast Animations *|62000 High Contrast *|-|[Plugin Size]|10000 Fullscreen|"
          "60000 Reset Plugin Size To Default|> Defaults|  60001 Use This Plugin's Size As New Default|"
          "  60002 Revert To Factory Settings|-" },
        { "1/12 octave", twelfth,
          "> Analyzer Tilt|  90000 Flat *|  90001 3dB/oct|> Analyzer Smoothing|  90010 Raw|  90011 1/12 oct *|  90012 1/3 oct|"
          "70001 Filter Slope in dB|61000 Fast Animations|62000 High Contrast|-|[Plugin Size]|10000 Fullscreen|"
          "60000 Reset Plugin Size To Default|> Defaults|  60001 Use This Plugin's Size As New Default|"
          "  60002 Revert To Factory Settings off|-" },
        { "full screen", full,
          "> Analyzer Tilt|  90000 Flat|  90001 3dB/oct *|> Analyzer Smoothing|  90010 Raw|  90011 1/12 oct|  90012 1/3 oct *|"
          "70001 Filter Slope in dB *|61000 Fast Animations *|62000 High Contrast *|-|[Plugin Size]|10001 Exit Fullscreen|"
          "60000 Reset Plugin Size To Default off|> Defaults off|  60001 Use This Plugin's Size As New Default off|"
          "  60002 Revert To Factory Settings off|-" },
    };

    for (const auto& c : cases)
    {
        juce::PopupMenu menu;
        Editor::addProductMenuItems (menu, c.state);
        // Joining puts no bar after the last line, so the final "-" in the expected strings is a
        // real separator that the added items must end with.
        EXPECT_EQ (describe (menu).joinIntoString ("|"), juce::String (c.expected)) << c.name;
    }
}

// The size kept as the new default: the width and the height below the toolbar in design units,
// halves rounded to the even neighbour.
TEST (XovEditorMenu, DesignSizeOfTheEditorDividesByTheScale)
{
    // The width, height and toolbar are in scaled pixels, and the toolbar comes off before the
    // division: at 1.5, 808 - 43 = 765 and 765 / 1.5 = 510. The toolbar height is taken as given,
    // not worked out from the scale, as the rows with 29 at scale 2.0 show.
    struct Case { int width, height; float scale; int toolbar, designWidth, designHeight; };
    // The last two rows hit exact halves on both axes. 681 / 2 = 340.5 goes down to 340 and 683 /
    // 2 = 341.5 goes up to 342; rounding halves up would give 341 for the first, and truncating
    // would give 341 for the second.
    const Case cases[] = {
        { 1020, 808, 1.5f, 43, 680, 510 },
        { 680, 539, 1.0f, 29, 680, 510 },
        { 850, 674, 1.25f, 36, 680, 510 },
        { 851, 676, 1.25f, 36, 681, 512 },     // 680.8 and 512
        { 1021, 810, 1.5f, 43, 681, 511 },     // 680.67 and 511.33
        { 681, 29 + 683, 2.0f, 29, 340, 342 }, // 340.5 and 341.5
        { 683, 29 + 681, 2.0f, 29, 342, 340 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Editor::designSizeOf (c.width, c.height, c.scale, c.toolbar), juce::Point<int> (c.designWidth, c.designHeight))
            << c.width << " x " << c.height << " at " << c.scale;
}

// The display's help area starts 20 design units below the toolbar and leaves the knob row out.
TEST (XovEditorMenu, DisplayHelpAreaLeavesTheRulerStripAndTheKnobsOut)
{
    // The top edge moves down by 20 times the scale: 36 + 25 = 61 at 1.25. The bottom edge is
    // measured up from the editor's lower edge, by 121 pixels at scale 1.0: 539 - 121 = 418, and
    // 418 - 49 leaves the height of 369.
    struct Case { Rectangle<int> display; int height; float scale; int toolbar; Rectangle<int> expected; };
    // The distance at the bottom grows with the scale too, to 152 pixels at 1.25 and 182 at 1.5.
    // In the last row the area would end at 129 - 121 = 8, above its top at 49, so the height is
    // held at 0 instead of going negative.
    const Case cases[] = {
        { { 0, 29, 680, 510 }, 539, 1.0f, 29, { 0, 49, 680, 369 } },
        { { 0, 36, 850, 638 }, 674, 1.25f, 36, { 0, 61, 850, 461 } },
        { { 0, 43, 1020, 765 }, 808, 1.5f, 43, { 0, 73, 1020, 553 } },
        { { 0, 29, 1920, 1051 }, 1080, 1.0f, 29, { 0, 49, 1920, 910 } },
        { { 0, 29, 680, 100 }, 129, 1.0f, 29, { 0, 49, 680, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Editor::displayHelpArea (c.display, c.height, c.scale, c.toolbar), c.expected) << c.scale << " " << c.height;
}

// The product's help document holds exactly these sixteen entries, lines split by a line feed
// alone.
TEST (XovEditorMenu, ProductHelpDocumentHoldsItsSixteenEntries)
{
    struct Entry { const char* id; const char* title; const char* description; };
    const Entry entries[] = {
        { "fullscreen", "FullScreen Mode", "Enters/Exits fullscreen mode. Fullscreen mode can also be closed via the ESC key." },
        { "display", "Filter Magnitude Display",
          "The thick curve represents the filter's magnitude response.\nInput and output spectra, if enabled, appear in "
          "X-Ray style.\n\nThe display can be clicked to freeze the animation and show a pointing crosshair for detailed "
          "inspection of the spectrum." },
        { "resize", "Plugin Window Resize", "Resizes the plugin window" },
        { "resizeH", "Plugin Window Resize", "Resizes the plugin window" },
        { "resizeV", "Plugin Window Resize", "Resizes the plugin window" },
        { "frequency", "Frequency",
          "Controls the lowpass filter cutoff frequency, specified as the point at which the filter reaches -3.0dB of attenuation." },
        { "slope", "Slope", "Controls filter slope." },
        { "mix", "Mix", "Dry/Wet control" },
        { "dynamic", "Dynamic Gate",
          "Dynamically switches the calderwisp filter on and off, according to the input signal. A circular bar around "
          "the 'Mix' slider indicates dynamic activity." },
        { "nyquistzero", "Nyquist Zero", "Enforces infinite attenuation at Nyquist." },
        { "bypassall", "Bypass All", "Bypasses all XOV Calderwisp instances." },
        { "bypass", "Bypass", "Bypasses the plugin processing." },
        { "resizeHandle", "Resize Handle", "Drag this handle to resize the plugin window." },
        { "analyzerIn", "Analyser: Input", "Shows the input spectrum." },
        { "analyzerOut", "Analyser: Output", "Shows the output spectrum." },
        { "analyzerTilt", "Analyser: 3 dB/oct Tilt",
          "Tilts the spectrum analyzer by 3 dB per octave. With it, a pink noise spectrum appears flat on screen." },
    };

    int size = 0;
    // The call fills in size, and the text is read by that length, so it does not depend on a
    // terminating zero.
    const char* data = getNamedResource ("help_json", size);
    ASSERT_NE (data, nullptr);
    juce::var document;
    ASSERT_TRUE (parseHelpJson (juce::String::fromUTF8 (data, size), document).wasOk());

    // The object belongs to document, so this pointer is good only while document lives. It is
    // null if "help" is missing or is not an object, and the test has to stop then, before the
    // pointer is used.
    auto* help = document["help"].getDynamicObject();
    ASSERT_NE (help, nullptr);
    // The count rules out extra entries and the loop below rules out missing ones. As the ids in
    // the table are all different, the two together fix the exact set.
    ASSERT_EQ (help->getProperties().size(), 16);

    for (const auto& e : entries)
    {
        const auto entry = help->getProperty (e.id);
        ASSERT_TRUE (entry.isObject()) << e.id;
        EXPECT_EQ (entry["title"].toString(), juce::String::fromUTF8 (e.title)) << e.id;
        // The comparison is exact, so a carriage return before a line feed would fail it.
        EXPECT_EQ (entry["description"].toString(), juce::String::fromUTF8 (e.description)) << e.id;
    }
}
