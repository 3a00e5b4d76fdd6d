// The local data package and folder work without any window: what an export packs, what an
// import leaves behind, the permission repair, and the owner repair's argument vector.

#include "support/FolderFingerprint.h"
#include "support/TestEnvironment.h"
#include "support/Watchdog.h"
#include "support/ZipFixtures.h"

#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/editor/LocalData.h"
#include "kestrune/editor/PlatformLayer.h"
#include "kestrune/editor/SettingsOverlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace
{
    // Gives each test a fresh application data folder holding an "outside" folder with a secret
    // file. Links in the tests point there, so any code that follows a link it should leave alone
    // shows up as a change to that folder.
    class LocalDataFiles : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // This has to come before standardFolders(), which works out its paths from the
            // application data location in force when it is called.
            root = juce::File (useFreshDataFolder());
            folders = LocalData::standardFolders();
            outside = root.getChildFile ("outside");
            outside.createDirectory();
            putText (outside.getChildFile ("secret.key"), "secret");
        }

        void TearDown() override
        {
            // Entries cannot be removed from a folder without write permission, so the owner gets
            // it back before the deletion. Only the root itself is covered; a test that locks a
            // folder further down must unlock it again.
            chmod (root.getFullPathName().toRawUTF8(), 0755);
            root.deleteRecursively();
        }

        void write (const juce::String& relative, const juce::String& text)
        {
            // The path is relative to the data folder. Parents are created first, so "sub/a.conf"
            // works even when the data folder does not exist yet.
            auto f = folders.data.getChildFile (relative);
            f.getParentDirectory().createDirectory();
            f.replaceWithText (text);
        }

        static int modeOf (const juce::File& f)
        {
            struct stat info {};
            // lstat describes a link itself and not its target. If the call fails, the zeroed
            // structure makes the result 0.
            lstat (f.getFullPathName().toRawUTF8(), &info);
            // Keeps the permission bits and drops the file type, so the result compares directly
            // with values such as 0600.
            return (int) (info.st_mode & 07777);
        }

        juce::File root, outside;
        LocalData::Folders folders;
    };
}

TEST_F (LocalDataFiles, FoldersLieBesideEachOtherInTheApplicationDataFolder)
{
    EXPECT_EQ (folders.data.getFullPathName(), root.getFullPathName() + "/Kestrune");
    // The temporary and backup folders are siblings of the data folder, so a walk through the data
    // folder does not meet them.
    EXPECT_EQ (folders.temporary.getFullPathName(), root.getFullPathName() + "/Kestrune.temp");
    EXPECT_EQ (folders.backup.getFullPathName(), root.getFullPathName() + "/Kestrune.old");
}

