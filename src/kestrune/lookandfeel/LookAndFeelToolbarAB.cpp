#include "kestrune/lookandfeel/LookAndFeelToolbarAB.h"

#include "kestrune/lookandfeel/LookHelpers.h"

using namespace juce;

std::array<StateLetterPass, 4> getStateLetterPasses (bool brightA, int width, int height,
                                                     float scale, bool isEnabled)
{
    const auto yIndent = jmin (4, roundToInt ((float) height * 0.3f));
    const auto d = scaledLength (5.5f, scale);
    const auto w = width - 2;
    const auto h = height - 2 * yIndent;

    const auto bright = Colour (0xffffffff).withMultipliedAlpha (isEnabled ? 1.0f : 0.5f);
    const auto dim = Colour (0xffffffff).withAlpha ((uint8) (isEnabled ? 0x7f : 0x40));
    const Colour shadow (0x55000000);

    // A left edge of 1 − d centres a letter d pixels left of the button's centre, d + 1 d
    // pixels right of it. The dim "A" of the B/A look has its shadow straight below it.
    return { {
        { "A", shadow,             { brightA ? 2 - d : 1 - d, yIndent + 1, w, h } },
        { "A", brightA ? bright : dim, { 1 - d, yIndent, w, h } },
        { "B", shadow,             { d + 2, yIndent + 1, w, h } },
        { "B", brightA ? dim : bright, { d + 1, yIndent, w, h } },
    } };
}

namespace
{
    void drawStateButton (const LookAndFeelToolbar& look, Graphics& g, ToggleButton& button,
                          bool isDown, bool brightA)
    {
        const auto enabled = button.isEnabled();

        LookHelpers::drawDimmedWhen (g, ! enabled, 0.5f, [&]
        {
            // The toggle state is not consulted: a toggled-on state button is raised.
            look.drawRaisedFace (g, isDown, enabled, button.findColour (TextButton::buttonColourId),
                                 (float) button.getWidth(), (float) button.getHeight());

            g.setFont (look.scaledFont (14.0f));

            for (const auto& pass : getStateLetterPasses (brightA, button.getWidth(), button.getHeight(),
                                                          look.scale, enabled))
            {
                g.setColour (pass.colour);
                g.drawFittedText (pass.letter, pass.area, Justification::centred, 2);
            }
        });
    }
}

void LookAndFeelToolbarAB::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool isDown)
{
    drawStateButton (*this, g, button, isDown, true);
}

void LookAndFeelToolbarBA::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool isDown)
{
    drawStateButton (*this, g, button, isDown, false);
}
