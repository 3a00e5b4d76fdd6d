/*
 * Checks untrusted XML text before JUCE's parser sees it, and lays out or opens the binary blob
 * around such text. A blob read tests the eight-byte header and cuts the text at its first zero
 * byte; from there blobs and plain texts take one path: UTF-8 check, scan for the first element,
 * then a parse of just that range. The UTF-8 check has to come first, because the scanner steps
 * over bytes from 0x80 up in text and attribute values without looking at them. No state is kept
 * between calls, and a scanner serves one text, moving a single position forward through it. A
 * refusal at any stage comes back as a null pointer without a reason.
 */
#include "kestrune/core/StateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
    // ASCII only: bytes from 0x80 up match nothing here, so readName stops at them and can refuse
    // the name.
    bool isNameStart (unsigned char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    bool isNameBody (unsigned char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    bool isBlank (unsigned char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    /** Walks the first element of a text and finds where it ends, accepting only a plain subset
        of XML: the parts JUCE's parser reads without asserting and without deep recursion.
        Being stricter than the parser only means that odd texts are refused. */
    class ElementScanner
    {
    public:
        // Keeps the pointer, not a copy, so the text must outlive the scanner and the name views
        // taken from it.
        ElementScanner (const char* textToScan, size_t numBytes, bool allowInstructionsInside)
            : text (textToScan), size (numBytes), instructionsInside (allowInstructionsInside) {}

        // On success start is the offset of the element's '<' and end lies one past its last '>',
        // so end - start is its length. In "<?xml?> <a/>x" the instruction ends at 7, the blank is
        // skipped, start is 8 and end is 12; the trailing x is never looked at. After a false
        // return the two values mean nothing.
        bool findElement (size_t& start, size_t& end)
        {
            for (;;)
            {
                skipBlanks();

                if (startsWith ("<?"))
                {
                    if (! skipPast (2, "?>"))
                        return false;
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else
                {
                    break;
                }
            }

            if (! startsWith ("<"))
                return false;

            start = pos;
            // The names of the elements still open, as views into the text. This list takes the
            // place of recursion, and an end tag must match its last entry. A root such as "<a/>"
            // leaves it empty, so the loop below does not run at all.
            std::vector<std::string_view> open;

            if (! readStartTag (open))
                return false;

            while (! open.empty())
            {
                // The text ran out with elements still open, so it was cut short or its tags are
                // unbalanced.
                if (pos >= size)
                    return false;

                const char c = text[pos];

                if (c == '&')
                {
                    if (! readReference())
                        return false;
                }
                else if (c != '<')
                {
                    ++pos;
                }
                else if (startsWith ("</"))
                {
                    pos += 2;
                    std::string_view name;
                    if (! readName (name) || name != open.back())
                        return false;

                    skipBlanks();
                    if (! consume ('>'))
                        return false;

                    open.pop_back();
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    // Has to be tested before the general "<!" refusal further down, which would
                    // turn it away. What stands inside is skipped raw, so a '<' or '&' there needs
                    // no matching tag or reference.
                    if (! skipPast (9, "]]>"))
                        return false;
                }
                else if (instructionsInside && startsWith ("<?"))
                {
                    // The parser skips an instruction up to its first "?>", as this does.
                    if (! skipPast (2, "?>"))
                        return false;
                }
                else if (startsWith ("<!") || startsWith ("<?"))
                {
                    // Document type declarations (entities that expand into themselves) and
                    // processing instructions have no place inside a state.
                    return false;
                }
                else if (! readStartTag (open))
                {
                    return false;
                }
            }

            end = pos;
            return true;
        }

    private:
        bool startsWith (const char* literal) const noexcept
        {
            const size_t length = std::strlen (literal);
            // The position is capped at the size before subtracting; an unsigned difference below
            // zero would wrap to a huge count and let memcmp read past the end.
            return size - std::min (pos, size) >= length && std::memcmp (text + pos, literal, length) == 0;
        }

        // The literal must be given in lower case, since only the text's side is lowered: "AMP;"
        // in the text matches "amp;".
        bool startsWithIgnoringCase (const char* literal) const noexcept
        {
            const size_t length = std::strlen (literal);
            if (size - std::min (pos, size) < length)
                return false;

            for (size_t i = 0; i < length; ++i)
                if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[pos + i]) != (juce::juce_wchar) literal[i])
                    return false;

            return true;
        }

        bool consume (char c) noexcept
        {
            if (pos >= size || text[pos] != c)
                return false;

            ++pos;
            return true;
        }

        /** Skips an opening of the given length, then everything up to and including the terminator. */
        bool skipPast (size_t openingLength, const char* terminator) noexcept
        {
            // The caller has already matched the opening, so these lengths cannot run past the
            // end. Searching only behind it matters for comments: in "<!-->" the rest is ">", so
            // the opening's own dashes do not count as the terminator.
            const std::string_view rest (text + pos + openingLength, size - pos - openingLength);
            const auto found = rest.find (terminator);
            if (found == std::string_view::npos)
                return false;

            pos += openingLength + found + std::strlen (terminator);
            return true;
        }

        // Tells whether it skipped something, which readStartTag needs to insist on a blank before
        // an attribute.
        bool skipBlanks() noexcept
        {
            const size_t before = pos;
            while (pos < size && isBlank ((unsigned char) text[pos]))
                ++pos;
            return pos != before;
        }

        /** An ASCII XML name. One followed by a non-ASCII character is refused: the parser would
            read that character as part of the name and might find the name invalid. */
        bool readName (std::string_view& name) noexcept
        {
            if (pos >= size || ! isNameStart ((unsigned char) text[pos]))
                return false;

            const size_t start = pos;
            while (pos < size && isNameBody ((unsigned char) text[pos]))
                ++pos;

            if (pos < size && (unsigned char) text[pos] >= 0x80)
                return false;

            name = std::string_view (text + start, pos - start);
            return true;
        }

        /** The five predefined entities and character references to a Unicode scalar value. */
        bool readReference() noexcept
        {
            ++pos;

            // The position is now behind the '&', and the names include their semicolon, so "&amp"
            // without one matches none of them and fails at the '#' test below.
            for (const char* entity : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (startsWithIgnoringCase (entity))
                {
                    pos += std::strlen (entity);
                    return true;
                }
            }

            if (! consume ('#'))
                return false;

            const bool hex = consume ('x') || consume ('X');
            // The digit limits keep the sum far inside 64 bits: eight hex digits stay below 2^32
            // and twelve decimal ones below 10^12. Leading zeros count as digits too.
            const size_t maximumDigits = hex ? 8 : 12;
            uint64_t code = 0;
            size_t digits = 0;

            while (pos < size && text[pos] != ';')
            {
                const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[pos])
                                      : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
                if (digit < 0 || ++digits > maximumDigits)
                    return false;

                // For "&#x41;" the code goes from 4 to 4 * 16 + 1 = 65, the letter A.
                code = code * (hex ? 16u : 10u) + (uint64_t) digit;
                ++pos;
            }

            // Refuses "&#;", which has no digits, and a reference that the end of the text cuts
            // off before its semicolon.
            if (digits == 0 || ! consume (';'))
                return false;

            // Zero, the surrogates and anything above 0x10ffff are numbers that name no character
            // an XML text may hold.
            return code >= 1 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
        }

        /** A start tag with its attributes; an element that is not empty joins the open ones. */
        bool readStartTag (std::vector<std::string_view>& open)
        {
            ++pos;   // '<'
            std::string_view name;
            if (! readName (name))
                return false;

            for (;;)
            {
                // Remembered for the attribute test below: in a="1"b="2" no blank comes before b,
                // so the tag is refused, while "/>" and '>' may follow directly.
                const bool blank = skipBlanks();

                if (startsWith ("/>"))
                {
                    pos += 2;
                    return true;
                }

                if (consume ('>'))
                {
                    // Tested before the element joins the list, so at most maximumNestingDepth
                    // elements are open at once. With 32 already open, one more start tag that
                    // needs an end tag fails the whole scan.
                    if ((int) open.size() >= StateBlob::maximumNestingDepth)
                        return false;

                    open.push_back (name);
                    return true;
                }

                std::string_view attribute;
                if (! blank || ! readName (attribute))
                    return false;

                skipBlanks();
                if (! consume ('='))
                    return false;

                skipBlanks();
                if (pos >= size || (text[pos] != '"' && text[pos] != '\''))
                    return false;

                // The value ends only at the same kind of quote that opened it; the other kind is
                // ordinary text inside.
                const char quote = text[pos++];

                for (;;)
                {
                    if (pos >= size)
                        return false;

                    if (text[pos] == quote)
                    {
                        ++pos;
                        break;
                    }

                    if (text[pos] == '&')
                    {
                        if (! readReference())
                            return false;
                    }
                    else
                    {
                        ++pos;
                    }
                }
            }
        }

        const char* text;
        size_t size;
        const bool instructionsInside;
        // Offset of the next unread byte; it only moves forward, so the scan takes one pass.
        size_t pos = 0;
    };

    std::unique_ptr<juce::XmlElement> parseChecked (const char* utf8, size_t numBytes, bool instructionsInside)
    {
        // The INT_MAX limit is there because the length is cast to int for fromUTF8 below; a
        // larger one would not survive the cast.
        if (utf8 == nullptr || numBytes == 0 || numBytes > (size_t) INT_MAX || ! StateBlob::isValidUtf8 (utf8, numBytes))
            return {};

        size_t start = 0, end = 0;
        ElementScanner scanner (utf8, numBytes, instructionsInside);
        if (! scanner.findElement (start, end))
            return {};

        // Only the element itself reaches the parser: no declaration, nothing after it.
        return juce::parseXML (juce::String::fromUTF8 (utf8 + start, (int) (end - start)));
    }
}

