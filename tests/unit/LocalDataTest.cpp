// The local data package and folder work without any window: what an export packs, what an
// import leaves behind, the permission repair, and the owner repair's argument vector.

#include "support/TestEnvironment.h"
#include "support/ZipFixtures.h"

#include "editor/LocalData.h"
#include "editor/PlatformLayer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace testsupport;

namespace
{
    // Gives each test a fresh root with the three standard folders, plus a folder named outside
    // whose key file serves as a link target. Tests compare that folder before and after an
    // operation to show that links were not followed.
    class LocalDataFiles : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The fresh root has to be set up before the standard folders are asked for, because
            // they are expected to lie inside it.
            root = juce::File (useFreshDataFolder());
            folders = LocalData::standardFolders();
            outside = root.getChildFile ("outside");
            outside.createDirectory();
            putText (outside.getChildFile ("secret.key"), "secret");
        }

        void TearDown() override
        {
            // Deleting entries needs write permission on the folder that holds them, so the root
            // gets it back first. Only the root is repaired here: a test that makes a deeper
            // folder read-only must undo that itself.
            chmod (root.getFullPathName().toRawUTF8(), 0755);
            root.deleteRecursively();
        }

        void write (const juce::String& relative, const juce::String& text)
        {
            // The parent is created first, so a nested path such as sub/a.conf works without
            // further setup.
            auto f = folders.data.getChildFile (relative);
            f.getParentDirectory().createDirectory();
            f.replaceWithText (text);
        }

        static int modeOf (const juce::File& f)
        {
            struct stat info {};
            // lstat describes a link itself, not its target. The mask drops the file type and
            // keeps the permission bits, so a regular file with st_mode 0100644 gives 0644.
            lstat (f.getFullPathName().toRawUTF8(), &info);
            return (int) (info.st_mode & 07777);
        }

        juce::File root, outside;
        LocalData::Folders folders;
    };
}

TEST_F (LocalDataFiles, FoldersLieBesideEachOtherInTheApplicationDataFolder)
{
    // The three are siblings, not nested, so packing or copying the data folder does not take in
    // the temporary folder or the backup.
    EXPECT_EQ (folders.data.getFullPathName(), root.getFullPathName() + "/Kestrune");
    EXPECT_EQ (folders.temporary.getFullPathName(), root.getFullPathName() + "/Kestrune.temp");
    EXPECT_EQ (folders.backup.getFullPathName(), root.getFullPathName() + "/Kestrune.old");
}

TEST_F (LocalDataFiles, ExportPacksEveryRegularFileStoredUnderItsRelativePathAndNoLinks)
{
    write ("global.conf", "<global/>");
    write ("sub/a.conf", "a");
    write (".hidden", "h");
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("key.lnk"), outside.getChildFile ("secret.key")));
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("linked"), outside));

    const auto target = root.getChildFile ("package.zip");
    ASSERT_EQ (LocalData::exportPackage (folders.data, target), LocalData::ExportResult::done);

    auto listing = listZip (target);
    auto names = listing.names;
    // The order of entries in the package is not part of the check, so the names are sorted, with
    // case respected, before they are compared.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), ".hidden,global.conf,sub/a.conf");
    // Method 0 in a ZIP entry means stored without compression.
    EXPECT_EQ (listing.methods, juce::Array<int> ({ 0, 0, 0 }));

    juce::ZipFile zip (target);
    ASSERT_EQ (zip.getNumEntries(), 3);
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        const auto name = zip.getEntry (i)->filename;
        // Each entry is looked up in the data folder by its own name, so the contents are compared
        // whatever order they were packed in.
        EXPECT_EQ (in->readEntireStreamAsString(), folders.data.getChildFile (name).loadFileAsString()) << name;
    }

    // Nothing is left beside the target.
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST_F (LocalDataFiles, ExportIntoTheDataFolderNeverPacksItsOwnTarget)
{
    write ("global.conf", "g");
    // The target already exists as a regular file inside the folder being packed, so a plain walk
    // over the files would pick it up.
    write ("old.zip", "an earlier package");
    const auto target = folders.data.getChildFile ("old.zip");

    ASSERT_EQ (LocalData::exportPackage (folders.data, target), LocalData::ExportResult::done);
    EXPECT_EQ (listZip (target).names, juce::StringArray ("global.conf"));
    // Only the first line is compared, because the next one would hold the bytes of the package
    // itself.
    EXPECT_EQ (describeFolder (folders.data).upToFirstOccurrenceOf ("\n", false, false), "global.conf=g");
    // Two files, the marker and the package, mean that no working file stays behind in the data
    // folder.
    EXPECT_EQ (folders.data.findChildFiles (juce::File::findFiles, true, "*").size(), 2);
}

