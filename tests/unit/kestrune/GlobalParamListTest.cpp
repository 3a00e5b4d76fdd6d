/*
 * Drives the list of global settings through real files in a fresh data folder per test and checks
 * what is written, read back and logged. The fixture points the configuration path at that folder;
 * startList() then builds a list as a new instance would, and textsOf() turns it into a map that
 * can be compared whole. Damaged input is written as raw bytes, loaded, saved and loaded again,
 * which covers both the fallback values and the copy kept beside the file. The reload tests pass
 * in their own clock, so they need not wait for the check interval. Two tests at the end use a
 * plain ParamList without any file.
 */
#include "kestrune/core/GlobalParamList.h"
#include "kestrune/core/ParameterKinds.h"
#include "kestrune/core/SettingsFile.h"
#include "support/LogCapture.h"
#include "support/kestrune/TestProduct.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using testsupport::LogCapture;

    // Raw bytes rather than text, so that line ends, NUL bytes and invalid UTF-8 count in a
    // comparison.
    std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return std::string (static_cast<const char*> (data.getData()), data.getSize());
    }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void writeBytes (const juce::File& file, const std::string& bytes)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // A JUCE output stream on an existing file starts at its end, so going back to 0 and
        // truncating is what makes this a replacement. The stream's destructor flushes, so the
        // content is on disk once the helper returns.
        out.setPosition (0);
        out.truncate();
        out.write (bytes.data(), bytes.size());
    }

    // Each call stands for one more instance on the same file. createSettings() has to come first:
    // it supplies the defaults, which load() then overrides with what the file holds or leaves as
    // they are.
    std::unique_ptr<GlobalParamList> startList()
    {
        auto list = std::make_unique<GlobalParamList>();
        list->createSettings();
        list->load();
        return list;
    }

    /** The texts of the seven settings, by id. */
    std::map<std::string, std::string> textsOf (const GlobalParamList& list)
    {
        // Needs a list whose slots are all filled, since each entry is dereferenced. Two settings
        // with one id would collapse into a single entry, the later one winning.
        std::map<std::string, std::string> texts;
        for (int i = 0; i < list.size(); ++i)
            texts[list[i]->getID().toStdString()] = list[i]->getCurrentText().toStdString();
        return texts;
    }

    // The suffix goes after the full name, extension included: "global.conf" gives
    // "global.conf.broken" in the same folder. It has to match the name that saving uses for its
    // backup.
    juce::File backupOf (const juce::File& file)
    {
        return file.getSiblingFile (file.getFileName() + ".broken");
    }

    class GlobalParamListTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The data folder must be switched before the path is asked for, because the path is
            // derived from it.
            folder = juce::File (testsupport::useFreshDataFolder());
            file = SettingsFile::getConfigPath ("global.conf");
            // When this fails, the test body is skipped, so nothing is written to a settings file
            // outside the temporary folder.
            ASSERT_TRUE (file.isAChildOf (folder));
        }

        void TearDown() override
        {
            folder.deleteRecursively();
        }

        juce::File folder, file;
        // Lines pile up for the whole test, so tests that run several cases clear them before
        // looking for a message of the current one.
        LogCapture log;
    };
}

