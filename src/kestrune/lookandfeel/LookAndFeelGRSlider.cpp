/*
 * Hands rotary slider drawing unchanged to the inherited paintRotaryKnob; the one choice made here
 * is arcFromCentre as the arc mode.
 */
#include "kestrune/lookandfeel/LookAndFeelGRSlider.h"

#include "kestrune/lookandfeel/RotaryKnobPainter.h"

void LookAndFeelGRSlider::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float startAngle, float endAngle,
                                            juce::Slider& slider)
{
    paintRotaryKnob (g, x, y, width, height, sliderPos, startAngle, endAngle, slider, arcFromCentre);
}
