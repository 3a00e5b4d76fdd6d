/*
 * Runs a plug-in editor window: lays out and scales a toolbar, opens and closes the help overlay
 * and update banner, and keeps both in step with the processor's state. A background thread posts
 * one message per frame; its callback checks that the editor is still live and ticks it on the
 * message thread, where parameter flags, preset names, undo state and stored settings are polled.
 * User input goes the other way, from widget callbacks to the processor and state controller. A
 * locked, process-wide set of live editors decides whether a queued tick may touch its editor, so
 * entering and leaving that set must stay in order with starting and stopping the thread.
 */
#include "kestrune/editor/KestruneEditor.h"

#include "kestrune/core/KestruneAudioProcessor.h"
#include "kestrune/core/RegularFile.h"
#include "kestrune/core/StateController.h"
#include "kestrune/editor/DynamicHelpOverlay.h"
#include "kestrune/editor/EmbeddedResources.h"
#include "kestrune/editor/NativeWindows.h"
#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/editor/UpdateCheck.h"
#include "kestrune/editor/WindowAtoms.h"
#include "kestrune/editor/X11Events.h"

#include <cmath>
#include <cstdlib>

using namespace juce;

namespace
{
    // FontAwesome 4.4 code points of the toolbar glyphs.
    constexpr juce_wchar glyphUndo = 0xf060, glyphRedo = 0xf061, glyphHelp = 0xf128, glyphSettings = 0xf013,
                         glyphProductPage = 0xf13e, glyphPrevious = 0xf0d8, glyphNext = 0xf0d7;

    String glyph (juce_wchar codePoint)
    {
        return String::charToString (codePoint);
    }

    // Upper bound on the destructor's wait for a running tick. It is polled in steps of 10 ms, so
    // at most 500 sleeps.
    constexpr int destructorWaitLimitMs = 5000;

    /** The processor, once the window manager's atoms exist: called in the editor's first
        base initialiser, so it runs before anything of JUCE's connects to the X server. */
    KestruneAudioProcessor& withWindowAtoms (KestruneAudioProcessor& p)
    {
        WindowAtoms::ensureExist();
        return p;
    }

    /** A union where an empty rectangle adds nothing. */
    Rectangle<int> unionOfAreas (Rectangle<int> a, Rectangle<int> b)
    {
        return a.isEmpty() ? b : b.isEmpty() ? a : a.getUnion (b);
    }

    /** An embedded help document by name; void when it is missing, empty or broken. */
    var parseEmbeddedHelp (const char* name)
    {
        int size = 0;
        const char* data = getNamedResource (name, size);
        var document;
        if (data != nullptr && size > 0)
            parseHelpJson (String::fromUTF8 (data, size), document);
        return document;
    }

    /** Reads the user's help file into the document: only a regular file is read, and never
        more of it than the limit. A pipe or a device in its place (which would hang or exhaust
        the host) is logged, left alone and shows the built-in help; a file too large or not
        readable as help gives the box's message. */
    Result readUserHelpFile (const File& file, var& document)
    {
        const auto contents = RegularFile::read (file, (size_t) maximumUserHelpFileBytes);
        if (contents.ok())
            return parseUserHelpJson (contents.bytes, document);

        if (contents.status == RegularFile::Status::tooLarge)
            return Result::fail ("The file is larger than " + RegularFile::describeSize ((size_t) maximumUserHelpFileBytes));

        // A missing file passes silently: the caller has just seen it, so it has gone since. This
        // path returns ok with the document untouched, so the caller stores a void document and
        // raises no message box.
        if (contents.status != RegularFile::Status::missing)
            Logger::writeToLog ("Help file " + file.getFullPathName() + ": " + contents.problem + "; the built-in help is shown");
        return Result::ok();
    }
}

// Shared by the refresh threads of all editors in the process. Each writes the time at which it
// saw its tick arrive and reads it before posting the next, to keep several editors from ticking
// in the same millisecond.
std::atomic<uint32_t> KestruneEditor::lastTickDeliveryMs { 0 };

// Built on first use, so it does not depend on the order in which static objects are initialised.
// Hold getLiveEditorsLock() for every access: the refresh threads' messages and the editors'
// construction and destruction all meet here.
std::set<KestruneEditor*>& KestruneEditor::getLiveEditors()
{
    static std::set<KestruneEditor*> editors;
    return editors;
}

CriticalSection& KestruneEditor::getLiveEditorsLock()
{
    static CriticalSection lock;
    return lock;
}

// The pointer is compared and not followed, so one to a deleted editor may be passed. The answer
// holds for the moment of the lock; code that goes on to use the editor must itself rule out its
// deletion.
bool KestruneEditor::isLive (KestruneEditor* editor)
{
    const ScopedLock sl (getLiveEditorsLock());
    return getLiveEditors().count (editor) != 0;
}

//==============================================================================
int KestruneEditor::scaledSize (float k, float s) noexcept
{
    // Rounds to the nearest pixel with halves going up: 3 at scale 1.5 is 4.5 and gives 5, 11 at
    // 1.25 is 13.75 and gives 14, and 1 at 1.25 gives 1. Layout code rounds each part on its own,
    // so sums must be built from the rounded parts.
    return (int) std::floor (k * s + 0.5f);
}

// Keeps the rate between 5 and 100, so the division in setFrameRate() never meets a zero. 0
// becomes 5, while -1 wraps to 4294967295 and becomes 100.
int KestruneEditor::clampFrameRate (int fps) noexcept
{
    // Taken as unsigned: a negative rate counts as too high.
    return (int) jlimit<uint32_t> (5u, 100u, (uint32_t) fps);
}

