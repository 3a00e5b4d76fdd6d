#include "editor/LocalData.h"

#include "core/SettingsFile.h"

#include <sys/stat.h>

namespace
{
    bool lstatOf (const juce::File& file, struct stat& info)
    {
        return lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    bool isRealFolder (const juce::File& file)
    {
        struct stat info {};
        return lstatOf (file, info) && S_ISDIR (info.st_mode);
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

    bool unpackInto (juce::ZipFile& zip, const juce::File& folder)
    {
        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (zip.uncompressEntry (i, folder, juce::ZipFile::OverwriteFiles::yes, juce::ZipFile::FollowSymlinks::no).failed())
                return false;
        return true;
    }

    /** Copies the listed files (paths relative to source) back into destination. */
    bool copyListed (const juce::StringArray& relativePaths, const juce::File& source, const juce::File& destination)
    {
        bool ok = true;
        for (const auto& path : relativePaths)
        {
            const auto from = source.getChildFile (path);
            const auto to = destination.getChildFile (path);
            ok = LocalData::isRegularFile (from) && to.getParentDirectory().createDirectory() && from.copyFileTo (to) && ok;
        }
        return ok;
    }
}

LocalData::Folders LocalData::standardFolders()
{
    const auto data = SettingsFile::getConfigPath();
    const auto parent = data.getParentDirectory();
    return { data, parent.getChildFile (data.getFileName() + ".temp"), parent.getChildFile (data.getFileName() + ".old") };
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
LocalData::ExportResult LocalData::exportPackage (const juce::File& dataFolder, const juce::File& target)
{
    // Only existence counts, as a folder of that name would be packed as one.
    if (! dataFolder.getChildFile (markerFileName).exists())
        return ExportResult::noMarker;

    juce::ZipFile::Builder builder;
    for (const auto& file : listRegularFiles (dataFolder))
        if (file != target)
            builder.addFile (file, 0, file.getRelativePathFrom (dataFolder));

    // Created after the listing, so it is not packed even inside the data folder.
    juce::TemporaryFile partial (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (partial.getFile(), 16384);
        if (out.failedToOpen() || ! builder.writeToStream (out, nullptr))
            return ExportResult::writeFailed;

        out.flush();
        if (out.getStatus().failed())
            return ExportResult::writeFailed;
    }

    return partial.overwriteTargetFileWithTemporary() ? ExportResult::done : ExportResult::writeFailed;
}

//==============================================================================
LocalData::ImportResult LocalData::importPackage (const juce::File& package, const Folders& folders)
{
    // Whatever an interrupted import left there must not mix into this one.
    if (! removeEntirely (folders.temporary) || ! folders.temporary.createDirectory())
        return ImportResult::unpackFailed;

    const auto result = [&]
    {
        juce::ZipFile zip (package);

        // A link entry could make the data folder point at any readable file, which the next
        // export would ship: packages made by the export never hold one.
        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (const auto* entry = zip.getEntry (i); entry != nullptr && entry->isSymbolicLink)
                return ImportResult::invalidPackage;

        if (! unpackInto (zip, folders.temporary))
            return ImportResult::unpackFailed;

        if (! isRegularFile (folders.temporary.getChildFile (markerFileName)))
            return ImportResult::invalidPackage;

        // The data folder goes only once its copy in the backup folder is known to be whole.
        if (folders.data.exists()
            && ! (copyRegularFiles (folders.data, folders.backup) && holdsCopiesOf (folders.backup, folders.data)))
            return ImportResult::backupFailed;

        juce::StringArray previous;
        for (const auto& file : listRegularFiles (folders.data))
            previous.add (file.getRelativePathFrom (folders.data));

        removeEntirely (folders.data);
        if (folders.data.createDirectory()
            && copyRegularFiles (folders.temporary, folders.data)
            && holdsCopiesOf (folders.data, folders.temporary))
            return ImportResult::done;

        // Back to what the data folder held before.
        removeEntirely (folders.data);
        if (folders.data.createDirectory() && copyListed (previous, folders.backup, folders.data))
            return ImportResult::restoredBackup;
        return ImportResult::restoreFailed;
    }();

    removeEntirely (folders.temporary);
    return result;
}

//==============================================================================
bool LocalData::copyRegularFiles (const juce::File& source, const juce::File& destination)
{
    if (destination.isSymbolicLink() || ! destination.createDirectory() || ! isRealFolder (destination))
        return false;

    bool ok = true;
    for (const auto& child : childrenOf (source))
    {
        const auto target = destination.getChildFile (child.getFileName());

        if (isRegularFile (child))
        {
            // A link in the destination is replaced, never written through.
            if (target.isSymbolicLink())
                target.deleteFile();
            ok = child.copyFileTo (target) && ok;
        }
        else if (isRealFolder (child))
        {
            if (target.isSymbolicLink() || (target.exists() && ! target.isDirectory()))
                target.deleteFile();
            ok = copyRegularFiles (child, target) && ok;
        }
    }
    return ok;
}

bool LocalData::holdsCopiesOf (const juce::File& destination, const juce::File& source)
{
    for (const auto& file : listRegularFiles (source))
    {
        const auto copy = destination.getChildFile (file.getRelativePathFrom (source));
        if (! isRegularFile (copy) || ! copy.hasIdenticalContentTo (file))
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
