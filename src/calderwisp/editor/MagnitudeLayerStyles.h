#pragma once

#include "kestrune/plot/PlotLayer.h"

/** The look of the display's three layers: the filter curve in the accent colour, both spectra
    in a paler accent with a translucent fill, dimmed together while bypassed, the spectra shown
    as the analyser settings say. The product display calls updateLayerStyles when it is laid
    out and whenever the editor's state changes; unchanged styles cost nothing, because each
    style setter regenerates its layer only on a difference. */
struct MagnitudeLayerStyles
{
    /** What the styles depend on. */
    struct State
    {
        float scale = 1.0f;
        /** The product is bypassed. */
        bool dimmed = false;
        bool analyserInShown = false;
        bool analyserOutShown = false;
        juce::Colour spectrumLineColour = MagnitudeLayerStyles::spectrumLineColour();
        juce::Colour spectrumFillColour = MagnitudeLayerStyles::spectrumFillColour();
    };

    /** The theme's light blue accent: the filter curve. */
    static juce::Colour accentColour();
    /** The accent at half saturation: both spectrum lines. */
    static juce::Colour spectrumLineColour();
    /** The spectrum line colour at 0.21 of its alpha: both spectrum fills. */
    static juce::Colour spectrumFillColour();

    /** Styles layer 0 (filter), 1 (input spectrum) and 2 (output spectrum). The filter layer's
        shown flag is left to the owner. */
    static void updateLayerStyles (PlotLayer& filter, PlotLayer& input, PlotLayer& output, const State&);
};
