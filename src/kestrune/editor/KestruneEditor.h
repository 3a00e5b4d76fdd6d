#pragma once

#include "kestrune/editor/AsyncUrl.h"
#include "kestrune/editor/XOVDialog.h"
#include "kestrune/lookandfeel/BetterSlider.h"
#include "kestrune/lookandfeel/LookAndFeelContextMenu.h"
#include "kestrune/lookandfeel/LookAndFeelOverlay.h"
#include "kestrune/lookandfeel/LookAndFeelToolbar.h"
#include "kestrune/lookandfeel/LookAndFeelToolbarAB.h"
#include "kestrune/lookandfeel/LookAndFeelToolbarSymbol.h"
#include "kestrune/lookandfeel/PresetComboBox.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <utility>

class DynamicHelpOverlay;
class KestruneAudioProcessor;
class StateController;
class WindowOverlay;

/** The family's base editor: the toolbar at the top of the plug-in window (undo and redo, the
    preset box with previous and next, A/B states and copies, help, settings, product page), its
    looks, a tooltip window, a black curtain over the first frames and the refresh thread that
    drives `timerTick`. Product editors derive from it and lay out the space below the toolbar.

    Every live editor is in a process-wide registry; a tick posted by a refresh thread reaches
    its editor only while it is registered, so a tick still queued when the editor closes is
    dropped. Nothing is written to any file when the editor closes. */
