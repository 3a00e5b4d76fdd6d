#pragma once

#include "calderwisp/editor/AnalyserCurve.h"
#include "calderwisp/editor/FrequencyMagnitudeDisplay.h"
#include "kestrune/plot/ResizeHandle.h"
#include "kestrune/editor/KestruneEditor.h"
#include "kestrune/lookandfeel/LookAndFeelCustom.h"
#include "kestrune/lookandfeel/LookAndFeelCustomSymbol.h"
#include "kestrune/lookandfeel/LookAndFeelGRSlider.h"
#include "kestrune/lookandfeel/RotaryVUSlider.h"

#include <functional>
#include <vector>

class XovCalderwispAudioProcessor;

/** A combo button whose choice opens a sub-menu; only its listener interface is used here. */
class SubMenuComboButton
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void subMenuChoiceMade (SubMenuComboButton*, int choice) = 0;
    };
};

/** The editor of XOV Calderwisp: the family toolbar, then the frequency display with the filter
    curve over the live input and output spectra, three knobs (frequency, slope, mix), six toggle
    buttons, a full-screen button and a resize grip. It runs its frame tick 100 times a second,
    exchanging data with the processor only through its data interface.

    Full screen takes the editor out of the host's window onto the desktop; a stand-in stays in
    the host's window so that a host closing the editor then still ends it cleanly. */