//==============================================================================
TEST_F (GlobalParamListTest, FirstStartWritesTheSevenDefaults)
{
    // Not even the folder is there yet, so the first load has to create both the folder and the
    // file.
    ASSERT_FALSE (SettingsFile::getConfigPath().exists());

    auto list = startList();

    ASSERT_TRUE (file.existsAsFile());
    const auto bytes = readBytes (file);
    // rfind with start position 0 can only match at the very beginning, which makes it a "starts
    // with" test; any other outcome is npos.
    EXPECT_EQ (bytes.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u) << bytes;
    // Once all CR LF pairs are removed, a remaining LF must have stood alone.
    EXPECT_EQ (juce::String (bytes).replace ("\r\n", "").indexOfChar ('\n'), -1) << "CR LF line ends only";

    auto root = juce::XmlDocument::parse (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Kestrune");
    ASSERT_EQ (root->getNumChildElements(), 7);

    // In the order of the list's indices, which is also the order of the elements in the file; the
    // loop below relies on both.
    const char* ids[] = { "sliderMode", "mouseSensitivity", "useOpenGL", "checkForUpdate",
                          "showUpdateNotifications", "cacheAnalyzedAudioFiles", "id" };
    // One entry fewer than the ids: the seventh setting is drawn at random, so the loop compares
    // texts only below index 6 and the number is checked by its form afterwards.
    const char* texts[] = { "velocity", "100", "no", "no", "no", "no" };
    for (int i = 0; i < 7; ++i)
    {
        auto* element = root->getChildElement (i);
        EXPECT_EQ (element->getTagName(), ids[i]);
        EXPECT_EQ (list->getParameter (i).getID(), ids[i]);
        EXPECT_EQ (list->getParameter (i).getName(), ids[i]);
        if (i < 6)
            EXPECT_EQ (element->getAllSubText(), texts[i]) << ids[i];
    }

    // Only digits and a value below 100000000 mean at most eight digits. The last comparison shows
    // that the number in memory is the one that was written.
    const auto idText = root->getChildElement (6)->getAllSubText();
    EXPECT_TRUE (idText.containsOnly ("0123456789")) << idText;
    EXPECT_LT (idText.getLargeIntValue(), 100000000);
    EXPECT_EQ (idText, list->getParameter (GlobalParamList::idIndex).getCurrentText());

    EXPECT_EQ (list->getFilePath(), file.getFullPathName());
    // The first write leaves its own time stamp in the list; without it the next check would take
    // that write for a foreign change.
    EXPECT_EQ (list->getFileTime(), GlobalParamList::modificationTimeMilliseconds (file));
    EXPECT_GT (list->getFileTime(), 0);
    // Valid indices run from 0 to 6, so these are the nearest ones outside on either side.
    // Comparing addresses shows that both give the same object.
    EXPECT_EQ (&list->getParameter (7), &list->getParameter (-1));   // the shared placeholder
}

TEST_F (GlobalParamListTest, AFreshListReadsTheSameValuesWithoutRewriting)
{
    const auto first = textsOf (*startList());
    const auto bytes = readBytes (file);
    // Nanoseconds, so that a rewrite with identical bytes shortly afterwards would still show.
    const auto time = SettingsFile::modificationTimeNanoseconds (file);

    // The new list draws another random id, which the file then overrides.
    auto second = startList();
    EXPECT_EQ (textsOf (*second), first);
    EXPECT_EQ (readBytes (file), bytes);
    EXPECT_EQ (SettingsFile::modificationTimeNanoseconds (file), time);
}

TEST_F (GlobalParamListTest, StoredTextsAreReadLikeTypedOnes)
{
    struct Case { const char* element; const char* stored; const char* shown; };
    // Numbers outside the range are limited to it (500 gives 200, -3 gives 1), while texts that
    // are no plain finite number leave the default of 100. The id row guards the precision: a
    // float would round 99999999 to 100000000.
    const Case cases[] = {
        { "sliderMode",       "LINEAR",           "linear" },   // choices ignore case
        { "sliderMode",       "1",                "linear" },
        { "sliderMode",       "2",                "linear" },   // limited to the maximum
        { "sliderMode",       "\r\n  linear \r\n", "linear" },   // blanks of a hand edit
        { "sliderMode",       "sideways",         "velocity" }, // unreadable: stays
        { "mouseSensitivity", "150",              "150" },
        { "mouseSensitivity", "150 px",           "150" },
        { "mouseSensitivity", "500",              "200" },
        { "mouseSensitivity", "-3",               "1" },
        { "mouseSensitivity", "fast",             "100" },
        { "mouseSensitivity", "nan",              "100" },
        { "mouseSensitivity", "inf",              "100" },
        { "mouseSensitivity", "0x20",             "100" },
        { "mouseSensitivity", "",                 "100" },
        { "useOpenGL",        "Yes",              "yes" },
        { "id",               "99999999",         "99999999" }, // eight digits, exactly
    };

    for (const auto& c : cases)
    {
        // The file names a single setting and is replaced for each case, so a case starts from the
        // defaults and not from the result of the one before.
        writeBytes (file, std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kestrune><")
                              + c.element + ">" + c.stored + "</" + c.element + "></Kestrune>\r\n");
        auto list = startList();
        // An id missing from the map would yield an empty text here, which fails too, as no case
        // expects one.
        EXPECT_EQ (textsOf (*list)[c.element], c.shown) << c.element << " = " << c.stored;
    }
}

TEST_F (GlobalParamListTest, SavingKeepsTheElementsOfOtherPlugins)
{
    writeBytes (file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                      "<KESTRUNE theme=\"dark\"><otherPlugin mode=\"x\">keep me</otherPlugin>"
                      "<SliderMode>linear<!-- c --></SliderMode></KESTRUNE>\r\n");

    auto list = startList();
    EXPECT_EQ (list->getParameter (GlobalParamList::sliderModeIndex).getIntValue(), 1);
    EXPECT_TRUE (log.contains ("otherPlugin"));
    EXPECT_TRUE (log.contains ("theme"));

    list->getParameter (GlobalParamList::mouseSensitivityIndex).setValueFromText ("42");
    ASSERT_TRUE (list->saveAndStamp());
    // The file was understood despite its foreign parts, so there is nothing to keep aside.
    EXPECT_FALSE (backupOf (file).exists());

    auto root = juce::XmlDocument::parse (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "KESTRUNE");
    EXPECT_EQ (root->getStringAttribute ("theme"), "dark");
    ASSERT_NE (root->getChildByName ("otherPlugin"), nullptr);
    EXPECT_EQ (root->getChildByName ("otherPlugin")->getAllSubText(), "keep me");
    ASSERT_NE (root->getChildByName ("SliderMode"), nullptr);   // matched ignoring case, not doubled
    EXPECT_EQ (root->getChildByName ("SliderMode")->getAllSubText(), "linear");
    EXPECT_EQ (root->getChildByName ("mouseSensitivity")->getAllSubText(), "42");
    // Seven settings plus otherPlugin. Nine would mean that sliderMode had been added beside the
    // existing SliderMode.
    EXPECT_EQ (root->getNumChildElements(), 8);
}

//==============================================================================
TEST_F (GlobalParamListTest, DamagedFilesGiveTheDefaultsAndAreNeverLost)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // All three values differ from the defaults, so anything taken over from a cut copy shows up.
    // The cuts below leave it ending in "<mouse", in "150</mou" and in "</Kestrune".
    const std::string complete = declaration + "<Kestrune><sliderMode>linear</sliderMode><mouseSensitivity>150</mouseSensitivity>"
                                               "<useOpenGL>yes</useOpenGL></Kestrune>\r\n";

    struct Case
    {
        const char* name;
        std::string content;
        const char* sliderMode;        // expected after loading
        const char* mouseSensitivity;
        const char* logged;            // a part of the log line
        bool keptAside;                // a file with content that is no settings file: backed up
    };

    // Content that cannot be parsed, or has the wrong root, is refused whole and backed up; a
    // well-formed file with odd parts keeps its readable values and gets no backup. The binary
    // case passes its length, 11, because the text would otherwise end at its leading NUL. The
    // invalid UTF-8 literal is split after \x28, since the "a" that follows would be read as
    // another hexadecimal digit.
    const Case cases[] = {
        { "empty",                "",                                          "velocity", "100", "is empty", false },
        { "blank",                "  \r\n",                                    "velocity", "100", "holds no XML text", true },
        { "cut inside an element", complete.substr (0, complete.find ("Sensitivity")),
                                                                               "velocity", "100", "not well-formed", true },
        // A document cut anywhere is refused as a whole by the checked reader and kept aside.
        { "cut in an end tag",    complete.substr (0, complete.find ("</mouseSensitivity>") + 5),
                                                                               "velocity", "100", "not well-formed", true },
        { "cut in the root's end tag", complete.substr (0, complete.rfind (">")),
                                                                               "velocity", "100", "not well-formed", true },
        { "not XML",              "sliderMode = linear\n",                     "velocity", "100", "not well-formed", true },
        { "binary",               std::string ("\x00\xff\xfe\x01garbage", 11), "velocity", "100", "holds no XML text", true },
        { "bad declaration",      "<?xml version=\"1.0\"<Kestrune/>",          "velocity", "100", "not well-formed", true },
        { "wrong root",           declaration + "<Settings><sliderMode>linear</sliderMode></Settings>",
                                                                               "velocity", "100", "<Settings>", true },
        { "duplicated elements",  declaration + "<Kestrune><sliderMode>linear</sliderMode><sliderMode>velocity</sliderMode></Kestrune>",
                                                                               "linear",   "100", "the first is used", false },
        { "duplicated attribute", declaration + "<Kestrune a=\"1\" a=\"2\"><mouseSensitivity>150</mouseSensitivity></Kestrune>",
                                                                               "velocity", "150", "attribute \"a\"", false },
        { "unknown attribute",    declaration + "<Kestrune><mouseSensitivity unit=\"px\">150</mouseSensitivity></Kestrune>",
                                                                               "velocity", "150", "attribute \"unit\"", false },
        { "unknown element",      declaration + "<Kestrune><volume>11</volume></Kestrune>",
                                                                               "velocity", "100", "<volume>", false },
        { "stray text",           declaration + "<Kestrune>oops<sliderMode>linear</sliderMode></Kestrune>",
                                                                               "linear",   "100", "oops", false },
        { "out of range",         declaration + "<Kestrune><sliderMode>7</sliderMode><mouseSensitivity>0</mouseSensitivity></Kestrune>",
                                                                               "linear",   "1",   "outside the range", false },
        { "not numbers",          declaration + "<Kestrune><sliderMode>nan</sliderMode><mouseSensitivity>0x1p4</mouseSensitivity></Kestrune>",
                                                                               "velocity", "100", "cannot read \"0x1p4\"", false },
        { "empty elements",       declaration + "<Kestrune><sliderMode/><mouseSensitivity></mouseSensitivity></Kestrune>",
                                                                               "velocity", "100", "cannot read \"\"", false },
        // Document type declarations are refused: their entities could expand without bound.
        { "external entity",      declaration + "<!DOCTYPE Kestrune [<!ENTITY e SYSTEM \"/etc/hostname\">]><Kestrune><sliderMode>&e;</sliderMode></Kestrune>",
                                                                               "velocity", "100", "not well-formed", true },
        { "recursive entities",   declaration + "<!DOCTYPE Kestrune [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><Kestrune><sliderMode>&a;</sliderMode></Kestrune>",
                                                                               "velocity", "100", "not well-formed", true },
        { "invalid UTF-8",        declaration + "<Kestrune><sliderMode>line\xc3" "\x28" "ar</sliderMode></Kestrune>",
                                                                               "velocity", "100", "cannot read", false },
        { "deep nesting",         declaration + "<Kestrune>" + std::string (60000, '<') + "</Kestrune>",
                                                                               "velocity", "100", "not well-formed", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes the previous case's backup along with the file; left in place, it would fail the
        // cases that expect none. writeBytes() creates the folder again.
        file.getParentDirectory().deleteRecursively();
        writeBytes (file, c.content);
        log.lines.clear();

        auto list = startList();
        const auto loaded = textsOf (*list);
        EXPECT_EQ (loaded.at ("sliderMode"), c.sliderMode);
        EXPECT_EQ (loaded.at ("mouseSensitivity"), c.mouseSensitivity);
        EXPECT_EQ (loaded.at ("checkForUpdate"), "no");
        EXPECT_TRUE (log.contains (c.logged)) << log.lines.joinIntoString ("\n");
        // Damaged input has to be turned away before it trips an assertion inside JUCE, which
        // would appear in the log under this prefix.
        for (const auto& line : log.lines)
            EXPECT_FALSE (line.startsWith ("JUCE Assertion")) << line;

        // Loading never changes the file.
        EXPECT_EQ (readBytes (file), c.content);

        // Saving writes a readable file; what it could not read is kept beside it.
        ASSERT_TRUE (list->saveAndStamp());
        auto root = juce::XmlDocument::parse (file);
        ASSERT_NE (root, nullptr);
        EXPECT_TRUE (root->getTagName().equalsIgnoreCase ("Kestrune"));
        // The whole map is compared, including the random id. The new list draws another one, so
        // it can only match if saving stored the id of the first.
        EXPECT_EQ (textsOf (*startList()), loaded);

        if (c.keptAside)
        {
            // The backup must equal the damaged content byte for byte, so that a user can still
            // recover settings from it by hand.
            ASSERT_TRUE (backupOf (file).existsAsFile());
            EXPECT_EQ (readBytes (backupOf (file)), c.content);
        }
        else
        {
            EXPECT_FALSE (backupOf (file).exists());
        }
    }
}

TEST_F (GlobalParamListTest, AFileThatIsNoRegularFileIsLeftAlone)
{
    // A folder in the file's place.
    ASSERT_TRUE (file.getChildFile ("inside.txt").create());
    {
        auto list = startList();
        EXPECT_EQ (textsOf (*list).at ("mouseSensitivity"), "100");
        // Saving has to report failure here rather than clear the folder away to make room for the
        // file.
        EXPECT_FALSE (list->saveAndStamp());
        EXPECT_TRUE (log.contains ("not a regular file"));
        EXPECT_TRUE (file.getChildFile ("inside.txt").existsAsFile());
    }

    // A pipe in the file's place: reading it would block for ever.
    ASSERT_TRUE (file.deleteRecursively());
    // No process opens the other end, so the kind of file must be found out before it is opened. A
    // mistake there shows as a hang, not as a failed expectation.
    ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    {
        auto list = startList();
        EXPECT_EQ (textsOf (*list).at ("sliderMode"), "velocity");
        EXPECT_FALSE (list->saveAndStamp());
    }
    ASSERT_TRUE (file.deleteFile());

    // A file in the data folder's place.
    ASSERT_TRUE (SettingsFile::getConfigPath().deleteRecursively());
    // With a plain file in the folder's place, global.conf can neither be read nor created below
    // it. The list must still come up with its defaults.
    writeBytes (SettingsFile::getConfigPath(), "not a folder");
    // The messages about the folder and the pipe would otherwise satisfy the check for a log line
    // below.
    log.lines.clear();
    {
        auto list = startList();
        EXPECT_EQ (textsOf (*list).at ("sliderMode"), "velocity");
        EXPECT_FALSE (list->saveAndStamp());
        EXPECT_FALSE (log.lines.isEmpty());
        EXPECT_EQ (readBytes (SettingsFile::getConfigPath()), "not a folder");
    }
}

TEST_F (GlobalParamListTest, AnUnreadableFileIsKeptAside)
{
    writeBytes (file, "<Kestrune><sliderMode>linear</sliderMode></Kestrune>");
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    // Root reads every file: run as nobody for the test, in folders that nobody may write.
    struct UserSwitch
    {
        // Only the effective user changes; the real one stays root, which is what allows the way
        // back in the destructor. If that fails the process aborts, because later tests would run
        // as the wrong user.
        explicit UserSwitch (bool wanted) : switched (wanted && seteuid (65534) == 0) {}
        ~UserSwitch() { if (switched && seteuid (0) != 0) std::abort(); }
        const bool switched;
    };

    const bool root = geteuid() == 0;
    // Has to happen while still root. Creating the backup and the new file takes write permission
    // on the folder, which the other user lacks by default.
    if (root)
        for (const auto& f : { folder, file.getParentDirectory() })
            ASSERT_EQ (chmod (f.getFullPathName().toRawUTF8(), 0777), 0);

    UserSwitch user (root);
    // Still being root, the process could read the file in spite of its mode 0, and the test would
    // prove nothing.
    if (root && ! user.switched)
        GTEST_SKIP() << "cannot leave the root user";

    auto list = startList();
    EXPECT_EQ (textsOf (*list).at ("sliderMode"), "velocity");
    EXPECT_TRUE (log.contains ("cannot be opened")) << log.lines.joinIntoString ("\n");

    // Content that cannot be opened cannot be copied either, but renaming needs permission on the
    // folder only, so the old file can still be kept.
    ASSERT_TRUE (list->saveAndStamp());
    EXPECT_TRUE (backupOf (file).existsAsFile());
    EXPECT_TRUE (file.existsAsFile());
}

//==============================================================================
TEST_F (GlobalParamListTest, ChangesReachOtherInstancesWithinASecond)
{
    auto writer = startList();
    auto reader = startList();
    // A clock of the test's own: each "now += 1000" moves it on by one check interval without
    // waiting.
    int64_t now = juce::Time::currentTimeMillis();

    // Own writes are stamped and not reloaded.
    auto& writerSensitivity = writer->getParameter (GlobalParamList::mouseSensitivityIndex);
    auto& readerSensitivity = reader->getParameter (GlobalParamList::mouseSensitivityIndex);
    writerSensitivity.setValueFromText ("150");
    ASSERT_TRUE (writer->saveAndStamp());
    EXPECT_EQ (writer->getFileTime(), GlobalParamList::modificationTimeMilliseconds (file));
    // The interval has passed, so it is the stamp left by saveAndStamp() that makes this false,
    // not the timing.
    EXPECT_FALSE (writer->reloadIfChanged (now += 1000));

    // The other instance sees the change at its next check, not before.
    readerSensitivity.clearDirty (Parameter::allConsumers);
    EXPECT_TRUE (reader->reloadIfChanged (now += 1000));
    EXPECT_EQ (readerSensitivity.getIntValue(), 150);
    // The flags were cleared just before the check, so this one can only come from the reload.
    EXPECT_TRUE (readerSensitivity.isDirty (Parameter::dirtyEditor));
    EXPECT_EQ (reader->getLastCheckTime(), now);

    // Two writes well within one second (and within one tick of the file system's clock) are
    // both seen.
    writerSensitivity.setValueFromText ("160");
    ASSERT_TRUE (writer->saveAndStamp());
    // One millisecond short of the interval: false although the file has changed. This early call
    // must not count as a check either, or the next one would come only 1 ms later and be refused
    // as well.
    EXPECT_FALSE (reader->reloadIfChanged (now + 999));
    EXPECT_TRUE (reader->reloadIfChanged (now += 1000));
    EXPECT_EQ (readerSensitivity.getIntValue(), 160);

    // A write within the same tick of the file system's clock carries the same time stamp as
    // the one before (forced here): the file is still a new one.
    const auto before = SettingsFile::modificationTimeNanoseconds (file);
    writerSensitivity.setValueFromText ("170");
    ASSERT_TRUE (writer->saveAndStamp());
    // Splits the nanoseconds into whole seconds and a rest, so 5000000007 becomes 5 s and 7 ns.
    // The first entry is the access time, the second the modification time.
    const struct timespec sameTime[2] = { { before / 1000000000, before % 1000000000 }, { before / 1000000000, before % 1000000000 } };
    ASSERT_EQ (utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), sameTime, 0), 0);
    // Makes sure that the file system stored the time exactly; otherwise the reload below could
    // succeed through a differing time and show nothing.
    ASSERT_EQ (SettingsFile::modificationTimeNanoseconds (file), before);
    EXPECT_TRUE (reader->reloadIfChanged (now += 1000));
    EXPECT_EQ (readerSensitivity.getIntValue(), 170);
    // The reload must have recorded the new file, or the same change would be reported at each
    // check.
    EXPECT_FALSE (reader->reloadIfChanged (now += 1000));

    // A deleted file is written anew by the reload.
    ASSERT_TRUE (file.deleteFile());
    // A missing file counts as a change. There is nothing to read, so the reader keeps its 170 and
    // writes it out.
    EXPECT_TRUE (reader->reloadIfChanged (now += 1000));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (readerSensitivity.getIntValue(), 170);
}

