/*
 * Shows a help tip beside the control area under the mouse. After start() a timer polls window
 * focus, click counters and the mouse position, picks the help item under the pointer and, after a
 * short delay, looks up its text, lays it out and places the tip in a desktop window of its own.
 * Texts come from embedded XML and from JSON documents, where a later source replaces an earlier
 * one. JSON text is checked for depth, number range and trailing content around the parser's run,
 * so that a bad file gives an error message with a position.
 */
#include "kestrune/editor/DynamicHelpOverlay.h"

#include "kestrune/core/RegularFile.h"
#include "kestrune/core/SettingsFile.h"
#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/SharedFonts.h"

#include "BinaryData.h"
#include "kestrune/editor/EmbeddedResources.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace juce;

namespace
{
    // Deeper documents are refused before the recursive reader sees them.
    constexpr int maximumJsonNesting = 200;

    // Beyond this the reader's 32-bit exponent overflows (integers it keeps in 64 bits).
    constexpr int maximumExponentDigits = 9;

    /** The reader's own message form: line and column of the offending character. */
    String describeJsonPosition (String::CharPointerType start, String::CharPointerType location)
    {
        // Both counts start at 1, and a line break resets the column: in "a", line break, "b" the
        // position of "b" is 2:1.
        int line = 1, column = 1;
        for (auto i = start; i < location && ! i.isEmpty(); ++i)
        {
            ++column;
            if (*i == '\n')
            {
                column = 1;
                ++line;
            }
        }
        return String (line) + ":" + String (column);
    }

    bool isAsciiDigit (juce_wchar c) noexcept    { return c >= '0' && c <= '9'; }

