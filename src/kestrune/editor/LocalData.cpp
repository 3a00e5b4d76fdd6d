#include "kestrune/editor/LocalData.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/RegularFile.h"
#include "kestrune/core/SettingsFile.h"
#include "kestrune/editor/LocalDataPackage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** No real data file comes near this; it only makes sure a copy ends. */
    constexpr uint64_t largestCopiedFile = (uint64_t) 1 << 30;

    bool lstatOf (const juce::File& file, struct stat& info)
    {
        return lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    bool isRealFolder (const juce::File& file)
    {
        struct stat info {};
        return lstatOf (file, info) && S_ISDIR (info.st_mode);
    }

    using RegularFile::systemReason;

    bool isDiskFull (int error)
    {
        return error == ENOSPC || error == EDQUOT;
    }

    struct Descriptor
    {
        explicit Descriptor (int d = -1) : fd (d) {}
        ~Descriptor()           { if (fd >= 0) ::close (fd); }
        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;
        int fd;
    };

    ssize_t readSome (int fd, char* buffer, size_t size)
    {
        for (;;)
        {
            const auto got = ::read (fd, buffer, size);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

    /** Copies a regular file to a new file of the same permissions in its place (whatever was
        there goes first, so a link is replaced, never written through); errno on failure. */
    bool copyFile (const juce::File& from, const juce::File& to)
    {
        const RegularFile::Opened in (from, RegularFile::Links::refuse);
        if (! in.ok())
            return false;

        const auto target = to.getFullPathName().toRawUTF8();
        if (::unlink (target) != 0 && errno != ENOENT)
            return false;

        Descriptor out (::open (target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0 || ::fchmod (out.fd, in.mode & 07777) != 0)
            return false;

        char buffer[65536];
        uint64_t copied = 0;
        for (;;)
        {
            const auto got = readSome (in.descriptor(), buffer, sizeof (buffer));
            if (got < 0)
                return false;
            if (got == 0)
                break;
            if ((copied += (uint64_t) got) > largestCopiedFile)
            {
                errno = EFBIG;
                return false;
            }
            if (! RegularFile::writeAll (out.fd, buffer, (size_t) got))
                return false;
        }

        const int fd = out.fd;
        out.fd = -1;
        return ::close (fd) == 0;
    }

    /** Whether two regular files hold the same bytes, both read without following links. */
    bool sameContent (const juce::File& a, const juce::File& b)
    {
        const RegularFile::Opened first (a, RegularFile::Links::refuse), second (b, RegularFile::Links::refuse);
        if (! first.ok() || ! second.ok() || first.size != second.size)
            return false;

        char bufferA[65536], bufferB[65536];
        for (;;)
        {
            const auto gotA = readSome (first.descriptor(), bufferA, sizeof (bufferA));
            if (gotA <= 0)
                return gotA == 0 && readSome (second.descriptor(), bufferB, 1) == 0;

            ssize_t gotB = 0;
            while (gotB < gotA)
            {
                const auto more = readSome (second.descriptor(), bufferB + gotB, (size_t) (gotA - gotB));
                if (more <= 0)
                    return false;
                gotB += more;
            }
            if (std::memcmp (bufferA, bufferB, (size_t) gotA) != 0)
                return false;
        }
    }

    /** The folder's direct children, links included, without resolving them. */
    juce::Array<juce::File> childrenOf (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    }

    void collectRegularFiles (const juce::File& folder, juce::Array<juce::File>& found)
    {
        for (const auto& child : childrenOf (folder))
        {
            if (LocalData::isRegularFile (child))
                found.add (child);
            else if (isRealFolder (child))
                collectRegularFiles (child, found);
        }
    }

    /** Removes a file, folder or link entirely; a link goes itself, never what it points to. */
    bool removeEntirely (const juce::File& file)
    {
        struct stat info {};
        if (! lstatOf (file, info))
            return true;
        return file.deleteRecursively (false) && ! lstatOf (file, info);
    }

    /** Lets two folders trade places in one step where the file system can (neither is ever
        missing), else through a third name beside the first; errno on failure. */
    bool exchange (const juce::File& a, const juce::File& b)
    {
        const auto pathA = a.getFullPathName(), pathB = b.getFullPathName();
        if (::renameat2 (AT_FDCWD, pathA.toRawUTF8(), AT_FDCWD, pathB.toRawUTF8(), RENAME_EXCHANGE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;

        const auto aside = a.getSiblingFile (a.getFileName() + ".aside").getFullPathName();
        if (::rename (pathA.toRawUTF8(), aside.toRawUTF8()) != 0)
            return false;
        if (::rename (pathB.toRawUTF8(), pathA.toRawUTF8()) != 0)
        {
            const int error = errno;
            ::rename (aside.toRawUTF8(), pathA.toRawUTF8());
            errno = error;
            return false;
        }
        if (::rename (aside.toRawUTF8(), pathB.toRawUTF8()) != 0)
        {
            const int error = errno;
            ::rename (pathA.toRawUTF8(), pathB.toRawUTF8());
            ::rename (aside.toRawUTF8(), pathA.toRawUTF8());
            errno = error;
            return false;
        }
        return true;
    }

    /** Puts the folder at place: an exchange when something is there, else a rename. */
    bool moveInto (const juce::File& folder, const juce::File& place, bool placeTaken)
    {
        return placeTaken ? exchange (folder, place)
                          : ::rename (folder.getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8()) == 0;
    }

    /** The path as the system resolves it (links followed); for a file not there yet, its
        folder resolved and its name. */
    juce::File physicalPath (const juce::File& file)
    {
        char resolved[PATH_MAX];
        if (::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
            return juce::File (juce::String (juce::CharPointer_UTF8 (resolved)));
        if (::realpath (file.getParentDirectory().getFullPathName().toRawUTF8(), resolved) != nullptr)
            return juce::File (juce::String (juce::CharPointer_UTF8 (resolved))).getChildFile (file.getFileName());
        return file;
    }

    bool liesWithin (const juce::File& target, const juce::File& folder)
    {
        const auto within = [] (const juce::File& t, const juce::File& f) { return t == f || t.isAChildOf (f); };
        return within (target, folder) || within (physicalPath (target), physicalPath (folder));
    }

    LocalData::Folders foldersBeside (const juce::File& data)
    {
        const auto parent = data.getParentDirectory();
        return { data, parent.getChildFile (data.getFileName() + ".temp"), parent.getChildFile (data.getFileName() + ".old") };
    }

    LocalData::ImportReport report (LocalData::ImportResult result, const juce::String& reason = {}, bool backedUp = false)
    {
        return { result, reason, backedUp };
    }

    /** The report for a write that failed with errno error. */
    LocalData::ImportReport writeFailure (LocalData::ImportResult otherwise, const juce::String& what, int error)
    {
        return report (isDiskFull (error) ? LocalData::ImportResult::noSpace : otherwise,
                       what + " (" + systemReason (error) + ")");
    }

    LocalData::ImportReport judged (const LocalDataPackage& package)
    {
        using V = LocalDataPackage::Verdict;
        using R = LocalData::ImportResult;
        switch (package.getVerdict())
        {
            case V::valid:          break;
            case V::damaged:
            case V::leadsOutside:   return report (R::unpackFailed, package.getReason());
            case V::beyondLimits:   return report (R::tooLarge, package.getReason());
            case V::notAnArchive:
            case V::invalidNames:
            case V::specialEntries:
            case V::noMarker:       return report (R::invalidPackage, package.getReason());
        }
        return report (R::done);
    }

    /** Unpacks the package into the new folder; done, or why not. */
    LocalData::ImportReport unpack (const LocalDataPackage& package, const juce::File& folder)
    {
        using R = LocalData::ImportResult;
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) != 0)
        {
            const int error = errno;
            return writeFailure (R::unpackFailed, folder.getFullPathName() + " cannot be made", error);
        }

        int error = 0;
        juce::String why;
        switch (package.extractInto (folder, error, why))
        {
            case LocalDataPackage::Extraction::done:        break;
            case LocalDataPackage::Extraction::damaged:     return report (R::unpackFailed, why);
            case LocalDataPackage::Extraction::writeFailed: return report (isDiskFull (error) ? R::noSpace : R::unpackFailed, why);
        }

        // The package's directory named it; what was written must be it.
        if (! LocalData::isRegularFile (folder.getChildFile (LocalData::markerFileName)))
            return report (R::invalidPackage, "it has no file \"" + juce::String (LocalData::markerFileName) + "\" at its root");

        return report (R::done);
    }

    /** Builds the exact copy of the data folder in the new folder and verifies it. */
    LocalData::ImportReport makeBackup (const juce::File& data, const juce::File& copy)
    {
        using R = LocalData::ImportResult;
        int error = 0;
        if (! LocalData::copyRegularFiles (data, copy, &error))
            return writeFailure (R::backupFailed, "the present data cannot be copied to " + copy.getFullPathName(), error);

        if (! LocalData::holdsCopiesOf (copy, data) || LocalData::listRegularFiles (copy).size() != LocalData::listRegularFiles (data).size())
            return report (R::backupFailed, "the copy of the present data in " + copy.getFullPathName() + " differs from it");

        return report (R::done);
    }

    LocalData::ImportReport replaceData (const LocalData::Folders& folders, const juce::File& unpacked, const juce::File& newBackup)
    {
        using R = LocalData::ImportResult;

        // Every settings write takes this lock before it reads and replaces a file: with it
        // held, no save of this or another process lands in a folder being replaced, and the
        // backup is the data as it was when the new data took its place.
        const ProductSettingsStore::ScopedFileLock lock (ProductSettingsStore::getProcessStore(), true);
        if (! lock.holdsDataFolder())
            return report (R::folderBusy, "another instance keeps " + folders.data.getFullPathName() + " locked");

        // The new folder is locked too before it becomes the data folder: a writer that comes
        // after the exchange finds it locked until this is over.
        const Descriptor newFolderLock (::open (unpacked.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (newFolderLock.fd < 0 || ::flock (newFolderLock.fd, LOCK_EX | LOCK_NB) != 0)
            return report (R::folderBusy, "the new data in " + unpacked.getFullPathName() + " cannot be locked");

        // The new data folder keeps the permissions the user gave the old one (a private folder
        // stays private).
        struct stat dataInfo {};
        if (::stat (folders.data.getFullPathName().toRawUTF8(), &dataInfo) == 0 && S_ISDIR (dataInfo.st_mode))
            ::chmod (unpacked.getFullPathName().toRawUTF8(), dataInfo.st_mode & 07777);

        // A data folder without files (made afresh, or emptied) has nothing the old backup
        // should give way to.
        const bool backUp = ! LocalData::listRegularFiles (folders.data).isEmpty();
        struct stat backupInfo {};
        const bool backupExists = lstatOf (folders.backup, backupInfo);

        if (backUp)
        {
            // A file or link of that name is the user's, not an earlier backup.
            if (backupExists && ! S_ISDIR (backupInfo.st_mode))
                return report (R::backupFailed, folders.backup.getFullPathName() + " is not a folder");

            if (const auto made = makeBackup (folders.data, newBackup); made.result != R::done)
                return made;

            if (! moveInto (newBackup, folders.backup, backupExists))
            {
                const int error = errno;
                return writeFailure (R::backupFailed, "the backup cannot take the place of " + folders.backup.getFullPathName(), error);
            }
        }

        if (! moveInto (unpacked, folders.data, true))
        {
            // The data stays as it was, and so must the backup.
            const int error = errno;
            if (backUp && backupExists)
                exchange (newBackup, folders.backup);
            else if (backUp)
                ::rename (folders.backup.getFullPathName().toRawUTF8(), newBackup.getFullPathName().toRawUTF8());
            return report (R::replaceFailed, folders.data.getFullPathName() + " cannot be replaced (" + systemReason (error) + ")");
        }

        return report (R::done, {}, backUp);
    }
}

LocalData::Folders LocalData::standardFolders()
{
    return foldersBeside (SettingsFile::getConfigPath());
}

bool LocalData::isRegularFile (const juce::File& file)
{
    struct stat info {};
    return lstatOf (file, info) && S_ISREG (info.st_mode);
}

juce::Array<juce::File> LocalData::listRegularFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;
    if (folder.isDirectory())
        collectRegularFiles (folder, found);
    return found;
}

//==============================================================================
LocalData::ExportResult LocalData::exportPackage (const juce::File& dataFolder, const juce::File& target, juce::String* reason)
{
    const auto fail = [reason] (ExportResult result, const juce::String& why)
    {
        if (reason != nullptr)
            *reason = why;
        return result;
    };

    // Only existence counts, as a folder of that name would be packed as one.
    if (! dataFolder.getChildFile (markerFileName).exists())
        return ExportResult::noMarker;

    // The package would replace a file of the data it holds, or land where an import deletes it.
    const auto work = foldersBeside (dataFolder);
    for (const auto& folder : { work.data, work.temporary, work.backup })
        if (liesWithin (target, folder))
            return fail (ExportResult::insideDataFolder, folder.getFullPathName());

    // What no import would accept is not packed: the package would be useless.
    const LocalDataPackage::Limits limits;
    juce::ZipFile::Builder builder;
    uint64_t total = 0;
    int count = 0;

    for (const auto& file : listRegularFiles (dataFolder))
    {
        const auto path = file.getRelativePathFrom (dataFolder);
        if (++count > limits.entries)
            return fail (ExportResult::tooLarge, "it holds more than " + juce::String (limits.entries) + " files");
        if (juce::StringArray::fromTokens (path, "/", {}).size() > limits.depth)
            return fail (ExportResult::tooLarge, "its folders nest deeper than " + juce::String (limits.depth) + " levels");

        auto contents = RegularFile::read (file, (size_t) (limits.totalBytes - total), RegularFile::Links::refuse);
        switch (contents.status)
        {
            case RegularFile::Status::ok:
                break;
            case RegularFile::Status::tooLarge:
                return fail (ExportResult::tooLarge, "it is larger than " + RegularFile::describeSize ((size_t) limits.totalBytes));
            case RegularFile::Status::missing:
            case RegularFile::Status::notRegular:
                // Replaced since the listing by something that is not data.
                juce::Logger::writeToLog ("Local data export: " + file.getFullPathName() + " " + contents.problem + "; it is not packed");
                continue;
            case RegularFile::Status::unreadable:
                return fail (ExportResult::writeFailed, file.getFullPathName() + " " + contents.problem);
        }

        total += contents.bytes.getSize();
        builder.addEntry (new juce::MemoryInputStream (std::move (contents.bytes)), 0, path, file.getLastModificationTime());
    }

    juce::TemporaryFile partial (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (partial.getFile(), 16384);
        if (out.failedToOpen() || ! builder.writeToStream (out, nullptr))
            return fail (ExportResult::writeFailed, out.getStatus().getErrorMessage());

        out.flush();
        if (out.getStatus().failed())
            return fail (ExportResult::writeFailed, out.getStatus().getErrorMessage());
    }

    return partial.overwriteTargetFileWithTemporary() ? ExportResult::done : ExportResult::writeFailed;
}

//==============================================================================
LocalData::ImportReport LocalData::importPackage (const juce::File& package, const Folders& folders)
{
    // Judged before anything is written: nothing of a refused package reaches the disk.
    const LocalDataPackage zip (package, markerFileName);
    if (const auto verdict = judged (zip); verdict.result != ImportResult::done)
        return verdict;

    // Whatever an interrupted import left there must not mix into this one.
    if (! removeEntirely (folders.temporary))
        return report (ImportResult::unpackFailed, folders.temporary.getFullPathName() + " cannot be removed");
    if (::mkdir (folders.temporary.getFullPathName().toRawUTF8(), 0777) != 0)
    {
        const int error = errno;
        return writeFailure (ImportResult::unpackFailed, folders.temporary.getFullPathName() + " cannot be made", error);
    }

    const auto unpacked = folders.temporary.getChildFile ("package");
    auto result = unpack (zip, unpacked);
    if (result.result == ImportResult::done)
        result = replaceData (folders, unpacked, folders.temporary.getChildFile ("backup"));

    // After an exchange the temporary folder holds the old data and the old backup.
    removeEntirely (folders.temporary);
    return result;
}

//==============================================================================
LocalData::DeleteResult LocalData::deleteDataFolder (const Folders& folders)
{
    const ProductSettingsStore::ScopedFileLock lock (ProductSettingsStore::getProcessStore(), true);
    if (! lock.holdsDataFolder())
        return DeleteResult::folderBusy;

    // A link in place of the folder goes itself; what it points to stays.
    folders.data.deleteRecursively (false);
    return folders.data.exists() || folders.data.isSymbolicLink() ? DeleteResult::failed : DeleteResult::done;
}

//==============================================================================
bool LocalData::copyRegularFiles (const juce::File& source, const juce::File& destination, int* errorNumber)
{
    const auto failed = [errorNumber] (int error)
    {
        if (errorNumber != nullptr && *errorNumber == 0)
            *errorNumber = error;
        return false;
    };

    if (destination.isSymbolicLink())
        return failed (ELOOP);
    if (::mkdir (destination.getFullPathName().toRawUTF8(), 0777) != 0 && errno != EEXIST)
        return failed (errno);
    if (! isRealFolder (destination))
        return failed (ENOTDIR);

    bool ok = true;
    for (const auto& child : childrenOf (source))
    {
        const auto target = destination.getChildFile (child.getFileName());

        if (isRegularFile (child))
        {
            ok = (copyFile (child, target) || failed (errno)) && ok;
        }
        else if (isRealFolder (child))
        {
            if (target.isSymbolicLink() || (target.exists() && ! target.isDirectory()))
                target.deleteFile();
            ok = copyRegularFiles (child, target, errorNumber) && ok;
        }
    }
    return ok;
}

bool LocalData::holdsCopiesOf (const juce::File& destination, const juce::File& source)
{
    for (const auto& file : listRegularFiles (source))
    {
        const auto copy = destination.getChildFile (file.getRelativePathFrom (source));
        if (! isRegularFile (copy) || ! sameContent (copy, file))
            return false;
    }
    return true;
}

bool LocalData::grantOwnerWrite (const juce::File& folder)
{
    struct stat info {};
    if (! lstatOf (folder, info) || S_ISLNK (info.st_mode))
        return false;

    bool ok = chmod (folder.getFullPathName().toRawUTF8(), (info.st_mode & 07777) | S_IWUSR) == 0;
    if (S_ISDIR (info.st_mode))
    {
        // The folder may have been unreadable as well as unwritable: list it after the change.
        for (const auto& child : childrenOf (folder))
        {
            struct stat childInfo {};
            if (! lstatOf (child, childInfo) || S_ISLNK (childInfo.st_mode))
                continue;
            if (S_ISDIR (childInfo.st_mode))
                ok = grantOwnerWrite (child) && ok;
            else if (S_ISREG (childInfo.st_mode))
                ok = chmod (child.getFullPathName().toRawUTF8(), (childInfo.st_mode & 07777) | S_IWUSR) == 0 && ok;
        }
    }
    return ok;
}
