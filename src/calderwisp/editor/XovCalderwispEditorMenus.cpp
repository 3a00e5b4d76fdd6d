// The product editor's context menu and its commands, its buttons, keys and preset box, and the
// areas of its hover help.

#include "calderwisp/editor/XovCalderwispAudioProcessorEditor.h"

#include "kestrune/core/StateController.h"
#include "calderwisp/dsp/SlopeParameter.h"
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"
#include "kestrune/editor/DynamicHelpOverlay.h"

#include <cmath>
#include <cstdlib>

using namespace juce;

namespace
{
    using P = XovCalderwispAudioProcessor;

    /** Nearest integer, halves to the even neighbour, whatever the FPU's rounding mode is. */
    int roundHalfToEven (double v) noexcept
    {
        // Taking the floor first makes the rest lie in 0 to 1 for negative values too. 2.5 stays
        // at 2 and 3.5 goes to 4, while -2.5 has the floor -3, which is odd, and so goes up to -2.
        const double below = std::floor (v);
        const double rest = v - below;
        auto result = (long long) below;
        if (rest > 0.5 || (rest == 0.5 && (result % 2) != 0))
            ++result;
        return (int) result;
    }

    // A stored default dimension counts only above this many design units.
    constexpr int smallestCustomDefault = 100;
}

//==============================================================================
void XovCalderwispAudioProcessorEditor::addProductMenuItems (PopupMenu& menu, const MenuState& state)
{
    // Ticks and enabled states come from the state snapshot alone, so the menu can be built
    // without asking the processor. The ids chosen here come back through handleMenuResult.
    PopupMenu tilt;
    tilt.addItem (tiltFlatCommand, "Flat", true, ! state.analyserTilt);
    tilt.addItem (tilt3dBCommand, "3dB/oct", true, state.analyserTilt);
    menu.addSubMenu ("Analyzer Tilt", tilt);

    PopupMenu smoothing;
    // The ticks compare with choice indices 0, 1 and 2, and handleMenuResult recovers the index by
    // subtracting the Raw id. The three ids must stay consecutive and in this order.
    smoothing.addItem (smoothingRawCommand, "Raw", true, state.analyserSmoothing == 0);
    smoothing.addItem (smoothingTwelfthCommand, "1/12 oct", true, state.analyserSmoothing == 1);
    smoothing.addItem (smoothingThirdCommand, "1/3 oct", true, state.analyserSmoothing == 2);
    menu.addSubMenu ("Analyzer Smoothing", smoothing);

    menu.addItem (slopeInDbCommand, "Filter Slope in dB", true, state.slopeInDb);
    menu.addItem (fastAnimationsCommand, "Fast Animations", true, state.fastAnimations);
    menu.addItem (highContrastCommand, "High Contrast", true, state.highContrast);
    menu.addSeparator();

    const bool windowed = ! state.fullscreen;
    menu.addSectionHeader ("Plugin Size");
    if (windowed)
        menu.addItem (enterFullscreenCommand, "Fullscreen", true, false);
    else
        menu.addItem (exitFullscreenCommand, "Exit Fullscreen", true, false);
    // Greyed out in full screen, in step with the check handleMenuResult makes for the same
    // command. The Defaults submenu follows the same rule.
    menu.addItem (resetEditorSizeCommand, "Reset Plugin Size To Default", windowed, false);

    // Reverting is offered only when it would change the default a reset brings.
    PopupMenu defaults;
    defaults.addItem (storeSizeAsDefaultCommand, "Use This Plugin's Size As New Default", windowed, false);
    defaults.addItem (revertDefaultSizeCommand, "Revert To Factory Settings", windowed && state.customDefaultSize, false);
    menu.addSubMenu ("Defaults", defaults, windowed);
    menu.addSeparator();
}

XovCalderwispAudioProcessorEditor::MenuState XovCalderwispAudioProcessorEditor::readMenuState() const
{
    // Same parsing as in readDefaultEditorSize, so the menu and the reset agree on what counts as
    // a number.
    const auto readInteger = [this] (const char* key)
    {
        String value;
        stateController->getConfigValue ("custom_default_editor_size", key, {}, value);
        return std::atoi (value.toRawUTF8());
    };

    MenuState state;
    state.analyserTilt = processor.getParameterAt (P::analyserTiltIndex).getBoolValue();
    state.analyserSmoothing = processor.getParameterAt (P::analyserSmoothingIndex).getIntValue();
    state.slopeInDb = readFlagSetting ("filterslope", "decibel");
    state.fastAnimations = readFlagSetting ("animations", "fast");
    state.highContrast = readFlagSetting ("highcontrast", "active");
    state.fullscreen = fullscreen;
    // One usable dimension is enough, because readDefaultEditorSize replaces each one separately.
    // A stored 900 by 0 counts as custom, while 100 by 100 does not.
    state.customDefaultSize = readInteger ("w") > smallestCustomDefault || readInteger ("h") > smallestCustomDefault;
    return state;
}

