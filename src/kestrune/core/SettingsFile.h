#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

/** The common form of the family's XML settings files: a declaration (version 1.0, UTF-8),
    CR LF line ends, attribute lines wrapped at 255 characters, written through a temporary file
    that then replaces the target. Element names are matched ignoring case when read.

    Only regular files are read or replaced, and none larger than largestFile: a pipe, a device
    or a folder in a settings file's place is left alone. */
namespace SettingsFile
{
    /** Far above any real settings file: a larger one is damaged or not ours. */
    inline constexpr size_t largestFile = 16 * 1024 * 1024;

    /** The per-user data folder ("<application data>/Kestrune"), or a file in it. */
    juce::File getConfigPath (const juce::String& name = {});

    /** Writes the document through a temporary file that then replaces the target; false when
        it failed, with the reason in problem when given. The user's arrangement is kept: a link
        is written through to the file it names (the temporary file beside that one), the
        replaced file keeps its permissions, and a file the user may not write (read-only), or
        one that is not a regular file, is not replaced at all. */
    bool write (const juce::XmlElement& document, const juce::File& file, juce::String* problem = nullptr);

    /** Parses a file; null when it is missing, no regular file, larger than largestFile,
        unreadable or not XML that the checked parser accepts. problem, when given, then says
        why, worded to follow the path ("is not a regular file", "cannot be read as XML"). */
    std::unique_ptr<juce::XmlElement> read (const juce::File& file, juce::String* problem = nullptr);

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
