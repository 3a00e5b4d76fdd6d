/*
 * Builds the tabbed settings window and answers its controls. The constructor puts the controls of
 * a tab on a page of its own, selectTab() attaches one page at a time to the content area, and
 * resized() lays the pages out together. buttonClicked() is the hub: preferences go out as action
 * messages, web buttons open an address, and the local data buttons start file operations whose
 * outcome is told in message boxes. The text builders take their values as arguments rather than
 * from the controls. File choosers and confirmations finish in callbacks, which hold guarded
 * pointers to the window.
 */
#include "kestrune/editor/SettingsOverlay.h"

#include "kestrune/core/SettingsFile.h"
#include "kestrune/core/StateController.h"
#include "kestrune/editor/EmbeddedResources.h"
#include "kestrune/editor/KestruneEditor.h"
#include "kestrune/editor/LocalData.h"
#include "kestrune/editor/MakerAddresses.h"
#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/SharedFonts.h"

#include "kestrune/core/KestruneAudioProcessor.h"

#include <cmath>

using namespace juce;

namespace
{
    // Outlines in JUCE's binary path format (Path::loadPathFromData).
    const unsigned char mouseShapeData[] =
    {
        0x7a, 0x6d, 0x00, 0x00, 0xe0, 0x41, 0x00, 0x00, 0x00, 0x00, 0x6c, 0x00, 0x00, 0x00, 0x42, 0x00,
        0x00, 0x00, 0x00, 0x71, 0x00, 0x00, 0x70, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x42,
        0x00, 0x00, 0xe0, 0x41, 0x6c, 0x00, 0x00, 0x70, 0x42, 0x00, 0x00, 0x90, 0x42, 0x71, 0x00, 0x00,
        0x70, 0x42, 0x00, 0x00, 0xc8, 0x42, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0xc8, 0x42, 0x6c, 0x00,
        0x00, 0xe0, 0x41, 0x00, 0x00, 0xc8, 0x42, 0x71, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x42,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x42, 0x6c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0,
        0x41, 0x71, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0, 0x41, 0x00, 0x00,
        0x00, 0x00, 0x63, 0x6d, 0x00, 0x00, 0xe8, 0x41, 0x00, 0x00, 0x00, 0x00, 0x6c, 0x00, 0x00, 0xf8,
        0x41, 0x00, 0x00, 0x00, 0x00, 0x6c, 0x00, 0x00, 0xf8, 0x41, 0x00, 0x00, 0x20, 0x42, 0x6c, 0x00,
        0x00, 0xe8, 0x41, 0x00, 0x00, 0x20, 0x42, 0x63, 0x6d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20,
        0x42, 0x6c, 0x00, 0x00, 0x70, 0x42, 0x00, 0x00, 0x20, 0x42, 0x6c, 0x00, 0x00, 0x70, 0x42, 0x00,
        0x00, 0x28, 0x42, 0x6c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x42, 0x63, 0x65,
    };
    const unsigned char logoShapeData[] =
    {
        0x7a, 0x6d, 0x00, 0x00, 0xa0, 0x41, 0x00, 0x00, 0x00, 0x00, 0x6c, 0x00, 0x00, 0xa0, 0x41, 0x00,
        0x00, 0x00, 0x00, 0x71, 0x00, 0x00, 0x20, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x42,
        0x00, 0x00, 0xa0, 0x41, 0x6c, 0x00, 0x00, 0x20, 0x42, 0x00, 0x00, 0xa0, 0x41, 0x71, 0x00, 0x00,
        0x20, 0x42, 0x00, 0x00, 0x20, 0x42, 0x00, 0x00, 0xa0, 0x41, 0x00, 0x00, 0x20, 0x42, 0x6c, 0x00,
        0x00, 0xa0, 0x41, 0x00, 0x00, 0x20, 0x42, 0x71, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x42,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa0, 0x41, 0x6c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa0,
        0x41, 0x71, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa0, 0x41, 0x00, 0x00,
        0x00, 0x00, 0x63, 0x6d, 0x00, 0x00, 0xa0, 0x41, 0x00, 0x00, 0x80, 0x40, 0x6c, 0x00, 0x00, 0xa0,
        0x41, 0x00, 0x00, 0x80, 0x40, 0x71, 0x00, 0x00, 0x10, 0x42, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00,
        0x10, 0x42, 0x00, 0x00, 0xa0, 0x41, 0x6c, 0x00, 0x00, 0x10, 0x42, 0x00, 0x00, 0xa0, 0x41, 0x71,
        0x00, 0x00, 0x10, 0x42, 0x00, 0x00, 0x10, 0x42, 0x00, 0x00, 0xa0, 0x41, 0x00, 0x00, 0x10, 0x42,
        0x6c, 0x00, 0x00, 0xa0, 0x41, 0x00, 0x00, 0x10, 0x42, 0x71, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00,
        0x10, 0x42, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0xa0, 0x41, 0x6c, 0x00, 0x00, 0x80, 0x40, 0x00,
        0x00, 0xa0, 0x41, 0x71, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0xa0, 0x41,
        0x00, 0x00, 0x80, 0x40, 0x63, 0x6d, 0x00, 0x00, 0x50, 0x41, 0x00, 0x00, 0x20, 0x41, 0x6c, 0x00,
        0x00, 0x88, 0x41, 0x00, 0x00, 0x20, 0x41, 0x6c, 0x00, 0x00, 0x88, 0x41, 0x00, 0x00, 0x90, 0x41,
        0x6c, 0x00, 0x00, 0xc8, 0x41, 0x00, 0x00, 0x20, 0x41, 0x6c, 0x00, 0x00, 0xf0, 0x41, 0x00, 0x00,
        0x20, 0x41, 0x6c, 0x00, 0x00, 0xa8, 0x41, 0x00, 0x00, 0xa0, 0x41, 0x6c, 0x00, 0x00, 0xf0, 0x41,
        0x00, 0x00, 0xf0, 0x41, 0x6c, 0x00, 0x00, 0xc8, 0x41, 0x00, 0x00, 0xf0, 0x41, 0x6c, 0x00, 0x00,
        0x88, 0x41, 0x00, 0x00, 0xb0, 0x41, 0x6c, 0x00, 0x00, 0x88, 0x41, 0x00, 0x00, 0xf0, 0x41, 0x6c,
        0x00, 0x00, 0x50, 0x41, 0x00, 0x00, 0xf0, 0x41, 0x63, 0x65,
    };

