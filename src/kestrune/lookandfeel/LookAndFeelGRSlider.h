#pragma once

#include "kestrune/lookandfeel/LookAndFeelCustom.h"

/** The product look for knobs of parameters that swing both ways around a middle position:
    the value arc starts at 12 o'clock. */
class LookAndFeelGRSlider  : public LookAndFeelCustom
{
public:
    LookAndFeelGRSlider() = default;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float startAngle, float endAngle, juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelGRSlider)
};
