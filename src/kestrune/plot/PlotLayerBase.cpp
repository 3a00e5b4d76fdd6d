/*
 * Holds a curve layer's ranges and display settings and maps values to vertical pixels. Derived
 * classes supply the curve by overriding generatePixelValues, which setRange and refresh call. The
 * other setters only store, so new offset, centring or inversion needs a refresh to reach the
 * pixel values.
 */
#include "kestrune/plot/PlotLayerBase.h"

#include <cmath>

PlotLayerBase::PlotLayerBase()
{
    setBufferedToImage (true);
    // Fills the logarithms; during base construction the virtual calls inside stop at this class,
    // so no derived override runs yet.
    setRange (-12.0f, 12.0f, 9.0f, 44000.0f);
}

PlotLayerBase::~PlotLayerBase() = default;

void PlotLayerBase::setRange (float newMinValue, float newMaxValue, float newMinFrequency, float newMaxFrequency)
{
    minValue = newMinValue;
    maxValue = newMaxValue;
    minFrequency = newMinFrequency;
    maxFrequency = newMaxFrequency;
    logMinFrequency = std::log (newMinFrequency);
    logMaxFrequency = std::log (newMaxFrequency);
    // Comes last so that an override sees the new ranges and logarithms.
    generatePixelValues();
}

void PlotLayerBase::generatePixelValues() {}

void PlotLayerBase::refresh (bool repaintNow)
{
    generatePixelValues();

    if (repaintNow)
        repaint();
}

void PlotLayerBase::setCentred (bool shouldBeCentred)     { centred = shouldBeCentred; }
void PlotLayerBase::setValueOffset (float offset)         { valueOffset = offset; }
void PlotLayerBase::setUserValue (float value)            { userValue = value; }
float PlotLayerBase::getUserValue() const                 { return userValue; }
void PlotLayerBase::setInverted (bool shouldBeInverted)   { inverted = shouldBeInverted; }
void PlotLayerBase::setDimmed (bool shouldBeDimmed)       { dimmed = shouldBeDimmed; }

float PlotLayerBase::getDisplayAlpha() const
{
    return (shown ? 1.0f : 0.0f) * (dimmed ? 0.4f : 1.0f);
}

void PlotLayerBase::resized() {}

float PlotLayerBase::valueToPixel (float value, float height) const noexcept
{
    // Height 240 over -12..12 gives 10 pixels per unit: centred without offset, value 6 maps to
    // 120 - 60 = 60.
    const float scale = height / (maxValue - minValue);
    const float y = centred ? height * 0.5f - (value + valueOffset) * scale
                            : (value + valueOffset) * scale;
    return inverted ? -y : y;
}