    // The order has to match the Tab values: buttons take their title by index, while the
    // constructor fills the pages by Tab name.
    const char* const tabTitles[SettingsOverlay::numTabs] = { "Sliders", "Graphics", "Processing", "AAX Config",
                                                              "Local Data", "Updates", "Help", "About" };

    // Stands in for the credits when the "authors_txt" resource is not found.
    const char* const builtInCredits =
        "Made by Kestrune.\n"
        "Built with JUCE (juce.com), the Open Sans typeface and the FontAwesome icon font.";

    const char* const closingNotice = "Copyright Kestrune. All rights reserved.";

    // The moment this file was compiled, in the compiler's own words ("Feb  5 2024, 23:59:50").
    const char* const buildDateText = "Build date: " __DATE__ ", " __TIME__ "\n";

    // Makes a one-character string of an icon code point, so that an icon can be set as the text
    // of an ordinary button whose look is iconLook.
    String glyph (juce_wchar codePoint)
    {
        return String::charToString (codePoint);
    }
}

// Static, so it outlives the window and is shared by all settings windows in the process: a window
// opened later starts on the tab chosen last.
int SettingsOverlay::lastSettingsTab = 0;

String SettingsOverlay::getTabTitle (int index)
{
    // An index below 0 or past the last tab gives an empty string instead of reading outside the
    // table.
    return isPositiveAndBelow (index, numTabs) ? String (tabTitles[index]) : String();
}

//==============================================================================
void MouseToggleButton::paintButton (Graphics& g, bool, bool)
{
    // The two words swap sides with the toggle state, while the mouse shape between them stays the
    // same.
    const int w = getWidth();
    const int h = getHeight();

    // Sizes follow the button through integer division: a height of 56 gives a font height of 14
    // and a baseline at 18. At a width of 200 the left word ends at x = 60, the right word starts
    // at x = 140, and the shape's box reaches from 40 to 160.
    g.setFont (SharedFonts::getRegular ((float) (h / 4)));
    const int baseline = h / 3;
    const int leftEnd = (int) (0.3 * w);
    const int rightStart = (int) (0.7 * w);
    const String leftWord = getToggleState() ? "Continuous" : "Stepped";
    const String rightWord = getToggleState() ? "Stepped" : "Continuous";

    // Draws the words twice, white one pixel higher and then black on top, which leaves a light
    // edge above the letters. Reversing the two entries would put the white copy over the black
    // one.
    for (const auto& [colour, y] : { std::pair<uint32, int> { 0xffffffffu, baseline - 1 }, { 0xff000000u, baseline } })
    {
        g.setColour (Colour (colour));
        g.drawSingleLineText (leftWord, leftEnd, y, Justification::right);
        g.drawSingleLineText (rightWord, rightStart, y, Justification::left);
    }

    // The box is wider than the space between the words, but the shape is centred in it and keeps
    // its proportions, so it need not fill the width.
    const Rectangle<float> target ((float) (int) (0.2 * w), 0.0f, (float) (int) (0.6 * w), (float) h);
    const auto bounds = mouseShape.getBounds();
    // With an empty shape, box or clip area there is nothing to fit or fill, so only the words are
    // drawn.
    if (mouseShape.isEmpty() || target.isEmpty() || bounds.isEmpty() || g.getClipBounds().isEmpty())
        return;

    g.setColour (Colour (0xff202020u));
    g.fillPath (mouseShape, RectanglePlacement (RectanglePlacement::centred).getTransformToFit (bounds, target));
}

void MenuMarker::paint (Graphics& g)
{
    // The disc fills the whole component and has to come first, as the white glyph is drawn over
    // it at the full height.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (Colour (0xff0084f2u));
    g.fillEllipse (0.0f, 0.0f, w, h);
    g.setColour (Colours::white);
    drawIconGlyph (g, IconGlyph::exclamation, h, { 0.0f, 0.0f, w, h });
}

