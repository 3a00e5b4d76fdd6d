/*
 * Runs looks, widgets and audio processors through different orders of destruction while they draw
 * with one shared set of fonts. A ProductPanel paints into an image without a window, which builds
 * the fonts on demand, and the fonts go when the last living TestProduct goes, even if a panel is
 * still open. The cases destroy the processor first, the panels first, or one of two panels while
 * the other keeps drawing. The fixture clears the default look and the fonts afterwards, because
 * both are shared by the whole process.
 */
#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/LookAndFeelCustom.h"
#include "kestrune/lookandfeel/LookAndFeelCustomSymbol.h"
#include "kestrune/lookandfeel/LookAndFeelGRSlider.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/kestrune/TestProduct.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Owns its looks as the product editor does: declared before the widgets that use them.
    class ProductPanel : public juce::Component
    {
    public:
        ProductPanel()
        {
            // The default look is process-wide, so this pointer outlives the constructor and has
            // to be replaced or cleared once knobLook is destroyed.
            juce::ScalableLookAndFeel::makeDefaultLook (&knobLook);

            for (auto* knob : { &freq, &mix })
            {
                knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
                knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
                knob->setRange (0.0, 1.0);
                knob->setValue (0.4);
                knob->setLookAndFeel (&knobLook);
                addAndMakeVisible (knob);
            }

            gain.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            gain.setLookAndFeel (&centreLook);
            addAndMakeVisible (gain);

            fullScreen.setButtonText (makeIconText (IconGlyph::desktop));
            fullScreen.setLookAndFeel (&symbolLook);
            addAndMakeVisible (fullScreen);

            bypass.setLookAndFeel (&knobLook);
            addAndMakeVisible (bypass);

            // Comes last because setSize() calls resized(), which places the children set up
            // above.
            setSize (400, 200);
        }

        ~ProductPanel() override
        {
            // Detaches the widgets while the looks still exist: the body runs before the members
            // are destroyed, and JUCE asserts in debug builds when a look dies while something
            // still refers to it.
            for (auto* c : getChildren())
                c->setLookAndFeel (nullptr);
        }

        void setScale (float scale)
        {
            knobLook.scale = centreLook.scale = symbolLook.scale = scale;
            // The panel keeps its size when the scale changes, so JUCE would not call resized() by
            // itself.
            resized();
        }

        void resized() override
        {
            freq.setBounds (0, 0, 109, 109);
            mix.setBounds (110, 0, 109, 109);
            gain.setBounds (220, 0, 80, 80);
            fullScreen.setBounds (300, 0, 40, 30);
            bypass.setBounds (0, 120, 120, 30);
        }

        void paintInto (juce::Image& image)
        {
            juce::Graphics g (image);
            paintEntireComponent (g, true);
        }

    private:
        LookAndFeelCustom knobLook;
        LookAndFeelGRSlider centreLook;
        LookAndFeelCustomSymbol symbolLook;

        juce::Slider freq { "Freq" }, mix { "Mix" }, gain { "Gain" };
        juce::ToggleButton fullScreen;
        juce::TextButton bypass { "Bypass" };
    };

    class LookLifecycleTest : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            juce::ScalableLookAndFeel::makeDefaultLook (nullptr);
            SharedFonts::releaseInstance();
        }

        juce::Image image { juce::Image::ARGB, 400, 200, true };
    };
}

TEST_F (LookLifecycleTest, ProcessorsGoBeforeTheLooks)
{
    auto processor = std::make_unique<testsupport::TestProduct>();
    auto panel = std::make_unique<ProductPanel>();

    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        panel->setScale (scale);
        panel->paintInto (image);
    }

    EXPECT_TRUE (SharedFonts::hasInstance());
    // The last processor takes the fonts with it although the panel is still open.
    processor.reset();
    EXPECT_FALSE (SharedFonts::hasInstance());

    // The panel keeps drawing: the fonts are built again on demand.
    panel->paintInto (image);
    EXPECT_TRUE (SharedFonts::hasInstance());

    // Its default look goes with it; JUCE falls back to its own.
    panel.reset();
    // The cast gives null for a look that is not a LookAndFeelCustom, and null differs from the
    // address on the right. Were a custom look still the default, both sides would be the same
    // object.
    EXPECT_NE (dynamic_cast<LookAndFeelCustom*> (&juce::LookAndFeel::getDefaultLookAndFeel()),
               &juce::LookAndFeel::getDefaultLookAndFeel()) ;

    // The repaint rebuilt the fonts with no processor alive, so a new one comes and goes to show
    // that its end releases fonts it did not build.
    auto later = std::make_unique<testsupport::TestProduct>();
    later.reset();
    EXPECT_FALSE (SharedFonts::hasInstance());
}

TEST_F (LookLifecycleTest, LooksGoBeforeTheProcessors)
{
    auto first = std::make_unique<testsupport::TestProduct>();
    auto second = std::make_unique<testsupport::TestProduct>();

    {
        ProductPanel panel;
        panel.paintInto (image);
    }

    // A second editor after the first one closed.
    {
        ProductPanel panel;
        panel.setScale (1.5f);
        panel.paintInto (image);
    }

    // The second processor is still alive, so the first to go must leave the fonts in place.
    first.reset();
    EXPECT_TRUE (SharedFonts::hasInstance());
    second.reset();
    EXPECT_FALSE (SharedFonts::hasInstance());

    // Plain fonts no longer hold on to the released typefaces.
    EXPECT_NE (juce::Font (14.0f).getTypefacePtr(), nullptr);
}

TEST_F (LookLifecycleTest, TwoPanelsShareFontsAndTheIconTypeface)
{
    auto processor = std::make_unique<testsupport::TestProduct>();
    const auto icons = getIconTypeface();

    auto one = std::make_unique<ProductPanel>();
    auto two = std::make_unique<ProductPanel>();   // the newer one is now the default look
    one->paintInto (image);
    two->paintInto (image);

    // A changed address after the first panel closes would mean that the font set had been
    // replaced.
    const auto* fonts = SharedFonts::getInstance();
    one.reset();
    two->paintInto (image);
    EXPECT_EQ (SharedFonts::getInstance(), fonts);

    two.reset();
    processor.reset();
    EXPECT_FALSE (SharedFonts::hasInstance());
    // The icon typeface does not go with the font set: the same one is returned after the release.
    EXPECT_EQ (getIconTypeface(), icons);
}
