#pragma once

#include "kestrune/lookandfeel/ParamManagerComponent.h"
#include "kestrune/lookandfeel/RotaryRuler.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The slider of the family's editors, bound to one parameter on its normalised scale.

    It takes its range, step grid, reset value and texts from the parameter, steps through the
    parameter's snap points on the wheel and while dragging with Control (or plainly, in the
    stepped mode), and turns each wheel notch into one complete drag gesture. It never writes
    the parameter: its owner listens as a juce::Slider::Listener and writes through the
    processor's editor path, so drags, notches, typed values and resets all arrive the same way. */
class BetterSlider  : public juce::Slider,
                      public ParamManagerComponent
{
public:
    BetterSlider();
    ~BetterSlider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void resized() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    void attachToParameter (Parameter* p, int index) override;

    /** Shows the bound parameter's current value without notifying the listeners, so a change
        that came from elsewhere (the host, a preset) is never written back. */
    void showParameterValue();

    /** The editor's mouse settings: slider mode 0 is velocity dragging, 1 linear; sensitivity
        1..200 sets the drag extent and the velocity response; increment mode 1 is stepped. */
    void applySliderMode (int sliderMode, int sensitivity, int incrementMode);

    /** The nearest of 0, the normalised snap points and 1 to a position; on a tie the earlier
        candidate wins. Unbound or without snap points: the position itself. */
    float nearestSnapPosition (float position) const;

    /** The new value one wheel notch (or smooth scroll) would set, before the slider's own
        range and interval are applied. */
    double getWheelTarget (const juce::MouseEvent&, const juce::MouseWheelDetails&) const;

    RotaryRuler ruler;
    float uiScale = 1.0f;
    double wheelStep = 0.05;
    bool steppedMode = false;
    bool mouseIsDown = false;
    int lastModifiers = 0;
    bool showPointer = false;
    float pointerValue = 0.5f;
    bool showIndicatorDot = false;
    juce::Colour indicatorDotColour { 0x00000000 };
    juce::Rectangle<float> indicatorDotBounds;

protected:
    void paintIndicatorDot (juce::Graphics&);
    bool hasSnapPoints() const;
    float snapPosition (int k) const;
    bool isOrientationInverted() const;

private:
    double getSnapStepTarget (float direction) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterSlider)
};
