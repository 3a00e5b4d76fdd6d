/*
 * Turns the plug-in state into one line of XML text and back, and wraps that text into a mail
 * link. On the way out the controller fills an empty element, which is then serialised; a preset
 * name is spliced into the finished text by position, without parsing it again. On the way in, the
 * size and document type checks come before the parser, and the raw text is scanned once more
 * afterwards, because the parsed element does not tell what stood around it. Nothing is kept
 * between calls.
 */
#include "kestrune/editor/StateCode.h"

#include "kestrune/core/StateBlob.h"
#include "kestrune/core/StateController.h"
#include "kestrune/editor/PresetNameOverlays.h"

#include <cstring>
#include <set>

namespace
{
    bool isBlank (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    /** Whether the UTF-8 text holds one element and nothing but blanks, comments and processing
        instructions around it. The text was already parsed as well-formed XML whose element has
        no content, so it is enough to find where that element ends. */
    bool holdsOneElementOnly (const char* t, size_t n)
    {
        // The three lambdas share this cursor: startsWith leaves it in place, skipTo moves it just
        // past a match, and skipMisc stops at the first character that starts neither a blank, a
        // comment nor a processing instruction.
        size_t i = 0;
        const auto startsWith = [&] (const char* s)
        {
            const auto len = std::strlen (s);
            // The length test comes first, so memcmp does not read beyond n.
            return i + len <= n && std::memcmp (t + i, s, len) == 0;
        };
        const auto skipTo = [&] (const char* s)
        {
            const auto len = std::strlen (s);
            for (; i + len <= n; ++i)
                if (std::memcmp (t + i, s, len) == 0)
                {
                    i += len;
                    return true;
                }
            return false;
        };
        const auto skipMisc = [&]
        {
            for (;;)
            {
                while (i < n && isBlank (t[i]))
                    ++i;

                if (startsWith ("<?"))
                {
                    if (! skipTo ("?>"))
                        return false;
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipTo ("-->"))
                        return false;
                }
                else
                {
                    // Also reached at the end of the text, so a true result does not promise a
                    // character at i.
                    return true;
                }
            }
        };

        if (! skipMisc() || i >= n || t[i] != '<')
            return false;

        // The start tag ends at the first '>' outside an attribute value.
        char quote = 0;
        for (++i; i < n; ++i)
        {
            // Only the quote character that opened a value closes it: in a="it's > b" neither the
            // apostrophe nor the '>' ends anything.
            if (quote != 0)
            {
                if (t[i] == quote)
                    quote = 0;
            }
            else if (t[i] == '"' || t[i] == '\'')
            {
                quote = t[i];
            }
            else if (t[i] == '>')
            {
                break;
            }
        }

        if (i >= n)
            return false;

        // i rests on the '>' and the '<' lies before it, so i - 1 is a valid index. After a last
        // attribute b="x/" the character there is the quote, so a slash inside a value does not
        // count.
        const bool selfClosing = t[i - 1] == '/';
        ++i;

        if (! selfClosing)
        {
            // No content: only blanks or comments before the end tag.
            if (! skipMisc() || ! startsWith ("</") || ! skipTo (">"))
                return false;
        }

        // A second element stops skipMisc at its '<' with i still below n, and the text is
        // refused.
        return skipMisc() && i == n;
    }

    /** XML allows an attribute once per element; the reader keeps every copy. */
    bool hasRepeatedAttribute (const juce::XmlElement& element)
    {
        std::set<juce::String> names;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (! names.insert (element.getAttributeName (i)).second)
                return true;
        return false;
    }
}

//==============================================================================
juce::String StateCode::tagFor (const juce::String& productTitle)
{
    return productTitle.removeCharacters (" ");
}