    /** Whether the number that starts at p (a digit) is one the reader takes without overflow:
        an integer within 64 bits, a fraction or exponent form with a finite value. p is moved
        past it. */
    bool readSaneNumber (String::CharPointerType& p)
    {
        std::string token;
        bool isInteger = true, integerFits = true;
        int64 integer = 0;

        for (; isAsciiDigit (*p); ++p)
        {
            const int digit = (int) (*p - '0');
            // Tests before the digit is added. With 922337203685477580 read so far, a 7 still fits
            // (the largest int64) and an 8 does not.
            integerFits = integerFits && integer <= (std::numeric_limits<int64>::max() - digit) / 10;
            integer = integer * 10 + digit;
            token += (char) *p;
        }

        if (*p == '.')
        {
            isInteger = false;
            for (token += '.', ++p; isAsciiDigit (*p); ++p)
                token += (char) *p;
        }

        int exponentDigits = 0;
        if (*p == 'e' || *p == 'E')
        {
            isInteger = false;
            token += 'e';
            ++p;
            if (*p == '+' || *p == '-')
                token += (char) (p.getAndAdvance());
            for (; isAsciiDigit (*p); ++p)
            {
                // Leading zeros do not count, so 1e0000000005 has one exponent digit.
                if (exponentDigits > 0 || *p != '0')
                    ++exponentDigits;
                token += (char) *p;
            }
        }

        if (isInteger)
            return integerFits;
        // The sign plays no part: 1e-1234567890 is refused as well, because the limit concerns the
        // exponent itself and not the value.
        if (exponentDigits > maximumExponentDigits)
            return false;

        // The C locale makes '.' the decimal point whatever locale the process uses. It is created
        // once and kept. A value such as 1e999 becomes infinite and is refused, as is every
        // fraction or exponent form if the locale could not be created.
        static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) 0);
        return cLocale != (locale_t) 0 && std::isfinite (strtod_l (token.c_str(), nullptr, cLocale));
    }

    /** Looks at a document's text before the recursive reader does: brackets nested deeper than
        the limit and numbers beyond the reader's arithmetic are refused. Also notes where the
        outermost object or array ends. Strings count as the reader reads them (double or
        single quotes, backslash escapes). */
    Result checkJsonText (const String& text, String::CharPointerType& documentEnd)
    {
        const auto start = text.getCharPointer();
        const auto refuse = [start] (String::CharPointerType where, const char* reason)
        {
            return Result::fail (describeJsonPosition (start, where) + ": error: " + reason);
        };

        // Only the depth is counted; whether a '[' is closed by a ']' is left to the parser.
        int depth = 0;
        bool inString = false, ended = false;
        juce_wchar quote = 0;

        for (auto p = start; ! p.isEmpty();)
        {
            const auto c = *p;
            if (inString)
            {
                if (c == '\\')
                {
                    // The escaped character is skipped with its backslash, so \" does not end the
                    // string. A text that ends inside an escape is left for the parser to judge.
                    ++p;
                    if (p.isEmpty())
                        break;
                }
                else if (c == quote)
                {
                    inString = false;
                }
                ++p;
                continue;
            }

            if (isAsciiDigit (c))
            {
                const auto numberStart = p;
                if (! readSaneNumber (p))
                    return refuse (numberStart, "Number out of range");
                // readSaneNumber() has already moved p past the number, so the step at the end of
                // the loop must not run.
                continue;
            }

            if (c == '"' || c == '\'')
            {
                inString = true;
                quote = c;
            }
            else if (c == '{' || c == '[')
            {
                // 200 open brackets are accepted, the 201st is refused.
                if (++depth > maximumJsonNesting)
                    return refuse (p, "Nesting too deep");
            }
            else if ((c == '}' || c == ']') && --depth == 0 && ! ended)
            {
                // Only the first return to depth 0 is noted: for "[1] [2]" the document ends after
                // "[1]". If the outermost bracket is not closed, documentEnd keeps the caller's
                // value.
                ended = true;
                documentEnd = p + 1;
            }
            ++p;
        }
        return Result::ok();
    }

    /** A file with a zero character is no text: refused at its place, as the reader would give
        it. */
    Result refuseZeroCharacter (const char* bytes, size_t offset)
    {
        // Decoding just the bytes before the zero turns the byte offset into a line and column; an
        // offset of 0 gives 1:1.
        const auto before = String::createStringFromData (bytes, (int) offset);
        const auto start = before.getCharPointer();
        return Result::fail (describeJsonPosition (start, start.findTerminatingNull()) + ": error: Not a text file");
    }

    std::unique_ptr<XmlElement> parseEmbeddedXml (const char* data, int size)
    {
        // Malformed XML gives a null pointer, which lookUp() treats as a source without entries.
        return parseXML (String::fromUTF8 (data, size));
    }
}

//==============================================================================
bool HelpDesktop::hasKeyboardFocus (Component& overlay)
{
    // Asks about the whole window, so the focus may lie in any component of it. An overlay that is
    // in no window counts as unfocused.
    auto* peer = overlay.getPeer();
    return peer != nullptr && peer->isFocused();
}

int HelpDesktop::getMouseClickCounter()                 { return Desktop::getInstance().getMouseButtonClickCounter(); }
int HelpDesktop::getMouseWheelCounter()                 { return Desktop::getInstance().getMouseWheelMoveCounter(); }
Point<float> HelpDesktop::getMousePosition()            { return Desktop::getInstance().getMainMouseSource().getScreenPosition(); }
bool HelpDesktop::isAnyMouseButtonDown()                { return ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }

Array<Rectangle<int>> HelpDesktop::getDisplayUserAreas()
{
    Array<Rectangle<int>> areas;
    // User areas leave out taskbars and menu bars, so tips are fitted clear of them.
    for (const auto& display : Desktop::getInstance().getDisplays().displays)
        areas.add (display.userArea);
    return areas;
}

HelpDesktop& HelpDesktop::getReal()
{
    static HelpDesktop real;
    return real;
}

//==============================================================================
File getUserHelpFile (const String& productName)
{
    return SettingsFile::getConfigPath (productName + "_help.json");
}

