/*
 * Derives the curve colours from one theme entry and applies them with the state's scale and
 * flags. accentColour feeds spectrumLineColour, which feeds spectrumFillColour. updateLayerStyles
 * reads the accent afresh for the filter but takes the spectrum colours from the State, whose
 * defaults come from the same chain.
 */
#include "calderwisp/editor/MagnitudeLayerStyles.h"

#include "kestrune/lookandfeel/ThemePalette.h"

juce::Colour MagnitudeLayerStyles::accentColour()
{
    return ThemePalette::get (17);
}

juce::Colour MagnitudeLayerStyles::spectrumLineColour()
{
    return accentColour().withMultipliedSaturation (0.5f);
}

juce::Colour MagnitudeLayerStyles::spectrumFillColour()
{
    return spectrumLineColour().withMultipliedAlpha (0.21f);
}

void MagnitudeLayerStyles::updateLayerStyles (PlotLayer& filter, PlotLayer& input, PlotLayer& output, const State& state)
{
    filter.setLineStyle (true, accentColour(), 1.25f * state.scale);
    input.setLineStyle (true, state.spectrumLineColour, 0.9f * state.scale);
    output.setLineStyle (true, state.spectrumLineColour, 0.9f * state.scale);
    output.setFillStyle (true, state.spectrumFillColour);
    input.setFillStyle (true, state.spectrumFillColour);

    for (auto* layer : { &filter, &input, &output })
        layer->setDimmed (state.dimmed);

    input.shown = state.analyserInShown;
    output.shown = state.analyserOutShown;
}
