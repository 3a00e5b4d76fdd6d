#pragma once

#include "kestrune/lookandfeel/ScalableLookAndFeel.h"
#include "kestrune/lookandfeel/SharedFonts.h"

#include <optional>

/** The base of the family's four main looks (context menu, toolbar, overlay, product): it draws
    their pop-up menus, the texts of their combo boxes, their label fonts and their tooltips,
    from the sizes, fonts and colours each look hands it in a Style, and sizes toggles to their
    texts without a tick box. Every font is an Open Sans
    face of the shared fonts. A look overrides only what it draws its own way. */
class KestruneLookAndFeel  : public juce::ScalableLookAndFeel
{
public:
    /** A design length: the integer part of the length times the look's scale, or of the
        length itself where the look does not scale it. */
    struct Length
    {
        float design = 0.0f;
        bool followsScale = true;
    };

    /** A font on a shared Open Sans face; its height follows the look's scale unless said. */
    struct FontSpec
    {
        SharedFonts::Slot face = SharedFonts::regular;
        float height = 14.0f;
        bool followsScale = true;
    };

    /** Over the menu's fill: a one-pixel black frame and white lines along the top edge (and
        down the left one), each at the alpha given; 0 draws none. */
    struct MenuGround
    {
        juce::uint8 frameAlpha = 0;
        juce::uint8 edgeAlpha = 0;
        bool leftEdgeLit = false;
    };

    /** Pop-up menu items as the family draws them: a separator of two one-pixel rows across the
        middle; an item with its icon or tick in a column of 5/4 of the row height, the text
        centred-left and its shortcut right-aligned. */
    struct MenuItems
    {
        Length separatorInset { 4.0f, false };      // left and right
        juce::uint32 separatorShade = 0x20000000, separatorLight = 0x10ffffff;
        Length iconInset { 5.5f };
        bool fontFitsRow = true;                    // the font shrinks to the row height / 1.3
        Length textEndGap { 3.0f, false };          // between the text area and the row's end
        std::optional<FontSpec> shortcutFont;       // none: the item's font, 0.75 high, 0.95 wide
    };

    /** What `getIdealPopupMenuItemSize` answers. */
    struct ItemSizes
    {
        Length separatorWidth { 50.0f, false };
        Length separatorHeight { 10.0f, false };    // when the menu gives no standard item height
        std::optional<FontSpec> font;               // the measuring font; none: the menu font
        bool fontFitsStandardHeight = true;         // it shrinks to the standard height / 1.3
        bool rowTakesStandardHeight = false;        // a standard height given is the row height
        float rowPerFontHeight = 1.5f;              // else the row is this many font heights
    };

    /** The combo box's text label: its font and its place inside the box. */
    struct ComboText
    {
        std::optional<FontSpec> font;               // none: Regular at min (15, 0.85 × box height), not scaled
        Length left { 1.0f, false }, top { 1.0f, false };
        Length widthLess { 2.0f, false }, heightLess { 2.0f, false };
        bool takesBoxJustification = false;
    };

    /** Tooltip texts, laid out in lines of balanced lengths; the tip opens at the origin, the
        layout's size plus the padding. */
    struct Tooltips
    {
        juce::Justification justification = juce::Justification::centred;
        FontSpec font { SharedFonts::regular, 14.0f, false };
        Length maximumWidth { 200.0f, false };
        Length padding { 6.0f, false };
    };

    /** A look's sizes, fonts and colours for what this base draws. The defaults are the
        context-menu look's, the family's plain light menu. */
    struct Style
    {
        FontSpec menuFont;
        MenuGround menuGround;
        MenuItems menuItems;
        ItemSizes itemSizes;
        ComboText comboText;
        FontSpec labelFont { SharedFonts::regular, 14.0f, false };
        Tooltips tooltips;
    };

    /** The shared Open Sans Regular typeface, whatever the font asks for. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** A toggle as wide as its text in a plain font of min (0.6 × height, 13), rounded up, plus
        min (height, 24) for the tick and 8. */
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;

    /** No tick box is drawn. */
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColourToUse) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** A tooltip text laid out in the look's tooltip font and the given colour. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

protected:
    explicit KestruneLookAndFeel (const Style& styleToUse);

    int length (Length designLength) const noexcept;
    juce::Font makeFont (const FontSpec& spec) const;

    const Style lookStyle;

private:
    JUCE_DECLARE_NON_COPYABLE (KestruneLookAndFeel)
};