float KestruneEditor::parseStoredScale (const String& text)
{
    // A decimal comma is accepted as well as a point: "1,25" gives 1.25. Text without a number
    // reads as 0 and gives 1.0, "3" is held at 1.5, and the negated comparison also sends a NaN to
    // 1.0.
    const auto value = text.replace (",", ".").getDoubleValue();
    if (! (value >= 1.0))   // also a text that is no number
        return 1.0f;
    return (float) jmin (value, 1.5);
}

// Places the right-hand group from the right edge inwards and the rest from the left edge
// outwards, leaving the preset box to take up the slack. It uses nothing but its arguments, so a
// layout can be computed without an editor.
KestruneEditor::ToolbarLayout KestruneEditor::computeToolbarLayout (int width, float s, int leftInset, int rightInset)
{
    const auto u = [s] (float k) { return scaledSize (k, s); };
    ToolbarLayout l;

    // Worked at width 400, scale 1 and no insets: the product page button starts at 400 - 1 - 3 -
    // 24 = 372, settings at 347 and help at 322; undo covers 3 to 27 and redo 28 to 52.
    l.productPage = { width - u (1) - rightInset - u (3) - u (24), u (3), u (24), u (22) };
    l.settings = l.productPage.withX (l.productPage.getX() - u (24) - u (1));
    l.help = l.settings.withX (l.settings.getX() - u (24) - u (1));
    l.undo = { leftInset + u (3), u (3), u (24), u (22) };
    l.redo = l.undo.withX (l.undo.getRight() + u (1));

    // The room left for the preset box once the arrows, both A/B buttons and the gaps are taken
    // off. With width 400 at scale 1 that is 346 - 52 + 1 - 24 - 72 - 70 = 129, so the box is 129
    // wide; from width 485 on it stays at 214. A new button between redo and help must be
    // subtracted here too.
    const int available = l.help.getRight() - l.redo.getRight() + u (1) - u (24) - 2 * u (36) - 5 * u (14);
    l.presetBox = { l.redo.getRight() + u (14), u (3), jmin (u (214), available), u (22) };
    l.previousPreset = { l.presetBox.getRight() + u (1), u (3), u (24), u (11) };
    l.nextPreset = l.previousPreset.withY (l.previousPreset.getBottom());
    l.stateAB = { l.previousPreset.getRight() + u (14), u (3), u (36), u (22) };
    l.copyAB = { l.stateAB.getRight() + u (1), u (3), u (36), u (22) };
    return l;
}

