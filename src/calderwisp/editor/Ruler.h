#pragma once

#include "kestrune/plot/ScalableComponent.h"

#include <vector>

/** The axis labels of the product display, drawn over the plot: the frequency ruler under the
    curves and the level ruler at the left. While the user presses on the spectrum, each shows a
    badge with the frequency or level under the mouse. The grid lines themselves are the plot's.

    A ruler is buffered to an image, so it is drawn again only when its range, Nyquist
    frequency, read-out or dimming changes; it takes no mouse clicks. */
class Ruler  : public ScalableComponent
{
public:
    Ruler();
    ~Ruler() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** One text the ruler draws. */
    struct Label
    {
        juce::String text;
        juce::Rectangle<int> box;
        juce::Colour colour;
        float fontHeight = 15.0f;
        juce::Justification justification { juce::Justification::centred };
    };

    /** The read-out badge: a rounded box with a pointer and its text. */
    struct Badge
    {
        juce::Rectangle<float> box;
        float cornerSize = 2.0f;
        juce::Point<float> pointer[3];
        juce::Colour fill;
        Label label;
    };

    /** What a paint would draw: the labels in order and, when shown, the badge. */
    struct Picture
    {
        std::vector<Label> labels;
        bool hasBadge = false;
        Badge badge;
    };

    /** The ruler's picture for its current state and size (each subclass has its own rule). */
    virtual Picture computePicture() const    { return {}; }

    /** Draws a picture (labels first, then the badge and its text). */
    void paintPicture (juce::Graphics&, const Picture&) const;

    /** The label colour, the read-out text colour and the badge fill, from the theme palette. */
    static juce::Colour labelColour();
    static juce::Colour readoutColour();
    static juce::Colour badgeColour();
    /** Red, green and blue times 1/2.2, truncated; alpha unchanged. */
    static juce::Colour dim (juce::Colour);

    float minFrequency = 20.0f;
    float maxFrequency = 40000.0f;
    float minLevel = -180.0f;
    float maxLevel = 10.0f;
    /** Half the sample rate; 0 until the editor's first frame sets it. */
    float nyquistFrequency = 0.0f;
    float readoutValue = 2.0f;
    bool readoutVisible = false;
    /** Drawn faded while the product is bypassed. */
    bool dimmed = false;

    static constexpr float dimmedAlpha = 0.4f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ruler)
};

/** The frequency labels (10k, 20k, ... and "Nyquist") and the frequency read-out. */
class HorizontalRuler  : public Ruler
{
public:
    void paint (juce::Graphics&) override;
    Picture computePicture() const override;

    /** x of a frequency on the ruler's logarithmic axis, single precision. */
    float frequencyToX (float hz) const noexcept;
};

/** The level labels (0, -10, ...) above the control strip and the level read-out. */
class VerticalRuler  : public Ruler
{
public:
    void paint (juce::Graphics&) override;
    Picture computePicture() const override;

    /** y of a level on the ruler's axis (0 at the top), single precision. */
    float levelToY (float level) const noexcept;
};

/** Draws a text in the SemiBold face at a height, shortened with an ellipsis when it does not
    fit the box. */
void drawRulerText (juce::Graphics&, const juce::String& text, int x, int y, int w, int h,
                    float fontHeight, juce::Justification, juce::Colour);