class KestruneEditor  : public juce::AudioProcessorEditor,
                        public juce::Slider::Listener,
                        public juce::Button::Listener,
                        public juce::TextEditor::Listener,
                        public juce::ComboBox::Listener,
                        public juce::ChangeListener,
                        public juce::KeyListener,
                        public juce::ActionListener,
                        public AsyncUrl::Listener,
                        public PresetMenuHandler,
                        public XOVDialog::Listener
{
public:
    class TimerThread;
    class TimerThreadMessage;

    explicit KestruneEditor (KestruneAudioProcessor& processor);
    ~KestruneEditor() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Notes the host's window the editor's native window sits in. */
    void parentHierarchyChanged() override;

    /** The parameter a control edits, for the host: a bound control's index, else the first
        showing entry of `extraControlIndices`, else -1. */
    int getControlParameterIndex (juce::Component&) override;

    //==============================================================================
    /** One frame of refresh on the message thread: curtain, the settings files, pending DSP
        changes, toolbar and preset box state, the update banner. A product editor does its own
        work and then calls this. */
    virtual void timerTick();

    /** What a delivered tick does: hands the host window anchor through the host's window once
        (closing hands it through once more, see NativeWindows),
        notes whether the editor is shown (telling showingChanged when that changed), and runs
        timerTick only while it is. */
    void deliverTick();

    /** Whether anything of the editor can be seen: it is showing in JUCE's sense and its
        native window is viewable (a host hiding its window unmaps it or a parent). */
    bool isShownOnScreen() const;

    /** The editor was hidden or is shown again; the base feeds the analysers only while it is
        shown. A product editor also draws at once when shown. */
    virtual void showingChanged (bool shown);

    /** The editor's state as of the last delivered tick. */
    bool isEditorShown() const noexcept                    { return editorShown; }

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    using juce::Component::keyPressed;

    /** Command+V pastes and Command+C copies the state code (Command is Control on Linux;
        other modifiers do not matter); any other key is not used. */
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    /** Puts the state code of the current state on the clipboard. */
    virtual void copyState();

    /** Hands the clipboard's text to applyStateCode. */
    virtual void pasteState();

    /** Applies a pasted state code as one undo step and tells the host; a code with a preset
        name that no preset bears also creates a user preset of that name when a user slot is
        free. A text that is not a code of this product changes nothing: answers false. */
    virtual bool applyStateCode (const juce::String& text);

    /** The state code of the current state, without a preset name. */
    juce::String buildStateCode();

    /** A change message from an open banner or help overlay closes it; any change message also
        closes the open dialog window. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** An overlay's confirmed decision ("<identifier>_<action>"), matched as a whole against the
        editor's fixed table; anything else is ignored. The sending overlay is still open. */
    void actionListenerCallback (const juce::String& message) override;

    /** Shows an overlay in a new modal dialog window titled with the overlay's title, at the
        editor's scale; an open dialog is deleted first (its overlay goes without an action).
        The window owns the overlay; the editor receives the overlay's messages and the close
        button. */
    void showOverlayInDialog (WindowOverlay* overlay);

    /** Builds the settings window with the current settings, latency, sample rate, about and
        update texts and shows it in the dialog window; what the toolbar's settings button does. */
    void showSettingsOverlay();

    /** The settings window's changes ("changeSettings_..."), applied from the state of its
        controls; false for any other text or when the open dialog is no settings window. */
    bool handleSettingsAction (const juce::String& message);

    /** The dialog's close button: the window goes, its overlay without an action. */
    void dialogClosed (XOVDialog* dialog) override;

    /** Creates a user preset of that name from the current state in the first free user slot
        and tells the host; -1 when every user slot is in use or the name is empty. What the
        "create preset" dialog confirms, and what a pasted state with a preset name does. */
    int createUserPreset (const juce::String& name);

    /** Appends the editor's own entries to the menu and shows it at the mouse position; the
        chosen command runs later through menuResultCallback. */
    virtual void showContextMenu (const juce::MouseEvent& event, juce::PopupMenu& menu);

    /** The editor's own context menu entries: the UI scales (when showScaleMenu), the instance
        name and the state copy, paste and share. */
    void addContextMenuItems (juce::PopupMenu& menu);

    /** The callback of both menus: runs the command on the editor, nothing once the editor is
        gone (the pointer is null then) or for any other component. */
    static void menuResultCallback (int id, juce::Component* target);

    /** Runs a command of the context menu or the preset menu (MenuCommand); 0 and unknown ids
        do nothing. */
    void handleMenuResult (int id) override;

    /** The menu command ids. */
    enum MenuCommand
    {
        resetPresetCommand = 1,
        saveUserPresetCommand = 2,
        overwriteUserPresetCommand = 3,
        deleteUserPresetCommand = 4,
        copyStateCommand = 5,
        pasteStateCommand = 6,
        shareStateCommand = 7,
        saveDefaultPresetCommand = 8,
        revertDefaultPresetCommand = 9,
        scale100Command = 20,
        scale125Command = 21,
        scale150Command = 22,
        renameInstanceCommand = 99
    };

    /** Sets the UI scale: exactly 1.25 or 1.5, anything else is 1.0. Resizes the editor from
        `baseWidth` and `baseHeight`, writes [ui_scale] scale with two decimals and passes the
        scale on to the looks, the sliders and the open overlays. */
    virtual void setScale (float newScale);
    virtual void applyScaleToLookAndFeels();
    virtual void reapplyScale();

    /** Per-frame hook for the product's controls; empty here. */
    virtual void updatePluginControls() {}

    /** Mouse behaviour of every registered slider: slider mode 0 velocity, 1 linear; sensitivity
        1..200; increment mode 1 stepped. */
    virtual void setSliderMode (int sliderMode, int sensitivity, int incrementMode);

    /** Makes the text box of every registered slider read-only again, keeping its place. */
    virtual void refreshSliders();

    /** Fills the help overlay with its areas: removes every item, then adds the toolbar's
        (undoRedo, presetManagement, abStates, settings, help). A product editor calls this
        first and then adds its own items. Runs when the overlay opens and on every frame
        while it is open, so the areas follow the layout; keep the order of the items fixed. */
    virtual void registerHelpItems (DynamicHelpOverlay& overlay);

    /** The help button's work: on puts a new hover-help overlay over the whole editor and
        disables the tooltips; off closes it and enables them again. A user help file that does
        not parse is reported in a message box, and help opens without it. */
    void setHelpOverlayOpen (bool shouldBeOpen);

    /** The open hover-help overlay, or null. */
    DynamicHelpOverlay* getHelpOverlay() const noexcept;

    /** Restarts the refresh thread at fps frames per second, limited to 5..100. */
    virtual void setFrameRate (int fps);

    /** Shows the information banner over the toolbar (replacing an open one); the action is sent
        when its text is clicked, timeoutMs 0 keeps it until it is closed. */
    void showInfoBanner (const juce::String& text, juce::Colour colour, const juce::String& action, int timeoutMs);

    /** Starts one update check unless one is running: a GET of the update endpoint with the
        product title as "p". */
    void startUpdateCheck();

    /** The update endpoint's reply (fetch thread, under the message-thread lock). An unknown
        product clears `updateAvailable`; a version is stored in [last_update_check] version and
        time and compared; any other reply counts as a failure. */
    void urlTextReceived (AsyncUrl*, const juce::String& text) override;

    /** A failed check: only an open update status view shows it. */
    void urlFailed (AsyncUrl*, const juce::String& status) override;

    /** Recomputes `updateAvailable` and `latestVersionText` from [last_update_check] version. */
    void compareVersions();

    /** The update check's overlay and banner actions ("infoOverlay_checkForUpdate",
        "updateNotificationBanner_download"); false for any other text. */
    bool handleUpdateAction (const juce::String& message);

    //==============================================================================
    /** The toolbar's rectangles for an editor width, a UI scale and the two insets; every design
        size k becomes floor (k * scale + 0.5). */
    struct ToolbarLayout
    {
        juce::Rectangle<int> undo, redo, presetBox, previousPreset, nextPreset, stateAB, copyAB,
                             help, settings, productPage;
    };

    static ToolbarLayout computeToolbarLayout (int width, float scale, int leftInset, int rightInset);

    /** floor (k * scale + 0.5). */
    static int scaledSize (float k, float scale) noexcept;

    /** The frame period of a requested rate: the rate taken as unsigned, limited to 5..100. */
    static int clampFrameRate (int fps) noexcept;
    static int framePeriodMs (int fps) noexcept             { return 1000 / clampFrameRate (fps); }

    /** The UI scale a stored [ui_scale] scale text gives when the editor opens: "," read as
        ".", limited to 1.0..1.5, not snapped. */
    static float parseStoredScale (const juce::String& text);

    /** The running version, as the product gives it. */
    juce::String getVersionText() const;

    //==============================================================================
    /** Every constructed, not yet destroyed editor, and its lock. */
    static std::set<KestruneEditor*>& getLiveEditors();
    static juce::CriticalSection& getLiveEditorsLock();
    static bool isLive (KestruneEditor* editor);

    /** Millisecond counter value of the latest tick delivery of any editor. */
    static std::atomic<uint32_t> lastTickDeliveryMs;

    //==============================================================================
    /** The black cover of the first frames. */
    class Curtain  : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override     { g.fillAll (juce::Colour (0xff000000)); }
        void resized() override {}
    };

    //==============================================================================
    KestruneAudioProcessor& getKestruneProcessor() noexcept { return kestruneProcessor; }
    float getScale() const noexcept                        { return scale; }
    int getToolbarHeight() const noexcept                  { return toolbarHeight; }
    int getFrameRate() const noexcept                      { return frameRate; }
    int getTickCount() const noexcept                      { return tickCount; }

