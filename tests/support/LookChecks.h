#pragma once

// Checks that the look tests share: what the family's base look draws for each look.

#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport
{
    /** A menu ground of width × height: the fill; with a frame, a one-pixel black frame at alpha
        0x33 and a white line at edgeAlpha along the top (and down the left side). */
    inline void expectMenuGround (juce::LookAndFeel& look, int width, int height, juce::uint32 fill,
                                  bool framed, juce::uint8 edgeAlpha = 0, bool leftEdgeLit = false)
    {
        const auto drawn = RecordingRenderer::draw (width, height, [&] (juce::Graphics& g)
        {
            look.drawPopupMenuBackground (g, width, height);
        });

        const auto w = (float) width, h = (float) height;
        const auto fills = drawn.pathFills();
        ASSERT_EQ (fills.size(), framed ? (leftEdgeLit ? 4u : 3u) : 1u);
        EXPECT_EQ (drawn.events.size(), fills.size());
        EXPECT_EQ (fills[0].colour().getARGB(), fill);
        EXPECT_EQ (fills[0].pixelPath().getBounds(), juce::Rectangle<float> (w, h));

        if (! framed)
            return;

        EXPECT_EQ (fills[1].colour().getARGB(), 0x33000000u);
        EXPECT_TRUE (fills[1].covers ({ 0.5f, h / 2.0f }));
        EXPECT_TRUE (fills[1].covers ({ w - 0.5f, h / 2.0f }));
        EXPECT_TRUE (fills[1].covers ({ w / 2.0f, h - 0.5f }));
        EXPECT_FALSE (fills[1].covers ({ 1.5f, h / 2.0f }));

        const auto lit = juce::Colours::white.withAlpha (edgeAlpha).getARGB();
        EXPECT_EQ (fills[2].colour().getARGB(), lit);
        EXPECT_EQ (fills[2].pixelPath().getBounds(), juce::Rectangle<float> (0.0f, -0.5f, w, 1.0f));

        if (leftEdgeLit)
        {
            EXPECT_EQ (fills[3].colour().getARGB(), lit);
            EXPECT_EQ (fills[3].pixelPath().getBounds(), juce::Rectangle<float> (-0.5f, 1.0f, 1.0f, h - 2.0f));
        }
    }

    /** The text box a look makes for a combo box is a plain label: no name, no text. */
    inline void expectPlainComboTextBox (juce::LookAndFeel& look, juce::ComboBox& box)
    {
        const std::unique_ptr<juce::Label> textBox (look.createComboBoxTextBox (box));
        ASSERT_NE (textBox, nullptr);
        EXPECT_TRUE (textBox->getName().isEmpty());
        EXPECT_TRUE (textBox->getText().isEmpty());
    }
}
