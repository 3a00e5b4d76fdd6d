/*
 * Locates, reads and writes XML settings files. read() leads into parseText(), which checks size
 * and content before StateBlob parses the bytes. Both answer null for several different failures,
 * so a caller about to overwrite an existing file that gave null can call moveAside() first.
 */
#include "core/SettingsFile.h"

#include "core/StateBlob.h"

#include <sys/stat.h>

namespace SettingsFile
{
    juce::File getConfigPath (const juce::String& name)
    {
        // JUCE 7 looks for XDG_CONFIG_HOME only in ~/.config/user-dirs.dirs, never in the
        // environment; the environment variable wins, as the XDG base directory rules say.
        const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        // An unset, empty or relative value fails this test and falls back to JUCE's folder.
        const auto base = juce::File::isAbsolutePath (configHome)
                              ? juce::File (configHome)
                              : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
        const auto folder = base.getChildFile ("Kestrune");
        return name.isEmpty() ? folder : folder.getChildFile (name);
    }

    bool write (const juce::XmlElement& document, const juce::File& file)
    {
        // The first save may find no folder yet; createDirectory() also succeeds when it already
        // exists.
        if (! file.getParentDirectory().createDirectory())
            return false;

        juce::XmlElement::TextFormat format;
        format.newLineChars = "\r\n";
        format.lineWrapLength = 255;
        return document.writeTo (file, format);
    }

    std::unique_ptr<juce::XmlElement> read (const juce::File& file)
    {
        if (! file.existsAsFile())
            return nullptr;

        return parseText (file);
    }

    std::unique_ptr<juce::XmlElement> parseText (const juce::File& file)
    {
        // A hand-edited or damaged file goes through the checked parser: JUCE's own asserts on
        // invalid UTF-8 and odd names, and recurses without bound on nested entities.
        constexpr juce::int64 largestSettingsFile = 16 * 1024 * 1024;
        // Checked before loading, so an oversized file never reaches memory. Exactly 16 MiB still
        // passes.
        if (file.getSize() > largestSettingsFile)
            return nullptr;

        juce::MemoryBlock bytes;
        // An empty file is treated like an unreadable one.
        if (! file.loadFileAsData (bytes) || bytes.getSize() == 0)
            return nullptr;

        return StateBlob::parseDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    int64_t modificationTimeNanoseconds (const juce::File& file)
    {
        struct stat info {};
        if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return 0;

        // The cast comes before the multiplication so that it is done in 64 bits. 2 s and 5 ns
        // become 2000000005.
        return (int64_t) info.st_mtim.tv_sec * 1000000000 + (int64_t) info.st_mtim.tv_nsec;
    }

    bool tagEqualsIgnoringCase (const juce::XmlElement& element, const juce::String& name)
    {
        return element.getTagName().equalsIgnoreCase (name);
    }

    juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
    {
        // Looks at direct children only; the element found still belongs to the parent.
        for (auto* child : parent.getChildIterator())
            if (tagEqualsIgnoringCase (*child, name))
                return child;

        return nullptr;
    }

    juce::File moveAside (const juce::File& file)
    {
        auto backup = file.getSiblingFile (file.getFileName() + ".broken");
        // Tries ".broken", then ".broken2", ".broken3" and so on, so an earlier backup is never
        // overwritten.
        for (int n = 2; backup.exists(); ++n)
            backup = file.getSiblingFile (file.getFileName() + ".broken" + juce::String (n));

        return file.moveFileTo (backup) ? backup : juce::File();
    }
}