TEST_F (LocalDataFiles, ExportPacksEveryRegularFileStoredUnderItsRelativePathAndNoLinks)
{
    write ("global.conf", "<global/>");
    write ("sub/a.conf", "a");
    write (".hidden", "h");
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("key.lnk"), outside.getChildFile ("secret.key")));
    // One link leads to a file and one to a folder: neither the secret nor anything below the
    // linked folder may reach the package.
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("linked"), outside));
    // Opening a pipe for reading blocks until a writer appears. The export therefore has to skip
    // it by its type, before opening it, or the watchdog below has to step in.
    ASSERT_EQ (mkfifo (folders.data.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

    const auto target = root.getChildFile ("package.zip");
    {
        const Watchdog watchdog ("an export of a folder holding a pipe", std::chrono::seconds (60));
        ASSERT_EQ (LocalData::exportPackage (folders.data, target), LocalData::ExportResult::done);
    }

    auto listing = listZip (target);
    auto names = listing.names;
    // Sorted here because the order of the entries in the package is not part of what is checked.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), ".hidden,global.conf,sub/a.conf");
    // Method 0 in a ZIP file means stored without compression.
    EXPECT_EQ (listing.methods, juce::Array<int> ({ 0, 0, 0 }));

    juce::ZipFile zip (target);
    ASSERT_EQ (zip.getNumEntries(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // The caller owns the stream that createStreamForEntry() returns.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        const auto name = zip.getEntry (i)->filename;
        EXPECT_EQ (in->readEntireStreamAsString(), folders.data.getChildFile (name).loadFileAsString()) << name;
    }

    // Nothing is left beside the target.
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST_F (LocalDataFiles, ExportTargetsInsideTheDataFolderAreRefused)
{
    const Watchdog watchdog ("exports into the data folder", std::chrono::seconds (120));
    write ("global.conf", "<Kestrune/>");
    write ("XOV Calderwisp.conf", "<Kestrune><presets/></Kestrune>");
    write ("old.zip", "an earlier package");
    putText (folders.backup.getChildFile ("kept.conf"), "kept");
    putText (folders.temporary.getChildFile ("left.conf"), "left");
    // Both links lie outside the data folder by their path, but writing through them would land
    // inside it. The check therefore has to resolve links and not just compare path texts.
    ASSERT_TRUE (makeLink (outside.getChildFile ("conf-link.zip"), folders.data.getChildFile ("XOV Calderwisp.conf")));
    ASSERT_TRUE (makeLink (outside.getChildFile ("data-link"), folders.data));

    // The folder is the one that the refusal must name as its reason.
    struct Case { const char* name; juce::File target; juce::File folder; };
    const Case cases[] = {
        { "the product settings", folders.data.getChildFile ("XOV Calderwisp.conf"), folders.data },
        { "the maker-wide settings", folders.data.getChildFile ("global.conf"), folders.data },
        { "an earlier package in the folder", folders.data.getChildFile ("old.zip"), folders.data },
        { "a new file in a sub-folder", folders.data.getChildFile ("sub/new.zip"), folders.data },
        { "the data folder itself", folders.data, folders.data },
        { "the backup folder", folders.backup.getChildFile ("p.zip"), folders.backup },
        { "the temporary folder", folders.temporary.getChildFile ("p.zip"), folders.temporary },
        { "a link to a settings file", outside.getChildFile ("conf-link.zip"), folders.data },
        { "a path through a link to the folder", outside.getChildFile ("data-link/global.conf"), folders.data },
    };

    // Covers the whole root and not just the data folder, so a stray partial file next to it is
    // noticed as well. It is compared after every case.
    const auto before = fingerprintOf (root.getFullPathName().toStdString());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String reason;
        EXPECT_EQ (LocalData::exportPackage (folders.data, c.target, &reason), LocalData::ExportResult::insideDataFolder);
        // Names the real folder that holds the target: the backup folder for a target in there,
        // and the data folder's own path when the target was reached through a link.
        EXPECT_EQ (reason, c.folder.getFullPathName());
        EXPECT_EQ (fingerprintOf (root.getFullPathName().toStdString()), before);
    }

    // Beside the data folder it is written.
    const auto target = root.getChildFile ("Kestrune.zip");
    // The path of Kestrune.zip begins with the full path of the data folder, so a plain text
    // prefix check would wrongly refuse it. The comparison has to respect whole path components.
    EXPECT_EQ (LocalData::exportPackage (folders.data, target), LocalData::ExportResult::done);
    EXPECT_TRUE (listZip (target).names.contains ("XOV Calderwisp.conf"));
}

TEST_F (LocalDataFiles, ExportOfMoreThanAnImportAcceptsWritesNothing)
{
    const Watchdog watchdog ("exports beyond the limits", std::chrono::seconds (120));
    struct Case { const char* name; std::function<void()> fill; const char* reason; };
    const Case cases[] = {
        { "more than 64 MiB", [this]
          {
              // Two halves of 32 MiB make exactly 64 MiB, which is still allowed; the single byte
              // in global.conf goes over the limit.
              juce::MemoryBlock half (32 << 20, true);
              folders.data.getChildFile ("a.bin").replaceWithData (half.getData(), half.getSize());
              folders.data.getChildFile ("b.bin").replaceWithData (half.getData(), half.getSize());
          }, "it is larger than 64 MiB" },
        { "more than 4096 files", [this]
          {
              // These 4096 files and global.conf make 4097, one too many.
              for (int i = 0; i < 4096; ++i)
                  folders.data.getChildFile ("f" + juce::String (i)).replaceWithText ("x");
          }, "it holds more than 4096 files" },
        { "deeper than 16 levels", [this]
          {
              // Sixteen folders and the file name make 17 path parts. The import test at the
              // limits uses 15 folders and a file, which is 16 and accepted.
              putText (folders.data.getChildFile ("d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/x.conf"), "x");
          }, "its folders nest deeper than 16 levels" },
    };

    const auto target = root.getChildFile ("package.zip");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty folder so that it exceeds one limit only.
        folders.data.deleteRecursively();
        // Without this file the export would end with noMarker before a limit could be the result.
        write ("global.conf", "g");
        c.fill();

        juce::String reason;
        EXPECT_EQ (LocalData::exportPackage (folders.data, target, &reason), LocalData::ExportResult::tooLarge);
        EXPECT_EQ (reason, c.reason);
        EXPECT_FALSE (target.exists());
        // No partial or temporary package may remain either, under whatever name.
        EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 0);
    }
}

