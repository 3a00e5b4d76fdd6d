#pragma once

#include <juce_core/juce_core.h>

/** The file work behind the settings window's "Local Data" page: a package of the per-user data
    folder (a zip of every regular file, paths relative to the folder with "/" between the parts,
    stored without compression, valid with "global.conf" at its root), its import with a backup
    of the data it replaces, its deletion, and the permission repair of the folder.

    Nothing here follows a symbolic link: links in the data folder are neither packed nor copied
    nor given permissions, and a package that holds a link entry is refused, so neither an
    import nor a later export can reach files outside the folders named here. Files are read
    only when the open descriptor shows a regular file, so a pipe or device never blocks or
    floods the message thread.

    Import and deletion replace the data folder while holding the lock that every settings
    write takes (`ProductSettingsStore::ScopedFileLock` across processes), so no instance's
    save can land in a folder being replaced. The folders passed in must be those of the
    current environment's data folder, the one that lock guards. */
namespace LocalData
{
    /** The folders an import works with, all beside each other in the application-data folder. */
    struct Folders
    {
        juce::File data;        // "Kestrune"
        juce::File temporary;   // "Kestrune.temp": where a package is unpacked and the new backup built
        juce::File backup;      // "Kestrune.old": an exact copy of the data the last import replaced
    };

    /** The folders of the current environment's per-user data folder. */
    Folders standardFolders();

    /** The name of the file whose presence marks a data folder or a package as valid. */
    inline constexpr const char* markerFileName = "global.conf";

    /** A regular file (not a link, folder or special file), examined without following links. */
    bool isRegularFile (const juce::File& file);

    /** Every regular file below the folder, hidden ones included, without descending through
        links to folders. */
    juce::Array<juce::File> listRegularFiles (const juce::File& folder);

    //==============================================================================
    enum class ExportResult
    {
        done,
        noMarker,           // no "global.conf" in the data folder: nothing was written
        insideDataFolder,   // the target lies in the data folder (or its temporary or backup folder), which an export must not change
        tooLarge,           // the data is beyond what an import accepts (see LocalDataPackage::Limits): nothing was written
        writeFailed         // the package could not be written; an existing target is unchanged
    };

    /** Writes the package of the data folder to target: first into a temporary file beside it,
        which replaces the target only once it is complete. reason, when given, says what
        failed. */
    ExportResult exportPackage (const juce::File& dataFolder, const juce::File& target, juce::String* reason = nullptr);

    //==============================================================================
    enum class ImportResult
    {
        done,
        unpackFailed,       // a damaged entry (size, checksum, inflation), a path leading outside, or unpacking failed
        invalidPackage,     // not a zip, no "global.conf" at the root, a link or special entry, names no export writes
        tooLarge,           // beyond the package limits (size unpacked, entry count, depth)
        noSpace,            // the disk is full (or the quota used up)
        folderBusy,         // another process kept the data folder locked
        backupFailed,       // the current data could not be copied and checked: nothing was changed
        replaceFailed       // the data folder could not be replaced: it and the backup are as they were
    };

    struct ImportReport
    {
        ImportResult result = ImportResult::unpackFailed;
        juce::String reason;        // what failed, for the message; empty when done
        bool backedUp = false;      // the backup folder now holds the data that was replaced
    };

    /** Replaces the data folder with the package's content. The package is checked first (its
        directory against the limits and for names no export writes), then unpacked into a new,
        empty temporary folder, every entry checked against its size and checksum. Under the
        data folder's lock an exact copy of the data folder is made beside the backup and
        verified; it then takes the old backup's place, and the unpacked package the data
        folder's (each an exchange of two folders, so the data folder is never missing or half
        written). A data folder without files leaves the old backup as it is. On every failure
        the data folder and the backup stay as they were, and the temporary folder is gone
        afterwards in every case. */
    ImportReport importPackage (const juce::File& package, const Folders& folders);

    //==============================================================================
    enum class DeleteResult
    {
        done,
        folderBusy,         // another process kept the data folder locked: nothing was deleted
        failed              // something of the folder remains
    };

    /** Deletes the data folder with all its content under the data folder's lock; a link in its
        place goes itself, what it points to stays. */
    DeleteResult deleteDataFolder (const Folders& folders);

    //==============================================================================
    /** Copies every regular file below source into the same relative place below destination,
        replacing files of the same name and keeping the others; links and special files are
        skipped. False when anything could not be copied, or destination is a link; errorNumber,
        when given, holds errno of the first failure. */
    bool copyRegularFiles (const juce::File& source, const juce::File& destination, int* errorNumber = nullptr);

    /** True when every regular file below source has an identical regular copy below
        destination. */
    bool holdsCopiesOf (const juce::File& destination, const juce::File& source);

    /** Gives the folder and everything below it write permission for its owner (other bits
        unchanged), never through a link. False when the folder itself is a link or a change
        failed. */
    bool grantOwnerWrite (const juce::File& folder);
}