TEST_F (GlobalParamListTest, ASecondProcessSeesTheSameSettings)
{
    // In the child: print the settings it reads, then write a change of its own.
    if (const char* shared = std::getenv ("KESTRUNE_GLOBAL_CONF_CHILD"))
    {
        // The child runs the fixture as well and got a fresh folder of its own, which is removed
        // here while its path is still known.
        folder.deleteRecursively();
        folder = juce::File();   // the shared folder belongs to the parent
        // From here on the configuration path leads into the parent's folder. The member "file"
        // still names the old place, so this branch works through startList() alone.
        setenv ("XDG_CONFIG_HOME", shared, 1);
        auto list = startList();
        for (const auto& [id, text] : textsOf (*list))
            std::printf ("setting %s=%s\n", id.c_str(), text.c_str());

        // Changed only after printing, so the parent compares the settings as the child found
        // them.
        list->getParameter (GlobalParamList::checkForUpdateIndex).setValueFromText ("yes");
        std::printf ("saved %d\n", list->saveAndStamp() ? 1 : 0);
        std::fflush (stdout);
        // Without this return the child would go on to the parent's part and start a child itself.
        return;
    }

    auto list = startList();
    // A value other than the default, so that a child which merely shows defaults is noticed.
    list->getParameter (GlobalParamList::sliderModeIndex).setValueFromText ("linear");
    ASSERT_TRUE (list->saveAndStamp());

    juce::ChildProcess child;
    setenv ("KESTRUNE_GLOBAL_CONF_CHILD", folder.getFullPathName().toRawUTF8(), 1);
    // Runs this same executable, limited to this one test. The child inherits the variable set
    // above, and that sends it into the first branch.
    const bool started = child.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_filter=GlobalParamListTest.ASecondProcessSeesTheSameSettings" });
    // Cleared before the result is asserted, so that a failed start does not leave it set; a
    // repeated run in this process would then behave as the child.
    unsetenv ("KESTRUNE_GLOBAL_CONF_CHILD");
    ASSERT_TRUE (started);

    // Read to the end before waiting: a child blocked on a full output pipe would not finish.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;

    std::map<std::string, std::string> seen;
    // The test framework prints lines of its own in between, hence the prefix. "setting
    // sliderMode=linear" becomes the key sliderMode with the text linear.
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("setting "))
            seen[line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("=", false, false).toStdString()]
                = line.fromFirstOccurrenceOf ("=", false, false).toStdString();

    EXPECT_EQ (seen, textsOf (*list)) << output;
    EXPECT_TRUE (output.contains ("saved 1")) << output;

    // A time one full interval ahead makes the check due however quickly the child has finished.
    // The child's change must arrive and the parent's earlier one survive.
    EXPECT_TRUE (list->reloadIfChanged (juce::Time::currentTimeMillis() + GlobalParamList::checkInterval));
    EXPECT_EQ (list->getParameter (GlobalParamList::checkForUpdateIndex).getCurrentText(), "yes");
    EXPECT_EQ (list->getParameter (GlobalParamList::sliderModeIndex).getCurrentText(), "linear");
}

