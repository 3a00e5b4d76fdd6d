#include "kestrune/lookandfeel/BetterSlider.h"

#include "kestrune/core/Parameter.h"
#include "kestrune/lookandfeel/RotaryKnobPainter.h"

#include <cmath>

namespace
{
    constexpr double collapsedRangeWidth = 1.0e-6;
}

BetterSlider::BetterSlider()
    : juce::Slider (juce::String())
{
    setOpaque (false);
    setRepaintsOnMouseActivity (false);
    setBufferedToImage (true);

    ruler.setInterceptsMouseClicks (false, false);
    ruler.setBufferedToImage (true);
}

BetterSlider::~BetterSlider() = default;

//==============================================================================
void BetterSlider::attachToParameter (Parameter* p, int index)
{
    parameter = p;
    parameterIndex = index;

    if (p == nullptr)
        return;

    const bool inverted = isOrientationInverted();
    const auto lo = p->normalise (inverted ? p->getActiveMaximum() : p->getActiveMinimum());
    const auto hi = p->normalise (inverted ? p->getActiveMinimum() : p->getActiveMaximum());

    if (ruler.rangeLow != lo || ruler.rangeHigh != hi)
    {
        ruler.rangeLow = lo;
        ruler.rangeHigh = hi;
        ruler.repaint();
    }

    // A range collapsed to one value (a choice of one, an active range of one value) is no
    // range to JUCE: the knob stays at that value with no room to move.
    const int steps = p->getNumSteps();
    const double high = hi > lo ? (double) hi : (double) lo + collapsedRangeWidth;
    setRange (lo, high, steps >= 2 ? 1.0 / (double) (steps - 1) : 0.0);

    showParameterValue();
    wheelStep = p->getNiceNormalisedStep (true);

    // A double click, or a click with Alt (Option), returns to the parameter's reset value.
    setDoubleClickReturnValue (true, p->normalise (p->getResetValue()), juce::ModifierKeys::altModifier);

    if (steps == 0)
        setTextBoxIsEditable (true);
}

void BetterSlider::showParameterValue()
{
    if (parameter != nullptr)
        setValue (snapValue (parameter->getNormalisedValue(), notDragging), juce::dontSendNotification);
}

void BetterSlider::applySliderMode (int sliderMode, int sensitivity, int incrementMode)
{
    // Outside 1..200 (a damaged settings file) the drag extent would reach zero or below.
    const float e = 1.0f - (float) juce::jlimit (1, 200, sensitivity) / 200.0f;

    setVelocityBasedMode (sliderMode == 0 && incrementMode != 1);
    setMouseDragSensitivity ((int) (e * 800.0f) + 150);
    setVelocityModeParameters ((1.0f - e) * 1.5f + 0.6f, 1, 0.02, false,
                               juce::ModifierKeys::ctrlAltCommandModifiers);
    steppedMode = incrementMode == 1;
}

//==============================================================================
bool BetterSlider::isOrientationInverted() const
{
    return parameter != nullptr && (parameter->getFlags() & Parameter::invertedOrientation) != 0;
}

bool BetterSlider::hasSnapPoints() const
{
    return parameter != nullptr && ! parameter->snapPoints.empty();
}

float BetterSlider::snapPosition (int k) const
{
    return parameter->normalise (parameter->snapPoints[(size_t) k]);
}

float BetterSlider::nearestSnapPosition (float c) const
{
    if (! hasSnapPoints())
        return c;

    // Candidates in order, a later one winning only when strictly closer.
    float nearest = 0.0f;
    float distance = c;

    for (int k = 0; k < (int) parameter->snapPoints.size(); ++k)
    {
        const auto q = snapPosition (k);
        if (std::abs (q - c) < distance)
        {
            nearest = q;
            distance = std::abs (q - c);
        }
    }

    if (std::abs (1.0f - c) < distance)
        nearest = 1.0f;

    return nearest;
}

double BetterSlider::snapValue (double attemptedValue, DragMode)
{
    if (! hasSnapPoints() || ! mouseIsDown)
        return attemptedValue;

    const auto snapModifiers = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier;
    const bool snapModifierHeld = (lastModifiers & snapModifiers) != 0;

    if (steppedMode == snapModifierHeld)
        return attemptedValue;

    return nearestSnapPosition ((float) attemptedValue);
}

