#pragma once

#include "kestrune/lookandfeel/LookAndFeelOverlay.h"

/** The overlay look for editable text fields and their labels: a light grey ground, no
    visible outline, a larger label font. */
class LfTextEditor  : public LookAndFeelOverlay
{
public:
    LfTextEditor();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LfTextEditor)
};

/** The overlay look for the text field of the hover-help tip: a white field without outline
    and black labels. Its owner applies the short bubble colour table after construction:
        look.applyColourTable (makeShortColourTable (LookColourScheme::bubbleTextEditor)); */
class LfBubbleTextEditor  : public LookAndFeelOverlay
{
public:
    LfBubbleTextEditor() = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LfBubbleTextEditor)
};
