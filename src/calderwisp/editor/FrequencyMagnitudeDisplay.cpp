/*
 * Lays out the display and keeps its parts in step. The constructor builds three plot layers,
 * which this class owns while the plot is given plain pointers to them. computeLayout turns size,
 * scale and range into positions and masks without touching a component, and resized applies the
 * result. setRange passes a new range to the rulers, the plot and the layers, and
 * updateLayerStyles hands the current flags and colours to MagnitudeLayerStyles. A changed flag or
 * colour reaches the layers once updateLayerStyles or resized runs.
 */
#include "calderwisp/editor/FrequencyMagnitudeDisplay.h"

#include "calderwisp/editor/MagnitudeLayerStyles.h"
#include "kestrune/lookandfeel/ThemePalette.h"

#include <cmath>

namespace
{
    // The cast drops the fraction, so a length of 30.5 gives 30 at scale 1 and 45 at scale 1.5.
    int u (float v, float s) noexcept   { return (int) (v * s); }

    PlotLayer::Mask makeMask (int leftFade, int rightFade, int topFade, int bottomFade, int left, int right, int top, int bottom)
    {
        PlotLayer::Mask m;
        m.leftFade = leftFade; m.rightFade = rightFade; m.topFade = topFade; m.bottomFade = bottomFade;
        m.left = left; m.right = right; m.top = top; m.bottom = bottom;
        return m;
    }

    void applyMask (PlotLayer& layer, const PlotLayer::Mask& m)
    {
        layer.setMask (m.leftFade, m.rightFade, m.topFade, m.bottomFade, m.left, m.right, m.top, m.bottom);
    }
}

FrequencyMagnitudeDisplay::FrequencyMagnitudeDisplay()
{
    setInterceptsMouseClicks (false, true);

    const auto line = ThemePalette::get (17).withMultipliedSaturation (0.5f);
    spectrumLineColour = line;
    spectrumFillColour = line.withMultipliedAlpha (0.21f);

    for (size_t i = 0; i < layers.size(); ++i)
    {
        auto layer = std::make_unique<PlotLayer>();
        layer->setRange (minLevel, maxLevel, minFrequency, maxFrequency);
        layer->setCentred (false);
        layer->setInverted (true);
        layer->setValueOffset (-10.0f);
        layer->slopeMode = 4;
        layer->interpolate = true;
        // Just the two spectra are filled; layer 0, the filter curve, stays a bare line.
        layer->setFillStyle (i != 0, spectrumFillColour);
        layer->setBufferedToImage (false);
        // The plot gets the raw pointer before the unique_ptr moves into the array; the move
        // leaves the object's address unchanged, so the pointer stays good.
        plot.addLayer (layer.get());
        layer->shown = true;
        layers[i] = std::move (layer);
    }

    plot.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (plot);
    plot.addAndMakeVisible (horizontalRuler);
    plot.addAndMakeVisible (verticalRuler);
    plot.addAndMakeVisible (logo);
}

FrequencyMagnitudeDisplay::~FrequencyMagnitudeDisplay()
{
    // The context goes before the children it draws and the layers it reads.
    plot.shutdownOpenGL();
}

//==============================================================================
FrequencyMagnitudeDisplay::Layout FrequencyMagnitudeDisplay::computeLayout (int W, int H, float s,
                                                                            float minL, float maxL, float minF, float maxF)
{
    Layout l;
    const float logMin = std::log (minF);
    const float span = std::log (maxF) / logMin - 1.0f;
    // A position is (ln f - ln minF) / (ln maxF - ln minF) of the width, written with both parts
    // divided by ln minF, so minF must be positive and not 1. For 8000 to 500000 Hz, 20 Hz lands
    // at about -1.45 W, left of the display, and 20 kHz at about 0.22 W.
    const auto x = [&] (float logF) { return (logF / logMin - 1.0f) / span * (float) W; };
    l.x20Hz = x (2.995732307f);
    l.x20kHz = x (9.903487205f);
    // Linear in dB from the bottom edge up: with levels from -180 to 10 this gives 70/190 of H,
    // about 0.37 H from the top. minL must not be 0, as it divides.
    l.yMinus60 = (float) H - (-60.0f / minL - 1.0f) / (maxL / minL - 1.0f) * (float) H;

    l.logo = { u (2.5f, s), H - u (148.5f, s), u (150.5f, s), u (148.5f, s) };
    l.horizontalRuler = { u (0.5f, s), H - u (156.5f, s), W, u (26.5f, s) };
    l.verticalRuler = { u (4.5f, s), 0, u (52.5f, s), H };
    const int r = u (0.5f, s);
    l.layerArea = { r, r, W - r, H - r };
    l.plot = { 0, 0, W, H };

    l.gridMask = makeMask (u (30.5f, s), u (20.5f, s), u (30.5f, s), u (50.5f, s),
                           u (46.5f, s), u (20.5f, s), u (10.5f, s), u (150.5f, s));
    l.filterMask = makeMask (u (100.5f, s), u (50.5f, s), u (0.5f, s), u (50.5f, s),
                             u (26.5f, s), u (0.5f, s), u (0.5f, s), u (154.5f, s));
    l.spectrumMask = makeMask (u (60.5f, s), u (50.5f, s), u (0.5f, s), u (50.5f, s),
                               u (36.5f, s), u (0.5f, s), u (0.5f, s), u (154.5f, s));
    return l;
}

