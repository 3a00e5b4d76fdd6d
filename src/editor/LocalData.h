#pragma once

#include <juce_core/juce_core.h>

/** The file work behind the settings window's "Local Data" page: a package of the per-user data
    folder (a zip of every regular file, paths relative to the folder with "/" between the parts,
    stored without compression, valid with "global.conf" at its root), its import with a backup
    of the data it replaces, and the permission repair of the folder.

    Nothing here follows a symbolic link: links in the data folder are neither packed nor copied
    nor given permissions, and a package that holds a link entry is refused, so neither an
    import nor a later export can reach files outside the folders named here. */
namespace LocalData
{
    /** The folders an import works with, all beside each other in the application-data folder. */
    struct Folders
    {
        juce::File data;        // "Kestrune"
        juce::File temporary;   // "Kestrune.temp": where a package is unpacked and checked
        juce::File backup;      // "Kestrune.old": a copy of the data an import replaced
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
        noMarker,       // no "global.conf" in the data folder: nothing was written
        writeFailed     // the package could not be written; an existing target is unchanged
    };

    /** Writes the package of the data folder to target: first into a temporary file beside it,
        which replaces the target only once it is complete. The target itself is never packed,
        also when it lies inside the data folder. */
    ExportResult exportPackage (const juce::File& dataFolder, const juce::File& target);

    //==============================================================================
    enum class ImportResult
    {
        done,
        unpackFailed,       // an entry could not be unpacked (a path leading outside, a damaged entry)
        invalidPackage,     // no "global.conf" at the root, not a zip, or a link entry
        backupFailed,       // the current data could not be copied and checked: nothing was changed
        restoredBackup,     // the package could not be copied in: the previous data is back
        restoreFailed       // neither the package nor the previous data could be copied in
    };

    /** Replaces the data folder with the package's content. The package is unpacked into a new,
        empty temporary folder (a leftover one is deleted first) and checked; the current data
        is copied into the backup folder and compared there, and only then is the data folder
        replaced. The temporary folder is gone afterwards in every case. */
    ImportResult importPackage (const juce::File& package, const Folders& folders);

    //==============================================================================
    /** Copies every regular file below source into the same relative place below destination,
        replacing files of the same name and keeping the others; links are skipped. False when
        anything could not be copied, or destination is a link. */
    bool copyRegularFiles (const juce::File& source, const juce::File& destination);

    /** True when every regular file below source has an identical regular copy below
        destination. */
    bool holdsCopiesOf (const juce::File& destination, const juce::File& source);

    /** Gives the folder and everything below it write permission for its owner (other bits
        unchanged), never through a link. False when the folder itself is a link or a change
        failed. */
    bool grantOwnerWrite (const juce::File& folder);
}