juce::String StateCode::write (const juce::XmlElement& element)
{
    juce::MemoryOutputStream stream;
    element.writeTo (stream, juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return stream.getDataSize() > 0 ? stream.toUTF8() : juce::String();
}

juce::String StateCode::build (StateController& controller, const juce::String& productTitle)
{
    // A title "My Synth 2" gives the tag "MySynth2"; read compares tags exactly, so it needs the
    // tag made from the same title.
    juce::XmlElement element (tagFor (productTitle));
    controller.writeStateXml (element);
    return write (element);
}

juce::String StateCode::withPresetName (const juce::String& code, const juce::String& name)
{
    // The head is the "<tag" part. A code of a state without attributes has no blank: its head
    // ends before the closing "/>".
    juce::String head;
    const int firstBlank = code.indexOfChar (' ');
    if (firstBlank > 0)
        head = code.substring (0, firstBlank);
    else if (firstBlank < 0 && code.startsWithChar ('<') && code.endsWith ("/>"))
        head = code.dropLastCharacters (2);

    // For a code <Foo a="1"/> the head is "<Foo" and the tail ' a="1"/>', so the name Pad lands
    // between them as _preset_name="Pad". If another name was already there, the tail starts after
    // its closing quote and is the same.
    juce::String tail;
    // The first quoted value is taken for the name, which relies on the name attribute standing
    // first, where this method puts it. The blank in the search keeps a longer attribute name with
    // the same ending from matching.
    if (code.contains (" " + juce::String (presetNameAttribute) + "=\""))
    {
        // After the second double quote: the name's value holds none.
        const int firstQuote = code.indexOfChar ('"');
        const int secondQuote = code.indexOfChar (firstQuote + 1, '"');
        tail = secondQuote >= 0 ? code.substring (secondQuote + 1) : code;
    }
    else
    {
        tail = code.substring (head.length());
    }

    // No blank follows the name: the tail brings its own or starts with "/>".
    if (name.isNotEmpty())
        return head + " " + presetNameAttribute + "=\"" + name + "\"" + tail;

    return head + tail;
}

juce::String StateCode::cleanPresetName (const juce::String& name)
{
    // Trimmed last, so blanks the filter leaves at either end go too.
    return NameRules::filter (name).trim();
}

StateCode::Pasted StateCode::read (const juce::String& text, const juce::String& tag)
{
    Pasted result;

    const auto utf8 = text.toRawUTF8();
    // The limit counts UTF-8 bytes, not characters; exactly 65536 bytes still pass.
    const auto numBytes = text.getNumBytesAsUTF8();
    if (numBytes == 0 || numBytes > (size_t) maximumBytes)
        return result;

    // Entities of a document type expand without bound: never handed to a parser.
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return result;

    auto element = StateBlob::parseElement (utf8, numBytes);
    // The null test has to stay first, since the later ones use the element.
    if (element == nullptr || element->getTagName() != tag || element->getNumChildElements() != 0
        || ! holdsOneElementOnly (utf8, numBytes) || hasRepeatedAttribute (*element))
        return result;

    // The name is read before its attribute is removed, so the state keeps only the other
    // attributes. Without the attribute the name is empty.
    result.presetName = element->getStringAttribute (presetNameAttribute);
    element->removeAttribute (presetNameAttribute);
    result.state = std::move (element);
    return result;
}

juce::String StateCode::percentEncode (const juce::String& text)
{
    static const char* const hex = "0123456789ABCDEF";
    juce::String encoded;

    // Goes byte by byte, so a character outside ASCII becomes several escapes: "ä" is C3 A4 in
    // UTF-8 and gives "%C3%A4".
    for (auto p = text.toRawUTF8(); *p != 0; ++p)
    {
        // Unsigned, because a negative char would make the hex index below negative.
        const auto c = (unsigned char) *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == '.' || c == '~' || c == '(' || c == ')')
        {
            encoded += (char) c;
        }
        else
        {
            // The high four bits come first: a line feed, 10, gives the digits 0 and A, hence
            // "%0A".
            const char escaped[] = { '%', hex[c >> 4], hex[c & 15], 0 };
            encoded += escaped;
        }
    }

    return encoded;
}

juce::String StateCode::mailAddress (const juce::String& productTitle, const juce::String& code)
{
    const auto subject = productTitle + " Preset";
    const auto body = "This e-mail contains a " + productTitle + " Preset. To load it, just copy and paste the code below into a "
                    + productTitle + " instance.\n\n-------- copy code below this line --------\n\n" + code
                    + "\n\n-------- copy code above this line --------\n\n\n";

    // Each value is encoded on its own, so the "&" and "=" that separate the fields stay literal
    // while those inside the code are escaped.
    return "mailto:?subject=" + percentEncode (subject) + "&body=" + percentEncode (body);
}
