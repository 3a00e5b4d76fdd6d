#include "calderwisp/editor/XovCalderwispAudioProcessorEditor.h"

#include "calderwisp/dsp/SlopeParameter.h"
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"
#include "kestrune/lookandfeel/ThemePalette.h"

using namespace juce;

// Defined beside the editor, so the processor's own file knows nothing of it.
juce::AudioProcessorEditor* XovCalderwispAudioProcessor::createEditor()
{
    return new XovCalderwispAudioProcessorEditor (*this);
}

namespace
{
    using P = XovCalderwispAudioProcessor;

    constexpr juce_wchar glyphFullscreen = 0xf108;

    void styleToggleButton (TextButton& b, Colour c)
    {
        b.setColour (TextButton::buttonColourId, Colour (0xff80848a).withMultipliedBrightness (0.51f));
        b.setColour (TextButton::buttonOnColourId, c);
        b.setColour (TextButton::textColourOnId, Colour (0xffffffff));
        b.setColour (TextButton::textColourOffId, c.withMultipliedSaturation (0.0f).withMultipliedBrightness (0.6f)
                                                   .withMultipliedAlpha (0.9f));
    }

    void styleKnob (RotaryVUSlider& k, Colour c)
    {
        k.setColour (Slider::rotarySliderFillColourId, Colour (0xffffffff));
        k.setColour (Slider::rotarySliderOutlineColourId, c.withAlpha ((uint8) 0xbf));
        k.setColour (Slider::textBoxBackgroundColourId, Colour (0x00000000));

        const auto ring = c.withAlpha ((uint8) 0x7f);
        if (k.ringColour != ring)
        {
            k.ringColour = ring;
            k.repaint();
        }
    }

    bool isEnabledWithParents (const Component& c)
    {
        for (auto* p = &c; p != nullptr; p = p->getParentComponent())
            if (! p->isEnabled())
                return false;
        return true;
    }
}

//==============================================================================
/** Stands in the host's window for the editor while it is full screen. A host that closes the
    editor then deletes the window's children, this one among them: it tells the processor that
    its editor goes and deletes the editor, which would otherwise stay on the desktop. */
class XovCalderwispAudioProcessorEditor::FullscreenStandIn  : public Component
{
public:
    explicit FullscreenStandIn (XovCalderwispAudioProcessorEditor& e) : editor (&e)
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (true);
    }

    ~FullscreenStandIn() override
    {
        // True when the editor itself removes this object, so the editor must not be deleted in
        // turn.
        if (released)
            return;

        if (auto* e = editor.getComponent())
        {
            // Both pointers are cleared before the delete: with standIn still set, the editor's
            // destructor would delete this object again, and with savedParent set it would call
            // exitFullscreen and move back into a window that is being closed.
            e->standIn = nullptr;
            e->savedParent = nullptr;
            // JUCE expects the processor to be told while the editor still exists, as it keeps a
            // pointer to its active editor.
            e->processor.editorBeingDeleted (e);
            delete e;
        }
    }

    void paint (Graphics& g) override      { g.fillAll (Colour (0xff000000)); }

    /** Set by the editor when it takes its place back (or goes itself). */
    bool released = false;

private:
    SafePointer<XovCalderwispAudioProcessorEditor> editor;
};