//==============================================================================
TEST_F (GlobalParamListTest, EveryInstanceLoadsTheSharedFile)
{
    testsupport::TestProduct first;
    // Constructing the product is enough to have the settings loaded and, on a first start,
    // written.
    ASSERT_TRUE (file.existsAsFile());
    const auto written = textsOf (first.getGlobalParams());
    EXPECT_EQ (written.at ("sliderMode"), "velocity");
    EXPECT_EQ (written.at ("mouseSensitivity"), "100");
    EXPECT_EQ (first.getGlobalParams().getFileTime(), GlobalParamList::modificationTimeMilliseconds (file));

    testsupport::TestProduct second;
    // Equal including the random id, so the second instance took the file's values and not its own
    // draw.
    EXPECT_EQ (textsOf (second.getGlobalParams()), written);
}

//==============================================================================
TEST (ParamList, OwnsItsParametersByIndex)
{
    // Static because the member functions of a local class cannot use the enclosing function's
    // automatic variables. It is cleared below so that a repeated run starts empty.
    static juce::StringArray destroyed;
    struct Recorder : public Parameter
    {
        explicit Recorder (const char* id) : Parameter (id, "", "", 0, "", 0.0, 1.0, 0.0, 0) {}
        ~Recorder() override { destroyed.add (getID()); }
    };

    destroyed.clear();
    {
        ParamList list (3);
        EXPECT_EQ (list.size(), 3);
        EXPECT_EQ (list[1], nullptr);

        EXPECT_TRUE (list.setParam (0, std::make_unique<Recorder> ("a")));
        EXPECT_TRUE (list.setParam (1, std::make_unique<Recorder> ("b")));
        EXPECT_TRUE (list.setParam (2, std::make_unique<Recorder> ("old")));
        EXPECT_TRUE (list.setParam (2, std::make_unique<Recorder> ("c")));
        // Replacing a filled slot destroys the former parameter at once, not together with the
        // list.
        EXPECT_EQ (destroyed, juce::StringArray ({ "old" }));

        std::unique_ptr<Parameter> outside = std::make_unique<Recorder> ("outside");
        // std::move is only a cast, so a refused call can leave the pointer untouched. That is why
        // the same one can be offered again for index -1 and still be owned here afterwards.
        EXPECT_FALSE (list.setParam (3, std::move (outside)));
        EXPECT_FALSE (list.setParam (-1, std::move (outside)));
        ASSERT_NE (outside, nullptr);   // the caller keeps it
        EXPECT_EQ (list.size(), 3);
        outside.reset();
        // Drops the record of "outside", so that only the destruction of the list itself is left
        // to compare.
        destroyed.clear();
    }
    // The slots are emptied from the last index to the first, the reverse of the order in which
    // they were filled.
    EXPECT_EQ (destroyed, juce::StringArray ({ "c", "b", "a" }));
}