TEST_F (LocalDataFiles, ExportWithoutMarkerWritesNothing)
{
    // The folder is not empty, but it lacks global.conf, which the tests with a successful export
    // all write.
    write ("other.conf", "o");
    const auto target = root.getChildFile ("package.zip");
    EXPECT_EQ (LocalData::exportPackage (folders.data, target), LocalData::ExportResult::noMarker);
    EXPECT_FALSE (target.exists());
}

TEST_F (LocalDataFiles, ExportThatCannotBeWrittenWholeLeavesTheTargetAsItWas)
{
    write ("global.conf", "g");
    // Entries are stored uncompressed, so these 256 KB of zeros cannot shrink below the 64 KB
    // limit set further down. With compression they would fit and the export would succeed.
    juce::MemoryBlock big (256 * 1024, true);
    folders.data.getChildFile ("big.bin").replaceWithData (big.getData(), big.getSize());
    const auto target = root.getChildFile ("package.zip");
    target.replaceWithText ("the previous package");

    // Files may not grow beyond 64 KB for a moment: the package cannot be written whole.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    limited.rlim_cur = 64 * 1024;
    // With SIGXFSZ ignored, a write beyond the limit returns an error to the exporter instead of
    // ending the test process.
    setrlimit (RLIMIT_FSIZE, &limited);

    const auto result = LocalData::exportPackage (folders.data, target);

    // The limit holds for the whole process, so it is lifted before any check can fail and write
    // output of its own.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (result, LocalData::ExportResult::writeFailed);
    EXPECT_EQ (target.loadFileAsString(), "the previous package");
    // The one file is the old target: the failed attempt must not leave a partial package beside
    // it. The data folder is not counted, since only files are searched for.
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST_F (LocalDataFiles, ImportKeepsAVerifiedBackupAndStartsFromAFreshTemporaryFolder)
{
    write ("global.conf", "old global");
    write ("only-old.conf", "old");
    putText (folders.backup.getChildFile ("earlier.conf"), "from an earlier import");

    // Left by an interrupted import: must not end up in the data folder.
    putText (folders.temporary.getChildFile ("stale.conf"), "stale");

    const auto package = root.getChildFile ("p.zip");
    writeZip (package, { { "global.conf", "new global" }, { "presets/x.conf", "x" } });

    ASSERT_EQ (LocalData::importPackage (package, folders), LocalData::ImportResult::done);
    // only-old.conf is gone: an import replaces the data folder as a whole and does not merge the
    // package into it.
    EXPECT_EQ (describeFolder (folders.data), "global.conf=new global\npresets/x.conf=x");
    // The backup does merge: the replaced data joins what an earlier import had left there.
    EXPECT_EQ (describeFolder (folders.backup), "earlier.conf=from an earlier import\nglobal.conf=old global\nonly-old.conf=old");
    EXPECT_FALSE (folders.temporary.exists());

    // A second import adds to the backup; the later copy wins for the same name.
    writeZip (package, { { "global.conf", "third" } });
    ASSERT_EQ (LocalData::importPackage (package, folders), LocalData::ImportResult::done);
    EXPECT_EQ (describeFolder (folders.data), "global.conf=third");
    // The backup now holds the state just before the second import, so global.conf reads "new
    // global" and not "third", and presets/x.conf from the first package has joined it.
    EXPECT_EQ (describeFolder (folders.backup), "earlier.conf=from an earlier import\nglobal.conf=new global\nonly-old.conf=old\npresets/x.conf=x");
}

TEST_F (LocalDataFiles, LeftoverTemporaryLinkGoesWithoutTouchingWhatItPointsTo)
{
    write ("global.conf", "g");
    // The temporary folder itself is the link here. Clearing it by following the link would delete
    // the files in outside.
    ASSERT_TRUE (makeLink (folders.temporary, outside));
    const auto before = describeFolder (outside);

    const auto package = root.getChildFile ("p.zip");
    writeZip (package, { { "global.conf", "new" } });
    ASSERT_EQ (LocalData::importPackage (package, folders), LocalData::ImportResult::done);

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

    // Each case puts a different obstacle where the backup must go. In the third, creating
    // global.conf/x turns global.conf into a folder, so the file of that name cannot be copied
    // there.
    struct Case { const char* name; std::function<void()> block; };
    const Case cases[] = {
        { "backup is a file", [this] { folders.backup.replaceWithText ("in the way"); } },
        { "backup is a link", [this] { makeLink (folders.backup, outside); } },
        { "backup holds a folder where a file goes", [this] { folders.backup.getChildFile ("global.conf/x").createDirectory(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes the obstacle of the previous case. The false argument keeps the deletion from
        // following a link, which would empty outside.
        folders.backup.deleteRecursively (false);
        c.block();
        // Taken after the obstacle is in place, so anything written through the backup link would
        // show as a difference.
        const auto outsideBefore = describeFolder (outside);

        // The backup has to succeed before the data folder is touched, and a failure must still
        // clear the temporary folder.
        EXPECT_EQ (LocalData::importPackage (package, folders), LocalData::ImportResult::backupFailed);
        EXPECT_EQ (describeFolder (folders.data), before);
        EXPECT_EQ (describeFolder (outside), outsideBefore);
        EXPECT_FALSE (folders.temporary.exists());
    }
}

TEST_F (LocalDataFiles, CopyCheckNoticesAMissingOrDifferingFile)
{
    write ("global.conf", "mine");
    write ("sub/a.conf", "a");
    // A link in the source is not a regular file: the copy leaves it out, and the check that
    // follows still passes without it.
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("key.lnk"), outside.getChildFile ("secret.key")));

    ASSERT_TRUE (LocalData::copyRegularFiles (folders.data, folders.backup));
    EXPECT_EQ (describeFolder (folders.backup), "global.conf=mine\nsub/a.conf=a");
    EXPECT_TRUE (LocalData::holdsCopiesOf (folders.backup, folders.data));

    putText (folders.backup.getChildFile ("global.conf"), "changed");
    EXPECT_FALSE (LocalData::holdsCopiesOf (folders.backup, folders.data));
    folders.backup.getChildFile ("global.conf").deleteFile();
    EXPECT_FALSE (LocalData::holdsCopiesOf (folders.backup, folders.data));

    // A link in the destination is replaced, not written through.
    ASSERT_TRUE (makeLink (folders.backup.getChildFile ("global.conf"), outside.getChildFile ("secret.key")));
    ASSERT_TRUE (LocalData::copyRegularFiles (folders.data, folders.backup));
    EXPECT_EQ (outside.getChildFile ("secret.key").loadFileAsString(), "secret");
    // Had the link survived, global.conf would read "secret" instead of "mine" and this would
    // fail, so the backup must now hold a file of its own.
    EXPECT_TRUE (LocalData::holdsCopiesOf (folders.backup, folders.data));
}

TEST_F (LocalDataFiles, PermissionRepairNeverFollowsLinks)
{
    write ("global.conf", "g");
    write ("sub/a.conf", "a");
    const auto key = outside.getChildFile ("secret.key");
    // The links are made before the modes change, because adding an entry needs write permission
    // on its folder.
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("sub/key.lnk"), key));
    ASSERT_TRUE (makeLink (folders.data.getChildFile ("outside.lnk"), outside));
    // Both link targets are made read-only, so a repair that followed either link would show up as
    // a changed mode.
    chmod (key.getFullPathName().toRawUTF8(), 0444);
    chmod (outside.getFullPathName().toRawUTF8(), 0555);
    chmod (folders.data.getChildFile ("sub/a.conf").getFullPathName().toRawUTF8(), 0444);
    chmod (folders.data.getChildFile ("sub").getFullPathName().toRawUTF8(), 0555);
    chmod (folders.data.getFullPathName().toRawUTF8(), 0555);

    EXPECT_TRUE (LocalData::grantOwnerWrite (folders.data));

    // Only the owner's write bit is added: 0555 with 0200 gives 0755 for folders, and 0444 with
    // 0200 gives 0644 for the file.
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
    // Write permission returns to outside so that TearDown can delete the key file in it.
    chmod (outside.getFullPathName().toRawUTF8(), 0755);
}