Result parseHelpJson (const String& text, var& result)
{
    // Cleared first, so that after a failure the caller holds a void value and not an older
    // document. An empty text is no error and gives the same void value.
    result = var();
    if (text.isEmpty())
        return Result::ok();

    // Preset to the end of the text, so that a text without a closed object or array shows no
    // trailing content below.
    auto documentEnd = text.getCharPointer().findTerminatingNull();
    // Has to come before JSON::parse(), whose recursion grows with the nesting.
    const auto checked = checkJsonText (text, documentEnd);
    if (checked.failed())
        return checked;

    var parsed;
    const auto outcome = JSON::parse (text, parsed);
    if (outcome.failed())
        return outcome;

    // The reader stops after the first object or array; anything but blanks after it means the
    // file is not what it looks like.
    const auto rest = documentEnd.findEndOfWhitespace();
    // For "[1] [2]" the rest begins at the second bracket, and the message gives its position,
    // 1:5.
    if (! rest.isEmpty())
        return Result::fail (describeJsonPosition (text.getCharPointer(), rest) + ": error: Unexpected text after the document");

    result = parsed;
    return outcome;
}

Result parseUserHelpJson (const MemoryBlock& bytes, var& result)
{
    result = var();

    // UTF-8 with or without its byte order mark, UTF-16 with its mark, and any other bytes as
    // Windows-1252 (as JUCE reads text files); a zero anywhere means it is no text file at all.
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    if (size >= 2 && (CharPointer_UTF16::isByteOrderMarkBigEndian (data) || CharPointer_UTF16::isByteOrderMarkLittleEndian (data)))
    {
        // Zero bytes are normal in UTF-16, so only a whole zero unit counts, and the scan goes in
        // pairs after the two-byte mark. In ff fe 41 00 00 00 it is found at offset 4.
        for (size_t i = 2; i + 1 < size; i += 2)
            if (data[i] == 0 && data[i + 1] == 0)
                return refuseZeroCharacter (data, i);
    }
    else if (const auto* zero = static_cast<const char*> (std::memchr (data, 0, size)))
    {
        return refuseZeroCharacter (data, (size_t) (zero - data));
    }

    return parseHelpJson (RegularFile::asText (bytes), result);
}

//==============================================================================
DynamicHelpTip::DynamicHelpTip (DynamicHelpOverlay& o)
    : owner (&o)
{
    bubbleTextLook.applyColourTable (makeShortColourTable (LookColourScheme::bubbleTextEditor));

    setOpaque (false);
    // The mouse reaches what lies below, so the tip does not disturb the hovering that brought it
    // up.
    setInterceptsMouseClicks (false, false);

    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReadOnly (true);
    descriptionEditor.setCaretVisible (false);
    descriptionEditor.setLookAndFeel (&bubbleTextLook);
    descriptionEditor.setIndents (0, 0);
    descriptionEditor.setInterceptsMouseClicks (false, false);
    // Added invisible; updateTipText() shows it once there is text.
    addChildComponent (descriptionEditor);
}

DynamicHelpTip::~DynamicHelpTip()
{
    // The editor must let go of the look before the members are destroyed.
    descriptionEditor.setLookAndFeel (nullptr);
}

int DynamicHelpTip::rounded (float v) const noexcept
{
    // Rounds halves up: 15 at a scale of 1.5 is 22.5 and becomes 23.
    return (int) std::floor (v * fontScale + 0.5f);
}