//==============================================================================
KestruneEditor::KestruneEditor (KestruneAudioProcessor& p)
    : AudioProcessorEditor (withWindowAtoms (p)),
      kestruneProcessor (p),
      timerThread (std::make_unique<TimerThread>())
{
    curtain.setPaintingIsUnclipped (true);
    stateController = &p.getStateController();
    frameRate = 25;

    // Version bookkeeping: a new version counts as checked.
    const auto versionText = getVersionText();
    // Starts as the running version, meaning that nothing newer is known, and is replaced below
    // when the last check recorded another one.
    latestVersionText = versionText;
    {
        String lastCheckedVersion, storedVersion;
        stateController->getConfigValue ("last_update_check", "version", {}, lastCheckedVersion);
        stateController->getConfigValue ("current_version", "version", {}, storedVersion);

        // Different stored text means that another version ran last. What its update check found
        // is then out of date, so both entries are set to the running version. For example, stored
        // 1.0 with a checked 1.1 becomes 1.1 and 1.1 once 1.1 itself runs, and no update is
        // announced.
        if (storedVersion != versionText)
        {
            stateController->setConfigValue ("current_version", "version", versionText);
            stateController->setConfigValue ("last_update_check", "version", versionText);
            lastCheckedVersion = versionText;
        }

        if (lastCheckedVersion != versionText)
            latestVersionText = lastCheckedVersion;
    }

    // A derived editor's constructor runs after this one, so its sliders cannot be registered yet.
    // The flag makes the first timerTick() apply the slider mode even if no setting has changed.
    sliderModePending = true;
    setOpaque (true);
    baseWidth = 400;
    baseHeight = 300;

    updateFetcher.addListener (this);

    toolbarHeight = scaledSize (28.0f, scale);

    {
        String storedScale;
        if (stateController->getConfigValue ("ui_scale", "scale", {}, storedScale) && storedScale.isNotEmpty())
            scale = parseStoredScale (storedScale);
        else
            stateController->setConfigValue ("ui_scale", "scale", "1.0");
    }

    // JUCE's process-wide default now points at a member of this editor, and the editor opened
    // last wins. The destructor has to pass it on through handDefaultLookToAnotherEditor(), or
    // later components would use a deleted look.
    ScalableLookAndFeel::makeDefaultLook (&overlayLook);

    tooltipWindow.setLookAndFeel (&toolbarLook);
    tooltipWindow.setOpaque (false);

    // An empty text or tooltip leaves the button's own value alone. The look is only borrowed by
    // the button, so it has to outlive it or be detached first.
    const auto addButton = [this] (Button& b, LookAndFeel& look, const String& text, const String& tooltip)
    {
        b.setLookAndFeel (&look);
        if (text.isNotEmpty())
            b.setButtonText (text);
        if (tooltip.isNotEmpty())
            b.setTooltip (tooltip);
        b.addListener (this);
        addAndMakeVisible (b);
    };

    addButton (undoButton, symbolLook, glyph (glyphUndo), {});
    addButton (redoButton, symbolLook, glyph (glyphRedo), {});
    helpButton.setRepaintsOnMouseActivity (true);
    helpButton.setColour (TextButton::textColourOnId, Colours::orange);
    addButton (helpButton, symbolLook, glyph (glyphHelp), {});
    addButton (settingsButton, symbolLook, glyph (glyphSettings), {});
    addButton (productPageButton, symbolLook, glyph (glyphProductPage), {});
    // The A and B versions of a button get the same rectangle in resized(); updateToolbarState()
    // shows one of each pair according to the active state.
    addButton (stateAButton, stateALook, {}, "State A");
    addButton (stateBButton, stateBLook, {}, "State B");
    addButton (copyAToBButton, toolbarLook, "A > B", "Copy A to B");
    addButton (copyBToAButton, toolbarLook, "A < B", "Copy B to A");

    presetBox.setLookAndFeel (&toolbarLook);
    presetBox.setEditableText (false);
    presetBox.setJustificationType (Justification::centredLeft);
    buildPresetBoxItems();
    presetBox.addListener (this);
    addAndMakeVisible (presetBox);

    addButton (previousPresetButton, symbolLook, glyph (glyphPrevious), {});
    addButton (nextPresetButton, symbolLook, glyph (glyphNext), {});

    // Covers the whole editor while the first ticks bring the controls up to date. timerTick()
    // makes it half transparent on tick 3 and removes it on tick 4.
    curtain.setAlwaysOnTop (true);
    addAndMakeVisible (curtain);

    toolbarLeftInset = toolbarRightInset = 0;
    addKeyListener (this);

    // A new editor has seen no value yet, so each parameter is flagged as changed for it.
    // Otherwise code that follows the flag would react only to later changes.
    auto& params = stateController->getParams();
    for (int i = 0; i < params.size(); ++i)
        if (auto* parameter = params[i])
            parameter->markDirty (Parameter::dirtyEditor);

    tickCount = updateBannerCounter = 0;
    ticksInFlight = 0;

    // A host needs a size before the first tick; a product editor sizes itself afterwards.
    setSize (scaledSize ((float) baseWidth, scale), scaledSize ((float) baseHeight, scale) + toolbarHeight);

    {
        // From here on a tick message finds the editor. This has to come before the refresh thread
        // starts, because ticks for an editor outside the set are dropped.
        const ScopedLock sl (getLiveEditorsLock());
        getLiveEditors().insert (this);
    }

    Component::unfocusAllComponents();

    int fps = 25;
    {
        String storedRate;
        // Text that is no number reads as 0, which setFrameRate() raises to 5 frames per second. A
        // missing entry is written back as 25.
        if (stateController->getConfigValue ("refreshRate", "fps", {}, storedRate))
            fps = std::atoi (storedRate.toRawUTF8());
        else
            stateController->setConfigValue ("refreshRate", "fps", "25");
    }

    // The analysers run only while an editor shows them.
    kestruneProcessor.setEditorOpen (true);

    // Still a KestruneEditor here: the base version starts the refresh thread.
    KestruneEditor::setFrameRate (fps);
}

// The order matters. The thread stops first so that no new tick is posted, a tick under way is
// waited for, and then the editor leaves the live set, so a message still queued finds nothing to
// call. Only after that are the menus, the update request, the overlays and the shared look taken
// down.
KestruneEditor::~KestruneEditor()
{
    // The host may remember the last window put into its own: the editor's goes now (its
    // window with it), the anchor stays. No tick may have handed it over yet.
    anchorHostWindow();

    // The thread's waits are cut short by the exit signal, so it ends well within the limit.
    timerThread->stopThread (5000);

    // A tick cannot be running on this (the message) thread unless something inside a tick
    // destroys the editor; never wait for ever on that.
    for (int waited = 0; ticksInFlight.load() > 0 && waited < destructorWaitLimitMs; waited += 10)
        Thread::sleep (10);

    {
        const ScopedLock sl (getLiveEditorsLock());
        getLiveEditors().erase (this);
    }

    PopupMenu::dismissAllActiveMenus();

    // Cancelled before it is stopped, so a hung request ends by itself and tells nobody.
    if (updateFetcher.isThreadRunning())
        updateFetcher.stop (2000);

    dialogWindow.reset();
    dialogOverlay = nullptr;
    closeHelpOverlay();
    closeInfoBanner();

    kestruneProcessor.setEditorOpen (false);
    handDefaultLookToAnotherEditor();

    removeKeyListener (this);
}

void KestruneEditor::handDefaultLookToAnotherEditor()
{
    // Our overlay look is about to go: JUCE's default must not keep pointing at it.
    if (&LookAndFeel::getDefaultLookAndFeel() != &overlayLook)
        return;

    // Any other live editor will do: the set is ordered by address, so the first one found has no
    // special standing. With none left, null is passed on and the default no longer refers to an
    // editor's look.
    LookAndFeel* successor = nullptr;
    {
        const ScopedLock sl (getLiveEditorsLock());
        for (auto* other : getLiveEditors())
            if (other != this)
            {
                successor = &other->overlayLook;
                break;
            }
    }

    ScalableLookAndFeel::makeDefaultLook (successor);
}

