// The settings files as a hostile user or a broken disk leaves them. Reading: a pipe (with or
// without a writer), a device, a link to either, a folder or a file far beyond any settings
// file in a settings file's place reads as nothing, is named in the log and stays exactly as
// it was, also when a setting or a preset is written next. Writing: a read-only file is not
// replaced, a link is written through to the file it names, and the file keeps its
// permissions.

#include "support/FolderFingerprint.h"
#include "support/HostileFiles.h"
#include "support/LogCapture.h"
#include "support/StateFixtures.h"
#include "support/UnprivilegedUser.h"
#include "support/Watchdog.h"

#include "kestrune/core/GlobalParamList.h"

#include <chrono>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace
{
    // Both tests put this file beside global.conf in the data folder: global.conf holds the
    // maker-wide settings, this one the product's settings and user presets.
    const juce::String productFile ("Test.conf");

    // When load() gets nothing from global.conf, the parameters keep the values createSettings()
    // gave them. The reading test relies on that when it expects "100" for the mouse sensitivity.
    std::unique_ptr<GlobalParamList> startList()
    {
        auto list = std::make_unique<GlobalParamList>();
        list->createSettings();
        list->load();
        return list;
    }

    // Replaces the whole content. Binary mode keeps the "\r\n" of emptyDocument as it is.
    void writeBytes (const std::string& path, const std::string& bytes)
    {
        std::ofstream (path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A file that can't be opened gives an empty string, so a search for written text then fails
    // instead of passing by accident.
    std::string readBytes (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        return std::string (std::istreambuf_iterator<char> (in), {});
    }

    // stat() follows links, so for a link this is the mode of the file it names. The mask drops
    // the file type bits: 0100644 becomes 0644. The -1 for a failed stat() can't equal a real
    // mode.
    int modeOf (const std::string& path)
    {
        struct stat info {};
        return ::stat (path.c_str(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    }

    // A valid document with no settings in it. None of the texts the writers are expected to leave
    // occurs here, so finding one afterwards proves that the write reached the file.
    const std::string emptyDocument ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kestrune/>\r\n");

    // Gives a test two sibling folders: data, where the settings files are looked up, and
    // elsewhere, where links can point. Both lie below the test's folder, so one fingerprint of
    // that folder covers a link as well as its target.
    class HostileSettingsFiles : public FreshDataFolderTest
    {
    protected:
        void SetUp() override
        {
            // The base class goes first because the paths below are built from the folder it sets
            // up. Neither data nor elsewhere may exist yet, as mkdir() fails on an existing
            // folder.
            FreshDataFolderTest::SetUp();
            data = SettingsFile::getConfigPath().getFullPathName().toStdString();
            elsewhere = folder.getChildFile ("elsewhere").getFullPathName().toStdString();
            ASSERT_EQ (mkdir (data.c_str(), 0777), 0);
            ASSERT_EQ (mkdir (elsewhere.c_str(), 0777), 0);
            ProductSettingsStore::getProcessStore().setFolderLockPatience (2000);
        }

        void TearDown() override
        {
            // A case may leave data at mode 0555, which stops an ordinary user from removing its
            // entries. Write permission has to be back before the base class clears up.
            chmod (data.c_str(), 0755);
            FreshDataFolderTest::TearDown();
        }

        std::string data, elsewhere;
    };
}

//==============================================================================
TEST_F (HostileSettingsFiles, AnythingButARegularFileOfSaneSizeIsReadAsNothingAndLeftAlone)
{
    // Opening a pipe for reading blocks until a writer appears, and reading one with an idle
    // writer blocks once its bytes are used up. The time limit keeps such a mistake from hanging
    // the test run.
    const Watchdog watchdog ("reading settings files that are no regular files", 120s);
    // /dev/zero has no end, so code that read it like a file would keep asking for memory. 2ull <<
    // 30 is 2 GiB.
    const AddressSpaceCeiling ceiling (2ull << 30);

    struct Case
    {
        const char* name;
        // Runs twice per case, for global.conf and for the product file, so it must not use a
        // fixed name outside path. A descriptor stored in writer is closed by the loop; otherwise
        // it stays -1.
        std::function<void (const std::string& path, int& writer)> put;
        const char* problem;
        bool regular;       // a regular file too large: a later write may keep it aside (maker-wide) but never overwrites it
    };

    const auto large = [] (const std::string& path, int&) { writeOversizedSettingsFile (path); };

    const Case cases[] = {
        { "a pipe", [] (const std::string& path, int&) { ASSERT_EQ (mkfifo (path.c_str(), 0600), 0); }, "is not a regular file", false },
        { "a pipe someone writes to", [] (const std::string& path, int& writer)
          {
              ASSERT_EQ (mkfifo (path.c_str(), 0600), 0);
              // O_RDWR makes this process reader and writer at once. A non-blocking open for
              // writing alone would fail here, since nobody has the pipe open for reading yet.
              writer = ::open (path.c_str(), O_RDWR | O_NONBLOCK);
              ASSERT_GE (writer, 0);
              ASSERT_EQ (::write (writer, "<Kestrune>", 10), 10);
          }, "is not a regular file", false },
        { "a link to /dev/zero", [] (const std::string& path, int&) { ASSERT_EQ (symlink ("/dev/zero", path.c_str()), 0); }, "is not a regular file", false },
        { "a link to /dev/null", [] (const std::string& path, int&) { ASSERT_EQ (symlink ("/dev/null", path.c_str()), 0); }, "is not a regular file", false },
        { "a link to a pipe elsewhere", [this] (const std::string& path, int&)
          {
              // The settings file's name is part of the pipe's name, giving pipe-global.conf and
              // pipe-Test.conf. With one shared name the second mkfifo() would fail because the
              // pipe exists.
              const auto pipe = elsewhere + "/pipe-" + juce::File (path).getFileName().toStdString();
              ASSERT_EQ (mkfifo (pipe.c_str(), 0600), 0);
              ASSERT_EQ (symlink (pipe.c_str(), path.c_str()), 0);
          }, "is not a regular file", false },
        { "a folder", [] (const std::string& path, int&) { ASSERT_EQ (mkdir (path.c_str(), 0755), 0); }, "is not a regular file", false },
        { "17 MiB of valid XML", large, "is larger than 16 MiB", true },
        { "a file that claims 1 GiB", [] (const std::string& path, int&)
          {
              writeBytes (path, "<Kestrune>");
              // Extends the 10 bytes to 1 << 30, or 1024 MiB, without writing the rest: the added
              // range reads as zeros and, on common file systems, takes hardly any disk space.
              ASSERT_EQ (truncate (path.c_str(), 1 << 30), 0);
          }, "is larger than 16 MiB", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Run by hand so that each row starts in a new folder with nothing left from the row
        // before; the TearDown() at the end of the loop body is its partner.
        SetUp();
        const auto globalPath = data + "/global.conf", productPath = data + "/" + productFile.toStdString();
        int writers[2] = { -1, -1 };
        c.put (globalPath, writers[0]);
        c.put (productPath, writers[1]);
        // Taken after both hostile files are in place, so they are part of the state that must
        // survive.
        const auto before = fingerprintOf (folder.getFullPathName().toStdString());

        {
            // The capture lives for one row, so a message logged for an earlier row can't satisfy
            // the checks below.
            LogCapture log;
            auto& store = ProductSettingsStore::getProcessStore();

            EXPECT_EQ (SettingsFile::read (juce::File (productPath)), nullptr);

            auto list = startList();
            EXPECT_EQ (list->getParameter (GlobalParamList::mouseSensitivityIndex).getCurrentText(), "100");
            EXPECT_TRUE (log.contains ("Settings file " + globalPath + ": " + c.problem)) << log.lines.joinIntoString ("\n");

            // A marker value: a failed lookup must return false and also leave the caller's
            // variable as it was.
            juce::String value ("unchanged");
            EXPECT_FALSE (store.getConfigValue (productFile, "plot", "freeze", {}, value));
            EXPECT_EQ (value, "unchanged");
            EXPECT_TRUE (log.contains ("Settings file " + productPath + ": " + c.problem)) << log.lines.joinIntoString ("\n");

            auto manager = makeSmallManager();
            manager->loadUserPresets (productFile);
            // Used as an index, smallFactorySlots names the slot just past that many slots counted
            // from 0. It must not count as stored when no preset could be read.
            EXPECT_FALSE (manager->presets[smallFactorySlots].stored);

            // Nothing is written over what could not be read.
            EXPECT_FALSE (store.setConfigValue (productFile, "plot", "freeze", "1"));
            manager->currentPreset = smallFactorySlots;
            EXPECT_FALSE (manager->saveCurrentPreset (productFile));
            // The result is not looked at here; the fingerprint after this block shows whether the
            // call changed anything on disk.
            manager->deleteUserPreset (productFile, smallFactorySlots);
            // Left out for the oversized regular files: a maker-wide save may move such a file
            // aside, and the fingerprint comparison below would count that as a change.
            if (! c.regular)
            {
                list->getParameter (GlobalParamList::mouseSensitivityIndex).setValueFromText ("150");
                EXPECT_FALSE (list->saveAndStamp());
            }
        }

        // Compared while the pipe writers are still open, so the pipe holds the same state as when
        // the first fingerprint was taken.
        EXPECT_EQ (fingerprintOf (folder.getFullPathName().toStdString()), before);
        for (const int writer : writers)
            if (writer >= 0)
                ::close (writer);
        TearDown();

    }
}

//==============================================================================
TEST_F (HostileSettingsFiles, WritesKeepReadOnlyFilesLinksAndPermissions)
{
    const Watchdog watchdog ("writing settings files", 120s);

    struct Writer
    {
        const char* name;
        juce::String fileName;
        std::function<bool()> write;
        const char* written;        // what the file holds after a successful write
    };

    // Declared outside the lambdas, which capture them by reference, so the object that did the
    // writing is still alive while its result is checked. The next call of the same writer
    // replaces it.
    std::unique_ptr<GlobalParamList> list;
    std::unique_ptr<ParamManager> manager;
    const Writer writers[] = {
        { "maker-wide settings", "global.conf", [&]
          {
              list = std::make_unique<GlobalParamList>();
              list->createSettings();
              list->getParameter (GlobalParamList::mouseSensitivityIndex).setValueFromText ("150");
              return list->saveAndStamp();
          }, "<mouseSensitivity>150</mouseSensitivity>" },
        { "a setting", productFile, []
          {
              // Between rows the files are deleted and made anew behind the store's back. Dropping
              // its cache first keeps a document from the previous row from standing in for the
              // one just placed.
              ProductSettingsStore::getProcessStore().releaseCache();
              return ProductSettingsStore::getProcessStore().setConfigValue (productFile, "plot", "freeze", "1");
          }, "freeze=\"1\"" },
        { "a user preset", productFile, [&]
          {
              manager = makeSmallManager();
              manager->currentPreset = smallFactorySlots;
              manager->presets[smallFactorySlots].name = "Written";
              return manager->saveCurrentPreset (productFile);
          }, "_Name_=\"Written\"" },
    };

    struct Case
    {
        const char* name;
        std::function<void (const std::string& path, const std::string& elsewhere)> put;
        bool writes;
        // Null in the rows with writes == false, so it may be read only after writes has been
        // checked.
        const char* modified;       // the file a successful write changes, relative to the test's folder ("" for the path itself)
        int mode;                   // the mode that file has afterwards, 0 when not checked
    };

    // The mode is set after the content because a file at 0444 could no longer be opened for
    // writing. An explicit chmod() also makes the mode exact, whatever the umask is.
    const auto document = [] (const std::string& path, int mode)
    {
        writeBytes (path, emptyDocument);
        ASSERT_EQ (chmod (path.c_str(), (mode_t) mode), 0);
    };

    const Case cases[] = {
        { "a file the user may write", [&] (const std::string& path, const std::string&) { document (path, 0644); }, true, "", 0644 },
        { "a private file", [&] (const std::string& path, const std::string&) { document (path, 0600); }, true, "", 0600 },
        { "a read-only file", [&] (const std::string& path, const std::string&) { document (path, 0444); }, false, nullptr, 0 },
        { "a read-only folder", [&] (const std::string& path, const std::string&)
          {
              document (path, 0644);
              // The file itself stays writable at 0644, but its folder accepts no new, renamed or
              // removed entries. The write is expected to fail and leave both as they were.
              ASSERT_EQ (chmod (juce::File (path).getParentDirectory().getFullPathName().toRawUTF8(), 0555), 0);
          }, false, nullptr, 0 },
        { "a link to a file elsewhere", [&] (const std::string& path, const std::string& other)
          {
              // With 0640 a target recreated under the common umask of 022 would be noticed, since
              // it would come out as 0644.
              document (other + "/kept.conf", 0640);
              ASSERT_EQ (symlink ((other + "/kept.conf").c_str(), path.c_str()), 0);
          }, true, "elsewhere/kept.conf", 0640 },
        { "a relative link to a link to a file", [&] (const std::string& path, const std::string& other)
          {
              document (other + "/kept.conf", 0644);
              ASSERT_EQ (symlink ("kept.conf", (other + "/hop.conf").c_str()), 0);
              // A relative target counts from the folder of the link itself: data/global.conf
              // leads to elsewhere/hop.conf, whose "kept.conf" then means elsewhere/kept.conf.
              // Resolving either step against another folder would miss the file.
              ASSERT_EQ (symlink ("../elsewhere/hop.conf", path.c_str()), 0);
          }, true, "elsewhere/kept.conf", 0644 },
        { "a link to a file not made yet", [&] (const std::string& path, const std::string& other)
          {
              // The target does not exist, so the write has to create it. Its mode then depends on
              // the umask, which is why this row checks none.
              ASSERT_EQ (symlink ((other + "/new.conf").c_str(), path.c_str()), 0);
          }, true, "elsewhere/new.conf", 0 },
        { "a link to a read-only file", [&] (const std::string& path, const std::string& other)
          {
              document (other + "/kept.conf", 0444);
              ASSERT_EQ (symlink ((other + "/kept.conf").c_str(), path.c_str()), 0);
          }, false, nullptr, 0 },
        { "a link to /dev/null", [] (const std::string& path, const std::string&) { ASSERT_EQ (symlink ("/dev/null", path.c_str()), 0); }, false, nullptr, 0 },
        { "a link to itself", [] (const std::string& path, const std::string&) { ASSERT_EQ (symlink (path.c_str(), path.c_str()), 0); }, false, nullptr, 0 },
    };

    // Root may write a read-only file: the whole table runs as an unprivileged user.
    const UnprivilegedUser user ({ folder.getFullPathName().toStdString(), data, elsewhere });
    if (! user.unprivileged())
        GTEST_SKIP() << "cannot leave the root user";

    for (const auto& w : writers)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (w.name) + ", " + c.name);
            const auto root = folder.getFullPathName().toStdString();
            const auto path = data + "/" + w.fileName.toStdString();
            const auto cleanUp = [&]
            {
                // Undoes the 0555 of the read-only folder row, without which the files inside
                // could not be deleted. The false passed below keeps the deletion from following
                // links, so a link is removed and its target outside is left alone.
                chmod (data.c_str(), 0777);
                juce::File (data).deleteRecursively (false);
                juce::File (elsewhere).deleteRecursively (false);
                ASSERT_EQ (mkdir (data.c_str(), 0777), 0);
                ASSERT_EQ (mkdir (elsewhere.c_str(), 0777), 0);
            };
            cleanUp();
            c.put (path, elsewhere);
            const auto before = fingerprintOf (root);
            // An empty string stands for "no link", so the comparison after the write also catches
            // a plain file turning into a link or a link being replaced by a file.
            const auto linkBefore = juce::File (path).isSymbolicLink() ? juce::File (path).getLinkedTarget().getFullPathName() : juce::String();

            EXPECT_EQ (w.write(), c.writes);

            if (! c.writes)
            {
                // Covers data and elsewhere together, so a refused write may not leave a temporary
                // file in either.
                EXPECT_EQ (fingerprintOf (root), before);
            }
            else
            {
                // An empty string means the settings path itself; "elsewhere/kept.conf" becomes
                // that path below the test's folder.
                const auto modified = c.modified[0] == 0 ? path : root + "/" + c.modified;
                EXPECT_NE (readBytes (modified).find (w.written), std::string::npos) << readBytes (modified);
                if (c.mode != 0)
                    EXPECT_EQ (modeOf (modified), c.mode);

                // The link is still the link, and no temporary file was left anywhere.
                EXPECT_EQ (juce::File (path).isSymbolicLink() ? juce::File (path).getLinkedTarget().getFullPathName() : juce::String(), linkBefore);
                // Lists the direct entries as one string. Sorting is needed because the order in
                // which a folder is listed is not fixed.
                const auto names = [] (const std::string& f)
                {
                    auto found = juce::File (f).findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
                    juce::StringArray list;
                    for (const auto& x : found)
                        list.add (x.getFileName());
                    list.sort (false);
                    return list.joinIntoString (",");
                };
                // The settings file must be the sole entry: any extra name would make the joined
                // string differ.
                EXPECT_EQ (names (data), w.fileName);
                // The accepted lists match the link rows that write: the target alone, the target
                // with the hop between, or the file newly made through the link.
                if (c.modified[0] != 0)
                    EXPECT_TRUE (names (elsewhere) == "kept.conf" || names (elsewhere) == "hop.conf,kept.conf" || names (elsewhere) == "new.conf") << names (elsewhere);
                else
                    EXPECT_EQ (names (elsewhere), "");
            }
        }
    }

    chmod (data.c_str(), 0777);
    // Locals are destroyed in reverse order, so without these resets both objects would outlive
    // user and be destroyed after it.
    list.reset();
    manager.reset();
}