Rectangle<int> DynamicHelpTip::placeNearTarget()
{
    // Works out the tip's rectangle in overlay coordinates, without the outer margin that
    // repositionTip() adds. It also places the description inside the tip and leaves in
    // pointerShift how far the tip was off screen, for makeBubble() to use. The description must
    // have its final size by then.
    const auto R = [this] (float v) { return rounded (v); };

    const int m9 = R (9);
    // At scale 1 with a maxTextWidth of 360, a description 342 wide gives 342 + 18 = 360; a short
    // one still gets 180.
    const int w = jmax (R (180), jmin (R ((float) maxTextWidth), descriptionEditor.getWidth() + 2 * m9));
    const int h = descriptionEditor.getHeight() + 3 * m9 + R (20);
    // Relative to the tip's window, so the outer margin of 14 is included: 23 across and 52 down
    // at scale 1.
    descriptionEditor.setTopLeftPosition (m9 + R (14), R (18) + R (20) + R (14));

    const int g = R (14);
    const int ax = targetArea.getX(), ay = targetArea.getY(), aw = targetArea.getWidth(), ah = targetArea.getHeight();

    int side = placement;
    if (side == HelpItem::automatic)
    {
        int W = 0, H = 0, X = 0, Y = 0;
        if (auto* top = owner->getTopLevelComponent())
        {
            W = top->getWidth();
            H = top->getHeight();
            X = top->getX();
            Y = top->getY();
        }

        // An area that starts in the middle band, from 18 to 82 percent of the width, gets its tip
        // above or below; one nearer the edges gets it to the left or right.
        if ((int) (0.18 * W) <= ax && ax <= (int) (0.82 * W))
            side = ay >= H / 2 + Y ? HelpItem::below : HelpItem::above;
        else
            side = ax >= W / 2 + X ? HelpItem::right : HelpItem::left;
    }

    const int centredX = ax + aw / 2 - w / 2;
    const int middleY = ay + ah / 2 - h / 2;
    Rectangle<int> r;
    switch (side)
    {
        case HelpItem::left:              r = { ax - w - g, middleY, w, h }; break;
        case HelpItem::above:             r = { centredX, ay - h - g + 1, w, h }; break;
        case HelpItem::right:             r = { ax + aw + g, middleY, w, h }; break;
        case HelpItem::belowCentreLine:   r = { centredX, ay + ah / 2 + g, w, h }; break;
        case HelpItem::below:
        default:                          r = { centredX, ay + ah + g, w, h }; break;
    }

    const auto areas = owner->getDesktop().getDisplayUserAreas();
    RectangleList<int> screen;
    for (const auto& a : areas)
        screen.add (a);

    const auto onScreen = [this] (Rectangle<int> local) { return owner->localAreaToGlobal (local); };

    auto candidate = onScreen (r);
    // Tested against all displays together, so a tip that spans two adjoining ones counts as on
    // screen.
    if (screen.containsRectangle (candidate))
    {
        pointerShift = {};
        return r;
    }

    // A candidate wholly off every display (above an area at the top of the screen, say) is
    // judged against the display of its area, so it still turns to the other side.
    Array<Rectangle<int>> judged;
    for (const auto& a : areas)
        if (a.intersects (candidate))
            judged.add (a);

    if (judged.isEmpty())
    {
        const auto targetCentre = onScreen (targetArea).getCentre();
        for (const auto& a : areas)
            if (a.contains (targetCentre))
            {
                judged.add (a);
                break;
            }
    }

    // dx and dy are the moves that would bring the tip back: a right edge at 1950 on a display
    // that ends at 1920 gives dx = -30. If several displays are judged, the last one overrun
    // decides each axis.
    bool fitsHorizontally = true, fitsVertically = true;
    int dx = 0, dy = 0;
    for (const auto& a : judged)
    {

        if (candidate.getX() < a.getX())                { fitsHorizontally = false; dx = a.getX() - candidate.getX(); }
        else if (candidate.getRight() > a.getRight())   { fitsHorizontally = false; dx = a.getRight() - candidate.getRight(); }

        if (candidate.getY() < a.getY())                { fitsVertically = false; dy = a.getY() - candidate.getY(); }
        else if (candidate.getBottom() > a.getBottom()) { fitsVertically = false; dy = a.getBottom() - candidate.getBottom(); }
    }
    pointerShift = { dx, dy };

    // A tip turned to the other side is placed from the area again, so no shift counts twice.
    if (! fitsHorizontally)
    {
        // Too far sideways, a tip above or below slides along its area, while one at the left or
        // right changes sides. belowCentreLine has no opposite and stays.
        switch (side)
        {
            case HelpItem::below:
            case HelpItem::above:   r.setX (centredX + dx); break;
            case HelpItem::left:    side = HelpItem::right; r.setPosition (ax + aw + g, middleY + dy); break;
            case HelpItem::right:   side = HelpItem::left;  r.setPosition (ax - w - g, middleY + dy); break;
            default: break;
        }
    }

    if (! fitsVertically)
    {
        // The same with the axes swapped: above and below change places, left and right slide. A
        // side turned by the step before lands in the sliding case and keeps its new x.
        switch (side)
        {
            case HelpItem::below:   side = HelpItem::above; r.setPosition (centredX + dx, ay - h - g + 1); break;
            case HelpItem::above:   side = HelpItem::below; r.setPosition (centredX + dx, ay + ah + g); break;
            case HelpItem::left:
            case HelpItem::right:   r.setY (middleY + dy); break;
            default: break;
        }
    }

    // Last resort when neither sliding nor turning was enough: the tip is centred over its area,
    // even if it still sticks out there.
    if (! screen.containsRectangle (onScreen (r)))
        r.setPosition (centredX, middleY);

    return r;
}

