// Layout, resizing by the edges and the grip, full screen's neighbours and the mouse over the
// display, for the product editor.

#include "calderwisp/editor/XovCalderwispAudioProcessorEditor.h"

#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"

#include <cmath>
#include <cstdlib>

using namespace juce;

namespace
{
    // Upper bound that setEditorSizeClamped puts on both width and height, after the lower bound,
    // so an oversized stored or dragged size ends at 8192 pixels.
    constexpr int maximumEditorSize = 8192;
}

// The exact float comparisons hold because 1.25 and 1.5 have exact binary forms and setScale
// reduces its argument to one of three values first. Another scale falls through to 29. The
// heights are a table, not a product: 29 * 1.5 would be 43.5, and the entry is 43.
int XovCalderwispAudioProcessorEditor::toolbarHeightFor (float s) noexcept
{
    return s == 1.25f ? 36 : (s == 1.5f ? 43 : 29);
}

// The toolbar is added unscaled, since its height from toolbarHeightFor already depends on the
// scale.
Point<int> XovCalderwispAudioProcessorEditor::minimumSize (float s, int toolbar) noexcept
{
    return { R (660.0f, s), R (400.0f, s) + toolbar };
}

// Works from its arguments alone and moves nothing; resized() applies the result. Two coordinate
// systems are mixed here: the full screen and analyser buttons and the three resize zones are in
// editor coordinates, while the knobs, the buttons beside them and the grip are relative to the
// display, as registerHelpItems shows by adding the display's position to them.
XovCalderwispAudioProcessorEditor::Layout XovCalderwispAudioProcessorEditor::computeLayout (int W, int H, float s,
                                                                                        int toolbar, int helpButtonX)
{
    const auto r = [s] (float v) { return R (v, s); };
    Layout l;

    // Before the editor has a size, H is below the toolbar height; the limit keeps the display's
    // height from going negative.
    l.display = { 0, toolbar, W, jmax (0, H - toolbar) };

    // Doubling the rounded half keeps both knob diameters even. The knob row is measured from the
    // editor's height but placed inside the display, so it sits lower on screen by the toolbar's
    // height.
    const int g = r (11.0f), D1 = 2 * r (55.0f), D2 = 2 * r (39.0f), yk = H - r (146.0f), b = r (24.0f);

    l.fullscreenButton = { helpButtonX - r (25.0f), r (3.0f), r (24.0f), r (22.0f) };

    // A third of the width left over by the knobs and margins becomes the left gap, with a floor
    // that stops the row from sliding further left. If r returned its argument, W = 1000 would
    // give (1000 - 363 - 94) / 3 = 181, and W = 660 would give 67, which the floor raises to 166.
    const int x0 = (W - 3 * (g + D1) - r (10.0f) - r (84.0f)) / 3;
    l.freqSlider = { jmax (x0, r (166.0f)), yk, D1, D1 };
    l.slopeSlider = { l.freqSlider.getRight() + g, yk, D2, D2 };
    l.nyquistZeroButton = { l.slopeSlider.getX() + r (4.0f), l.slopeSlider.getBottom(), r (70.0f), b };
    l.mixSlider = { l.slopeSlider.getRight() + g, yk, D2, D2 };
    l.dynamicButton = { l.mixSlider.getX() + r (4.0f), l.mixSlider.getBottom(), r (70.0f), b };
    l.bypassButton = { W - r (90.0f), yk + r (22.0f), r (71.0f), r (7.0f) + 2 * b };
    l.bypassAllButton = { l.bypassButton.getX(), l.bypassButton.getBottom() + r (1.0f), l.bypassButton.getWidth(), b };

    // Both analyser buttons hang from the full screen button, which hangs from the help button's
    // x, so moving the help button moves the whole group.
    l.analyserInButton = { l.fullscreenButton.getX() - r (80.0f), r (4.0f), r (32.0f), r (23.0f) };
    l.analyserOutButton = { l.analyserInButton.getRight() + r (3.0f), l.analyserInButton.getY(), r (32.0f), r (23.0f) };

    l.textBoxWidth = r (64.0f);
    l.textBoxHeight = 2 * r (11.5f);

    // The three zones overlap in the bottom right corner. Hit tests must therefore ask for the
    // corner first, or a diagonal drag would turn into a one-sided one.
    l.cornerResizeZone = { W - r (30.0f), H - r (30.0f), r (30.0f), r (30.0f) };
    l.rightResizeZone = { W - r (10.0f), 0, r (10.0f), H };
    l.bottomResizeZone = { 0, H - r (10.0f), W, r (10.0f) };

    // The grip is measured against the display's height, not H, because its bounds are relative to
    // the display.
    l.resizeHandle = { W - r (16.0f), l.display.getHeight() - r (16.0f), r (16.0f), r (16.0f) };
    return l;
}