//==============================================================================
SettingsOverlay::SettingsOverlay (const String& name, AudioProcessor::WrapperType type,
                                  const ProductDescription& description, StateController* controller, KestruneEditor* owner)
    : WindowOverlay (name),
      editor (owner),
      product (description),
      stateController (controller),
      wrapperType (type)
{
    checkboxLook.applyColourTable (makeShortColourTable (LookColourScheme::overlayCheckbox));

    // The helpers below add a control to the page of its tab, not to the window, so it shows only
    // while selectTab() has that page attached. A heading loses its label border so that its text
    // starts flush with the controls under it.
    const auto heading = [this] (Label& label, const String& text, Tab page)
    {
        label.setText (text, dontSendNotification);
        label.setLookAndFeel (&buttonLook);
        label.setBorderSize (BorderSize<int> (0));
        tabPages[page].addAndMakeVisible (label);
    };
    // Registers the window as listener, so a click on a button made here arrives in
    // buttonClicked(). A button without tooltip text keeps its tooltip untouched.
    const auto button = [this] (Button& b, const String& text, LookAndFeel& look, Tab page, const String& tooltip = {})
    {
        b.setButtonText (text);
        b.setLookAndFeel (&look);
        if (tooltip.isNotEmpty())
            b.setTooltip (tooltip);
        b.addListener (this);
        tabPages[page].addAndMakeVisible (b);
    };
    // A panel is a read-only editor used as wrapped text. Its font is not set here: resized() does
    // that through textPanels(), so a new panel has to be listed there as well.
    const auto panel = [this] (TextEditor& t, const String& text, Tab page)
    {
        t.setMultiLine (true, true);
        t.setReadOnly (true);
        t.setCaretVisible (false);
        t.setBorder (BorderSize<int> (0));
        t.setLookAndFeel (&textEditorLook);
        t.setText (text, false);
        tabPages[page].addAndMakeVisible (t);
    };
    // Values run in whole steps from 1 to the given maximum. The double-click value is only what a
    // double click returns to; it does not set the starting value.
    const auto slider = [this] (Slider& s, double maximum, double doubleClickValue, const String& suffix, Tab page)
    {
        s.setSliderStyle (Slider::LinearBarVertical);
        s.setRange (1.0, maximum, 1.0);
        s.setDoubleClickReturnValue (true, doubleClickValue);
        s.setTextValueSuffix (suffix);
        s.setLookAndFeel (&overlayLook);
        s.setColour (Slider::textBoxOutlineColourId, Colour (0xff444444u));
        s.addListener (this);
        tabPages[page].addAndMakeVisible (s);
    };

    const String& productLine = product.productLineName;
    const String& productName = product.title;

    // "Sliders"
    heading (continuousDragLabel, "Continuous Drag", slidersTab);
    button (velocityModeButton, "Velocity", overlayLook, slidersTab, "Velocity: Control movement depends on mouse speed.");
    button (linearModeButton, "Linear", overlayLook, slidersTab, "Linear: Control movement proportional to mouse movement.");
    // JUCE applies a radio group among children of the same parent, so both buttons must stay on
    // one page for one to switch the other off.
    velocityModeButton.setRadioGroupId (1);
    linearModeButton.setRadioGroupId (1);
    heading (dragSensitivityLabel, "Drag Sensitivity", slidersTab);
    slider (dragSensitivitySlider, 200.0, 100.0, "%", slidersTab);
    dragSensitivitySlider.setTooltip ("Linear mode mouse sensivity.");
    heading (mouseConfigLabel, "Mouse Configuration", slidersTab);
    button (invertButtonsToggle, "Invert Left/Right Buttons", checkboxLook, slidersTab);
    // Has no button text because paintButton() draws the two words itself, from the toggle state.
    button (mouseToggle, {}, overlayLook, slidersTab);
    mouseToggle.mouseShape.loadPathFromData (mouseShapeData, sizeof (mouseShapeData));

    // "Graphics"
    heading (uiScaleLabel, "User Interface Scale", graphicsTab);
    button (scale100Button, "100%", overlayLook, graphicsTab);
    button (scale125Button, "125%", overlayLook, graphicsTab);
    button (scale150Button, "150%", overlayLook, graphicsTab);
    for (auto* b : { &scale100Button, &scale125Button, &scale150Button })
        b->setRadioGroupId (22);
    heading (frameRateLabel, "Framerate", graphicsTab);
    slider (frameRateSlider, 100.0, 25.0, " FPS", graphicsTab);
    frameRateSlider.setValue (100.0, dontSendNotification);
    frameRateSlider.setEnabled (false);

    // "Processing"
    heading (processingLabel, "Processing", processingTab);
    panel (processingInfo, {}, processingTab);
    button (highestQualityToggle, "Highest quality rendering", checkboxLook, processingTab);

    // "AAX Config"
    heading (aaxLabel, "AAX Configuration", aaxTab);
    panel (aaxIntro, "These settings are meant to troubleshoot AAX specific issues. Use only if advised to do so.", aaxTab);
    panel (aaxStepModeInfo, "Enable compatibility with automations created by early AAX versions of this plugin.", aaxTab);
    button (aaxStepModeToggle, "Force old step mode", checkboxLook, aaxTab);
    panel (aaxPluginIdInfo, "Fix an AAX Plugin ID issue preventing Protools from identifying " + productName + " on recall.", aaxTab);
    button (aaxPluginIdToggle, "Force legacy plugin ID compatibility", checkboxLook, aaxTab);

    // "Local Data"
    heading (localDataLabel, "Local Data Management", localDataTab);
    // The product line and the product name are put into the text here, so it is fixed for the
    // life of the window.
    panel (localDataInfo, "User preferences and presets are saved on this computer as configuration files. "
                          "The local data manager allows browsing, exporting and importing this data.\n\n"
                          "Important: These operations affect *all* " + productLine + ", not just " + productName, localDataTab);
    heading (exportLabel, "Local Data Export", localDataTab);
    panel (exportInfo, "Creates a zip file of your local data of all Kestrune plugins (preferences and presets).", localDataTab);
    button (exportButton, "Export Zip", checkboxLook, localDataTab);
    heading (importLabel, "Local Data Import", localDataTab);
    panel (importInfo, "Imports a zipped local data package. This operation overwrites any previously present local data.", localDataTab);
    button (importButton, "Import Zip", checkboxLook, localDataTab);
    button (deleteDataButton, glyph (IconGlyph::trash), iconLook, localDataTab,
            "Deletes the local data of all Kestrune plugins, preferences and user presets included.");
    button (showDataFolderButton, glyph (IconGlyph::folderOpen), iconLook, localDataTab,
            "View the local data directory in Finder/Explorer.");

    // "Updates"
    heading (updatesLabel, "Product Updates", updatesTab);
    // Starts empty; updateStatusText() fills it, and a click on the check button puts a waiting
    // text in its place.
    panel (updateStatus, {}, updatesTab);
    button (checkNowButton, "Check for updates", checkboxLook, updatesTab);
    button (downloadButton, "Download latest version", checkboxLook, updatesTab);
    heading (autoLookupLabel, "Automatic Lookups", updatesTab);
    button (checkDailyToggle, "Check for updates (once per day)", checkboxLook, updatesTab);

    // "Help"
    heading (helpLabel, "Documentation and Support", helpTab);
    button (manualButton, "User manual", checkboxLook, helpTab);
    button (videoButton, "Official video tutorial", checkboxLook, helpTab);
    videoButton.setEnabled (true);
    button (bugReportButton, "Report a bug", checkboxLook, helpTab);
    button (supportButton, "Support", checkboxLook, helpTab);

    // "About"
    aboutTitle.setText (productName, dontSendNotification);
    aboutTitle.setLookAndFeel (&bigLabelLook);
    aboutTitle.setBorderSize (BorderSize<int> (0));
    tabPages[aboutTab].addAndMakeVisible (aboutTitle);
    {
        // The path can be local because setShape() keeps its own copy. The logo does not go
        // through the button helper and gets no listener here.
        Path logo;
        logo.loadPathFromData (logoShapeData, sizeof (logoShapeData));
        logoButton.setShape (logo, true, true, false);
        tabPages[aboutTab].addAndMakeVisible (logoButton);
    }
    panel (aboutText, {}, aboutTab);
    // Has to follow panel(), which sets the border to 0. This text can grow longer than its page,
    // hence the border and the scroll bar that the other panels do without.
    aboutText.setBorder (BorderSize<int> (2));
    aboutText.setScrollbarsShown (true);
    button (websiteButton, glyph (IconGlyph::globe), iconLook, aboutTab, "Kestrune website");
    button (facebookButton, glyph (IconGlyph::facebook), iconLook, aboutTab, "Kestrune Facebook page");
    button (twitterButton, glyph (IconGlyph::twitter), iconLook, aboutTab, "Kestrune @ Twitter");

    // Tab buttons are children of the window itself, not of a page, so they stay in view when the
    // page changes.
    for (int i = 0; i < numTabs; ++i)
    {
        auto& tab = tabButtons[i];
        tab.setLookAndFeel (&buttonLook);
        tab.setButtonText (tabTitles[i]);
        tab.setRepaintsOnMouseActivity (true);
        tab.addListener (this);
        addAndMakeVisible (tab);
    }
    tabButtons[0].setToggleState (true, dontSendNotification);

    // Added hidden and after the tab buttons, so that it lies above the "Updates" button once it
    // is shown.
    addChildComponent (updateMarker);
    showMarkerWhenUpdateKnown();

    addAndMakeVisible (contentArea);
    startTimer (500);

    // Needs the controls above to exist, because the size change runs resized(), which places them
    // and sets the panel fonts.
    setSize (scaled (460.5f), scaled (360.5f));
    // Attaches the first page; until this call the content area is empty.
    selectTab (lastSettingsTab);
    // Comes last because it can open message boxes, and these take their title from aboutTitle,
    // which is filled above.
    checkDataFolder();
}