DynamicHelpTip::PointerSide DynamicHelpTip::choosePointerSide (Rectangle<int> tip, Rectangle<int> target)
{
    // Both rectangles must be in the same coordinates. A tip that lies wholly inside its area has
    // nothing to point at.
    if (target.contains (tip))
        return PointerSide::none;

    // The sideways test comes first, so an area whose centre is both to the right of and below the
    // tip gets a pointer on the right.
    const auto centre = target.getCentre();
    if (centre.x > tip.getRight())
        return PointerSide::right;
    if (centre.x < tip.getX())
        return PointerSide::left;
    return centre.y >= tip.getCentreY() ? PointerSide::below : PointerSide::above;
}

Path DynamicHelpTip::makeBubble (PointerSide side) const
{
    // The bubble keeps a border of 14 pixels on each side, which gives room for the pointer, whose
    // apex touches the component's edge. Sizes below 28 give an empty bubble instead of a negative
    // one.
    const float W = (float) getWidth(), H = (float) getHeight();
    const float bubbleW = jmax (W - 28.0f, 0.0f), bubbleH = jmax (H - 28.0f, 0.0f);
    const float radius = (float) rounded (4.0f);

    Path p;
    p.addRoundedRectangle (14.0f, 14.0f, bubbleW, bubbleH, radius);

    if (side == PointerSide::none)
        return p;

    const float half = (float) rounded (8.0f) * 0.5f;

    // The base sits on the bubble's edge, centred on the bubble less the tip's shift, kept
    // clear of the rounded corners.
    const auto baseCentre = [&] (float bubbleStart, float bubbleLength, int shift)
    {
        // With a start of 14, a length of 100 and radius and half both 4, the range is 22 to 106.
        // A shift of -30 moves the base from 64 to 94, back towards the area; -60 would give 124
        // and is held at 106. A bubble too short for any range uses its middle.
        const float lo = bubbleStart + radius + half, hi = bubbleStart + bubbleLength - radius - half;
        const float c = bubbleStart + bubbleLength * 0.5f - (float) shift;
        return hi < lo ? bubbleStart + bubbleLength * 0.5f : jlimit (lo, hi, c);
    };

    if (side == PointerSide::above || side == PointerSide::below)
    {
        const float cx = baseCentre (14.0f, bubbleW, pointerShift.x);
        const float edge = side == PointerSide::above ? 14.0f : 14.0f + bubbleH;
        const float apex = side == PointerSide::above ? 0.0f : H;
        p.addTriangle (cx - half, edge, cx + half, edge, cx, apex);
    }
    else
    {
        const float cy = baseCentre (14.0f, bubbleH, pointerShift.y);
        const float edge = side == PointerSide::left ? 14.0f : 14.0f + bubbleW;
        const float apex = side == PointerSide::left ? 0.0f : W;
        p.addTriangle (edge, cy - half, edge, cy + half, apex, cy);
    }

    return p;
}