void XovCalderwispAudioProcessorEditor::paint (Graphics& g)
{
    g.fillAll (Colour (0xff000000));
}

void XovCalderwispAudioProcessorEditor::resized()
{
    // The base lays out first, so that any move it makes to helpButton is done before its x is
    // read below.
    KestruneEditor::resized();

    const auto l = computeLayout (getWidth(), getHeight(), scale, toolbarHeight, helpButton.getX());

    display.setBounds (l.display);
    fullscreenButton.setBounds (l.fullscreenButton);
    freqSlider.setBounds (l.freqSlider);
    slopeSlider.setBounds (l.slopeSlider);
    nyquistZeroButton.setBounds (l.nyquistZeroButton);
    mixSlider.setBounds (l.mixSlider);
    dynamicButton.setBounds (l.dynamicButton);
    bypassButton.setBounds (l.bypassButton);
    bypassAllButton.setBounds (l.bypassAllButton);
    analyserInButton.setBounds (l.analyserInButton);
    analyserOutButton.setBounds (l.analyserOutButton);

    // The text box size follows the scale, not the editor size. Skipping knobs that already match
    // spares them a text box rebuild at each step of a resize drag.
    for (auto* knob : { &freqSlider, &mixSlider, &slopeSlider })
    {
        if (knob->getTextBoxPosition() == Slider::TextBoxBelow && knob->isTextBoxEditable()
            && knob->getTextBoxWidth() == l.textBoxWidth && knob->getTextBoxHeight() == l.textBoxHeight)
            continue;

        knob->setTextBoxStyle (Slider::TextBoxBelow, false, l.textBoxWidth, l.textBoxHeight);
        knob->repaint();
        knob->lookAndFeelChanged();
    }

    // These zones are plain rectangles for hit testing and hover help, not components, so they are
    // valid only for the size last laid out here.
    cornerResizeZone = l.cornerResizeZone;
    rightResizeZone = l.rightResizeZone;
    bottomResizeZone = l.bottomResizeZone;
    resizeHandle.setBounds (l.resizeHandle);
}

//==============================================================================
Point<int> XovCalderwispAudioProcessorEditor::readDefaultEditorSize() const
{
    // Text that does not begin with a number comes out of atoi as 0, which the threshold below
    // turns into the factory dimension.
    const auto read = [this] (const char* key)
    {
        String value;
        stateController->getConfigValue ("custom_default_editor_size", key, {}, value);
        return std::atoi (value.toRawUTF8());
    };

    const int w = read ("w"), h = read ("h");
    // Each dimension falls back separately: a stored 900 by 0 gives 900 by 510 design units. The
    // toolbar is added after scaling because designSizeOf takes it off before a size is stored.
    return { R ((float) (w > 100 ? w : 680), scale), R ((float) (h > 100 ? h : 510), scale) + toolbarHeight };
}

void XovCalderwispAudioProcessorEditor::writeCustomDefaultEditorSize (int w, int h)
{
    // Expects design units without the toolbar, as designSizeOf returns them. Writing 0 and 0
    // removes the custom default in effect, since values up to 100 are ignored on reading.
    stateController->setConfigValue ("custom_default_editor_size", "w", String (w));
    stateController->setConfigValue ("custom_default_editor_size", "h", String (h));
}