TEST (ParamList, WritesStoredParametersOnly)
{
    ParamList list (3);
    list.setParam (0, std::make_unique<DiscreteParameter> ("mode", "", "", 0, 1, 1, "off|on"));
    list.setParam (1, std::make_unique<Parameter> ("hidden", "", "", 0, "", 0.0, 1.0, 0.0, Parameter::notStored));
    list.setParam (2, std::make_unique<Parameter> ("level", "", "", 1, "", 0.0, 10.0, 2.5, 0));

    juce::XmlElement root ("Kestrune");
    // An element left from an earlier save, in other letter case, with an outdated text and a
    // child that the list does not know.
    root.createNewChildElement ("MODE")->addTextElement ("stale");
    root.getChildElement (0)->createNewChildElement ("kept");
    list.writeToXml (root);

    // MODE is reused, "hidden" is left out by its notStored flag, and "level" is appended as a new
    // element.
    ASSERT_EQ (root.getNumChildElements(), 2);
    auto* mode = root.getChildElement (0);
    EXPECT_EQ (mode->getTagName(), "MODE");
    // Value 1 picks the second entry of "off|on". Only the old text is replaced; the child element
    // beside it stays.
    EXPECT_EQ (mode->getAllSubText(), "on");
    EXPECT_NE (mode->getChildByName ("kept"), nullptr);
    EXPECT_EQ (root.getChildElement (1)->getTagName(), "level");
    EXPECT_EQ (root.getChildElement (1)->getAllSubText(), "2.5");
}