void DynamicHelpTip::paint (Graphics& g)
{
    const auto f = fontScale;
    // The tip has its own window while targetArea is in overlay coordinates, so both are compared
    // on the screen.
    const auto side = choosePointerSide (getScreenBounds(), owner->localAreaToGlobal (targetArea));
    const auto bubble = makeBubble (side);

    const auto fillMoved = [&] (uint32 argb, int dx, int dy)
    {
        g.setColour (Colour (argb));
        g.fillPath (bubble, AffineTransform::translation ((float) dx, (float) dy));
    };

    // At a scale of 1 the offsets are -1, 1 and 2; at 1.5 they are -1, 2 and 3.
    const int minusOne = (int) std::floor (0.5f - f);
    const int one = (int) std::floor (f + 0.5f);
    const int two = (int) std::floor (2.0f * f + 0.5f);

    // The translucent copies overlap into a soft edge, heavier above and to the left. The opaque
    // white bubble has to come last to cover their middle.
    fillMoved (0x30000000, 0, minusOne);
    fillMoved (0x30000000, minusOne, 0);
    fillMoved (0x30000000, one, 0);
    fillMoved (0x15000000, 0, one);
    fillMoved (0x15000000, one, one);
    fillMoved (0x15000000, two, two);
    fillMoved (0xffffffff, 0, 0);

    g.setColour (Colour (0xff000000));
    g.setFont (SharedFonts::getBold ((float) rounded (16.0f)));
    g.drawText (title, rounded (24.0f), rounded (22.0f), getWidth() - 2 * rounded (23.0f), rounded (20.0f),
                Justification::centredLeft, true);
}

//==============================================================================
DynamicHelpOverlay::DynamicHelpOverlay (HelpDesktop& d)
    : tip (*this),
      desktop (d)
{
    // Invisible and transparent to the mouse: the controls below keep working.
    setBufferedToImage (false);
    setInterceptsMouseClicks (false, false);

    familyHelpXml = parseEmbeddedXml (BinaryData::familyHelp_xml, BinaryData::familyHelp_xmlSize);
}

void DynamicHelpOverlay::setProductHelpXml (const String& resourceName)
{
    int size = 0;
    const char* data = resourceName.isNotEmpty() ? getNamedResource (resourceName.toRawUTF8(), size) : nullptr;
    // An empty name or missing data removes the product's XML, and lookUp() then goes on with the
    // other sources.
    productHelpXml = data != nullptr ? parseEmbeddedXml (data, size) : nullptr;
}

DynamicHelpOverlay::~DynamicHelpOverlay()
{
    stopTimer();
}

void DynamicHelpOverlay::start()
{
    // A window of its own lets the tip reach beyond the editor. It takes neither clicks nor keys,
    // so the editor keeps its focus, without which timerCallback() would hide the tip.
    tip.addToDesktop (ComponentPeer::windowIsTemporary | ComponentPeer::windowIgnoresMouseClicks
                      | ComponentPeer::windowIgnoresKeyPresses);
    tip.setAlwaysOnTop (true);
    startTimer (pollIntervalMs);
}

void DynamicHelpOverlay::resized()
{
    // 600 pixels give 250; from a width of 864 the limit of 360 applies.
    tip.maxTextWidth = jmin ((int) (getWidth() / 2.4), 360);
    repaint();
    // With both indices cleared, the next mouse movement over an item counts as entering it
    // afresh.
    hoveredIndex = -1;
    shownIndex = -1;
}

void DynamicHelpOverlay::setScale (float newScale)
{
    // A changed scale runs resized() from in here, before the tip has its new scale. The lines
    // below run even if the scale is unchanged.
    AbstractOverlay::setScale (newScale);

    buttonLook.scale = newScale;
    // Must be set before the font is made, since rounded() multiplies by it.
    tip.fontScale = newScale;
    const auto font = SharedFonts::getRegular ((float) tip.rounded (15.0f));
    tip.descriptionEditor.setFont (font);
    // setFont() affects only text added later, so text already in the editor is changed
    // separately.
    tip.descriptionEditor.applyFontToAllText (font);
    tip.repaint();
}

void DynamicHelpOverlay::addHelpItem (Rectangle<int> area, const String& id, int placement)
{
    // The order matters: where areas overlap, the item added first is the one found.
    helpItems.add ({ area, id, placement });
}

