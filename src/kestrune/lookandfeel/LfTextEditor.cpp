/*
 * Paints text editors and labels for two overlay looks. LfTextEditor fills in its colours as soon
 * as it is constructed, whereas LfBubbleTextEditor has a defaulted constructor and depends on a
 * table applied later. Both hand out the same label font, and the bubble look also draws its
 * labels with it.
 */
#include "kestrune/lookandfeel/LfTextEditor.h"

#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/SharedFonts.h"

using namespace juce;

LfTextEditor::LfTextEditor()
{
    applyColourTable (makeFullColourTable (LookColourScheme::textEditor));
}

void LfTextEditor::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor&)
{
    g.setColour (Colour (0xffeeeeee));
    g.fillRect (Rectangle<float> ((float) width, (float) height));
}

void LfTextEditor::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor&)
{
    // Alpha is zero, so the rectangle drawn next leaves nothing visible.
    g.setColour (Colour (0x00000000));
    g.drawRect (0, 0, width, height, 1);
}

void LfTextEditor::drawLabel (Graphics& g, Label& label)
{
    drawFramedLabel (g, label, label.getMinimumHorizontalScale());
}

Font LfTextEditor::getLabelFont (Label&)
{
    return SharedFonts::getRegular (scaledFont (15.0f));
}

//==============================================================================
void LfBubbleTextEditor::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor&)
{
    g.setColour (Colour (0xffffffff));
    g.fillRect (0, 0, width, height);
}

void LfBubbleTextEditor::drawTextEditorOutline (Graphics&, int, int, TextEditor&)
{
}

void LfBubbleTextEditor::drawLabel (Graphics& g, Label& label)
{
    // A label in edit mode gets only its frame here; its text is painted just in the other branch.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
            g.setColour (label.findColour (Label::outlineColourId));
    }
    else
    {
        // Always black, enabled or not.
        const auto font = SharedFonts::getRegular (scaledFont (15.0f));

        g.setFont (font);
        g.setColour (Colour (0xff000000));
        // The line limit is the number of whole font heights that fit, but at least one: a label
        // 40 high with a font 15 high gives 2.
        g.drawFittedText (label.getText(), 0, 0, label.getWidth(), label.getHeight(),
                          label.getJustificationType(),
                          jmax (1, (int) ((float) label.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    }

    g.drawRect (label.getLocalBounds(), 1);
}

Font LfBubbleTextEditor::getLabelFont (Label&)
{
    return SharedFonts::getRegular (scaledFont (15.0f));
}