void XovCalderwispAudioProcessorEditor::addProductContextMenuItems (PopupMenu& menu)
{
    // The state is read anew for each menu, so its ticks reflect the parameters and settings at
    // the moment of opening.
    addProductMenuItems (menu, readMenuState());
    // Must be set before the base builds its part of the menu; showContextMenu keeps that order.
    showScaleMenu = ! fullscreen;
}

void XovCalderwispAudioProcessorEditor::showContextMenu (const MouseEvent& event, PopupMenu& menu)
{
    // Works on a copy, so the caller's menu does not gain the product's items. These come after
    // the entries already in it.
    PopupMenu withProductItems (menu);
    addProductContextMenuItems (withProductItems);
    KestruneEditor::showContextMenu (event, withProductItems);
}

//==============================================================================
Point<int> XovCalderwispAudioProcessorEditor::designSizeOf (int width, int height, float s, int toolbar) noexcept
{
    // Reverses the sum in readDefaultEditorSize. The toolbar comes off before the division because
    // its height is not proportional to the scale. An editor of 850 by 674 at 1.25 with a 36 pixel
    // toolbar gives 680 by 510, the latter rounded from 510.4. The scale must not be 0.
    return { roundHalfToEven ((double) width / (double) s), roundHalfToEven ((double) (height - toolbar) / (double) s) };
}

// Changes the stored setting only and returns the new state. Making it visible is left to the
// caller or to applyDisplaySettings on the next frame.
bool XovCalderwispAudioProcessorEditor::toggleFlagSetting (const String& section, const String& key)
{
    const bool on = ! readFlagSetting (section, key);
    stateController->setConfigValue (section, key, on ? "1" : "0");
    return on;
}

// Runs when the menu's choice arrives, which may be after the editor has changed state. The size
// and full screen commands therefore check fullscreen again instead of relying on how the menu was
// drawn.
void XovCalderwispAudioProcessorEditor::handleMenuResult (int id)
{
    switch (id)
    {
        case tiltFlatCommand:
        case tilt3dBCommand:
            // Both tilt entries set a fixed state rather than toggling, so choosing the ticked one
            // again changes nothing.
            processor.setParameterFromEditor (P::analyserTiltIndex, id == tilt3dBCommand ? 1.0f : 0.0f);
            break;

        case smoothingRawCommand:
        case smoothingTwelfthCommand:
        case smoothingThirdCommand:
        {
            const auto& smoothing = processor.getParameterAt (P::analyserSmoothingIndex);
            // The distance from the Raw id is the choice index, and the parameter takes a
            // normalised value, hence the conversion. The tick notices the change through the
            // parameter's dirty flag and rebuilds the analyser bins.
            processor.setParameterFromEditor (P::analyserSmoothingIndex, smoothing.normalise ((double) (id - smoothingRawCommand)));
            break;
        }

        case slopeInDbCommand:
        {
            const bool inDb = toggleFlagSetting ("filterslope", "decibel");
            // The mode has to change before updateText(), so that the knob's text is renewed under
            // the new unit. The setting is already stored by then, and the base still receives
            // this id afterwards.
            if (auto* slope = dynamic_cast<SlopeParameter*> (&processor.getParameterAt (P::slopeIndex)))
                slope->dbMode = inDb;
            slopeSlider.updateText();
            KestruneEditor::handleMenuResult (id);
            break;
        }

        // The frame tick applies these two.
        case fastAnimationsCommand:   toggleFlagSetting ("animations", "fast");       break;
        case highContrastCommand:     toggleFlagSetting ("highcontrast", "active");   break;

        // A menu chosen late must not enter twice: the bounds to come back to would be lost.
        case enterFullscreenCommand:
            if (! fullscreen)
                enterFullscreen();
            break;

        case exitFullscreenCommand:
            if (fullscreen)
                exitFullscreen();
            break;

        // The size commands are the windowed editor's; in full screen the editor has the
        // display's size, which is no size to keep.
        case resetEditorSizeCommand:
            if (! fullscreen)
            {
                // The scale goes first, because readDefaultEditorSize uses the current scale and
                // toolbar height. setScale may briefly bring back the saved size; the clamped call
                // below then replaces it and stores the default as the saved size.
                setScale (1.0f);
                const auto size = readDefaultEditorSize();
                setEditorSizeClamped (size.x, size.y);
            }
            break;

        case storeSizeAsDefaultCommand:
            if (! fullscreen)
            {
                // Storing design units rather than pixels lets a default taken at scale 1.5 be
                // used at scale 1.0 as well.
                const auto design = designSizeOf (getWidth(), getHeight(), scale, toolbarHeight);
                writeCustomDefaultEditorSize (design.x, design.y);
            }
            break;

        case revertDefaultSizeCommand:
            // Zeros lie below the threshold, so later reads give the factory 680 by 510. The
            // window itself keeps its size until a reset.
            if (! fullscreen)
                writeCustomDefaultEditorSize (0, 0);
            break;

        default:
            KestruneEditor::handleMenuResult (id);
            break;
    }
}