SettingsOverlay::~SettingsOverlay()
{
    // Stopped first so that no timer callback meets a window that is being taken apart.
    stopTimer();
    // Goes through the pages rather than the content area, since only the selected page is
    // attached there, while a detached page still holds its children. Clearing the look keeps a
    // control from referring to a look object that is about to be destroyed.
    for (auto& page : tabPages)
        for (auto* child : page.getChildren())
            child->setLookAndFeel (nullptr);
}

// Without an editor the marker keeps its state, which is hidden after construction. Otherwise the
// editor compares versions again before its updateAvailable flag is read, so the call can hide the
// marker as well as show it.
void SettingsOverlay::showMarkerWhenUpdateKnown()
{
    if (editor == nullptr)
        return;
    editor->compareVersions();
    updateMarker.setVisible (editor->updateAvailable);
}

// Success and failure take the same path: the received text is not looked at here, and the marker
// follows what the editor knows after the request has ended.
void SettingsOverlay::urlTextReceived (AsyncUrl*, const String&)   { showMarkerWhenUpdateKnown(); }
void SettingsOverlay::urlFailed (AsyncUrl*, const String&)         { showMarkerWhenUpdateKnown(); }

// Calls the given function on the text panels, so that a change of font is written once. The AAX
// panels are passed on only when the plug-in runs in that format.
void SettingsOverlay::textPanels (const std::function<void (TextEditor&)>& use)
{
    for (auto* t : { &processingInfo, &localDataInfo, &exportInfo, &importInfo, &updateStatus, &aboutText })
        use (*t);
    if (wrapperType == AudioProcessor::wrapperType_AAX)
        for (auto* t : { &aaxIntro, &aaxStepModeInfo, &aaxPluginIdInfo })
            use (*t);
}

//==============================================================================
void SettingsOverlay::resized()
{
    WindowOverlay::resized();

    const auto u = [this] (float k) { return scaled (k); };
    // L is the height of a row, R the step from a heading to what follows it, and P the tighter
    // step between rows that belong together. With L = 22, R = 34 and P = 24, a heading covers 0
    // to 22, the first row starts at 34 and the next at 58.
    const int L = u (22.5f), R = u (34.5f), P = u (24.5f);

    dragSensitivitySlider.setTextBoxStyle (Slider::TextBoxBelow, false, u (50.5f), u (18.5f));

    // The "AAX Config" tab gets no bounds: it stays out of sight and leaves no gap.
    int y = u (15.5f);
    for (int i = 0; i < numTabs; ++i)
    {
        if (i == aaxTab)
            continue;
        tabButtons[i].setBounds (u (15.5f), y, u (100.5f), L);
        y += u (23.5f);
    }

    // Placed after the loop because it takes its height from the "Updates" tab button, which moves
    // when a tab above it is added or left out.
    updateMarker.setBounds (u (66.5f), tabButtons[updatesTab].getY() + u (6.5f), u (10.5f), u (10.5f));
    // Set before W and H are read. The positions that follow are relative to a page, which has
    // this size and starts at 0, 0 in the content area.
    contentArea.setBounds (u (120.5f), u (15.5f), getWidth() - u (135.5f), getHeight() - u (20.5f));
    const int W = contentArea.getWidth();
    const int H = contentArea.getHeight();

    // The rows of this page are whole multiples of R, so inserting one means renumbering those
    // after it.
    continuousDragLabel.setBounds (0, 0, W, L);
    velocityModeButton.setBounds (0, R, u (110.5f), L);
    // Starts where the velocity button ends, so the pair stays joined at any rounding of the
    // scale.
    linearModeButton.setBounds (velocityModeButton.getRight(), R, u (64.5f), L);
    dragSensitivityLabel.setBounds (0, 2 * R, W, L);
    dragSensitivitySlider.setBounds (0, 3 * R, u (60.5f), u (18.5f));
    mouseConfigLabel.setBounds (0, 4 * R, W, L);
    invertButtonsToggle.setBounds (0, 5 * R, W, L);
    mouseToggle.setBounds (0, 6 * R, W / 2 + u (30.5f), u (56.5f));

    const int S = u (28.5f);
    uiScaleLabel.setBounds (0, 0, W, L);
    scale100Button.setBounds (0, R, W, L);
    scale125Button.setBounds (0, R + S, W, L);
    scale150Button.setBounds (0, R + 2 * S, W, L);
    // F is where the frame rate block starts, clear of the three scale buttons. With R = 34, S =
    // 28, L = 22 and 10 for the extra gap, the last button covers 90 to 112 and F is 68 + 56 + 10
    // = 134.
    const int F = 2 * R + 2 * S + u (10.5f);
    frameRateLabel.setBounds (0, F, W, L);
    frameRateSlider.setBounds (0, F + R, u (60.5f), L);

    processingLabel.setBounds (0, 0, W, L);
    processingInfo.setBounds (0, R, W, u (45.5f));
    highestQualityToggle.setBounds (0, R + u (55.5f), W, L);

    if (wrapperType == AudioProcessor::wrapperType_AAX)
    {
        aaxLabel.setBounds (0, 0, W, L);
        aaxIntro.setBounds (0, R, W, u (35.5f));
    }

    helpLabel.setBounds (0, 0, W, L);
    manualButton.setBounds (0, R, W, L);
    videoButton.setBounds (0, R + P, W, L);
    bugReportButton.setBounds (0, 2 * R + P, W, L);
    supportButton.setBounds (0, 2 * R + 2 * P, W, L);

    updatesLabel.setBounds (0, 0, W, L);
    updateStatus.setBounds (0, R, W, u (35.5f));
    // C is the top of the first button below the status text. The text ends at R + u (35.5f), so
    // its height and this offset have to change together.
    const int C = R + u (45.5f);
    checkNowButton.setBounds (0, C, W, L);
    downloadButton.setBounds (0, C + P, W, L);
    autoLookupLabel.setBounds (0, C + P + R, W, L);
    checkDailyToggle.setBounds (0, C + 2 * P + R, W, L);

    // The icon buttons share the heading's row at the right edge. They were added after the
    // heading, which spans the full width, so they lie above it and get the clicks.
    deleteDataButton.setBounds (W - u (56.5f), 0, u (26.5f), L);
    showDataFolderButton.setBounds (W - u (28.5f), 0, u (26.5f), L);
    localDataLabel.setBounds (0, 0, W, L);
    localDataInfo.setBounds (0, R, W, u (85.5f));
    // E is the top of the export block and B that of its button. The import block is counted from
    // B, so a taller export text moves all that follows by changing B alone.
    const int E = R + u (98.5f);
    exportLabel.setBounds (0, E, u (240.5f), L);
    exportInfo.setBounds (0, E + P, W, u (30.5f));
    const int B = E + P + u (35.5f);
    exportButton.setBounds (0, B, W - u (100.5f), L);
    importLabel.setBounds (0, B + R, W, L);
    importInfo.setBounds (0, B + R + P, W, u (30.5f));
    importButton.setBounds (0, B + R + P + u (35.5f), W, L);

    aboutTitle.setBounds (u (32.5f), 1, W - u (84.5f), L);
    logoButton.setBounds (0, 0, u (26.5f), u (25.5f));
    // T is the top of the credits text, below the row with logo, title and icon buttons; the text
    // height is what remains of H.
    const int T = P + u (10.5f);
    aboutText.setBounds (0, T, W, H - T + 5);
    websiteButton.setBounds (W - u (84.5f), 0, u (26.5f), L);
    facebookButton.setBounds (W - u (56.5f), 0, u (26.5f), L);
    twitterButton.setBounds (W - u (28.5f), 0, u (26.5f), L);

    const auto font = SharedFonts::getRegular (14.0f * scale);
    // Both calls are needed: setFont() is for text set later, such as a new update status, and
    // applyFontToAllText() changes the text already there.
    textPanels ([&font] (TextEditor& t)
    {
        t.setFont (font);
        t.applyFontToAllText (font, true);
    });

    overlayLook.scale = scale;
    aboutText.setScrollBarThickness (u (8.5f));

    // Detached pages get their bounds too, so selectTab() can attach one without a new layout.
    for (auto& page : tabPages)
        page.setBounds (0, 0, W, H);
}