//==============================================================================
XovCalderwispAudioProcessorEditor::XovCalderwispAudioProcessorEditor (XovCalderwispAudioProcessor& p)
    : KestruneEditor (p),
      processor (p)
{
    auto& plot = display.getPlot();
    const auto accent = ThemePalette::get (17);
    const auto rotated = accent.withRotatedHue (0.25f);

    resizeHandle.setVisible (true);
    plot.addChildComponent (resizeHandle);

    struct ToggleSpec { TextButton& button; const char* text; Colour colour; bool onEditor; int index; };
    const ToggleSpec toggles[] = {
        { bypassButton,      "Bypass",      rotated, false, P::bypassIndex },
        { bypassAllButton,   "All",         rotated, false, P::bypassAllIndex },
        { dynamicButton,     "Dyn Gate",    accent,  false, P::dynamicIndex },
        { nyquistZeroButton, "Nyquist '0'", accent,  false, P::nyquistZeroIndex },
        { analyserInButton,  "In",          rotated, true,  P::analyserInIndex },
        { analyserOutButton, "Out",         rotated, true,  P::analyserOutIndex },
    };

    for (const auto& t : toggles)
    {
        t.button.setLookAndFeel (&customLook);
        // A click on a button then leaves the keyboard focus where it is, so ESC still reaches the
        // editor in full screen.
        t.button.setWantsKeyboardFocus (false);
        t.button.setClickingTogglesState (true);
        t.button.addListener (this);
        t.button.setButtonText (t.text);
        styleToggleButton (t.button, t.colour);
        t.button.setVisible (true);
        // The parent also decides the coordinates the button's layout rectangle must be in: the
        // editor's or the plot's.
        if (t.onEditor)
            addChildComponent (t.button);
        else
            plot.addChildComponent (t.button);
        extraControlIndices.add ({ &t.button, t.index });
    }

    struct KnobSpec { RotaryVUSlider2& knob; const char* name; int index; };
    const KnobSpec knobs[] = { { freqSlider, "Freq", P::freqIndex }, { mixSlider, "Mix", P::mixIndex },
                               { slopeSlider, "Slope", P::slopeIndex } };

    for (const auto& k : knobs)
    {
        auto& parameter = processor.getParameterAt (k.index);
        k.knob.setLookAndFeel (&customLook);
        k.knob.drawingOff = false;
        k.knob.setName (k.name);
        k.knob.setSliderStyle (Slider::RotaryVerticalDrag);
        styleKnob (k.knob, accent);
        k.knob.ringThickness = 0.55f;
        k.knob.addListener (this);
        k.knob.ruler.defaultValue = parameter.normalise (parameter.getResetValue());
        k.knob.attachToParameter (&parameter, k.index);
        k.knob.setVisible (true);
        plot.addChildComponent (k.knob);
        registeredSliders.add (&k.knob);
    }

    display.setRange (-160.0f, 10.0f, 8000.0f, 198000.0f);

    fullscreenButton.setLookAndFeel (&symbolLook);
    fullscreenButton.setWantsKeyboardFocus (false);
    fullscreenButton.setClickingTogglesState (true);
    fullscreenButton.setBufferedToImage (false);
    fullscreenButton.setRepaintsOnMouseActivity (true);
    fullscreenButton.addListener (this);
    fullscreenButton.setButtonText (String::charToString (glyphFullscreen));
    addAndMakeVisible (fullscreenButton);
    addAndMakeVisible (display);

    // Display settings, as the context menu writes them.
    const bool fast = readFlagSetting ("animations", "fast");
    plot.setFastAnimations (fast);
    const bool highContrast = readFlagSetting ("highcontrast", "active");
    plot.setHighContrast (highContrast);
    plot.setBackgroundColour (Colour (0xff232527).withMultipliedBrightness (highContrast ? 1.0f : 1.2f));
    // The flag lives in the parameter, so it outlasts this editor. For another parameter type the
    // cast yields null and the setting is not applied.
    if (auto* slope = dynamic_cast<SlopeParameter*> (&processor.getParameterAt (P::slopeIndex)))
        slope->dbMode = readFlagSetting ("filterslope", "decibel");

    baseWidth = 0;
    baseHeight = 0;
    setScale (scale);

    sendFilterCurveRequest();
    // Comes last because it starts the thread that ticks this editor, which by then must have its
    // children and settings in place.
    setFrameRate (frameRateFixed);
}

