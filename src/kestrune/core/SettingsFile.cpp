#include "kestrune/core/SettingsFile.h"

#include "kestrune/core/RegularFile.h"
#include "kestrune/core/StateBlob.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using RegularFile::systemReason;

    juce::File physicalFolderOf (const juce::File& file)
    {
        char resolved[PATH_MAX];
        if (::realpath (file.getParentDirectory().getFullPathName().toRawUTF8(), resolved) == nullptr)
            return {};
        return juce::File (juce::String (juce::CharPointer_UTF8 (resolved)));
    }

    /** The file that a write to this path replaces: the path itself, or for a link the file
        it finally names. An empty File when the links go round in circles. */
    juce::File followLinks (const juce::File& file)
    {
        auto current = file;
        for (int hops = 0; hops < 40; ++hops)
        {
            struct stat info {};
            if (::lstat (current.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
                return current;

            char target[PATH_MAX];
            const auto length = ::readlink (current.getFullPathName().toRawUTF8(), target, sizeof (target));
            if (length <= 0 || (size_t) length >= sizeof (target))
                return {};

            const juce::String named (juce::CharPointer_UTF8 (target), juce::CharPointer_UTF8 (target + length));
            if (named.startsWithChar ('/'))
            {
                current = juce::File (named);
            }
            else
            {
                // A relative target counts from the folder the link is in, as the system reads it.
                const auto folder = physicalFolderOf (current);
                if (folder == juce::File())
                    return {};
                current = folder.getChildFile (named);
            }
        }
        return {};
    }

    bool fail (juce::String* problem, const juce::String& text)
    {
        if (problem != nullptr)
            *problem = text;
        return false;
    }
}

namespace SettingsFile
{
    juce::File getConfigPath (const juce::String& name)
    {
        // JUCE 7 looks for XDG_CONFIG_HOME only in ~/.config/user-dirs.dirs, never in the
        // environment; the environment variable wins, as the XDG base directory rules say.
        const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        const auto base = juce::File::isAbsolutePath (configHome)
                              ? juce::File (configHome)
                              : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
        const auto folder = base.getChildFile ("Kestrune");
        return name.isEmpty() ? folder : folder.getChildFile (name);
    }

    bool write (const juce::XmlElement& document, const juce::File& file, juce::String* problem)
    {
        // Settings kept elsewhere through a link (dotfiles) stay there: the link is written
        // through, and replacing the file it names keeps the link pointing at the new version.
        const bool isLink = file.isSymbolicLink();
        if (! isLink && ! file.getParentDirectory().createDirectory())
            return fail (problem, "cannot be written: its folder cannot be made");

        const auto target = isLink ? followLinks (file) : file;
        if (target == juce::File())
            return fail (problem, "is a link that leads round in circles; it is left as it is");

        struct stat info {};
        const bool exists = ::lstat (target.getFullPathName().toRawUTF8(), &info) == 0;
        if (exists && ! S_ISREG (info.st_mode))
            return fail (problem, "is not a regular file; it is left as it is");

        // A rename would replace a read-only file as easily as any other: the permission the
        // user set is asked for first, as a direct write would ask for it.
        if (exists && ::faccessat (AT_FDCWD, target.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0)
            return fail (problem, "may not be written (" + systemReason (errno) + "); it is left as it is");

        juce::XmlElement::TextFormat format;
        format.newLineChars = "\r\n";
        format.lineWrapLength = 255;
        juce::MemoryOutputStream text;
        document.writeTo (text, format);

        // The process id and a process-wide count name the temporary file (JUCE's shared random
        // generator is not safe across threads); O_EXCL settles any clash with another process.
        static std::atomic<juce::uint32> temporaryCount { 0 };
        juce::File temporary;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
        {
            temporary = target.getSiblingFile ("." + target.getFileName() + ".tmp" + juce::String::toHexString ((int) ::getpid())
                                               + "-" + juce::String::toHexString ((int) temporaryCount.fetch_add (1)));
            fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         exists ? 0600 : 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }

        if (fd < 0)
            return fail (problem, "cannot be written (" + systemReason (errno) + ")");

        // The new version keeps the permissions the user gave the old one.
        bool ok = ! exists || ::fchmod (fd, info.st_mode & 07777) == 0;
        ok = ok && RegularFile::writeAll (fd, text.getData(), text.getDataSize());
        int error = ok ? 0 : errno;
        if (::close (fd) != 0 && ok)
        {
            ok = false;
            error = errno;
        }

        if (ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            ok = false;
            error = errno;
        }

        if (! ok)
        {
            ::unlink (temporary.getFullPathName().toRawUTF8());
            return fail (problem, "cannot be written (" + systemReason (error) + ")");
        }

        return true;
    }

    std::unique_ptr<juce::XmlElement> read (const juce::File& file, juce::String* problem)
    {
        const auto contents = RegularFile::read (file, largestFile);
        if (! contents.ok() || contents.bytes.isEmpty())
        {
            fail (problem, contents.ok() ? "is empty" : contents.problem);
            return nullptr;
        }

        // A hand-edited or damaged file goes through the checked parser: JUCE's own asserts on
        // invalid UTF-8 and odd names, and recurses without bound on nested entities.
        auto root = StateBlob::parseDocument (static_cast<const char*> (contents.bytes.getData()), contents.bytes.getSize());
        if (root == nullptr)
            fail (problem, "cannot be read as XML");
        return root;
    }

    int64_t modificationTimeNanoseconds (const juce::File& file)
    {
        struct stat info {};
        if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return 0;

        return (int64_t) info.st_mtim.tv_sec * 1000000000 + (int64_t) info.st_mtim.tv_nsec;
    }

    bool tagEqualsIgnoringCase (const juce::XmlElement& element, const juce::String& name)
    {
        return element.getTagName().equalsIgnoreCase (name);
    }

    juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildIterator())
            if (tagEqualsIgnoringCase (*child, name))
                return child;

        return nullptr;
    }

    juce::File moveAside (const juce::File& file)
    {
        auto backup = file.getSiblingFile (file.getFileName() + ".broken");
        for (int n = 2; backup.exists(); ++n)
            backup = file.getSiblingFile (file.getFileName() + ".broken" + juce::String (n));

        return file.moveFileTo (backup) ? backup : juce::File();
    }
}