TEST_F (LocalDataFiles, ExportWithoutMarkerWritesNothing)
{
    // This file alone does not mark the folder as a data folder, so the export stops before it
    // creates the target.
    write ("other.conf", "o");
    const auto target = root.getChildFile ("package.zip");
    EXPECT_EQ (LocalData::exportPackage (folders.data, target), LocalData::ExportResult::noMarker);
    EXPECT_FALSE (target.exists());
}

TEST_F (LocalDataFiles, ExportThatCannotBeWrittenWholeLeavesTheTargetAsItWas)
{
    write ("global.conf", "g");
    // The zeros would shrink to almost nothing if compressed, but the package stores its files as
    // they are, so 256 KB is certain to exceed the 64 KB allowed below.
    juce::MemoryBlock big (256 * 1024, true);
    folders.data.getChildFile ("big.bin").replaceWithData (big.getData(), big.getSize());
    const auto target = root.getChildFile ("package.zip");
    target.replaceWithText ("the previous package");

    // Files may not grow beyond 64 KB for a moment: the package cannot be written whole.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Only the soft limit is lowered, so it can be raised again without special rights. A write
    // beyond it normally ends the process with SIGXFSZ; with that signal ignored, the write fails
    // with an error that the export can report.
    limited.rlim_cur = 64 * 1024;
    setrlimit (RLIMIT_FSIZE, &limited);

    const auto result = LocalData::exportPackage (folders.data, target);

    // The limit applies to the whole process, so it is lifted before any check runs. A failing
    // assertion in between would leave it in force for everything that follows.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (result, LocalData::ExportResult::writeFailed);
    EXPECT_EQ (target.loadFileAsString(), "the previous package");
    // Only the previous package is left, so whatever the export had begun to write is gone.
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST_F (LocalDataFiles, ImportKeepsAnExactBackupOfTheDataItReplaced)
{
    const Watchdog watchdog ("imports and their backups", std::chrono::seconds (120));
    write ("global.conf", "old global");
    write ("only-old.conf", "old");
    // These modes are stricter than the usual defaults, so finding them again later shows that
    // they were carried over and not just left to chance.
    chmod (folders.data.getChildFile ("only-old.conf").getFullPathName().toRawUTF8(), 0600);
    chmod (folders.data.getFullPathName().toRawUTF8(), 0700);

    // An earlier backup of any shape gives way as a whole.
    putText (folders.backup.getChildFile ("earlier.conf"), "from an earlier import");
    // A folder stands where the backup will need a file called global.conf. Copying over the
    // earlier backup would fail here, so it has to be removed as a whole first.
    folders.backup.getChildFile ("global.conf/x").createDirectory();

    // Left by an interrupted import: must not end up in the data folder.
    putText (folders.temporary.getChildFile ("stale.conf"), "stale");

    const auto package = root.getChildFile ("p.zip");
    writeZip (package, { { "global.conf", "new global" }, { "presets/x.conf", "x" } });

    const auto first = LocalData::importPackage (package, folders);
    ASSERT_EQ (first.result, LocalData::ImportResult::done) << first.reason;
    EXPECT_TRUE (first.backedUp);
    EXPECT_EQ (describeFolder (folders.data), "global.conf=new global\npresets/x.conf=x");
    // Holds the old data alone: neither the earlier backup's files nor anything from the package.
    EXPECT_EQ (describeFolder (folders.backup), "global.conf=old global\nonly-old.conf=old");
    EXPECT_EQ (modeOf (folders.backup.getChildFile ("only-old.conf")), 0600);
    // The data folder that the import put in place keeps the 0700 of the one it replaced.
    EXPECT_EQ (modeOf (folders.data), 0700);
    EXPECT_FALSE (folders.temporary.exists());

    // A second import keeps only the data it replaced: nothing from two generations back.
    writeZip (package, { { "global.conf", "third" } });
    const auto second = LocalData::importPackage (package, folders);
    ASSERT_EQ (second.result, LocalData::ImportResult::done) << second.reason;
    EXPECT_EQ (describeFolder (folders.data), "global.conf=third");
    EXPECT_EQ (describeFolder (folders.backup), "global.conf=new global\npresets/x.conf=x");

    // A data folder without files has nothing to back up: the backup stays as it is.
    folders.data.deleteRecursively();
    const auto third = LocalData::importPackage (package, folders);
    ASSERT_EQ (third.result, LocalData::ImportResult::done) << third.reason;
    EXPECT_FALSE (third.backedUp);
    EXPECT_EQ (describeFolder (folders.data), "global.conf=third");
    // Replacing the backup with an empty one here would destroy the only remaining copy of the
    // earlier data.
    EXPECT_EQ (describeFolder (folders.backup), "global.conf=new global\npresets/x.conf=x");
}

TEST_F (LocalDataFiles, PackagesAtTheLimitsImport)
{
    const Watchdog watchdog ("an import at the limits", std::chrono::seconds (120));
    write ("global.conf", "old");
    std::vector<ZipItem> items { { "global.conf", "<Kestrune/>" } };
    items.push_back ({ "d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/x.conf", "sixteen parts" });
    // Runs from 2 because two entries exist already, so 4094 empty files bring the total to
    // exactly 4096.
    for (int i = 2; i < 4096; ++i)
        items.push_back ({ "f" + std::to_string (i), "" });
    // The last entry fills the package to exactly 64 MiB: the two texts above take 11 and 13
    // bytes, which leaves 64 MiB minus 24 for this one.
    items.back().content = std::string ((size_t) (64 << 20) - 11 - 13, 'z');

    const auto package = root.getChildFile ("p.zip");
    writeZip (package, items);
    const auto report = LocalData::importPackage (package, folders);
    ASSERT_EQ (report.result, LocalData::ImportResult::done) << report.reason;
    EXPECT_EQ (LocalData::listRegularFiles (folders.data).size(), 4096);
    EXPECT_EQ (folders.data.getChildFile ("f4095").getSize(), (64 << 20) - 24);
}

TEST_F (LocalDataFiles, LeftoverTemporaryLinkGoesWithoutTouchingWhatItPointsTo)
{
    write ("global.conf", "g");
    // The link sits where the import unpacks. Clearing that place by following the link would
    // delete the secret file, and unpacking through it would write into the outside folder.
    ASSERT_TRUE (makeLink (folders.temporary, outside));
    const auto before = describeFolder (outside);

    const auto package = root.getChildFile ("p.zip");
    writeZip (package, { { "global.conf", "new" } });
    ASSERT_EQ (LocalData::importPackage (package, folders).result, LocalData::ImportResult::done);

    EXPECT_EQ (describeFolder (outside), before);
    // exists() looks through a link and is false for a dangling one, so the link itself is asked
    // for as well.
    EXPECT_FALSE (folders.temporary.exists() || folders.temporary.isSymbolicLink());
}

TEST_F (LocalDataFiles, BackupThatCannotBeMadeLeavesTheDataFolderAlone)
{
    write ("global.conf", "g");
    write ("sub/a.conf", "a");
    const auto before = describeFolder (folders.data);
    const auto package = root.getChildFile ("p.zip");
    writeZip (package, { { "global.conf", "new" } });

    struct Case { const char* name; std::function<void()> block; };
    const Case cases[] = {
        { "backup is a file", [this] { folders.backup.replaceWithText ("in the way"); } },
        { "backup is a link", [this] { makeLink (folders.backup, outside); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes the obstacle of the case before; false means that links are not followed, so the
        // outside folder keeps its contents.
        folders.backup.deleteRecursively (false);
        c.block();
        const auto outsideBefore = describeFolder (outside);

        const auto backupBefore = fingerprintOf (folders.backup.getFullPathName().toStdString());
        // An earlier backup folder gives way to a new one, but a file or a link at that place is
        // not replaced: the import gives up and leaves it as found.
        EXPECT_EQ (LocalData::importPackage (package, folders).result, LocalData::ImportResult::backupFailed);
        EXPECT_EQ (describeFolder (folders.data), before);
        EXPECT_EQ (fingerprintOf (folders.backup.getFullPathName().toStdString()), backupBefore);
        EXPECT_EQ (describeFolder (outside), outsideBefore);
        // By the time the backup fails, the package may already be unpacked, so the cleanup has to
        // cover this path too.
        EXPECT_FALSE (folders.temporary.exists());
    }
}

TEST_F (LocalDataFiles, CopyCheckNoticesAMissingOrDifferingFile)
{
    write ("global.conf", "mine");
    write ("sub/a.conf", "a");
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("key.lnk"), outside.getChildFile ("secret.key")));

    ASSERT_TRUE (LocalData::copyRegularFiles (folders.data, folders.backup));
    EXPECT_EQ (describeFolder (folders.backup), "global.conf=mine\nsub/a.conf=a");
    // The link in the data folder has no counterpart in the backup and still does not count as
    // missing, because only regular files are compared.
    EXPECT_TRUE (LocalData::holdsCopiesOf (folders.backup, folders.data));

    putText (folders.backup.getChildFile ("global.conf"), "changed");
    EXPECT_FALSE (LocalData::holdsCopiesOf (folders.backup, folders.data));
    folders.backup.getChildFile ("global.conf").deleteFile();
    EXPECT_FALSE (LocalData::holdsCopiesOf (folders.backup, folders.data));

    // A link in the destination is replaced, not written through.
    ASSERT_TRUE (makeLink (folders.backup.getChildFile ("global.conf"), outside.getChildFile ("secret.key")));
    // The backup's global.conf is now a link to the secret. Opening it for writing would put
    // "mine" into the secret file, so the copy must remove the link before it creates the file.
    ASSERT_TRUE (LocalData::copyRegularFiles (folders.data, folders.backup));
    EXPECT_EQ (outside.getChildFile ("secret.key").loadFileAsString(), "secret");
    EXPECT_TRUE (LocalData::holdsCopiesOf (folders.backup, folders.data));
}

TEST_F (LocalDataFiles, PermissionRepairNeverFollowsLinks)
{
    write ("global.conf", "g");
    write ("sub/a.conf", "a");
    const auto key = outside.getChildFile ("secret.key");
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("sub/key.lnk"), key));
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("outside.lnk"), outside));
    // The link targets lose their write permission just like the real entries, so a repair that
    // followed a link would be visible as a changed mode.
    chmod (key.getFullPathName().toRawUTF8(), 0444);
    chmod (outside.getFullPathName().toRawUTF8(), 0555);
    chmod (folders.data.getChildFile ("sub/a.conf").getFullPathName().toRawUTF8(), 0444);
    chmod (folders.data.getChildFile ("sub").getFullPathName().toRawUTF8(), 0555);
    chmod (folders.data.getFullPathName().toRawUTF8(), 0555);

    EXPECT_TRUE (LocalData::grantOwnerWrite (folders.data));

    // Only the owner's write bit is added: 0555 becomes 0755 and 0444 becomes 0644. Group and
    // others gain nothing.
    EXPECT_EQ (modeOf (folders.data), 0755);
    EXPECT_EQ (modeOf (folders.data.getChildFile ("sub")), 0755);
    EXPECT_EQ (modeOf (folders.data.getChildFile ("sub/a.conf")), 0644);
    EXPECT_EQ (modeOf (key), 0444);
    EXPECT_EQ (modeOf (outside), 0555);
    chmod (outside.getFullPathName().toRawUTF8(), 0755);

    // A data folder that is itself a link is not repaired at all.
    const auto linked = root.getChildFile ("linked-data");
    ASSERT_TRUE (makeLink (linked, outside));
    chmod (outside.getFullPathName().toRawUTF8(), 0555);
    EXPECT_FALSE (LocalData::grantOwnerWrite (linked));
    EXPECT_EQ (modeOf (outside), 0555);
    // Without write permission on this folder, an ordinary user's TearDown could not delete the
    // file inside it.
    chmod (outside.getFullPathName().toRawUTF8(), 0755);
}

