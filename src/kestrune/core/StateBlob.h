#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/** The host state blob: JUCE's binary XML layout around one element.

    | offset | size | content                                                      |
    | 0      | 4    | magic "VC2!" (0x21324356, little-endian)                      |
    | 4      | 4    | length L of the text: the blob's size minus 9 (little-endian) |
    | 8      | L    | UTF-8 text on one line: the XML declaration, a blank, the element |
    | 8 + L  | 1    | a zero byte                                                   |

    Hosts hand back whatever they stored, other plug-ins' data and damaged blobs included, so the
    reader accepts only text it can parse without surprises and answers null for anything else. */
class StateBlob
{
public:
    static constexpr uint32_t magic = 0x21324356;

    /** Deeper nesting is refused: the parser recurses once per level. */
    static constexpr int maximumNestingDepth = 32;

    /** Replaces the destination's content with the blob of the element. */
    static void write (const juce::XmlElement& element, juce::MemoryBlock& destination);

    /** The element of a blob, or null when the blob is too short, has another magic, holds no
        text, or its text is not well-formed XML that passes parseElement. */
    static std::unique_ptr<juce::XmlElement> read (const void* data, size_t size);

    /** Parses the first element of a UTF-8 text (after blanks, comments and processing
        instructions, the declaration among them). The text is checked first, and refused when
        JUCE's parser would assert on it or could recurse without bound: invalid UTF-8, names
        that are not plain XML names, document type declarations (their entities expand
        recursively), unknown or out-of-range character references, unbalanced tags, nesting
        deeper than maximumNestingDepth. Anything after the element is ignored. */
    static std::unique_ptr<juce::XmlElement> parseElement (const char* utf8, size_t numBytes);

    /** Parses the root element of a settings file: as parseElement, but a UTF-8 byte-order mark
        at the start is skipped and processing instructions may also stand inside the element
        (a text editor may write either). */
    static std::unique_ptr<juce::XmlElement> parseDocument (const char* utf8, size_t numBytes);

    /** Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. */
    static bool isValidUtf8 (const char* text, size_t numBytes) noexcept;
};