//==============================================================================
void XovCalderwispAudioProcessorEditor::sendToggleToParameter (Button& button, int index)
{
    // One gesture, so that a host records the click as one automation change.
    processor.beginParameterGesture (index);
    // Sends the state the button already shows and does not flip it, so it must run after the
    // button has toggled.
    processor.setParameterFromEditor (index, button.getToggleState() ? 1.0f : 0.0f);
    processor.endParameterGesture (index);
}

void XovCalderwispAudioProcessorEditor::buttonClicked (Button* b)
{
    // The base sees each click first; a button that matches nothing below is then left to it
    // alone.
    KestruneEditor::buttonClicked (b);

    if (b == &fullscreenButton)
    {
        if (fullscreen)
            exitFullscreen();
        else
            enterFullscreen();
        return;
    }

    // Pairs each toggle with its parameter, so a new toggle button needs an entry here to send
    // clicks, and one in mirrorParameters to follow the parameter.
    const std::pair<Button*, int> toggles[] = {
        { &bypassButton, P::bypassIndex },         { &bypassAllButton, P::bypassAllIndex },
        { &analyserInButton, P::analyserInIndex }, { &analyserOutButton, P::analyserOutIndex },
        { &dynamicButton, P::dynamicIndex },       { &nyquistZeroButton, P::nyquistZeroIndex },
    };

    for (const auto& t : toggles)
        if (t.first == b)
            sendToggleToParameter (*b, t.second);
}

void XovCalderwispAudioProcessorEditor::comboBoxChanged (ComboBox* box)
{
    KestruneEditor::comboBoxChanged (box);
}

bool XovCalderwispAudioProcessorEditor::keyPressed (const KeyPress& key, Component* originatingComponent)
{
    if (key.getKeyCode() == KeyPress::escapeKey)
    {
        // Returning false leaves Escape unused, so that a parent or the host can still act on it.
        // In a window the key does not reach the base class either.
        if (! fullscreen)
            return false;

        exitFullscreen();
        return true;
    }

    return KestruneEditor::keyPressed (key, originatingComponent);
}

//==============================================================================
Rectangle<int> XovCalderwispAudioProcessorEditor::displayHelpArea (Rectangle<int> displayBounds, int editorHeight,
                                                                 float s, int toolbar) noexcept
{
    // Starts 20 units below the toolbar and takes 170 units off the editor's height, which keeps
    // the highlighted area clear of the knob row. In a very low editor the height stops at 0.
    return { displayBounds.getX(), toolbar + R (20.0f, s), displayBounds.getWidth(),
             jmax (0, editorHeight - R (170.0f, s)) };
}

void XovCalderwispAudioProcessorEditor::registerHelpItems (DynamicHelpOverlay& overlay)
{
    // All areas below are taken from the current bounds, so the layout must have run for the
    // present size and scale before items are registered.
    KestruneEditor::registerHelpItems (overlay);

    // The knobs, the buttons beside them and the grip lie on the plot, which fills the display.
    const auto offset = display.getPosition();
    // Shifts bounds from display to editor coordinates: with the display at y = 29, a knob at y =
    // 400 is highlighted at 429. Items already in editor coordinates, such as the full screen and
    // analyser buttons, must not go through it.
    const auto onPlot = [offset] (const Component& c) { return c.getBounds() + offset; };

    overlay.addHelpItem (fullscreenButton.getBounds(), "fullscreen", HelpItem::below);

    // The edges and the grip do not resize in full screen, so they get no help there.
    if (! fullscreen)
    {
        overlay.addHelpItem (cornerResizeZone, "resize", HelpItem::right);
        overlay.addHelpItem (rightResizeZone, "resizeH", HelpItem::right);
        overlay.addHelpItem (bottomResizeZone, "resizeV", HelpItem::below);
        overlay.addHelpItem (onPlot (resizeHandle), "resizeHandle", HelpItem::above);
    }

    overlay.addHelpItem (onPlot (freqSlider), "frequency", HelpItem::above);
    overlay.addHelpItem (onPlot (slopeSlider), "slope", HelpItem::above);
    overlay.addHelpItem (onPlot (mixSlider), "mix", HelpItem::above);
    overlay.addHelpItem (onPlot (dynamicButton), "dynamic", HelpItem::right);
    overlay.addHelpItem (onPlot (bypassButton), "bypass", HelpItem::right);
    overlay.addHelpItem (onPlot (bypassAllButton), "bypassall", HelpItem::right);
    overlay.addHelpItem (analyserInButton.getBounds(), "analyzerIn", HelpItem::below);
    overlay.addHelpItem (analyserOutButton.getBounds(), "analyzerOut", HelpItem::below);
    overlay.addHelpItem (onPlot (nyquistZeroButton), "nyquistzero", HelpItem::below);
    overlay.addHelpItem (displayHelpArea (display.getBounds(), getHeight(), scale, toolbarHeight), "display", HelpItem::above);
}