protected:
    KestruneAudioProcessor& kestruneProcessor;

public:
    // Members in the order they are built; the looks come first so everything that uses them
    // goes before them.
    LookAndFeelToolbar toolbarLook;
    LookAndFeelToolbarAB stateALook;
    LookAndFeelToolbarBA stateBLook;
    LookAndFeelToolbarSymbol symbolLook;
    LookAndFeelOverlay overlayLook;
    LookAndFeelContextMenu contextMenuLook;

    juce::String latestVersionText;
    bool updateAvailable = false;
    int toolbarLeftInset = 0;
    int toolbarRightInset = 0;

    std::unique_ptr<TimerThread> timerThread;
    AsyncUrl updateFetcher;

    int baseWidth = 400;
    int baseHeight = 300;
    int toolbarHeight = 28;
    float scale = 1.0f;
    juce::Array<BetterSlider*> registeredSliders;
    bool sliderModePending = true;
    bool showScaleMenu = true;

    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    Curtain curtain;
    juce::ToggleButton undoButton, redoButton, copyAToBButton, copyBToAButton, helpButton, settingsButton,
                       stateAButton, stateBButton, previousPresetButton, nextPresetButton, productPageButton;
    PresetComboBox presetBox;
    juce::Array<std::pair<juce::Component*, int>> extraControlIndices;

    /** The open hover-help overlay (a child of the editor), the open dialog window with the
        overlay it shows (not owned here), and the open information banner. Null when closed. */
    std::unique_ptr<juce::Component> helpOverlay;
    std::unique_ptr<juce::Component> dialogWindow;
    juce::Component* dialogOverlay = nullptr;
    std::unique_ptr<juce::Component> infoBanner;

    StateController* stateController = nullptr;
    int tickCount = 0;
    int updateBannerCounter = 0;
    int frameRate = 25;
    std::atomic<int> ticksInFlight { 0 };
    /** The host window anchor went through the host's window for this opening. */
    bool hostWindowAnchored = false;
    unsigned long hostWindow = 0;
    bool editorShown = true;

    /** Passes the scale to the open dialog's overlay, the help overlay and the banner. */
    void applyScaleToOverlays();

private:
    void anchorHostWindow();
    void helpButtonClicked();
    void settingsButtonClicked();
    void buildPresetBoxItems();
    WindowOverlay* getOpenDialogOverlay() const noexcept;
    void runHostCalls (bool syncParameters, bool flushChanges);
    void updateToolbarState();
    void closeInfoBanner();
    void closeHelpOverlay();
    void handDefaultLookToAnotherEditor();
    void showUpdateStatus (const juce::String& error);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneEditor)
};

//==============================================================================
/** Wakes once per frame period, posts one tick to the message thread and waits until it was
    delivered before timing the next frame (500 ms when it could not be posted), so never more
    than one tick is on its way. It never touches the editor itself. */
class KestruneEditor::TimerThread  : public juce::Thread
{
public:
    TimerThread();
    ~TimerThread() override;

    void run() override;

    KestruneEditor* editor = nullptr;
    int periodMs = 0;
};

/** One tick on its way to the message thread; the thread and the queue both hold it. */
class KestruneEditor::TimerThreadMessage  : public juce::MessageManager::MessageBase
{
public:
    explicit TimerThreadMessage (KestruneEditor* target) : editor (target) {}

    void messageCallback() override;

    KestruneEditor* const editor;
    juce::WaitableEvent delivered;
};