XovCalderwispAudioProcessorEditor::~XovCalderwispAudioProcessorEditor()
{
    // exitFullscreen needs a live parent to return to. savedParent is a SafePointer, so it turns
    // null by itself once the host's component is deleted.
    if (fullscreen && savedParent != nullptr)
    {
        exitFullscreen();
    }
    else if (fullscreen)
    {
        // The host's window is going (or there never was one): only kiosk mode is left, as
        // rebuilding a window for an editor about to go would be wasted.
        auto& desktop = Desktop::getInstance();
        if (desktop.getKioskModeComponent() == this)
            desktop.setKioskModeComponent (nullptr, true);
        fullscreen = false;
    }

    if (standIn != nullptr)
    {
        standIn->released = true;
        delete standIn;
        standIn = nullptr;
    }

    // The controls go before the looks they use; the base clears its own.
    for (auto* c : std::initializer_list<Component*> { &fullscreenButton, &freqSlider, &mixSlider, &slopeSlider,
                                                       &dynamicButton, &bypassButton, &bypassAllButton,
                                                       &analyserInButton, &analyserOutButton, &nyquistZeroButton })
        c->setLookAndFeel (nullptr);
}

bool XovCalderwispAudioProcessorEditor::readFlagSetting (const String& section, const String& key) const
{
    String value;
    stateController->getConfigValue (section, key, {}, value);
    return value.getIntValue() != 0;
}

void XovCalderwispAudioProcessorEditor::sendFilterCurveRequest()
{
    // The processor flags its filter description for sending, so the first frames draw the
    // curve without waiting for a parameter change.
    if (auto* channel = processor.getReplyChannel())
    {
        // The same request as the direct call at the end: control 0 with a void value.
        Array<var> payload { var (0), var() };
        // A refused send is retried up to 100 times, with a sleep of 1 ms and a readReplies in
        // between, so the caller may block for a tenth of a second or more. If each try fails, the
        // method gives up without using the direct call below.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (channel->send (DataInterface::controlTag, var (payload)))
                return;

            Thread::sleep (1);
            processor.readReplies();
        }
        return;
    }

    // Holding the callback lock keeps the audio callback from running while handleControl does.
    const ScopedLock sl (processor.getCallbackLock());
    processor.handleControl (0, var());
}

void XovCalderwispAudioProcessorEditor::setFrameRate (int)
{
    frameRate = frameRateFixed;
    // The thread is stopped before its editor and period are changed, with a wait of at most 5
    // seconds. The new period comes to 1000 / 100 = 10 ms.
    timerThread->stopThread (5000);
    timerThread->editor = this;
    timerThread->periodMs = 1000 / frameRateFixed;
    timerThread->startThread();
}

//==============================================================================
XovCalderwispAudioProcessorEditor::Dimming XovCalderwispAudioProcessorEditor::computeDimming (bool bypassParameterOn,
                                                                                          bool hostBypass,
                                                                                          bool bypassAll) noexcept
{
    const bool bypassed = bypassParameterOn || hostBypass || bypassAll;
    Dimming d;
    d.knobs = d.dynamicButton = d.analyserButtons = d.nyquistZeroButton = d.display = bypassed;
    // With only the bypass parameter on, everything here dims but the Bypass button, so the
    // control that ends the bypass stays bright. Bypass all dims that one too; its own button has
    // no entry and keeps its alpha.
    d.bypassButton = bypassAll;
    return d;
}