// The looks take the scale before the size changes, so that the layout started by setSize() and
// the drawing after it use the same scale.
void SettingsOverlay::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);

    for (auto* look : std::initializer_list<ScalableLookAndFeel*> { &overlayLook, &buttonLook, &bigLabelLook, &symbolLook,
                                                                    &checkboxLook, &iconLook })
        look->scale = newScale;

    setSize (scaled (460.5f), scaled (360.5f));
}

// An index outside the tabs is moved to the nearest one, so -3 selects tab 0. That also covers
// whatever lastSettingsTab holds.
void SettingsOverlay::selectTab (int index)
{
    index = jlimit (0, numTabs - 1, index);

    // The toggle states are set by hand, and without notification, since a notified change would
    // come back through buttonClicked().
    for (int i = 0; i < numTabs; ++i)
        tabButtons[i].setToggleState (i == index, dontSendNotification);

    // Detaches the old page without deleting it: the pages belong to this window and keep their
    // controls and values.
    contentArea.removeAllChildren();
    contentArea.addAndMakeVisible (tabPages[index]);
    tabPages[index].toFront (false);
    // Stores the index after it was limited, so the next window starts from a valid tab.
    lastSettingsTab = index;
}

//==============================================================================
String SettingsOverlay::makeProcessingText (int latency, double rate)
{
    // A latency of 0 skips the division, so a sample rate of 0 cannot turn the result into "nan".
    // For 512 samples at 48000 Hz the result is 512 * (1000 / 48000), shown as 10.667 ms.
    const double milliseconds = latency > 0 ? latency * (1000.0 / rate) : 0.0;
    return "Plugin Latency: " + String (latency) + " samples (" + String::formatted ("%.3f", milliseconds) + " ms)\n\n"
           + "I/O Sample-Rate: " + String::formatted ("%g", rate) + " Hz";
}

String SettingsOverlay::makeAboutText (AudioProcessor::WrapperType type, const String& version)
{
    // Stays empty for the wrapper types listed last in the switch, whose line then names no
    // format. The others bring their own leading space.
    String format;
    // There is no default label, so a compiler can warn when JUCE gains a wrapper type that is not
    // handled here.
    switch (type)
    {
        case AudioProcessor::wrapperType_VST:        format = " VST2"; break;
        case AudioProcessor::wrapperType_VST3:       format = " VST3"; break;
        case AudioProcessor::wrapperType_AudioUnit:  format = " AU"; break;
        case AudioProcessor::wrapperType_AAX:        format = " AAX"; break;
        case AudioProcessor::wrapperType_Undefined:
        case AudioProcessor::wrapperType_AudioUnitv3:
        case AudioProcessor::wrapperType_Standalone:
        case AudioProcessor::wrapperType_Unity:
        case AudioProcessor::wrapperType_LV2:
            break;
    }

    int size = 0;
    const char* data = getNamedResource ("authors_txt", size);
    // The resource is read by its byte count, so it needs no terminating zero. Without the
    // resource the built-in credits are used.
    const String credits = data != nullptr ? String::fromUTF8 (data, size) : String (builtInCredits);

    return "Version: " + version + "\n" + buildDateText
           + "Format: " + format + " 64bit (Intel)" + "\n\n" + credits + "\n\n" + closingNotice + "\n";
}

// Takes an age in milliseconds and names the largest unit that reaches 1, so 5400000 (90 minutes)
// reads as 1 hour. A negative age, from a stored time in the future, reaches no unit and ends in
// the last line.
String SettingsOverlay::makeAgeText (int64_t e)
{
    // Single precision, as the text only names the largest unit.
    const auto fe = (float) e;
    const auto days = (int64_t) std::trunc (fe / 86400000.0f);
    const auto hours = (int64_t) std::trunc (fe / 3600000.0f);
    const auto minutes = (int64_t) std::trunc (fe / 60000.0f);
    // Seconds are rounded to the nearest, while the larger units are cut off: 1600 ms gives 2
    // seconds, 500 ms gives 1, and 499 ms gives 0, which reads as just a moment ago.
    const auto seconds = (int64_t) std::trunc (fe / 1000.0f + 0.5f);

    if (days >= 1)     return "Searched for updates " + String (days) + " day(s) ago.";
    if (hours >= 1)    return "Searched for updates " + String (hours) + " hour(s) ago.";
    if (minutes >= 1)  return "Searched for updates " + String (minutes) + " minute(s) ago.";
    if (seconds >= 1)  return "Searched for updates " + String (seconds) + " second(s) ago.";
    return "Searched for updates just a moment ago.";
}