void FrequencyMagnitudeDisplay::resized()
{
    const auto l = computeLayout (getWidth(), getHeight(), scale, minLevel, maxLevel, minFrequency, maxFrequency);

    plot.setDividerPositions (l.x20Hz, l.x20kHz, l.yMinus60);
    logo.setBounds (l.logo);
    horizontalRuler.setBounds (l.horizontalRuler);
    verticalRuler.setBounds (l.verticalRuler);

    // Compared before setLayerArea replaces the old area.
    const bool areaChanged = plot.getLayerArea() != l.layerArea;
    plot.setLayerArea (l.layerArea);
    if (plot.getBounds() == l.plot)
    {
        // setBounds with unchanged bounds does not call resized, so a new layer area alone has to
        // trigger it by hand.
        if (areaChanged)
            plot.resized();
    }
    else
    {
        plot.setBounds (l.plot);
    }
    // Comes after the plot has its new size, because the grid and marker lines are computed from
    // it.
    plot.rebuildLayerBuffers();
    updateLayerStyles();

    const auto& g = l.gridMask;
    plot.setMask (g.leftFade, g.rightFade, g.topFade, g.bottomFade, g.left, g.right, g.top, g.bottom);
    applyMask (*layers[0], l.filterMask);
    applyMask (*layers[1], l.spectrumMask);
    applyMask (*layers[2], l.spectrumMask);
}

void FrequencyMagnitudeDisplay::setRange (float newMinLevel, float newMaxLevel, float newMinFrequency, float newMaxFrequency)
{
    if (newMinLevel == minLevel && newMaxLevel == maxLevel && newMinFrequency == minFrequency && newMaxFrequency == maxFrequency)
        return;

    minLevel = newMinLevel;
    maxLevel = newMaxLevel;
    minFrequency = newMinFrequency;
    maxFrequency = newMaxFrequency;

    for (Ruler* ruler : { static_cast<Ruler*> (&verticalRuler), static_cast<Ruler*> (&horizontalRuler) })
    {
        // A ruler that already holds the range is not repainted.
        if (ruler->minLevel != minLevel || ruler->maxLevel != maxLevel
            || ruler->minFrequency != minFrequency || ruler->maxFrequency != maxFrequency)
        {
            ruler->minLevel = minLevel;
            ruler->maxLevel = maxLevel;
            ruler->minFrequency = minFrequency;
            ruler->maxFrequency = maxFrequency;
            ruler->repaint();
        }
    }

    plot.setFrequencyRange (minFrequency, maxFrequency);
    plot.setValueRange (minLevel, maxLevel);
    // The grid is rebuilt from the plot's own range, so both setters above have to run first.
    plot.rebuildLayerBuffers();
    plot.repaint();

    for (int i : { 1, 2, 0 })
        layers[(size_t) i]->setRange (minLevel, maxLevel, minFrequency, maxFrequency);
}

void FrequencyMagnitudeDisplay::updateLayerStyles()
{
    MagnitudeLayerStyles::State state;
    state.scale = scale;
    state.dimmed = dimmed;
    state.analyserInShown = analyserInShown;
    state.analyserOutShown = analyserOutShown;
    state.spectrumLineColour = spectrumLineColour;
    state.spectrumFillColour = spectrumFillColour;
    MagnitudeLayerStyles::updateLayerStyles (*layers[0], *layers[1], *layers[2], state);
}

void FrequencyMagnitudeDisplay::setNyquistFrequency (float hz)
{
    if (hz == nyquistFrequency)
        return;

    nyquistFrequency = hz;
    resized();
}