//==============================================================================
TEST (OwnerRepairArguments, UserAndPathStayOneUnchangedArgumentEach)
{
    // Blanks, quotes and $(x) are what a shell would split, strip or run. As elements of an
    // argument vector they need no quoting, and adding some would change the path.
    const auto folder = juce::File ("/tmp/with blank/'quote\"/$(x)");
    for (const juce::String user : { "plain", "with blank", "it's \"quoted\"", "$(x)", "-n" })
    {
        SCOPED_TRACE (user);
        const auto arguments = PlatformLayer::ownerRepairArguments (user, folder);
        // The "--" ends the options of chown, so even a user called "-n" is read as a name.
        EXPECT_EQ (arguments, juce::StringArray (juce::String ("pkexec"), "chown", "--", user, folder.getFullPathName()));
    }
}

TEST (OwnerRepairArguments, ProgramsRunByArgumentVectorSeeEveryArgumentUnchanged)
{
    const auto folder = juce::File (useFreshDataFolder());
    const auto first = folder.getChildFile ("a b 'c' \"d\"");
    // If a shell saw this name, it would run the touch command in it and leave a file called pwned
    // in the working directory, which is looked for below.
    const auto second = folder.getChildFile ("$(touch pwned) ; `x`");

    EXPECT_EQ (PlatformLayer::runAndWait ({ "touch", "--", first.getFullPathName(), second.getFullPathName() }, 10000), 0);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    // Exactly two files: an argument split at its blanks would have produced more.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 2);

    // The exit status of the program is passed on unchanged.
    EXPECT_EQ (PlatformLayer::runAndWait ({ "false" }, 10000), 1);
    // A program that cannot be started gives -1, which is different from any exit status, as those
    // are not negative.
    EXPECT_EQ (PlatformLayer::runAndWait ({ "no-such-program-anywhere" }, 10000), -1);
    folder.deleteRecursively();
}

