/*
 * Checks that BetterTextEditor hands its two constructor arguments to the text editor's name and
 * password character, which are empty by default.
 */
#include "kestrune/lookandfeel/BetterTextEditor.h"

#include <gtest/gtest.h>

TEST (BetterTextEditor, TakesANameAndAPasswordCharacter)
{
    BetterTextEditor plain;
    EXPECT_TRUE (plain.getName().isEmpty());
    EXPECT_EQ (plain.getPasswordCharacter(), 0u);

    BetterTextEditor secret ("presetNameEditor", (juce::juce_wchar) 0x2022);
    EXPECT_EQ (secret.getName(), "presetNameEditor");
    EXPECT_EQ (secret.getPasswordCharacter(), (juce::juce_wchar) 0x2022);
}
