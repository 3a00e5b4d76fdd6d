#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The one-line name field of the family's name dialogs. Its owner configures it with the
    ordinary juce::TextEditor settings (length limit, allowed characters, font, look). */
class BetterTextEditor  : public juce::TextEditor
{
public:
    /** maskCharacter is shown in place of every typed character (a password field); 0 for none. */
    explicit BetterTextEditor (const juce::String& name = juce::String(),
                               juce::juce_wchar maskCharacter = 0);
    ~BetterTextEditor() override;

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterTextEditor)
};