void KestruneEditor::buildPresetBoxItems()
{
    presetBox.setPresetSlots (PresetComboBox::readPresetSlots (*stateController));
}

//==============================================================================
void KestruneEditor::mouseDown (const MouseEvent& e)
{
    // The editor and every component it sits in must be enabled, so disabling a parent also
    // silences the context menu.
    for (Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return;

    if (! e.mods.isPopupMenu())
        return;

    PopupMenu menu;
    showContextMenu (e, menu);
}

void KestruneEditor::paint (Graphics& g)
{
    g.fillAll (Colour (0xff000000));
}

void KestruneEditor::resized()
{
    curtain.setBounds (getLocalBounds());

    presetBox.setScale (scale);
    const auto l = computeToolbarLayout (getWidth(), scale, toolbarLeftInset, toolbarRightInset);
    productPageButton.setBounds (l.productPage);
    settingsButton.setBounds (l.settings);
    helpButton.setBounds (l.help);
    undoButton.setBounds (l.undo);
    redoButton.setBounds (l.redo);
    presetBox.setBounds (l.presetBox);
    previousPresetButton.setBounds (l.previousPreset);
    nextPresetButton.setBounds (l.nextPreset);
    stateAButton.setBounds (l.stateAB);
    stateBButton.setBounds (l.stateAB);
    copyAToBButton.setBounds (l.copyAB);
    copyBToAButton.setBounds (l.copyAB);

    // The overlay is repainted explicitly because setting unchanged bounds triggers no repaint in
    // JUCE, while the toolbar beneath it may have moved. Both overlay pointers are null during the
    // first layout, which the constructor's setSize() causes.
    if (helpOverlay != nullptr)
    {
        helpOverlay->setBounds (getLocalBounds());
        helpOverlay->repaint();
    }

    if (infoBanner != nullptr)
        infoBanner->setBounds (0, 0, getWidth(), toolbarHeight);
}

// Tells a host which parameter lies behind a component. Components that carry their own index
// answer first, and may answer with a negative one; the extra list covers other components, but
// only while they are on screen. -1 means no parameter.
int KestruneEditor::getControlParameterIndex (Component& component)
{
    if (auto* bound = dynamic_cast<ParamManagerComponent*> (&component))
        return bound->parameterIndex;

    for (const auto& entry : extraControlIndices)
        if (entry.first == &component && component.isShowing())
            return entry.second;

    return -1;
}

//==============================================================================
void KestruneEditor::changeListenerCallback (ChangeBroadcaster* source)
{
    // The overlays are cast to ChangeBroadcaster first because that base can lie at another
    // address than the overlay itself; the comparison has to be between pointers to the same base.
    if (infoBanner != nullptr && dynamic_cast<ChangeBroadcaster*> (infoBanner.get()) == source)
        closeInfoBanner();
    else if (helpOverlay != nullptr && dynamic_cast<ChangeBroadcaster*> (helpOverlay.get()) == source)
        closeHelpOverlay();

    // This does not look at the source: a change message from any broadcaster this editor listens
    // to also closes an open dialog.
    if (dialogWindow != nullptr)
    {
        dialogWindow.reset();
        dialogOverlay = nullptr;
    }
}

// Does nothing when no banner is open, so callers need not check. The banner leaves the component
// tree and drops its look before it is deleted, and the null pointer left behind lets timerTick()
// show another one.
void KestruneEditor::closeInfoBanner()
{
    if (infoBanner == nullptr)
        return;

    removeChildComponent (infoBanner.get());
    infoBanner->setLookAndFeel (nullptr);
    infoBanner.reset();
}

// The counterpart of setHelpOverlayOpen(), which switches tooltips off. They come back on only if
// an overlay was really open; the early return leaves the tooltip window untouched.
void KestruneEditor::closeHelpOverlay()
{
    if (helpOverlay == nullptr)
        return;

    removeChildComponent (helpOverlay.get());
    helpOverlay.reset();
    tooltipWindow.setEnabled (true);
}

//==============================================================================
DynamicHelpOverlay* KestruneEditor::getHelpOverlay() const noexcept
{
    // Null when no overlay is open and also when the open one is of another type, so one test
    // covers both cases.
    return dynamic_cast<DynamicHelpOverlay*> (helpOverlay.get());
}

// Called on opening and again on each tick while help is open, so the highlighted areas follow the
// layout. The list is cleared first, since the items would otherwise pile up with every tick.
void KestruneEditor::registerHelpItems (DynamicHelpOverlay& overlay)
{
    overlay.clearHelpItems();
    overlay.addHelpItem (unionOfAreas (undoButton.getBounds(), redoButton.getBounds()), "undoRedo", HelpItem::below);
    overlay.addHelpItem (unionOfAreas (unionOfAreas (nextPresetButton.getBounds(), previousPresetButton.getBounds()),
                                       presetBox.getBounds()),
                         "presetManagement", HelpItem::below);
    // One button of each pair is enough: the B versions share these rectangles, so the area is
    // right whichever state is active.
    overlay.addHelpItem (unionOfAreas (copyAToBButton.getBounds(), stateAButton.getBounds()), "abStates", HelpItem::below);
    overlay.addHelpItem (settingsButton.getBounds(), "settings", HelpItem::below);
    overlay.addHelpItem (helpButton.getBounds(), "help", HelpItem::below);
}

juce::String KestruneEditor::getVersionText() const
{
    return kestruneProcessor.getDescription().version;
}

// Opening always builds a new overlay, even when one is open. It is given the product's help, the
// family's help and, if readable, the user's own file; a user file that fails to load leaves the
// other two in place and is reported after the overlay is up.
void KestruneEditor::setHelpOverlayOpen (bool shouldBeOpen)
{
    if (! shouldBeOpen)
    {
        closeHelpOverlay();
        return;
    }

    auto overlay = std::make_unique<DynamicHelpOverlay>();
    const auto& product = kestruneProcessor.getDescription();
    overlay->productHelpJson = parseEmbeddedHelp (product.helpJsonResource.toRawUTF8());
    overlay->setProductHelpXml (product.helpXmlResource);
    overlay->familyHelpJson = parseEmbeddedHelp ("defaultHelp_json");

    String userFileError;
    const auto userFile = getUserHelpFile (kestruneProcessor.getName());
    if (userFile.existsAsFile())
    {
        var document;
        const auto result = readUserHelpFile (userFile, document);
        if (result.wasOk())
            overlay->userHelpJson = document;
        else
            userFileError = result.getErrorMessage();
    }

    registerHelpItems (*overlay);
    overlay->setScale (scale);

    // The old overlay goes only once the new one is filled. Closing it switches tooltips back on,
    // so this has to stay ahead of the line that switches them off.
    closeHelpOverlay();

    helpOverlay = std::move (overlay);
    auto* open = getHelpOverlay();
    open->addChangeListener (this);
    open->addActionListener (this);
    open->setScale (scale);
    open->setBounds (getLocalBounds());
    open->setVisible (true);
    addChildComponent (open);
    open->toFront (false);

    tooltipWindow.setEnabled (false);

    // The box centres on the overlay, so it waits until the overlay is in place; and it comes
    // before the tip's always-on-top window exists, which would make JUCE rebuild the box's
    // window with other flags than its look asks for.
    if (userFileError.isNotEmpty())
        AlertWindow::showMessageBoxAsync (MessageBoxIconType::NoIcon, "Help.json Error", userFileError, "Ok", open);

    open->start();
}

//==============================================================================
void KestruneEditor::sliderValueChanged (Slider* slider)
{
    // Sliders of another type, or with a negative index, are not bound to a parameter and are
    // ignored. The two drag handlers use the same test, so a gesture that was not begun is not
    // ended either.
    auto* s = dynamic_cast<BetterSlider*> (slider);
    if (s == nullptr || s->parameterIndex < 0)
        return;

    kestruneProcessor.setParameterFromEditor (s->parameterIndex, (float) s->getValue());
}

void KestruneEditor::sliderDragStarted (Slider* slider)
{
    auto* s = dynamic_cast<BetterSlider*> (slider);
    if (s == nullptr || s->parameterIndex < 0)
        return;

    kestruneProcessor.beginParameterGesture (s->parameterIndex);
    stateController->beginParameterGesture (s->parameterIndex);
}

void KestruneEditor::sliderDragEnded (Slider* slider)
{
    auto* s = dynamic_cast<BetterSlider*> (slider);
    if (s == nullptr || s->parameterIndex < 0)
        return;

    // Ended in the reverse order of sliderDragStarted(), so the state controller's gesture lies
    // inside the processor's.
    stateController->endParameterGesture (s->parameterIndex);
    kestruneProcessor.endParameterGesture (s->parameterIndex);
}

void KestruneEditor::comboBoxChanged (ComboBox* box)
{
    if (box != &presetBox)
        return;

    // Item ids are the slot number plus one, because JUCE keeps id 0 for no selection: id 1 loads
    // preset 0. After loading, the new values are synchronised and flushed to the host.
    const int id = presetBox.getSelectedId();
    if (id == 0)
        return;

    stateController->loadPreset (id - 1);
    kestruneProcessor.syncHostParameters();
    kestruneProcessor.flushChangesToHost();
}

void KestruneEditor::setSliderMode (int sliderMode, int sensitivity, int incrementMode)
{
    for (auto* s : registeredSliders)
        s->applySliderMode (sliderMode, sensitivity, incrementMode);
}

void KestruneEditor::refreshSliders()
{
    // Each slider gets its own text box position and size back, so the one thing set here is that
    // the box is read-only.
    for (auto* s : registeredSliders)
        s->setTextBoxStyle (s->getTextBoxPosition(), true, s->getTextBoxWidth(), s->getTextBoxHeight());
}

//==============================================================================
void KestruneEditor::setScale (float newScale)
{
    // Exact comparison works because 1.25 and 1.5 are exact in binary. Any other value, such as
    // 1.3, selects 1.0. The toolbar heights are 28 times the scale: 35 and 42.
    if (newScale == 1.25f)
    {
        scale = 1.25f;
        toolbarHeight = 35;
    }
    else if (newScale == 1.5f)
    {
        scale = 1.5f;
        toolbarHeight = 42;
    }
    else
    {
        scale = 1.0f;
        toolbarHeight = 28;
    }

    // The looks and sliders learn the scale before setSize(), whose resized() lays out with the
    // new scale and toolbar height. With a base of 400 by 300, scale 1.25 gives 500 by 375 + 35 =
    // 410.
    applyScaleToLookAndFeels();

    setSize (scaledSize ((float) baseWidth, scale), scaledSize ((float) baseHeight, scale) + toolbarHeight);
    stateController->setConfigValue ("ui_scale", "scale", String::formatted ("%.*f", 2, (double) scale));

    applyScaleToOverlays();
    repaint();
}

void KestruneEditor::applyScaleToLookAndFeels()
{
    for (auto* look : std::initializer_list<ScalableLookAndFeel*> { &toolbarLook, &overlayLook, &contextMenuLook,
                                                                    &symbolLook, &stateBLook, &stateALook })
        look->scale = scale;

    // Sliders already at this scale are skipped, so repeated calls do not lay them out again. The
    // ruler is brought up to date before its slider.
    for (auto* s : registeredSliders)
    {
        if (s->uiScale == scale)
            continue;

        s->uiScale = scale;
        if (s->ruler.scale != scale)
        {
            s->ruler.scale = scale;
            s->ruler.resized();
        }
        s->resized();
    }
}

void KestruneEditor::reapplyScale()
{
    setScale (scale);
}

//==============================================================================
void KestruneEditor::setFrameRate (int fps)
{
    // The whole-number division gives 40 ms for 25 frames and 33 ms for 30; the clamped range
    // spans 200 ms down to 10 ms.
    frameRate = clampFrameRate (fps);
    const int period = 1000 / frameRate;

    // The thread reads its editor and period without a lock, so it must have ended before they
    // change. Stopping it from the message thread does not deadlock: while it waits for a tick it
    // looks for the exit signal every 10 ms.
    timerThread->stopThread (5000);
    timerThread->editor = this;
    timerThread->periodMs = period;
    timerThread->startThread();
}

void KestruneEditor::parentHierarchyChanged()
{
    // The host's window, found while the editor's window sits in it (JUCE puts it there on
    // opening); full screen keeps the one it had.
    if (auto* peer = getPeer())
        if (const auto host = NativeWindows::findHostWindow ((unsigned long) (pointer_sized_uint) peer->getNativeHandle()))
            hostWindow = host;
}

void KestruneEditor::anchorHostWindow()
{
    // Does nothing until parentHierarchyChanged() has found a host window. The result is kept, so
    // deliverTick() tries again on each tick until it succeeds.
    if (hostWindow != 0)
        hostWindowAnchored = NativeWindows::passAnchorThrough (hostWindow);
}

bool KestruneEditor::isShownOnScreen() const
{
    // JUCE knows whether the editor is visible and its window not minimised; whether the host
    // hid its window (unmapping it or a parent) only the X server knows.
    if (! isShowing())
        return false;

    auto* peer = getPeer();
    return peer != nullptr && NativeWindows::isViewable ((unsigned long) (pointer_sized_uint) peer->getNativeHandle());
}

void KestruneEditor::showingChanged (bool shown)
{
    // The analysers run only while an editor shows them.
    kestruneProcessor.setEditorOpen (shown);
}

void KestruneEditor::deliverTick()
{
    if (! hostWindowAnchored)
        anchorHostWindow();

    // While nothing of the editor can be seen a tick only looks whether it is shown again.
    const bool shown = isShownOnScreen();
    // showingChanged() is called on a change and not on every tick. While the editor is hidden
    // timerTick() is skipped, so its counters stand still and pending flags wait until it is shown
    // again.
    if (shown != editorShown)
    {
        editorShown = shown;
        showingChanged (shown);
    }

    if (shown)
        timerTick();
}

// One frame's work on the message thread. Change flags are taken and cleared in one step before
// the data behind them is read, so a change that arrives meanwhile sets the flag again and is
// picked up by the next tick.
void KestruneEditor::timerTick()
{
    auto& manager = stateController->getParamManager();
    auto& params = stateController->getParams();
    auto& globals = kestruneProcessor.getGlobalParams();

    // The count stops at 50, so the steps tied to ticks 3, 4 and 30 happen once per editor. At 25
    // frames per second tick 30 comes after roughly 1.2 seconds of being shown.
    if (tickCount < 50)
        ++tickCount;

    if (tickCount == 4)
        removeChildComponent (&curtain);
    else if (tickCount == 3 && curtain.getAlpha() != 0.5f)
        curtain.setAlpha (0.5f);

    if (tickCount == 30 && globals.getParameter (GlobalParamList::checkForUpdateIndex).getIntValue() == 1)
        startUpdateCheck();

    // Every write of the product settings by any instance moves the generation: follow the
    // stored scale.
    const auto generation = stateController->getConfigGeneration();
    if (generation != stateController->configGenerationSeen)
    {
        // Noted before the settings are read, so a write that lands in between still looks new to
        // the next tick.
        stateController->configGenerationSeen = generation;
        String stored;
        if (stateController->getConfigValue ("ui_scale", "scale", {}, stored))
        {
            const auto s = (float) stored.replace (",", ".").getDoubleValue();
            setScale (s < 1.0f ? 1.0f : jmin (s, 2.0f));
        }
        else
        {
            setScale (1.0f);
        }
    }

    // Pending DSP changes: one try per tick; a busy lock leaves them to the audio thread.
    for (int i = 0; i < params.size(); ++i)
    {
        auto* parameter = params[i];
        if (parameter == nullptr || ! parameter->isDirty (Parameter::dirtyDsp))
            continue;

        // Tried rather than waited for, so the message thread does not stall on the audio
        // callback. The loop only looks for the first parameter with a pending change; one left
        // undispatched keeps its flag and is found again next tick.
        const ScopedTryLock tl (kestruneProcessor.getCallbackLock());
        if (tl.isLocked())
            kestruneProcessor.dispatchParameterChanges();
        break;
    }

    globals.reloadIfChanged (PlatformLayer::get().currentTimeMillis());

    {
        // The second flag is tested only if the first was clear. When both are set, the second
        // stays for the next tick, which applies the same settings once more.
        bool changed = globals.getParameter (GlobalParamList::sliderModeIndex).clearDirty (Parameter::dirtyEditor);
        if (! changed)
            changed = globals.getParameter (GlobalParamList::mouseSensitivityIndex).clearDirty (Parameter::dirtyEditor);

        if (changed || sliderModePending)
        {
            String mode;
            stateController->getConfigValue ("sliderIncrement", "mode", {}, mode);
            setSliderMode (globals.getParameter (GlobalParamList::sliderModeIndex).getIntValue(),
                           globals.getParameter (GlobalParamList::mouseSensitivityIndex).getIntValue(),
                           std::atoi (mode.toRawUTF8()));
            sliderModePending = false;
        }
    }

    updateToolbarState();

    if (stateController->undoChanged.exchange (false))
    {
        const ScopedLock sl (stateController->stateMutex);
        auto& history = stateController->undoHistory;
        const bool on = history.undoEnabled;
        // The record before the cursor is the one undo would take back, the one at the cursor is
        // what redo would bring again. With undo off, or nothing on that side, the tooltip is
        // empty.
        const auto* undoRecord = on ? history.getRecordBeforeCursor() : nullptr;
        const auto* redoRecord = on ? history.getRecordAtCursor() : nullptr;
        undoButton.setTooltip (undoRecord != nullptr ? stateController->describeUndoRecord (*undoRecord) : String());
        redoButton.setTooltip (redoRecord != nullptr ? stateController->describeUndoRecord (*redoRecord) : String());
    }

    if (manager.namesChanged.exchange (false))
    {
        const auto slots = PresetComboBox::readPresetSlots (*stateController);
        for (int slot = 0; slot < slots.names.size(); ++slot)
        {
            presetBox.changeItemText (slot + 1, slots.names[slot]);
            // Factory presets come first and stay enabled; a user slot can be chosen only when
            // something is stored in it. With 3 factory presets, slots 0 to 2 are factory and slot
            // 3, item id 4, is the first user slot.
            const bool isUser = slot >= slots.numFactoryPresets;
            presetBox.setItemEnabled (slot + 1, ! isUser || slots.stored[(size_t) slot]);
        }
        // Set without notification, like the selection below: a notification would reach
        // comboBoxChanged() and load the preset again over the current values.
        presetBox.setText (stateController->getCurrentPresetName(), dontSendNotification);
    }

    {
        bool currentChanged = false;
        int current = 0;
        {
            // The flag and the preset number are read under one lock, so a program change from a
            // host thread cannot fall between them.
            const ScopedLock sl (stateController->stateMutex);
            currentChanged = manager.currentPresetChanged.exchange (false);
            current = manager.currentPreset;
        }
        if (currentChanged)
            presetBox.setSelectedId (current + 1, dontSendNotification);
    }

    updatePluginControls();

    // Runs from 0 to 199, so the banner is considered on tick 100 and then every 200 ticks: at 25
    // frames per second after about 4 seconds and every 8 seconds from there.
    updateBannerCounter = (updateBannerCounter + 1) % 200;
    if (updateBannerCounter == 100 && helpOverlay == nullptr && infoBanner == nullptr && updateAvailable
        && globals.getParameter (GlobalParamList::showUpdateNotificationsIndex).getIntValue() == 1)
    {
        String stored;
        stateController->getConfigValue ("last_update_check", "last_popup_time", {}, stored);
        const int64_t lastPopup = UpdateCheck::leadingMillis (stored);
        const int64_t now = PlatformLayer::get().currentTimeMillis();

        if (UpdateCheck::bannerIsDue (lastPopup, now))
        {
            // Stored as the banner appears and not when it is dismissed, so the interval counts
            // from the showing even if the editor is closed with the banner open.
            stateController->setConfigValue ("last_update_check", "last_popup_time", String (now));
            showInfoBanner ("Version " + latestVersionText + " now available! Click here to open the product page.",
                            Colours::yellowgreen, "updateNotificationBanner_download", 0);
            updateAvailable = false;
        }
    }

    if (auto* help = getHelpOverlay())
        registerHelpItems (*help);

    for (auto* s : registeredSliders)
    {
        if (s->parameter == nullptr || s->parameterIndex < 0)
            continue;

        if (s->parameter->clearDirty (Parameter::defaultChanged))
        {
            s->attachToParameter (s->parameter, s->parameterIndex);
            s->updateText();
            s->repaint();
        }
    }

    // Cleared at the end of the tick, after updatePluginControls() has had its chance to see the
    // flags. Moving this up would hide the changes from it.
    for (int id = 0; id < kestruneProcessor.getNumDataIds(); ++id)
        kestruneProcessor.clearChanged (id);

    // A processor served elsewhere gets this frame's requests in one message.
    if (auto* remote = kestruneProcessor.getReplyChannel())
    {
        Array<var> ids;
        for (int id = 0; id < kestruneProcessor.getNumDataIds(); ++id)
            if (kestruneProcessor.isRequestPending (id))
                ids.add (id);

        if (! ids.isEmpty())
            remote->send (DataInterface::requestTag, var (ids));
    }
}

void KestruneEditor::updateToolbarState()
{
    // Hosts switch programs from their own threads: read the state as one.
    const ScopedLock sl (stateController->stateMutex);
    auto& manager = stateController->getParamManager();
    auto& history = stateController->undoHistory;

    const bool undoOn = history.undoEnabled;
    undoButton.setEnabled (undoOn && history.canUndo());
    redoButton.setEnabled (undoOn && history.canRedo());

    const bool linked = manager.abLinked;
    // Copying is pointless only when the two states are equal and not linked; in the other three
    // combinations the button is enabled.
    const bool copyEnabled = ! (stateController->abStatesEqual.load() && ! linked);
    copyAToBButton.setEnabled (copyEnabled);
    copyBToAButton.setEnabled (copyEnabled);
    stateAButton.setEnabled (! linked);
    stateBButton.setEnabled (! linked);

    const bool bActive = manager.bActive;
    stateAButton.setVisible (! bActive);
    copyAToBButton.setVisible (! bActive);
    stateBButton.setVisible (bActive);
    copyBToAButton.setVisible (bActive);

    const int current = manager.currentPreset;
    // A factory slot counts if it exists, a user slot only if it is stored. With 3 factory
    // presets, slot 2 current and slot 3 empty but slot 4 stored, the search below still finds
    // slot 4 and enables the next button.
    const auto isSteppable = [&manager] (int slot)
    {
        const auto* state = manager.getPreset (slot);
        return state != nullptr && (! manager.isUserSlot (slot) || state->stored);
    };

    const auto* currentState = manager.getPreset (current);
    const auto* defaultState = manager.getPreset (0);
    presetBox.resetEnabled = stateController->presetModified.load();
    presetBox.currentIsUserPreset = manager.isUserSlot (current);
    presetBox.deleteEnabled = manager.isUserSlot (current) && currentState != nullptr && currentState->stored;
    presetBox.hasUserPresetSlots = manager.numUserPresets > 0;
    presetBox.revertDefaultEnabled = defaultState != nullptr && defaultState->stored;

    bool anyBelow = false, anyAbove = false;
    for (int slot = 0; slot < current && ! anyBelow; ++slot)
        anyBelow = isSteppable (slot);
    for (int slot = current + 1; slot < manager.getNumPresets() && ! anyAbove; ++slot)
        anyAbove = isSteppable (slot);
    previousPresetButton.setEnabled (anyBelow);
    nextPresetButton.setEnabled (anyAbove);
}

//==============================================================================
KestruneEditor::TimerThread::TimerThread() : Thread (String()) {}

// The thread has to end before this object's members go, since run() uses them. When the editor
// has already stopped it, this call returns at once.
KestruneEditor::TimerThread::~TimerThread()
{
    stopThread (5000);
}

// Each round waits one period, posts a tick and waits for its arrival, so the time between ticks
// is the period plus the delivery time and a slow message loop lowers the rate. Stopping the
// thread cuts the waits short, which is why the exit signal is tested after each of them.
void KestruneEditor::TimerThread::run()
{
    while (! threadShouldExit())
    {
        wait (periodMs);
        if (threadShouldExit())
            return;

        const auto now = Time::getMillisecondCounter();
        const auto last = lastTickDeliveryMs.load();
        // Another editor's tick arrived in this or the previous millisecond, so this one steps
        // aside: with last at 1000 and now at 1001 it posts at about 1003. Unsigned arithmetic
        // keeps the test right when the counter wraps to 0.
        if (now == last || now == last + 1)
            wait (2);
        if (threadShouldExit())
            return;

        // The message is reference counted. This pointer keeps it, and the event inside it, alive
        // while the thread waits, even after the message loop has dealt with it.
        MessageManager::MessageBase::Ptr message = new TimerThreadMessage (editor);
        auto* messageManager = MessageManager::getInstanceWithoutCreating();
        const bool posted = messageManager != nullptr && ! messageManager->hasStopMessageBeenSent()
                            && message->post();

        // A posted tick is waited for until it arrives, however long the host leaves the
        // message loop alone, so no second one queues behind it: one tick in flight. One that
        // could not be posted is given the usual 500 ms.
        auto& delivered = static_cast<TimerThreadMessage*> (message.get())->delivered;
        // Waiting in slices of 10 ms lets the thread notice the exit signal; 50 slices make up the
        // 500 ms for a message that was not posted.
        for (int i = 0; (posted || i < 50) && ! threadShouldExit(); ++i)
            if (delivered.wait (10))
                break;

        if (threadShouldExit())
            return;

        lastTickDeliveryMs.exchange (Time::getMillisecondCounter());
    }
}

// Runs on the message thread, possibly after the editor is gone, so the pointer is looked up in
// the live set before it is followed. The count goes up under the same lock, and the lock is
// released before the tick so that the tick can take it itself.
void KestruneEditor::TimerThreadMessage::messageCallback()
{
    bool found = false;
    {
        const ScopedLock sl (getLiveEditorsLock());
        found = getLiveEditors().count (editor) != 0;
        if (found)
            ++editor->ticksInFlight;
    }

    if (found)
    {
        editor->deliverTick();

        // Something inside the tick may have destroyed the editor, so it is looked up again before
        // its counter is touched.
        const ScopedLock sl (getLiveEditorsLock());
        if (getLiveEditors().count (editor) != 0)
            --editor->ticksInFlight;
    }

    // Signalled whether or not the editor was found; without it the refresh thread would wait on a
    // posted tick until told to exit.
    delivered.signal();

    // Input that another call read off the display connection waits in its queue otherwise.
    if (found)
        X11Events::deliverQueued();
}
