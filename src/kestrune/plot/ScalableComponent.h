#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that knows the editor's UI scale. It draws nothing and lays nothing out; its
    subclasses multiply their design lengths by `scale`. */
class ScalableComponent  : public juce::Component
{
public:
    ScalableComponent() = default;
    ~ScalableComponent() override = default;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalableComponent)
};
