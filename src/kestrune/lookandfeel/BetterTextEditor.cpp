#include "kestrune/lookandfeel/BetterTextEditor.h"

BetterTextEditor::BetterTextEditor (const juce::String& name, juce::juce_wchar maskCharacter)
    : juce::TextEditor (name, maskCharacter)
{
}

BetterTextEditor::~BetterTextEditor() = default;

void BetterTextEditor::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);
}

void BetterTextEditor::focusLost (FocusChangeType cause)
{
    // The base handling also tells the listeners that the focus went.
    juce::TextEditor::focusLost (cause);
}