void DynamicHelpOverlay::hideTip()
{
    tip.setVisible (false);
}

void DynamicHelpOverlay::repositionTip()
{
    // Room for the pointer and shadows around the bubble: 14 at a scale of 1, 21 at 1.5.
    const int margin = jmax (0, (int) (14.5f * scale));
    const auto bubble = tip.placeNearTarget().expanded (margin);
    tip.setBounds (localAreaToGlobal (bubble.withSize (jmax (0, bubble.getWidth()), jmax (0, bubble.getHeight()))));
}

void DynamicHelpOverlay::timerCallback()
{
    // Without focus the state is reset too, so the delay starts over when the window is active
    // again.
    if (! desktop.hasKeyboardFocus (*this))
    {
        hideTip();
        hoveredIndex = shownIndex = -1;
        delayTicks = 0;
        return;
    }

    // The overlay receives no mouse events of its own, so clicks and wheel moves are noticed by
    // counters that have grown since the last poll.
    const int clicks = desktop.getMouseClickCounter();
    const int wheels = desktop.getMouseWheelCounter();
    const bool clickedOrScrolled = clicks > lastClickCount || wheels > lastWheelCount;
    lastClickCount = clicks;
    lastWheelCount = wheels;

    const auto position = getLocalPoint (nullptr, desktop.getMousePosition().roundToInt());

    // Repeated at every poll, so that the tip follows a window that is being moved.
    repositionTip();

    // shownIndex is left as it is, so the tip stays away while the mouse remains on the same item.
    if (clickedOrScrolled)
        hideTip();

    if (position != lastMousePosition)
    {
        lastMousePosition = position;

        int found = -1;
        for (int i = 0; i < helpItems.size(); ++i)
            if (helpItems.getReference (i).area.contains (position))
            {
                found = i;
                break;
            }

        if (found != hoveredIndex)
        {
            // Moving onto another item with a button held is treated like leaving, so no tip
            // appears during a drag.
            if (found == -1 || desktop.isAnyMouseButtonDown())
            {
                hideTip();
                hoveredIndex = shownIndex = -1;
                tip.pointerShift = {};
            }
            else
            {
                hoveredIndex = found;
                if (shownIndex != -1)
                {
                    // Going straight from an item already shown to another one changes the text at
                    // once, without a new delay.
                    shownIndex = found;
                    updateTipText();
                }
                else
                {
                    delayTicks = 0;
                }
            }
        }
    }

    // Nothing is waiting to be shown here. idleTicks counts the polls without a visible tip, which
    // decides below whether the delay can be skipped.
    if (hoveredIndex == -1 || hoveredIndex == shownIndex || tip.isVisible())
    {
        if (! tip.isVisible())
            ++idleTicks;
    }
    else if (delayTicks > 5 || idleTicks <= 2)
    {
        // Reached when delayTicks has grown to 6, normally on the seventh poll over an item, or at
        // once when there were at most two idle polls since the last tip.
        delayTicks = idleTicks = 0;
        shownIndex = hoveredIndex;
        updateTipText();
    }
    else
    {
        ++delayTicks;
    }
}