void XovCalderwispAudioProcessorEditor::updatePluginControls()
{
    const auto d = computeDimming (processor.getParameterAt (P::bypassIndex).getBoolValue(), hostBypassed, bypassAllActive);

    const auto show = [] (Component& c, bool dimmedByBypass)
    {
        // setAlpha tells the component only when its alpha byte changes.
        c.setAlpha (dimmedByBypass || ! isEnabledWithParents (c) ? dimmedAlpha : 1.0f);
    };

    for (auto* knob : { &freqSlider, &mixSlider, &slopeSlider })
        show (*knob, d.knobs);
    show (dynamicButton, d.dynamicButton);
    show (analyserInButton, d.analyserButtons);
    show (analyserOutButton, d.analyserButtons);
    show (bypassButton, d.bypassButton);

    // The rulers hold buffered images and dimmed is a plain field, so each needs a repaint, done
    // only on a change. They fade with their own dimmedAlpha of 0.4, not the 0.3 used above.
    if (display.dimmed != d.display)
    {
        display.dimmed = d.display;
        display.horizontalRuler.dimmed = d.display;
        display.verticalRuler.dimmed = d.display;
        display.horizontalRuler.repaint();
        display.verticalRuler.repaint();
        display.updateLayerStyles();
    }

    show (nyquistZeroButton, d.nyquistZeroButton);
}

//==============================================================================
void XovCalderwispAudioProcessorEditor::moveToAnotherWindow (const std::function<void()>& move)
{
    // JUCE's X11 GL context unregisters from its window only while its component is still in
    // it: a context carried into another window leaves a dangling entry in the old one. It is
    // taken off before the move and put on again after.
    auto& context = display.getPlot().openGLContext;
    // Remembered so that a context not yet attached is not attached by the move.
    const bool attached = context.isAttached();
    if (attached)
        context.detach();

    move();

    if (attached)
        context.attachTo (display.getPlot());
}

void XovCalderwispAudioProcessorEditor::enterFullscreen()
{
    auto& desktop = Desktop::getInstance();
    const auto* main = desktop.getDisplays().getPrimaryDisplay();
    const auto area = main != nullptr ? main->totalArea : getBounds();

    // Both are taken before addToDesktop, which removes the editor from its parent.
    savedParent = getParentComponent();
    savedBounds = getBounds();

    // Always on top before the window is made: changing it later makes JUCE rebuild the window.
    setAlwaysOnTop (true);
    moveToAnotherWindow ([this] { addToDesktop (0, nullptr); });

    if (savedParent != nullptr && standIn == nullptr)
    {
        standIn = new FullscreenStandIn (*this);
        standIn->setBounds (savedBounds);
        savedParent->addAndMakeVisible (standIn);
    }

    if (getPeer() != nullptr)
        desktop.setKioskModeComponent (this, true);

    // Set before setSize, so the resized it triggers already sees full screen.
    fullscreen = true;
    setSize (area.getWidth(), area.getHeight());

    resizeHandle.setVisible (false);
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
}

void XovCalderwispAudioProcessorEditor::exitFullscreen()
{
    // Off the desktop this only clears the flag; on it, JUCE rebuilds the window.
    if (savedParent == nullptr)
        moveToAnotherWindow ([this] { setAlwaysOnTop (false); });

    // Kiosk mode is ended while the editor still has its desktop window, before the move below
    // takes that away.
    if (getPeer() != nullptr)
    {
        auto& desktop = Desktop::getInstance();
        if (desktop.getKioskModeComponent() != nullptr)
            desktop.setKioskModeComponent (nullptr, true);
    }

    if (standIn != nullptr)
    {
        standIn->released = true;
        delete standIn;
        standIn = nullptr;
    }

    if (savedParent != nullptr)
    {
        // Adding a desktop component to a parent takes it off the desktop, so clearing the
        // always-on-top flag afterwards rebuilds no window.
        moveToAnotherWindow ([this] { savedParent->addAndMakeVisible (this); });
        setAlwaysOnTop (false);
    }

    setWantsKeyboardFocus (false);
    setSize (savedBounds.getWidth(), savedBounds.getHeight());
    setBounds (savedBounds);
    // JUCE calls resized by itself only when the size changes; this lays the controls out again
    // even if the saved size equals the screen's.
    resized();

    resizeHandle.setVisible (true);
    // Cleared last, so the resized call above still sees the flag set.
    fullscreen = false;
}