class XovCalderwispAudioProcessorEditor  : public KestruneEditor,
                                           public SubMenuComboButton::Listener
{
public:
    explicit XovCalderwispAudioProcessorEditor (XovCalderwispAudioProcessor&);
    ~XovCalderwispAudioProcessorEditor() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    void timerTick() override;

    /** Shown again: the display draws at once instead of waiting for new data. */
    void showingChanged (bool shown) override;

    /** The toolbar's handling first; then the full-screen button switches full screen and each
        toggle sends its new state to its parameter as one host gesture. */
    void buttonClicked (juce::Button*) override;

    /** The preset box loads the chosen preset and tells the host. */
    void comboBoxChanged (juce::ComboBox*) override;

    /** ESC leaves full screen (and is used only then, so a host can have it otherwise);
        Command+C and Command+V copy and paste the state code. */
    using KestruneEditor::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    /** The product's entries (display options, full screen, editor size) go ahead of the
        family's; the family's scale section is left out in full screen. */
    void showContextMenu (const juce::MouseEvent&, juce::PopupMenu&) override;

    /** The product's menu commands (ProductMenuCommand); every other id goes to the family's. */
    void handleMenuResult (int id) override;

    /** The toolbar's areas, then the product's controls, the resize zones (windowed only) and
        the spectrum display. */
    void registerHelpItems (DynamicHelpOverlay&) override;
    void setScale (float newScale) override;
    void applyScaleToLookAndFeels() override;
    void updatePluginControls() override;
    /** The product always ticks at 100 frames per second, whatever is asked. */
    void setFrameRate (int fps) override;

    void subMenuChoiceMade (SubMenuComboButton*, int) override {}

    //==============================================================================
    void enterFullscreen();
    void exitFullscreen();
    bool isFullscreen() const noexcept                  { return fullscreen; }

    /** The user's default size at the current scale, in pixels (680 x 510 design units plus the
        toolbar unless [custom_default_editor_size] w and h say otherwise). */
    juce::Point<int> readDefaultEditorSize() const;
    void writeCustomDefaultEditorSize (int w, int h);

    /** The only way the product changes its own size while windowed: clamped to the minimum and
        to 8192, and remembered by the instance. */
    void setEditorSizeClamped (int width, int height);

    //==============================================================================
    /** The ids of the product's context menu entries. */
    enum ProductMenuCommand
    {
        enterFullscreenCommand = 10000,
        exitFullscreenCommand = 10001,
        resetEditorSizeCommand = 60000,
        storeSizeAsDefaultCommand = 60001,
        revertDefaultSizeCommand = 60002,
        fastAnimationsCommand = 61000,
        highContrastCommand = 62000,
        slopeInDbCommand = 70001,
        tiltFlatCommand = 90000,
        tilt3dBCommand = 90001,
        smoothingRawCommand = 90010,
        smoothingTwelfthCommand = 90011,
        smoothingThirdCommand = 90012
    };

    /** What the product's menu entries show: ticks and whether the size entries apply. */
    struct MenuState
    {
        bool analyserTilt = false;
        int analyserSmoothing = 0;
        bool slopeInDb = false, fastAnimations = false, highContrast = false;
        bool fullscreen = false;
        bool customDefaultSize = false;   // a stored default size that reverting would change
    };

    /** Appends the product's entries for that state to a menu. */
    static void addProductMenuItems (juce::PopupMenu& menu, const MenuState& state);

    /** The state the menu shows now, read afresh from the parameters and the settings. */
    MenuState readMenuState() const;

    /** What the context menu does to the menu it is given before the family's part: appends
        the product's entries and chooses whether the family shows its scale section. */
    void addProductContextMenuItems (juce::PopupMenu& menu);

    /** The design size an editor of width x height pixels stands for at a scale: the width and
        the height below the toolbar divided by the scale, halves rounded to even. */
    static juce::Point<int> designSizeOf (int width, int height, float scale, int toolbarHeight) noexcept;

    /** The spectrum display's help area: below the display's top ruler strip, above the knobs. */
    static juce::Rectangle<int> displayHelpArea (juce::Rectangle<int> displayBounds, int editorHeight, float scale,
                                                 int toolbarHeight) noexcept;

    //==============================================================================
    /** Every rectangle resized sets, for an editor of W x H. Knobs and the buttons beside them
        are in the plot's coordinates, the rest in the editor's. */
    struct Layout
    {
        juce::Rectangle<int> display, fullscreenButton, freqSlider, slopeSlider, nyquistZeroButton,
                             mixSlider, dynamicButton, bypassButton, bypassAllButton,
                             analyserInButton, analyserOutButton, cornerResizeZone, rightResizeZone,
                             bottomResizeZone, resizeHandle;
        int textBoxWidth = 0, textBoxHeight = 0;
    };

    static Layout computeLayout (int width, int height, float scale, int toolbarHeight, int helpButtonX);

    /** floor (v * scale + 0.5) in single precision. */
    static int R (float v, float scale) noexcept        { return scaledSize (v, scale); }

    /** The smallest editor at a scale and toolbar height. */
    static juce::Point<int> minimumSize (float scale, int toolbarHeight) noexcept;

    /** The product's toolbar height at a scale (one pixel more than the family's). */
    static int toolbarHeightFor (float scale) noexcept;

    /** The data ids a tick asks for next, in the order asked. */
    static std::vector<int> requestedDataIds (bool analyserOn, bool dynamicOn);

    /** Which controls the bypass sources dim (each control is also dimmed while disabled). */
    struct Dimming
    {
        bool knobs = false, dynamicButton = false, analyserButtons = false, bypassButton = false,
             nyquistZeroButton = false, display = false;
    };

    static Dimming computeDimming (bool bypassParameterOn, bool hostBypassed, bool bypassAllActive) noexcept;

    /** The frequency and level under the mouse for the rulers' read-outs: t is the position's
        share of the width (or, for levels, of the height from the bottom). */
    static float readoutFrequency (float t, float lowest, float highest) noexcept;
    static float readoutLevel (float t, float lowest, float highest) noexcept;

    /** The mix knob's ring: the gate's gain times the mix share, limited to 0..1. */
    static float gateRingLevel (double gain, double mixPercent) noexcept;

    static constexpr int frameRateFixed = 100;
    static constexpr float dimmedAlpha = 0.3f;

    //==============================================================================
    XovCalderwispAudioProcessor& processor;

    LookAndFeelCustom customLook;
    LookAndFeelGRSlider grSliderLook;
    LookAndFeelCustomSymbol customSymbolLook;

    juce::TextButton fullscreenButton;
    RotaryVUSlider2 freqSlider, mixSlider, slopeSlider;
    juce::TextButton dynamicButton, bypassButton, bypassAllButton, analyserInButton, analyserOutButton, nyquistZeroButton;
    juce::Rectangle<int> cornerResizeZone, rightResizeZone, bottomResizeZone;
    ResizeHandle resizeHandle;
    FrequencyMagnitudeDisplay display;

    bool hostBypassed = false, bypassAllActive = false, monoPathActive = false;
    double lastSampleRate = 0.0;
    bool displayFrozen = false;
    std::vector<double> filterCurveDb;
    AnalyserCurve analyserCurve;
    std::vector<double> analyserDb;

    juce::Point<int> lastMousePosition;
    bool resizeDragActive = false;
    int resizeDragMode = 0;

    bool fullscreen = false, fullscreenReentryPending = false;
    juce::Component::SafePointer<juce::Component> savedParent;
    juce::Rectangle<int> savedBounds;

    /** The steps of one tick that need no window: replies, flags, range, mirroring, read-outs,
        the gate ring, the analyser and filter curves, the layers and the next requests. The
        tick runs them between its full-screen upkeep and the base tick. */
    void runFrameSteps();

private:
    class FullscreenStandIn;

    void sendFilterCurveRequest();
    void moveToAnotherWindow (const std::function<void()>& move);
    void mirrorParameters();
    void updateReadouts (bool mouseOverDisplay);
    void applyDisplaySettings();
    bool readFlagSetting (const juce::String& section, const juce::String& key) const;
    bool toggleFlagSetting (const juce::String& section, const juce::String& key);
    void sendToggleToParameter (juce::Button& button, int index);

    FullscreenStandIn* standIn = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XovCalderwispAudioProcessorEditor)
};
