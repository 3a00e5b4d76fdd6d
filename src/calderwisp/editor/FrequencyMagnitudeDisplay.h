#pragma once

#include "calderwisp/editor/Logo.h"
#include "calderwisp/editor/MagnitudePlot.h"
#include "calderwisp/editor/Ruler.h"
#include "kestrune/plot/ScalableComponent.h"

#include <array>
#include <memory>
#include <vector>

/** The product editor's display: the OpenGL plot with its three curve layers (0 the filter
    curve, 1 the input spectrum, 2 the output spectrum), the frequency ruler under the curves,
    the level ruler at the left and the logo. It keeps the frequency and level range and hands
    it to the plot, the layers and the rulers. It takes no clicks itself; its children may. */
class FrequencyMagnitudeDisplay  : public ScalableComponent,
                                   public juce::ChangeBroadcaster
{
public:
    FrequencyMagnitudeDisplay();
    ~FrequencyMagnitudeDisplay() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Gives the rulers, the plot and the layers a new range; nothing happens when all four
        values are the ones stored. */
    void setRange (float newMinLevel, float newMaxLevel, float newMinFrequency, float newMaxFrequency);

    /** Line widths, colours, dimming and shown flags of the three layers. */
    void updateLayerStyles();

    /** Stores half the sample rate; the display is laid out again when it changed. */
    void setNyquistFrequency (float hz);
    float getNyquistFrequency() const noexcept      { return nyquistFrequency; }

    /** Everything resized places, for a display of W x H at a scale with a range. */
    struct Layout
    {
        juce::Rectangle<int> logo, horizontalRuler, verticalRuler, layerArea, plot;
        /** x of 20 Hz and of 20 kHz, y of -60 dB. */
        float x20Hz = 0, x20kHz = 0, yMinus60 = 0;
        /** As handed to setMask (the plot shrinks insets wider than itself). */
        PlotLayer::Mask gridMask, filterMask, spectrumMask;
    };

    static Layout computeLayout (int width, int height, float scale,
                                 float minLevel, float maxLevel, float minFrequency, float maxFrequency);

    PlotLayer& getLayer (int index) noexcept        { return *layers[(size_t) index]; }
    MagnitudePlot& getPlot() noexcept               { return plot; }

    float getMinFrequency() const noexcept          { return minFrequency; }
    float getMaxFrequency() const noexcept          { return maxFrequency; }
    float getMinLevel() const noexcept              { return minLevel; }
    float getMaxLevel() const noexcept              { return maxLevel; }

private:
    std::array<std::unique_ptr<PlotLayer>, 3> layers;

public:
    MagnitudePlot plot;

    float nyquistFrequency = 0.0f;
    /** The output spectrum handed to layer 2 (input spectrum plus filter curve, in dB). */
    std::vector<double> outputSpectrum;
    bool analyserInShown = true;
    bool analyserOutShown = false;
    bool dimmed = false;
    juce::Colour spectrumLineColour, spectrumFillColour;

private:
    float minFrequency = 8000.0f, maxFrequency = 500000.0f, minLevel = -180.0f, maxLevel = 10.0f;

public:
    HorizontalRuler horizontalRuler;
    VerticalRuler verticalRuler;
    Logo logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyMagnitudeDisplay)
};
