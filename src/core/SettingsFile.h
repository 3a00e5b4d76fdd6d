#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/** The common form of the family's XML settings files: a declaration (version 1.0, UTF-8),
    CR LF line ends, attribute lines wrapped at 255 characters, written through a temporary file
    that then replaces the target. Element names are matched ignoring case when read. */
namespace SettingsFile
{
    /** The per-user data folder ("<application data>/Kestrune"), or a file in it. */
    juce::File getConfigPath (const juce::String& name = {});

    /** Writes the document through a temporary file next to the target; false when it failed. */
    bool write (const juce::XmlElement& document, const juce::File& file);

    /** Parses a file; null when it is missing, unreadable or not XML. */
    std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    /** The root element of a file's text through the checked parser, or null when the text is
        not well-formed XML that parser accepts. */
    std::unique_ptr<juce::XmlElement> parseText (const juce::File& file);

    /** Modification time in nanoseconds since the epoch, 0 when the file cannot be examined.
        Whole seconds are too coarse: two writes within one second must look different. */
    int64_t modificationTimeNanoseconds (const juce::File& file);

    /** The first child whose tag equals the name ignoring case (JUCE's own finder asserts when
        only the case differs). */
    juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name);

    bool tagEqualsIgnoringCase (const juce::XmlElement& element, const juce::String& name);

    /** Moves an unparseable file aside to "<name>.broken" (numbered when taken), so a write that
        replaces it never loses what the user had; answers the backup, or an empty File. */
    juce::File moveAside (const juce::File& file);
}