// Drags, scale changes and the reset command all change the windowed size through here. A call in
// full screen is ignored, so the display's size never reaches the stored width and height.
void XovCalderwispAudioProcessorEditor::setEditorSizeClamped (int width, int height)
{
    if (fullscreen)
        return;

    const auto minimum = minimumSize (scale, toolbarHeight);
    const int w = jmax (0, jmin (maximumEditorSize, jmax (width, minimum.x)));
    const int h = jmax (0, jmin (maximumEditorSize, jmax (height, minimum.y)));

    if (w == getWidth() && h == getHeight())
        return;

    // Has to be read before setSize. The first sizing, from nothing, is not written to the
    // parameter element, so merely opening the editor does not turn a default into a saved size.
    const bool hadSize = getWidth() >= 1 && getHeight() >= 1;
    setSize (w, h);

    if (hadSize)
    {
        auto& element = processor.getParamElement();
        element.setAttribute ("width", w);
        element.setAttribute ("height", h);
    }
}

void XovCalderwispAudioProcessorEditor::setScale (float s)
{
    // Unsupported scales become 1.0, for example 2.0. The scale and toolbar height are set before
    // anything else because the steps below all read them.
    scale = s == 1.25f ? 1.25f : (s == 1.5f ? 1.5f : 1.0f);
    toolbarHeight = toolbarHeightFor (scale);

    applyScaleToLookAndFeels();

    const auto fallback = readDefaultEditorSize();
    const auto& element = processor.getParamElement();
    // The saved width and height are pixels, not design units. A scale change therefore keeps the
    // saved window size unless the new minimum is larger; the default is used only for a missing
    // attribute.
    const int width = element.hasAttribute ("width") ? element.getIntAttribute ("width") : fallback.x;
    const int height = element.hasAttribute ("height") ? element.getIntAttribute ("height") : fallback.y;

    setEditorSizeClamped (width, height);
    // setEditorSizeClamped returns early in full screen or at an unchanged size, and then no
    // layout would run for the new scale.
    resized();

    stateController->setConfigValue ("ui_scale", "scale", String::formatted ("%.*f", 2, (double) scale));

    // The base's own last steps: open dialogs and overlays follow the scale.
    applyScaleToOverlays();
    repaint();
}

void XovCalderwispAudioProcessorEditor::applyScaleToLookAndFeels()
{
    KestruneEditor::applyScaleToLookAndFeels();

    customLook.scale = scale;
    grSliderLook.scale = scale;
    customSymbolLook.scale = scale;
    resizeHandle.scale = scale;

    display.scale = scale;
    display.repaint();
    display.getPlot().setScale (scale);
    display.getPlot().repaint();

    for (ScalableComponent* c : std::initializer_list<ScalableComponent*> { &display.horizontalRuler, &display.verticalRuler, &display.logo })
    {
        c->scale = display.scale;
        c->repaint();
    }

    // A new scale leaves the display's bounds as they are, so JUCE would not call resized() by
    // itself.
    display.resized();
}

//==============================================================================
namespace
{
    Point<int> roundedDownPosition (const MouseEvent& e)
    {
        // Halves go to the even neighbour, as the default rounding mode does.
        return { (int) std::nearbyint (e.mouseDownPosition.x), (int) std::nearbyint (e.mouseDownPosition.y) };
    }
}

void XovCalderwispAudioProcessorEditor::mouseMove (const MouseEvent& e)
{
    const int W = getWidth(), H = getHeight();
    // Moves over the lower strip with the knobs do not ask the plot for a new frame.
    if (e.x >= 0 && e.y >= 0 && e.x < W && e.y < jmax (0, H - R (160.0f, scale)))
        display.getPlot().openGLContext.triggerRepaint();

    const auto p = roundedDownPosition (e);
    const bool inCorner = cornerResizeZone.contains (p), inRight = rightResizeZone.contains (p),
               inBottom = bottomResizeZone.contains (p);

    // Corner wins over the edges. Right and bottom overlap only inside the corner zone, so their
    // order here and in mouseDown makes no difference.
    if ((inCorner || inRight || inBottom) && ! fullscreen)
        setMouseCursor (inCorner ? MouseCursor::BottomRightCornerResizeCursor
                                 : inRight ? MouseCursor::RightEdgeResizeCursor : MouseCursor::BottomEdgeResizeCursor);
    else
        setMouseCursor (MouseCursor::NormalCursor);
}

