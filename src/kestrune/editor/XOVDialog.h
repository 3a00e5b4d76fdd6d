#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The small desktop window that shows one dialog overlay as its owned content: a title bar with
    a close button only, not resizable, no entry in the task bar. Its title bar and button are
    drawn by the process default look.

    The close button does not close the window: it tells the listeners, last added first, and
    one of them (the editor) deletes the window. */
class XOVDialog  : public juce::DocumentWindow
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The close button of the window was pressed. The listener may delete the window. */
        virtual void dialogClosed (XOVDialog* dialog) = 0;
    };

    explicit XOVDialog (const juce::String& title);
    ~XOVDialog() override;

    /** Adds a listener unless it is there already; not owned. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** A new scale sets the title bar to int (30.5 × scale) and lays the window out again; the
        same scale as before does nothing (the first call always applies). */
    void setScale (float newScale);

    /** The scale last applied, if any. */
    std::optional<float> getScale() const noexcept      { return scale; }

    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override;

    /** What setScale makes the title bar at a scale. */
    static int titleBarHeightFor (float scale) noexcept { return (int) (30.5f * scale); }

private:
    juce::Array<Listener*> listeners;
    std::optional<float> scale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XOVDialog)
};