TEST (OwnerRepairArguments, ProgramsAreFoundOnlyInAbsoluteSearchFolders)
{
    const auto folder = juce::File (useFreshDataFolder());
    const auto program = folder.getChildFile ("pkexec");
    program.replaceWithText ("#!/bin/true\n");
    chmod (program.getFullPathName().toRawUTF8(), 0755);
    putText (folder.getChildFile ("notexec"), "x");

    // The search list is separated by colons as in PATH. The entry "relative" is passed over and
    // the absolute folder after it supplies the program.
    EXPECT_EQ (PlatformLayer::findProgram ("pkexec", "relative:" + folder.getFullPathName()), program.getFullPathName());
    EXPECT_EQ (PlatformLayer::findProgram ("pkexec", "/nonexistent"), juce::String());
    // The file exists but is not executable, so it does not count as a match. The result for no
    // match is an empty string.
    EXPECT_EQ (PlatformLayer::findProgram ("notexec", folder.getFullPathName()), juce::String());
    EXPECT_EQ (PlatformLayer::findProgram ("../pkexec", folder.getFullPathName()), juce::String());
    folder.deleteRecursively();
}

//==============================================================================
TEST_F (LocalDataFiles, AFullDiskIsNamedAsTheCauseAndChangesNothing)
{
    const Watchdog watchdog ("imports onto a full disk", std::chrono::seconds (120));
    // A file system of 1 MiB of its own for the folders (only root may mount one).
    const auto small = root.getChildFile ("small");
    ASSERT_TRUE (small.createDirectory());
    // The user is checked first, so mount() is attempted only as root. It can still be refused
    // there, for instance in a container, and then the test is skipped as well.
    if (geteuid() != 0 || mount ("tmpfs", small.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small file system";

    struct Unmount
    {
        // Runs on every way out of the test body, including a failed assertion, and so before
        // TearDown deletes the root. MNT_DETACH takes the file system out of the tree even if
        // something still uses it.
        ~Unmount() { umount2 (path.toRawUTF8(), MNT_DETACH); }
        juce::String path;
    } unmount { small.getFullPathName() };

    // standardFolders() follows this variable, so the folders in the next line lie on the small
    // file system while those of the fixture stay where they are.
    setenv ("XDG_CONFIG_HOME", small.getFullPathName().toRawUTF8(), 1);
    const auto onSmall = LocalData::standardFolders();
    const auto fill = [] (const juce::File& file, size_t bytes)
    {
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock block (bytes, true);
        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    };

    // The sizes are chosen against 1024 KiB. In the first case 2 MiB cannot even be unpacked. In
    // the second, 600 KiB of data and 200 KiB unpacked fit together, but a backup of another 600
    // KiB would need 1400 KiB.
    struct Case { const char* name; size_t dataBytes, packageBytes; };
    const Case cases[] = {
        { "the package does not fit", 10000, 2 << 20 },
        { "the backup of the present data does not fit", 600 << 10, 200 << 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        onSmall.data.deleteRecursively();
        onSmall.backup.deleteRecursively();
        putText (onSmall.data.getChildFile ("global.conf"), "mine");
        fill (onSmall.data.getChildFile ("presets.bin"), c.dataBytes);
        putText (onSmall.backup.getChildFile ("kept.conf"), "kept");

        // The package lies outside the small file system and takes none of its space.
        const auto package = root.getChildFile ("p.zip");
        writeZip (package, { { "global.conf", "new" }, { "big.bin", std::string (c.packageBytes, 'b') } });
        // Includes the earlier backup: kept.conf has to survive, so that backup may not be given
        // up for a new one that then turns out not to fit.
        const auto before = fingerprintOf (onSmall.data.getFullPathName().toStdString()) + fingerprintOf (onSmall.backup.getFullPathName().toStdString());

        const auto report = LocalData::importPackage (package, onSmall);
        EXPECT_EQ (report.result, LocalData::ImportResult::noSpace);
        // The reason ends with the system's own text for the error, so the cause must be kept from
        // the failed write up to the report.
        EXPECT_TRUE (report.reason.endsWith ("(No space left on device)")) << report.reason;
        EXPECT_TRUE (SettingsOverlay::makeImportMessage (report, onSmall).startsWith ("There is not enough free space on the disk: "));
        EXPECT_TRUE (SettingsOverlay::makeImportMessage (report, onSmall).endsWith (". Nothing has been changed."));
        EXPECT_EQ (fingerprintOf (onSmall.data.getFullPathName().toStdString()) + fingerprintOf (onSmall.backup.getFullPathName().toStdString()), before);
        EXPECT_FALSE (onSmall.temporary.exists());
    }

    // The variable belongs to the process and would otherwise go on pointing into a file system
    // that is about to be unmounted.
    setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
}

TEST_F (LocalDataFiles, ImportAndDeleteHoldTheDataFolderLockThatSavesTake)
{
    const Watchdog watchdog ("imports and deletions under a lock", std::chrono::seconds (120));
    write ("global.conf", "mine");
    putText (folders.backup.getChildFile ("kept.conf"), "kept");
    const auto package = root.getChildFile ("p.zip");
    writeZip (package, { { "global.conf", "new" } });
    const auto fingerprint = [this]
    {
        return fingerprintOf (folders.data.getFullPathName().toStdString()) + fingerprintOf (folders.backup.getFullPathName().toStdString());
    };
    const auto before = fingerprint();

    // Another process's lock, as its save holds it: flock locks belong to the open file, so a
    // second open stands for another process.
    auto& store = ProductSettingsStore::getProcessStore();
    // The lock is taken on the folder itself, so no lock file appears among the user's data. A
    // folder can only be opened for reading, which is enough for flock.
    const int other = ::open (folders.data.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (other, 0);
    // LOCK_NB makes this fail at once if the lock is already held, instead of leaving the test
    // waiting.
    ASSERT_EQ (::flock (other, LOCK_EX | LOCK_NB), 0);
    // Keeps the two refused attempts below short, since each waits this long for the lock before
    // it gives up.
    store.setFolderLockPatience (20);

    const auto busy = LocalData::importPackage (package, folders);
    EXPECT_EQ (busy.result, LocalData::ImportResult::folderBusy);
    EXPECT_EQ (LocalData::deleteDataFolder (folders), LocalData::DeleteResult::folderBusy);
    // The lock has to be obtained before the first change, so a refused import or deletion leaves
    // the data and backup folders as they were.
    EXPECT_EQ (fingerprint(), before);
    EXPECT_FALSE (folders.temporary.exists());
    EXPECT_TRUE (SettingsOverlay::makeImportMessage (busy, folders).contains (folders.data.getFullPathName()));

    // Once it lets go, both go through.
    ::flock (other, LOCK_UN);
    ::close (other);
    // The store is shared by the whole process, so the short patience would otherwise carry over
    // to later tests.
    store.setFolderLockPatience (2000);
    EXPECT_EQ (LocalData::importPackage (package, folders).result, LocalData::ImportResult::done);
    EXPECT_EQ (describeFolder (folders.data), "global.conf=new");
    // This works on the folder that the import has just put in place, so the import must have let
    // go of its own lock.
    EXPECT_EQ (LocalData::deleteDataFolder (folders), LocalData::DeleteResult::done);
    EXPECT_FALSE (folders.data.exists());
}