// Escapes the product title byte by byte as UTF-8, so that it can stand in the subject of a mail
// link: "A B" becomes "A%20B" and "é" becomes "%C3%A9". The address itself is inserted as it is.
String SettingsOverlay::makeSupportMailAddress (const String& address, const String& productTitle)
{
    String escaped;
    const auto* utf8 = productTitle.toRawUTF8();
    for (auto* p = utf8; *p != 0; ++p)
    {
        // The unsigned cast matters for bytes from 0x80 up. As negative numbers they would become
        // eight hex digits instead of two.
        const auto c = (unsigned char) *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '~')
            escaped << (char) c;
        else
            escaped << "%" << String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return "mailto:" + address + "?subject=Technical%20support%20for%20" + escaped;
}

// An error text outranks the stored result of the last check. Without an error, the stored version
// and time and the editor's flag decide the text and which buttons can be used. If there is no
// controller or no stored version, the text is emptied and the buttons keep their state.
void SettingsOverlay::updateStatusText (const String& error)
{
    String text;

    if (error.isNotEmpty())
    {
        text = "Can't check update, " + error + "\n";
        // Both buttons are enabled after a failed check, so the user can try again or go to the
        // product page without a known result.
        checkNowButton.setEnabled (true);
        downloadButton.setEnabled (true);
    }
    else if (stateController != nullptr)
    {
        String version, time;
        stateController->getConfigValue ("last_update_check", "version", {}, version);
        stateController->getConfigValue ("last_update_check", "time", {}, time);

        if (version.isEmpty())
        {
        }
        else if (time.isEmpty())
        {
            text = "Haven't searched for updates yet";
            checkNowButton.setEnabled (true);
            downloadButton.setEnabled (false);
        }
        else if (editor != nullptr && editor->updateAvailable)
        {
            text = "A product update is available!\nPlease download version " + version;
            checkNowButton.setEnabled (true);
            downloadButton.setEnabled (true);
        }
        else
        {
            // A hand-edited time far in the past or future must not overflow.
            int64_t elapsed = 0;
            // On overflow the result is pinned to the end it was heading for. A stored time near
            // INT64_MIN gives INT64_MAX, a very old check, instead of wrapping round to a negative
            // age. A time one hour ahead does not overflow and gives -3600000, which reads as just
            // a moment ago.
            if (__builtin_sub_overflow (PlatformLayer::get().currentTimeMillis(), UpdateCheck::leadingMillis (time), &elapsed))
                elapsed = UpdateCheck::leadingMillis (time) < 0 ? INT64_MAX : INT64_MIN;

            text = "Product is up to date.\n" + makeAgeText (elapsed);
            checkNowButton.setEnabled (true);
            downloadButton.setEnabled (false);
        }
    }

    // Replaces the whole text, including the waiting text that was set when the check was started.
    updateStatus.setText (text, false);
}