void XovCalderwispAudioProcessorEditor::mouseEnter (const MouseEvent&)
{
    display.getPlot().openGLContext.triggerRepaint();
}

void XovCalderwispAudioProcessorEditor::mouseExit (const MouseEvent&)
{
    display.getPlot().openGLContext.triggerRepaint();
}

void XovCalderwispAudioProcessorEditor::mouseDown (const MouseEvent& e)
{
    // A disabled component anywhere up the parent chain suppresses the menu, but the rest of the
    // press is still handled.
    bool enabled = true;
    for (Component* c = this; c != nullptr; c = c->getParentComponent())
        enabled = enabled && c->isEnabled();

    if (enabled && e.mods.isPopupMenu())
    {
        PopupMenu menu;
        showContextMenu (e, menu);
    }

    lastMousePosition = e.getPosition();

    const auto p = roundedDownPosition (e);
    // 0 is the corner, 1 the right edge and 2 the bottom edge. A press outside the zones also
    // gives 0, which has no effect because mouseDrag looks at the mode only while resizeDragActive
    // is set.
    resizeDragMode = cornerResizeZone.contains (p) ? 0 : bottomResizeZone.contains (p) ? 2 : rightResizeZone.contains (p) ? 1 : 0;
    const bool inZone = cornerResizeZone.contains (p) || rightResizeZone.contains (p) || bottomResizeZone.contains (p);
    const bool right = e.mods.isRightButtonDown();
    resizeDragActive = inZone && ! fullscreen && ! right;

    const Rectangle<int> spectrum (display.getX(), display.getY(), display.getWidth(), jmax (0, getHeight() - R (160.0f, scale)));
    auto& plot = display.getPlot();
    // The pressed state needs the left button alone, above the knob area, and no resize drag. It
    // lasts until mouseUp; meanwhile mouseDrag hides the cursor and updateReadouts shows the ruler
    // values.
    plot.setPlotPressed (spectrum.contains (e.getPosition()) && e.mods.isLeftButtonDown() && ! right && ! resizeDragActive);
    plot.openGLContext.triggerRepaint();

    String freeze;
    stateController->getConfigValue ("plot", "freeze", {}, freeze);
    // With the setting at 0, a press holds the curves still until mouseUp: runFrameSteps stops
    // handing new data to the layers. Another number keeps them moving.
    displayFrozen = freeze.getIntValue() == 0 && ! right;
}

void XovCalderwispAudioProcessorEditor::mouseDrag (const MouseEvent& e)
{
    if (resizeDragActive)
    {
        // Steps are relative to the previous event, which works because the editor's top left
        // corner stays put. The position advances even when the size is clamped: at the minimum
        // width, 50 pixels inwards change nothing, and the next 20 outwards widen the editor at
        // once.
        const int dx = e.x - lastMousePosition.x, dy = e.y - lastMousePosition.y;
        const int W = getWidth(), H = getHeight();
        if (resizeDragMode == 0)
            setEditorSizeClamped (W + dx, H + dy);
        else if (resizeDragMode == 1)
            setEditorSizeClamped (W + dx, H);
        else
            setEditorSizeClamped (W, H + dy);
    }
    else if (display.getPlot().isPlotPressed())
    {
        display.getPlot().openGLContext.triggerRepaint();
        setMouseCursor (MouseCursor::NoCursor);
    }

    lastMousePosition = e.getPosition();
}

// Ends whatever the press began, whichever button was released, so no drag, frozen display or
// hidden cursor outlives it.
void XovCalderwispAudioProcessorEditor::mouseUp (const MouseEvent&)
{
    auto& plot = display.getPlot();
    plot.setPlotPressed (false);
    resizeDragActive = false;
    plot.openGLContext.triggerRepaint();
    displayFrozen = false;
    setMouseCursor (MouseCursor::NormalCursor);
}