//==============================================================================
TEST (OwnerRepairArguments, UserAndPathStayOneUnchangedArgumentEach)
{
    // Blanks, quotes and $(x) would be split or expanded if a shell ever read the command, so they
    // must arrive untouched.
    const auto folder = juce::File ("/tmp/with blank/'quote\"/$(x)");
    for (const juce::String user : { "plain", "with blank", "it's \"quoted\"", "$(x)", "-n" })
    {
        SCOPED_TRACE (user);
        const auto arguments = PlatformLayer::ownerRepairArguments (user, folder);
        // The "--" ends the options, so a user called "-n" is read as an operand and not as an
        // option of chown.
        EXPECT_EQ (arguments, juce::StringArray (juce::String ("pkexec"), "chown", "--", user, folder.getFullPathName()));
    }
}

TEST (OwnerRepairArguments, ProgramsRunByArgumentVectorSeeEveryArgumentUnchanged)
{
    const auto folder = juce::File (useFreshDataFolder());
    const auto first = folder.getChildFile ("a b 'c' \"d\"");
    // If a shell ran this, it would create pwned in the working directory, which is checked below.
    const auto second = folder.getChildFile ("$(touch pwned) ; `x`");

    EXPECT_EQ (PlatformLayer::runAndWait ({ "touch", "--", first.getFullPathName(), second.getFullPathName() }, 10000), 0);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    // Exactly two files means that neither name was split at its blanks.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 2);

    // The exit status is passed through, so false gives 1, while a program that cannot be started
    // gives -1.
    EXPECT_EQ (PlatformLayer::runAndWait ({ "false" }, 10000), 1);
    EXPECT_EQ (PlatformLayer::runAndWait ({ "no-such-program-anywhere" }, 10000), -1);
    folder.deleteRecursively();
}

TEST (OwnerRepairArguments, ProgramsAreFoundOnlyInAbsoluteSearchFolders)
{
    const auto folder = juce::File (useFreshDataFolder());
    const auto program = folder.getChildFile ("pkexec");
    program.replaceWithText ("#!/bin/true\n");
    // The execute bit matters: notexec, which is not given one, must not be found further down.
    chmod (program.getFullPathName().toRawUTF8(), 0755);
    putText (folder.getChildFile ("notexec"), "x");

    // The list is separated by colons like PATH, and a relative entry does not stop the search
    // from reaching the absolute one after it.
    EXPECT_EQ (PlatformLayer::findProgram ("pkexec", "relative:" + folder.getFullPathName()), program.getFullPathName());
    // Each miss gives an empty string: a folder that does not exist, a file that cannot be
    // executed, and a name that climbs out of the search folder.
    EXPECT_EQ (PlatformLayer::findProgram ("pkexec", "/nonexistent"), juce::String());
    EXPECT_EQ (PlatformLayer::findProgram ("notexec", folder.getFullPathName()), juce::String());
    EXPECT_EQ (PlatformLayer::findProgram ("../pkexec", folder.getFullPathName()), juce::String());
    folder.deleteRecursively();
}
