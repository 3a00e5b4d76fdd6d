#pragma once

#include "kestrune/editor/AbstractOverlay.h"

/** An overlay drawn as a framed window: a light grey panel with a soft shadow along its top
    edge, a standard geometry that follows the UI scale, and a title (which the dialog window
    that shows it puts in its title bar). The base of every dialog overlay.

    The geometry is the same whatever size a subclass gives itself: subclasses place their texts
    from contentBounds and contentMargin. */
class WindowOverlay  : public AbstractOverlay
{
public:
    explicit WindowOverlay (const juce::String& title);

    /** The frame; the title is not drawn here. */
    virtual void paintWindowFrame (juce::Graphics& g, const juce::String& titleText);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override {}

    /** The base behaviour, then the scale of buttonLook and symbolLook follow in every case. */
    void setScale (float newScale) override;

    const juce::String& getTitle() const noexcept       { return title; }

    /** The standard geometry at a scale: what resized() computes. */
    struct Geometry
    {
        int windowWidth, windowHeight, margin, contentMargin;
        juce::Rectangle<int> windowArea, contentBounds;
    };

    static Geometry computeGeometry (float scale) noexcept;

    const juce::Rectangle<int>& getWindowArea() const noexcept      { return windowArea; }
    const juce::Rectangle<int>& getContentBounds() const noexcept   { return contentBounds; }
    int getContentMargin() const noexcept                           { return contentMargin; }

protected:
    juce::String title;
    int windowWidth = 0;
    int windowHeight = 0;
    int margin = 0;

    /** x and y are the insets of the press test of mouseDown (both 0). */
    juce::Rectangle<int> windowArea;
    int contentMargin = 0;
    juce::Rectangle<int> contentBounds;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowOverlay)
};
