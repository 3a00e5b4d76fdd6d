#pragma once

#include "kestrune/editor/AbstractOverlay.h"
#include "kestrune/lookandfeel/LfTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DynamicHelpOverlay;

/** One registered hover-help area. */
struct HelpItem
{
    /** Where the tip goes: automatic, or on one side of the area. */
    enum Placement
    {
        automatic = -1,
        below = 0,
        left = 1,
        above = 2,
        right = 3,
        belowCentreLine = 4
    };

    juce::Rectangle<int> area;      // in the overlay's (= the editor's) coordinates
    juce::String id;                // key into the help documents
    int placement = below;
};

//==============================================================================
/** What the hover help reads of the desktop: keyboard focus, the mouse and the displays. The
    real one asks JUCE; tests install a scripted one so that a poll can be stepped by calling
    the overlay's timer callback directly. */
class HelpDesktop
{
public:
    virtual ~HelpDesktop() = default;

    /** True while the window that holds the component has the keyboard focus. */
    virtual bool hasKeyboardFocus (juce::Component& overlay);

    /** The desktop's running counts of mouse clicks and wheel movements. */
    virtual int getMouseClickCounter();
    virtual int getMouseWheelCounter();

    /** The mouse position on the screen. */
    virtual juce::Point<float> getMousePosition();
    virtual bool isAnyMouseButtonDown();

    /** Every display's area without menu bar and dock, in screen coordinates. */
    virtual juce::Array<juce::Rectangle<int>> getDisplayUserAreas();

    /** The desktop the hover help uses unless told otherwise. */
    static HelpDesktop& getReal();
};

//==============================================================================
/** The tip of the hover help: a bubble with a bold title over a wrapped description, and a
    small pointer towards the area it explains. It is a window of its own on the desktop,
    placed beside the area; clicks and keys go through it. */
class DynamicHelpTip  : public juce::Component
{
public:
    explicit DynamicHelpTip (DynamicHelpOverlay& owner);
    ~DynamicHelpTip() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    /** Sizes the bubble for the description and answers where it goes, in the owner's
        coordinates (without the shadow margin). Moves `descriptionEditor` into place and
        updates `pointerShift`. */
    juce::Rectangle<int> placeNearTarget();

    /** The side the pointer is drawn on, seen from the bubble, for the tip's present bounds
        and target; none when the tip lies wholly inside the target. Both in screen
        coordinates. */
    enum class PointerSide { none, left, right, above, below };
    static PointerSide choosePointerSide (juce::Rectangle<int> tipOnScreen, juce::Rectangle<int> targetOnScreen);

    /** floor (v x fontScale + 0.5) */
    int rounded (float v) const noexcept;

    juce::Point<int> pointerShift;
    LfBubbleTextEditor bubbleTextLook;
    juce::TextEditor descriptionEditor;
    juce::String title;
    int placement = HelpItem::below;
    juce::Rectangle<int> targetArea;
    int maxTextWidth = 300;
    DynamicHelpOverlay* owner = nullptr;
    float fontScale = 1.0f;

private:
    juce::Path makeBubble (PointerSide side) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicHelpTip)
};

//==============================================================================
/** The hover help: an invisible overlay over the whole editor that lets every mouse event
    through. Every 100 ms it looks where the pointer is; after a short rest on a registered
    area it shows the area's tip, and a shown tip follows the pointer from area to area at
    once. A click, a wheel movement, leaving all areas or losing the focus hides it.

    Titles and descriptions come from five documents, consulted in this order, a later one
    that knows the id replacing what an earlier one gave: the product's XML, the family's XML,
    the product's JSON, the family's JSON and the user's JSON file. */
class DynamicHelpOverlay  : public AbstractOverlay,
                            public juce::Timer
{
public:
    /** Loads the family's XML document; the product's documents stay empty until the owner
        sets them. */
    explicit DynamicHelpOverlay (HelpDesktop& desktop = HelpDesktop::getReal());
    ~DynamicHelpOverlay() override;

    /** Puts the tip on the desktop as its own window (temporary, always on top, no clicks, no
        keys) and starts the 100 ms poll. */
    void start();

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override;
    void setScale (float newScale) override;

    /** The hover poll. */
    void timerCallback() override;

    /** Loads the product's XML help items from an embedded resource (none when it is missing). */
    void setProductHelpXml (const juce::String& resourceName);

    /** Appends an area; where areas overlap, the one registered first wins. */
    void addHelpItem (juce::Rectangle<int> area, const juce::String& id, int placement);
    void clearHelpItems()                               { helpItems.clearQuick(); }
    const juce::Array<HelpItem>& getHelpItems() const noexcept   { return helpItems; }

    /** Looks up the item under the pointer and fills and shows the tip. */
    void updateTipText();

    /** The title and description the documents give for an id; an empty title when none knows
        it. A JSON entry whose title or description is there but is no text is passed over, so
        an earlier document's text stays. */
    struct HelpText { juce::String title, description; };
    HelpText lookUp (const juce::String& id) const;

    /** A help text as the tip shows it: at most maximumTextLength characters (a longer one is
        cut and ends in an ellipsis), and no run of more than maximumRunLength characters
        without a blank (a blank is put in), since the text field lays out an unbroken run in a
        time that grows with the square of its length. */
    static juce::String makeShowable (const juce::String& text);

    static constexpr int maximumTextLength = 4096;
    static constexpr int maximumRunLength = 256;

    /** Moves the tip to the bubble that placeNearTarget gives, grown by the shadow margin, on
        the screen. */
    void repositionTip();

    HelpDesktop& getDesktop() const noexcept            { return desktop; }

    static constexpr int pollIntervalMs = 100;

    /** A title that marks an area without a tip. */
    static constexpr const char* blindTitle = "*BLIND*";

    DynamicHelpTip tip;
    juce::Point<int> lastMousePosition;
    std::unique_ptr<juce::XmlElement> productHelpXml, familyHelpXml;
    juce::var familyHelpJson, userHelpJson, productHelpJson;
    juce::Array<HelpItem> helpItems;
    int lastClickCount = 0;
    int lastWheelCount = 0;
    int hoveredIndex = -1;
    int shownIndex = -1;
    int delayTicks = 5;
    int idleTicks = 0;

private:
    void hideTip();

    HelpDesktop& desktop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicHelpOverlay)
};

//==============================================================================
/** The user's help file "<product name>_help.json" in the per-user data folder. */
juce::File getUserHelpFile (const juce::String& productName);

/** Parses a help document's text; void for empty text, and a failure with the reader's
    message ("<line>:<column>: error: <reason>") for text that is no JSON. Documents nested
    deeper than the reader can safely follow, numbers beyond its arithmetic (an integer over 64
    bits, an infinite value) and text after the document count as broken. */
juce::Result parseHelpJson (const juce::String& text, juce::var& result);

/** The user's help file is read up to this size; a larger one is refused. */
inline constexpr int maximumUserHelpFileBytes = 1024 * 1024;

/** Parses the bytes of the user's help file (its reader keeps them within
    maximumUserHelpFileBytes): refused when holding a zero character (no text file), else read
    as JUCE reads text (UTF-8, UTF-16 with a byte order mark, otherwise Windows-1252) and parsed
    as parseHelpJson does. No bytes give a void document. */
juce::Result parseUserHelpJson (const juce::MemoryBlock& bytes, juce::var& result);