double BetterSlider::getSnapStepTarget (float direction) const
{
    const int count = (int) parameter->snapPoints.size();
    const auto c = (float) getValue();
    const auto nearest = nearestSnapPosition (c);

    int index = -1;
    for (int k = 0; k < count && index < 0; ++k)
        if (snapPosition (k) == nearest)
            index = k;

    if (index < 0)
        index = c < 0.5f ? 0 : count - 1;

    // A value between two snap points goes to the nearer one first; one on a point moves on.
    if (direction > 0.0f && c >= snapPosition (index))
        ++index;
    else if (direction < 0.0f && snapPosition (index) >= c)
        --index;

    return snapPosition (juce::jlimit (0, count - 1, index));
}

double BetterSlider::getWheelTarget (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) const
{
    const bool controlHeld = e.mods.isCtrlDown();
    const bool flip = (isOrientationInverted() && steppedMode) != wheel.isReversed;
    const double notch = wheel.deltaY > 0.0f ? 1.0 : -1.0;

    if (steppedMode != controlHeld && hasSnapPoints())
    {
        auto direction = wheel.isSmooth ? 0.0f : (float) notch;
        if (flip)
            direction = -direction;

        return getSnapStepTarget (direction);
    }

    const auto interval = getInterval();
    double d = 0.0;

    if (interval == 0.0)
    {
        d = wheel.isSmooth ? (double) wheel.deltaY * 25.6 : notch;
        d *= wheelStep;

        // Fine steps with Shift; Command (Control on Linux) cancels them.
        if (e.mods.isShiftDown() && ! e.mods.isCommandDown())
            d *= 0.1;
    }
    else
    {
        d = wheel.isSmooth ? 0.0 : notch * interval;
    }

    if (flip)
        d = -d;

    return getValue() + d;
}

//==============================================================================
void BetterSlider::mouseEnter (const juce::MouseEvent&) {}
void BetterSlider::mouseExit (const juce::MouseEvent&)  {}

void BetterSlider::mouseDown (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    lastModifiers = e.mods.getRawFlags();
    juce::Slider::mouseDown (e);
}

void BetterSlider::mouseDrag (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    lastModifiers = e.mods.getRawFlags();

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void BetterSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    mouseIsDown = false;
}

void BetterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // JUCE delivers wheel events to disabled components: pass them on to the parent, as
    // JUCE's own slider does, so a disabled knob never changes its parameter.
    if (! isEnabled())
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // A notch during a drag would open a second gesture inside the first.
    if (wheel.deltaY == 0.0f || mouseIsDown || e.mods.isAnyMouseButtonDown())
        return;

    const auto target = juce::jlimit (getMinimum(), getMaximum(), getWheelTarget (e, wheel));

    // One complete gesture per notch. The drag notification is used rather than the base
    // mouseDown, whose Alt-click path would reset the parameter instead.
    const ScopedDragNotification gesture (*this);
    setValue (snapValue (target, notDragging), juce::sendNotificationSync);
}

void BetterSlider::visibilityChanged() {}
void BetterSlider::modifierKeysChanged (const juce::ModifierKeys&) {}

//==============================================================================
void BetterSlider::paint (juce::Graphics&)
{
    // The knob is drawn over the children (the ruler), in paintOverChildren.
}

void BetterSlider::paintOverChildren (juce::Graphics& g)
{
    juce::Slider::paint (g);

    if (showPointer)
        drawRotaryPointer (g, getWidth(), getHeight() - getTextBoxHeight(), pointerValue, uiScale);

    paintIndicatorDot (g);
}

void BetterSlider::paintIndicatorDot (juce::Graphics& g)
{
    if (! showIndicatorDot || indicatorDotColour.getAlpha() == 0)
        return;

    auto bounds = indicatorDotBounds;

    if (! (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f))
    {
        if (getWidth() == 54)
        {
            bounds = { 15.785714f, 14.285714f, 21.428572f, 21.428572f };
        }
        else
        {
            const auto k = (float) getTextBoxWidth() / 3.5f;
            bounds = { k - 1.0f, k, (float) getWidth() - 2.0f * k, (float) getTextBoxHeight() - 2.0f * k };
        }
    }

    g.setColour (indicatorDotColour);
    g.fillEllipse (bounds);
}

void BetterSlider::resized()
{
    juce::Slider::resized();
    ruler.setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - getTextBoxHeight()));
}

//==============================================================================
double BetterSlider::getValueFromText (const juce::String& text)
{
    float n = 0.0f;

    if (parameter != nullptr && parameter->textWithLabelToNormalisedValue (text, n))
        return n;

    // Unparsable entries change nothing.
    return getValue();
}

juce::String BetterSlider::getTextFromValue (double v)
{
    if (parameter != nullptr)
        return parameter->getTextWithLabelForNormalisedValue ((float) v);

    return juce::String (v, 2);
}