//==============================================================================
void StateBlob::write (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    // JUCE's own layout: magic, length placeholder, the text on one line, a zero byte, and
    // then the length patched in.
    juce::AudioProcessor::copyXmlToBinary (element, destination);
}

std::unique_ptr<juce::XmlElement> StateBlob::read (const void* data, size_t size)
{
    // The header alone takes eight bytes, so a blob needs at least a ninth to hold any text.
    if (data == nullptr || size <= 8)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const uint32_t length = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length < 1)
        return {};

    // A length beyond the blob reads to its end; the text ends at the first zero byte.
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    // With a blob of 20 bytes and a stated length of 100 this gives min (100, 12) = 12, so memchr
    // stays inside the blob whatever the header claims.
    const size_t available = std::min ((size_t) length, size - 8);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));

    return parseElement (text, zero != nullptr ? (size_t) (zero - text) : available);
}

std::unique_ptr<juce::XmlElement> StateBlob::parseElement (const char* utf8, size_t numBytes)
{
    return parseChecked (utf8, numBytes, false);
}

std::unique_ptr<juce::XmlElement> StateBlob::parseDocument (const char* utf8, size_t numBytes)
{
    // Without this step the scanner would meet 0xef where it expects '<' and refuse the file. Only
    // one mark is skipped.
    if (utf8 != nullptr && numBytes >= 3 && std::memcmp (utf8, "\xef\xbb\xbf", 3) == 0)
    {
        utf8 += 3;
        numBytes -= 3;
    }

    return parseChecked (utf8, numBytes, true);
}

// Decodes each sequence to its code point and then judges that number, so a wrong form is caught
// by its value. An empty text passes; a zero byte does not, as it would end the text early for
// code that reads up to a terminator.
bool StateBlob::isValidUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const uint8_t*> (text);
    size_t i = 0;

    while (i < numBytes)
    {
        const uint8_t lead = p[i];

        if (lead < 0x80)
        {
            if (lead == 0)
                return false;

            ++i;
            continue;
        }

        // extra counts the continuation bytes, and smallest is the lowest code point that needs a
        // sequence of this length. The bytes c0 80 decode to 0, below 0x80, so this overlong form
        // is refused further down.
        size_t extra = 0;
        uint32_t code = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; code = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; code = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; code = lead & 0x07u; smallest = 0x10000; }
        else                            return false;

        // The bytes left include the lead itself, so they must exceed extra: a text ending in e2
        // 82 has 2 left where 3 are needed, and the loop below would read past the end.
        if (numBytes - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;

            // Each continuation byte adds six bits: e2 82 ac starts with 2, becomes 2 * 64 + 2 =
            // 130, then 130 * 64 + 44 = 8364, which is U+20AC.
            code = (code << 6) | (p[i + k] & 0x3fu);
        }

        if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}