//==============================================================================
void SettingsOverlay::buttonClicked (Button* b)
{
    // Tab buttons are matched first, by address. The branches after them send messages that name a
    // setting but carry no value, so a listener has to get the new value elsewhere, such as from
    // the control.
    for (int i = 0; i < numTabs; ++i)
        if (b == &tabButtons[i])
            return selectTab (i);

    if (b == &velocityModeButton || b == &linearModeButton)
    {
        sendActionMessage ("changeSettings_sliderMode");
        repaint();
    }
    else if (b == &mouseToggle)
    {
        // This toggle and the checkbox always show opposite states, so a click on one sets the
        // other: switching this one on clears the checkbox. Without dontSendNotification the other
        // control would report a click too, and the message would go out twice.
        invertButtonsToggle.setToggleState (! mouseToggle.getToggleState(), dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (b == &invertButtonsToggle)
    {
        mouseToggle.setToggleState (! invertButtonsToggle.getToggleState(), dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (b == &scale100Button || b == &scale125Button || b == &scale150Button)
    {
        // One message serves the three sizes; which of them is meant shows only in their toggle
        // states.
        sendActionMessage ("changeSettings_scale");
    }
    else if (b == &highestQualityToggle)
    {
        sendActionMessage ("changeSettings_useHighestQualityRendering");
    }
    else if (b == &checkDailyToggle)
    {
        sendActionMessage ("changeSettings_checkForUpdate");
        repaint();
    }
    else if (b == &aaxStepModeToggle)
    {
        setAaxFlag ("AAX_stepped_force_old_behavior", aaxStepModeToggle.getToggleState(), "Old step mode",
                    "Please reload the affected session.");
    }
    else if (b == &aaxPluginIdToggle)
    {
        // A stale plug-in cache file makes Pro Tools keep the old identity; a folder is not ours.
        const auto cache = SettingsFile::getConfigPath().getParentDirectory()
                               .getChildFile ("Preferences/Avid/Pro Tools/InstalledAAXPlugIns");
        // The empty texts keep setAaxFlag() from showing its own message, as this branch shows a
        // fuller one after the cache file is gone.
        setAaxFlag ("AAX_useLegacyPluginID", aaxPluginIdToggle.getToggleState(), {}, {});
        // Links are tested separately because a link whose target is missing does not count as an
        // existing file.
        if (cache.isSymbolicLink() || cache.existsAsFile())
            cache.deleteFile();
        PlatformLayer::get().showMessageBox (MessageBoxIconType::NoIcon, "Flag updated",
                                             "Legacy Plugin ID support is now " + String (aaxPluginIdToggle.getToggleState() ? "active" : "inactive")
                                                 + ". Please restart Pro Tools and reload the affected session.",
                                             {}, nullptr);
    }
    else if (b == &manualButton)                    openAddress (MakerAddresses::manual (product.webPage));
    else if (b == &websiteButton || b == &downloadButton) openAddress (MakerAddresses::productPage (product.webPage));
    else if (b == &bugReportButton)                 openAddress (MakerAddresses::bugReport());
    else if (b == &videoButton)                     openAddress (MakerAddresses::videoTutorial());
    else if (b == &supportButton)                   openAddress (makeSupportMailAddress (MakerAddresses::supportMail(), aboutTitle.getText()));
    else if (b == &facebookButton)                  openAddress (MakerAddresses::facebookPage());
    else if (b == &twitterButton)                   openAddress (MakerAddresses::twitterPage());
    else if (b == &checkNowButton)
    {
        // Shown before the request goes out, so that an answer cannot be overwritten by this text.
        updateStatus.setText ("Searching...", false);
        sendActionMessage ("infoOverlay_checkForUpdate");
    }
    else if (b == &importButton)                    importLocalData();
    else if (b == &exportButton)                    exportLocalData();
    else if (b == &deleteDataButton)                deleteLocalData();
    else if (b == &showDataFolderButton)            showLocalDataFolder();
}

void SettingsOverlay::sliderValueChanged (Slider* s)
{
    // Other sliders that report to this window are ignored here, as only the drag sensitivity has
    // a message.
    if (s == &dragSensitivitySlider)
        sendActionMessage ("changeSettings_mouseSensitivity");
}

// Stores the flag as "1" or "0", provided there is a controller. An empty first text means that
// the caller does the reporting, and no box is shown.
void SettingsOverlay::setAaxFlag (const char* key, bool on, const String& what, const String& advice)
{
    if (stateController != nullptr)
        stateController->setConfigValue ("on_load", key, on ? "1" : "0");

    if (what.isNotEmpty())
        PlatformLayer::get().showMessageBox (MessageBoxIconType::NoIcon, "Flag updated",
                                             what + " is now " + (on ? "active" : "inactive") + ". " + advice, {}, nullptr);
}

void SettingsOverlay::openAddress (const String& address)
{
    // An address this product does not have (the video tutorial) opens nothing.
    if (address.isNotEmpty())
        PlatformLayer::get().openUrl (address);
}

//==============================================================================
void SettingsOverlay::exportLocalData()
{
    // Checks for the marker file before asking for a target, so that nobody picks a file name for
    // an export that cannot work.
    const auto data = LocalData::standardFolders().data;
    auto& platform = PlatformLayer::get();

    if (! data.getChildFile (LocalData::markerFileName).exists())
    {
        platform.showMessageBox (MessageBoxIconType::NoIcon, "Can't find local data", "Error: Invalid local data structure.", "Ok", this);
        return;
    }

    PlatformLayer::FileChooserRequest request;
    request.title = "File to be exported";
    request.initialFolder = File::getSpecialLocation (File::userDesktopDirectory);
    request.pattern = "*.zip";
    request.saveMode = true;
    request.warnAboutOverwriting = true;

    // The callback holds a copy of the folder and a guarded pointer, so it depends neither on this
    // method's local variables nor on the window still being open. Once the window is gone, the
    // pointer yields null.
    const Component::SafePointer<SettingsOverlay> self (this);
    platform.chooseFile (request, [self, data] (const File& target)
    {
        // Without a chosen file the export ends silently.
        if (target == File())
            return;

        // May be null by now; it serves only as the component that the boxes are attached to.
        auto* attached = self.getComponent();
        auto& p = PlatformLayer::get();
        // Captures by reference, which holds because it is called only inside this callback.
        const auto failed = [&] (const String& message)
        {
            p.showMessageBox (MessageBoxIconType::WarningIcon, "Local data export failed", message, "Ok", attached);
        };

        String reason;
        // The export can still report a missing marker, since the folder may have changed while
        // the chooser was open. That case repeats the words of the check made before.
        switch (LocalData::exportPackage (data, target, &reason))
        {
            case LocalData::ExportResult::done:
                p.showMessageBox (MessageBoxIconType::NoIcon, "Local data export complete", "The local data package has been exported.", "Ok", attached);
                break;
            case LocalData::ExportResult::noMarker:
                p.showMessageBox (MessageBoxIconType::NoIcon, "Can't find local data", "Error: Invalid local data structure.", "Ok", attached);
                break;
            case LocalData::ExportResult::insideDataFolder:
                failed ("The local data package cannot be saved in " + reason
                        + ", where the local data itself is kept. Please choose a place outside it.");
                break;
            case LocalData::ExportResult::tooLarge:
                failed ("The local data is too large for a package: " + reason + ". Nothing has been written.");
                break;
            case LocalData::ExportResult::writeFailed:
                // The reason can be empty here, and then the brackets are left out and the
                // sentence simply ends after the path.
                failed ("The local data package could not be written to " + target.getFullPathName()
                        + (reason.isNotEmpty() ? " (" + reason + ")." : String (".")));
                break;
        }
    });
}

// Turns the outcome of an import into the text for the user, working only from the report and the
// folders. The failures that carry the "unchanged" phrase promise that the old data is still in
// place, so a new result may use it only if that holds.
String SettingsOverlay::makeImportMessage (const LocalData::ImportReport& report, const LocalData::Folders& folders)
{
    const auto unchanged = ". Nothing has been changed.";
    switch (report.result)
    {
        case LocalData::ImportResult::done:
            // The backup folder is named only when a backup was made, as there may have been no
            // earlier data to keep.
            if (! report.backedUp)
                return "The local data package has been imported.";
            return "The local data package has been imported. The previous local data is kept in " + folders.backup.getFullPathName()
                   + ": to get it back, close every plug-in that uses it and replace the content of " + folders.data.getFullPathName()
                   + " with that of " + folders.backup.getFullPathName() + ".";
        case LocalData::ImportResult::unpackFailed:
            return "Failed to unzip the provided file.";
        case LocalData::ImportResult::invalidPackage:
            return "The file doesn't appear to be a valid local data package. Only packages created via the export function can be imported.";
        case LocalData::ImportResult::tooLarge:
            return "The package is larger than any local data: " + report.reason + unchanged;
        case LocalData::ImportResult::noSpace:
            return "There is not enough free space on the disk: " + report.reason + unchanged;
        case LocalData::ImportResult::folderBusy:
            // The only failure that advises trying again, because the other plug-in will finish
            // its saving.
            return "Another plug-in is saving its settings in " + folders.data.getFullPathName() + unchanged + " Please try again.";
        case LocalData::ImportResult::backupFailed:
            return "The current local data could not be backed up in " + folders.backup.getFullPathName() + ": " + report.reason + unchanged;
        case LocalData::ImportResult::replaceFailed:
            return "The local data package could not take the place of the local data: " + report.reason + unchanged;
    }
    // Reached only by a value outside the results listed above.
    return {};
}

void SettingsOverlay::importLocalData()
{
    PlatformLayer::FileChooserRequest request;
    request.title = "Select local data package to be imported";
    request.initialFolder = File::getSpecialLocation (File::userDesktopDirectory);
    request.pattern = "*.zip";

    // The guarded pointer is used only to attach the result box, so the import itself does not
    // need the window to stay open.
    const Component::SafePointer<SettingsOverlay> self (this);
    PlatformLayer::get().chooseFile (request, [self] (const File& package)
    {
        if (package == File())
            return;

        const auto folders = LocalData::standardFolders();
        const auto report = LocalData::importPackage (package, folders);
        // The reason is logged because the texts for a failed unpacking and an invalid package
        // leave it out.
        if (report.reason.isNotEmpty())
            Logger::writeToLog ("Local data import of " + package.getFullPathName() + ": " + report.reason);

        // The outcomes the first version of this window knew keep their established words.
        const auto boxTitle = report.result == LocalData::ImportResult::done           ? "Local data import complete"
                            : report.result == LocalData::ImportResult::unpackFailed   ? "Opening file failed"
                            : report.result == LocalData::ImportResult::invalidPackage ? "Invalid local data package"
                                                                                       : "Local data import failed";
        // The icon follows from the title, so rewording the failure title means changing it here
        // too. One side is made a String so that the characters are compared, not the pointers. A
        // package that is too large gets the failure title and the warning icon; a finished import
        // gets no icon.
        const bool plain = juce::String (boxTitle) != "Local data import failed";
        PlatformLayer::get().showMessageBox (plain ? MessageBoxIconType::NoIcon : MessageBoxIconType::WarningIcon, boxTitle,
                                             makeImportMessage (report, folders), "Ok", self.getComponent());
    });
}

// Asks twice before anything is deleted. The second question is opened from the answer to the
// first, so cancelling either one ends the chain with the data untouched.
void SettingsOverlay::deleteLocalData()
{
    auto& platform = PlatformLayer::get();
    const auto question = "You are about to delete all settings and presets associated with the user \""
                          + platform.getFullUserName() + "\".\n\nDo you really want to proceed?";

    const Component::SafePointer<SettingsOverlay> self (this);
    platform.showConfirmation (MessageBoxIconType::QuestionIcon, "Deletion of local data", question, "Yes", "Cancel", this,
                               [self] (bool first)
    {
        if (! first)
            return;

        // The window may have been closed since the first question, so the guarded pointer is read
        // again.
        PlatformLayer::get().showConfirmation (MessageBoxIconType::QuestionIcon, "Confirm deletion of local data",
                                               "You are absolutely sure?", "Yes, totally!", "Cancel", self.getComponent(),
                                               [] (bool second)
        {
            if (! second)
                return;

            // Nothing is captured from the window: the folders are looked up at the moment of
            // deletion, and the result boxes have no parent component.
            const auto folders = LocalData::standardFolders();
            const auto& data = folders.data;
            auto& p = PlatformLayer::get();
            // The two failures differ for the user: a busy folder means that nothing was deleted,
            // while the last case can leave the data partly deleted.
            switch (LocalData::deleteDataFolder (folders))
            {
                case LocalData::DeleteResult::done:
                    p.showMessageBox (MessageBoxIconType::NoIcon, "Local data deleted", "Local data has been deleted.", {}, nullptr);
                    break;
                case LocalData::DeleteResult::folderBusy:
                    p.showMessageBox (MessageBoxIconType::WarningIcon, "Local data not deleted",
                                      "Another plug-in is saving its settings in " + data.getFullPathName()
                                          + ". Nothing has been deleted. Please try again.", {}, nullptr);
                    break;
                case LocalData::DeleteResult::failed:
                    p.showMessageBox (MessageBoxIconType::WarningIcon, "Local data not deleted",
                                      "Some of the local data in " + data.getFullPathName() + " could not be deleted.", {}, nullptr);
                    break;
            }
        });
    });
}

void SettingsOverlay::showLocalDataFolder()
{
    const auto data = LocalData::standardFolders().data;
    // A folder that does not exist, for instance after a deletion, is not opened and brings no
    // message.
    if (data.isDirectory())
        PlatformLayer::get().openFolder (data);
}

// Makes sure that settings can be saved, in rising steps: add the missing write permission, then
// offer to correct the owner, then tell the user. It stops silently at the first step after which
// a test file can be written. It runs from the constructor, so whenever a settings window is
// built.
void SettingsOverlay::checkDataFolder()
{
    auto& platform = PlatformLayer::get();
    const auto folder = LocalData::standardFolders().data;
    const auto testFile = folder.getChildFile (".tmp");

    // Acts only on an existing folder that lacks write access, so a missing folder is left to the
    // test below.
    const auto grantWrite = [&folder]
    {
        if (folder.exists() && ! folder.hasWriteAccess())
            LocalData::grantOwnerWrite (folder);
    };
    // Really writes a file, which tells more than the permission flags alone. create() also makes
    // a missing folder, and it succeeds if the test file is left over from earlier; either way the
    // file is deleted again.
    const auto tryTestFile = [&testFile]
    {
        if (! testFile.create())
            return false;
        testFile.deleteFile();
        return true;
    };

    grantWrite();
    if (tryTestFile())
        return;

    const auto owner = platform.getFileOwnerName (folder);
    const auto user = platform.getLoginName();
    // The owner is in question only if both names are known and differ. An empty name means that
    // there is nothing to compare, and the repair is skipped.
    if (owner.isNotEmpty() && user.isNotEmpty() && owner != user)
    {
        const String boxTitle = aboutTitle.getText();
        platform.showMessageBox (MessageBoxIconType::WarningIcon, boxTitle,
                                 "Warning: The config directory is currently owned by '" + owner + "'. To function properly, the owner should be '"
                                     + user + "'. Press 'OK' to fix it.",
                                 {}, nullptr);

        // A link in place of the folder is the user's own arrangement: its target is not ours.
        if (! folder.isSymbolicLink())
        {
            platform.repairOwner (user, folder);
            // Reads the owner again rather than relying on the repair, so success is reported only
            // if the change shows.
            if (platform.getFileOwnerName (folder) == user)
                platform.showMessageBox (MessageBoxIconType::InfoIcon, boxTitle, "The ownership of the config directory has been corrected.", {}, nullptr);
        }
    }

    // Tried again because a new owner may now change permissions that were out of reach before.
    grantWrite();
    if (tryTestFile())
        return;

    platform.showMessageBox (MessageBoxIconType::WarningIcon, aboutTitle.getText(),
                             "Can't get write access to config directory: " + folder.getFullPathName() + "\n"
                                 + "Please verify the access rights for your computer user.",
                             "OK", nullptr);
    // Opens the parent rather than the folder itself, so that the user sees the folder there and
    // can look at its access rights.
    platform.openFolder (folder.getParentDirectory());
}
