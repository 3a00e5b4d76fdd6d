#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button that knows the editor's UI scale. */
class ScalableButton  : public juce::Button
{
public:
    ScalableButton() : juce::Button (juce::String()) {}
    ~ScalableButton() override = default;

    float scale = 1.0f;
};

/** The grip in the editor's bottom-right corner: a faint triangle. It takes no clicks; the
    editor's own mouse handlers do the resizing. */
class ResizeHandle  : public ScalableButton
{
public:
    ResizeHandle()              { setInterceptsMouseClicks (false, false); }
    ~ResizeHandle() override = default;

    void resized() override {}

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        juce::Path grip;
        grip.addTriangle (0.0f, h, w, h, w, 0.0f);
        g.setColour (juce::Colour (0x2bffffff));
        g.fillPath (grip);
    }
};