DynamicHelpOverlay::HelpText DynamicHelpOverlay::lookUp (const String& id) const
{
    HelpText text;
    if (id.isEmpty())
        return text;

    const auto fromXml = [&] (const XmlElement* root, bool allText)
    {
        if (root == nullptr)
            return;

        const auto* entry = SettingsFile::findChildIgnoringCase (*root, id);
        if (entry == nullptr)
            return;

        text.title = entry->hasAttribute ("title") ? entry->getStringAttribute ("title") : String ("Warning: Missing headline");

        // The product's XML gives all text below the entry, the family's only that of the first
        // child. An entry without children clears a description set by an earlier source.
        if (allText)
            text.description = entry->getAllSubText();
        else if (const auto* first = entry->getFirstChildElement())
            text.description = first->isTextElement() ? first->getText() : first->getAllSubText();
        else
            text.description = {};
    };

    const auto fromJson = [&] (const var& document)
    {
        // A void document, or one whose "help" is not an object, ends here and changes nothing.
        const auto* help = document.getProperty ("help", {}).getDynamicObject();
        if (help == nullptr)
            return;

        // Matched exactly, unlike the XML entries, where case is ignored. The id is not empty
        // here, as an Identifier requires.
        const Identifier key (id);
        if (! help->hasProperty (key))
            return;

        const auto* entry = help->getProperty (key).getDynamicObject();
        if (entry == nullptr)
            return;

        // A missing member is allowed and gets a placeholder below, but one that is not a string
        // rejects the whole entry, so the text of an earlier source stays.
        const auto isNoText = [entry] (const char* member)
        {
            return entry->hasProperty (member) && ! entry->getProperty (member).isString();
        };
        if (isNoText ("title") || isNoText ("description"))
            return;

        text.title = entry->hasProperty ("title") ? entry->getProperty ("title").toString() : String ("Error: title");
        text.description = entry->hasProperty ("description") ? entry->getProperty ("description").toString()
                                                               : String ("Error: description");
    };

    // From weakest to strongest: each source that has the id overwrites title and description
    // together, so the user's file has the last word.
    fromXml (productHelpXml.get(), true);
    fromXml (familyHelpXml.get(), false);
    fromJson (productHelpJson);
    fromJson (familyHelpJson);
    fromJson (userHelpJson);
    return text;
}

String DynamicHelpOverlay::makeShowable (const String& text)
{
    std::vector<juce_wchar> shown;
    // Room for the longest text, one blank for each full run, the ellipsis and the final zero.
    shown.reserve ((size_t) maximumTextLength + maximumTextLength / maximumRunLength + 2);

    int length = 0, run = 0;
    auto p = text.getCharPointer();
    for (; ! p.isEmpty() && length < maximumTextLength; ++p, ++length)
    {
        // The same test for a blank as the text field's own.
        const auto c = *p;
        if (CharacterFunctions::isWhitespace (c))
        {
            run = 0;
        }
        else if (++run > maximumRunLength)
        {
            // Breaks up long words so that they can wrap: with a run length of 3, "abcdefg"
            // becomes "abc def g". The added blanks do not count towards the maximum length.
            shown.push_back (' ');
            run = 1;
        }
        shown.push_back (c);
    }

    if (! p.isEmpty())
        shown.push_back (0x2026);   // the ellipsis of a cut text

    // The UTF-32 pointer below reads up to a zero.
    shown.push_back (0);
    return String (CharPointer_UTF32 (shown.data()));
}

void DynamicHelpOverlay::updateTipText()
{
    if (! isPositiveAndBelow (hoveredIndex, helpItems.size()))
        return;

    const auto& item = helpItems.getReference (hoveredIndex);
    if (item.id.isEmpty())
        return;

    const auto text = lookUp (item.id);
    // An item without a title in any source leaves the tip as it was.
    if (text.title.isEmpty())
        return;

    // Set before repositionTip(), which reads both.
    tip.placement = item.placement;
    tip.targetArea = item.area;
    tip.title = makeShowable (text.title);

    auto& editor = tip.descriptionEditor;
    editor.setText (makeShowable (text.description), true);
    // Leaves room for the borders: a maxTextWidth of 360 gives 342 at scale 1, and
    // placeNearTarget() adds the 18 again.
    const int width = (int) (((float) tip.maxTextWidth - 18.0f + 0.5f) * scale);
    // The width has to be set first, as the text wraps to it; only then does getTextHeight() give
    // the height for the final size.
    editor.setBounds (0, 0, width, (int) (200.5f * scale));
    editor.setSize (width, editor.getTextHeight() + 2);
    editor.setScrollbarsShown (false);

    repositionTip();

    // A tip with this title is fully transparent but still counts as visible, so the timer treats
    // its item as shown. The title is compared as looked up, before makeShowable() could alter it.
    tip.setAlpha (text.title == blindTitle ? 0.0f : 1.0f);
    tip.setVisible (true);
    editor.setVisible (true);
    tip.repaint();
}
