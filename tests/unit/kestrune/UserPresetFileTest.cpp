/*
 * Exercises how user presets are saved to, read from and deleted in an XML settings file, using a
 * small parameter manager in a data folder of its own. Most tests either save through the manager
 * and inspect the XML, or write XML by hand and inspect the slots after a load. Slots 0 to 2 are
 * factory presets and 3 to 6 are the user's, stored under the numbers 1000 to 1003; the default in
 * slot 0 is stored as number 1. The later tests cover damaged or blocked files, which must neither
 * break loading nor be overwritten.
 */
#include "support/StateFixtures.h"

#include <optional>

using namespace testsupport;

namespace
{
    const juce::String fileName ("Test.conf");

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return juce::XmlDocument::parse (text);
    }

    // Keeps the order of the document, so comparing the result with a list checks the order of the
    // attributes as well as their names.
    juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));
        return names;
    }

    // The pointers belong to root and dangle once it is replaced or destroyed. Deleted entries are
    // listed too, because they stay in the file as elements.
    std::vector<juce::XmlElement*> presetElements (const juce::XmlElement& root)
    {
        std::vector<juce::XmlElement*> found;
        if (auto* presets = SettingsFile::findChildIgnoringCase (root, "presets"))
            for (auto* child : presets->getChildIterator())
                found.push_back (child);
        return found;
    }

    /** Selects a slot, sets its name and two values, and saves it. */
    bool saveSlot (ParamManager& m, int slot, const juce::String& name, double mix, double freq)
    {
        // The save takes its slot from currentPreset and the parameter values from the live
        // parameters, so all of these are set before it is called.
        m.currentPreset = slot;
        m.presets[(size_t) slot].name = name;
        m.params[smallMix]->setValue (false, mix);
        m.params[smallFreq]->setValue (false, freq);
        return m.saveCurrentPreset (fileName);
    }

    class UserPresetFile : public FreshDataFolderTest {};
}

TEST_F (UserPresetFile, SavingIntoAMissingFileCreatesTheDocument)
{
    auto m = makeSmallManager();
    // saveSlot only sets mix and freq; gain is set here so that a negative value with a fraction
    // is written too.
    m->params[smallGain]->setValue (false, -1.5);
    ASSERT_TRUE (saveSlot (*m, smallFactorySlots, "My Preset", 33.3, 20543.25));

    // A successful save marks the slot as stored and reports changed names. The failure test
    // further down expects both flags to stay false.
    EXPECT_TRUE (m->presets[smallFactorySlots].stored);
    EXPECT_TRUE (m->namesChanged);

    const auto text = readText (dataFile (fileName));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

    auto root = parse (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Kestrune");
    EXPECT_EQ (root->getNumChildElements(), 1);

    const auto elements = presetElements (*root);
    ASSERT_EQ (elements.size(), 1u);
    const auto& preset = *elements[0];
    EXPECT_EQ (preset.getTagName(), "preset");
    EXPECT_EQ (attributeNames (preset), juce::StringArray ({ "_No_", "_Name_", "freq", "mix", "kept", "gain", "display" }));
    // User numbers start at 1000 whatever the count of factory presets: slot 3 is written as 1000,
    // slot 4 as 1001.
    EXPECT_EQ (preset.getStringAttribute ("_No_"), "1000");
    EXPECT_EQ (preset.getStringAttribute ("_Name_"), "My Preset");
    EXPECT_EQ (preset.getStringAttribute ("freq"), "20500");   // the display text
    EXPECT_EQ (preset.getStringAttribute ("mix"), "33.3");
    EXPECT_EQ (preset.getStringAttribute ("gain"), "-1.5");
    EXPECT_EQ (preset.getStringAttribute ("display"), "On");

    // The child element holds exact values next to the rounded display texts. The frequency
    // 20543.25 is shown as 20500, so a reader with only the attribute would lose 43.25.
    auto* logical = preset.getChildByName ("logical");
    ASSERT_NE (logical, nullptr);
    EXPECT_EQ (attributeNames (*logical), juce::StringArray ({ "freq", "mix", "kept", "gain", "display" }));
    EXPECT_EQ (logical->getDoubleAttribute ("freq"), 20543.25);
    EXPECT_EQ (logical->getDoubleAttribute ("mix"), 33.3);
}

TEST_F (UserPresetFile, SavingAgainUpdatesInPlaceAndRevivesADeletedEntry)
{
    auto m = makeSmallManager();
    const int slot = smallFactorySlots;

    ASSERT_TRUE (saveSlot (*m, slot, "One", 10.0, 20000.0));
    ASSERT_TRUE (saveSlot (*m, slot, "One again", 20.0, 20000.0));

    // Read again from disk after each change. The old tree is freed by the assignment, so element
    // pointers are fetched anew each time and not kept.
    auto root = SettingsFile::read (dataFile (fileName));
    ASSERT_EQ (presetElements (*root).size(), 1u);
    EXPECT_EQ (presetElements (*root)[0]->getStringAttribute ("_Name_"), "One again");
    EXPECT_EQ (presetElements (*root)[0]->getStringAttribute ("mix"), "20.0");
    // The search goes by the file: number 1000 is live, so the next free slot is the one after it.
    EXPECT_EQ (m->findFreeUserSlot (fileName), slot + 1);

    // Deleting marks the element and leaves it in place. The slot counts as free at once, and the
    // next save reuses the same element and sets the mark back to 0, so the file does not grow.
    ASSERT_TRUE (m->deleteUserPreset (fileName, slot));
    root = SettingsFile::read (dataFile (fileName));
    EXPECT_EQ (presetElements (*root)[0]->getStringAttribute ("_Deleted_"), "1");
    EXPECT_EQ (m->findFreeUserSlot (fileName), slot);

    ASSERT_TRUE (saveSlot (*m, slot, "Back", 30.0, 20000.0));
    root = SettingsFile::read (dataFile (fileName));
    ASSERT_EQ (presetElements (*root).size(), 1u);
    EXPECT_EQ (presetElements (*root)[0]->getStringAttribute ("_Deleted_"), "0");
    EXPECT_EQ (m->findFreeUserSlot (fileName), slot + 1);

    // One below the first slot and one past the last are both refused.
    EXPECT_FALSE (m->deleteUserPreset (fileName, -1));
    EXPECT_FALSE (m->deleteUserPreset (fileName, m->getNumPresets()));
}

TEST_F (UserPresetFile, SaveOverwriteRenameAndDeleteReadBackInAFreshManager)
{
    {
        auto m = makeSmallManager();
        // The first manager lives only in this block, so whatever the fresh one knows afterwards
        // must have come from the file.
        ASSERT_TRUE (saveSlot (*m, 3, "Alpha", 10.0, 20000.0));
        ASSERT_TRUE (saveSlot (*m, 4, "Beta", 20.0, 22000.0));
        ASSERT_TRUE (saveSlot (*m, 5, "Gamma", 30.0, 23000.0));
        ASSERT_TRUE (saveSlot (*m, 3, "Alpha", 11.5, 24500.0));    // overwrite
        ASSERT_TRUE (saveSlot (*m, 4, "Beta Two", 20.0, 22000.0)); // rename
        ASSERT_TRUE (m->deleteUserPreset (fileName, 5));
        m->currentPreset = 0;
        ASSERT_TRUE (saveSlot (*m, 0, "My Default", 50.0, 21000.0)); // the user's own default
    }

    auto fresh = makeSmallManager();
    fresh->loadUserPresets (fileName);

    // The values are those expected in the slot itself, whether they come from the file or from
    // the slot's built-in content.
    struct Expect { int slot; const char* name; bool stored; double mix; double freq; };
    // Slot 5 was deleted, so it shows its built-in name again: the third user slot is USER003,
    // with mix 100 and freq 21000. Slot 1 has no entry in the file and keeps its factory content.
    const Expect expected[] = {
        { 0, "My Default", true,  50.0, 21000.0 },
        { 1, "Bright",     false, 80.0, 25000.0 },
        { 3, "Alpha",      true,  11.5, 24500.0 },
        { 4, "Beta Two",   true,  20.0, 22000.0 },
        { 5, "USER003",    false, 100.0, 21000.0 },
        { 6, "USER004",    false, 100.0, 21000.0 },
    };

    for (const auto& e : expected)
    {
        const auto& slot = fresh->presets[(size_t) e.slot];
        EXPECT_EQ (slot.name, e.name) << e.slot;
        EXPECT_EQ (slot.stored, e.stored) << e.slot;
        EXPECT_EQ (slot.getValue (smallMix), e.mix) << e.slot;
        EXPECT_EQ (slot.getValue (smallFreq), e.freq) << e.slot;
        // Filling a slot from the file is not an edit, so it must not be flagged as changed.
        EXPECT_FALSE (slot.changed) << e.slot;
    }

    // The stored default was applied and is where A and B start.
    EXPECT_EQ (fresh->params[smallMix]->getValue(), 50.0);
    EXPECT_EQ (fresh->stateA.getValue (smallMix), 50.0);
    EXPECT_EQ (fresh->stateB.getValue (smallMix), 50.0);
    EXPECT_EQ (fresh->findFreeUserSlot (fileName), 5);

    // Reloading returns a changed user preset to its saved version.
    fresh->currentPreset = 3;
    // Both the live value and the slot's name are altered, because the reload has to bring back
    // both.
    fresh->params[smallMix]->setValue (false, 99.0);
    fresh->presets[3].name = "Scribble";
    fresh->reloadCurrentPreset (fileName);
    EXPECT_EQ (fresh->params[smallMix]->getValue(), 11.5);
    EXPECT_EQ (fresh->presets[3].name, "Alpha");
    EXPECT_TRUE (fresh->presets[3].stored);
}

TEST_F (UserPresetFile, ReadingFallsBackToTheExactValueThenTheAlternativeId)
{
    auto m = makeSmallManager();
    // 17000 differs from the 21000 of the Default preset, so the table below can tell a fallback
    // to the live value from a fallback to the default.
    m->params[smallFreq]->setValue (false, 17000.0);   // the "current value" of an unreadable text

    // expected is the value after reading and present tells whether applying the state would set
    // that parameter. The two are separate: a partial preset still holds a value for a parameter
    // it does not supply.
    struct Case
    {
        const char* xml;
        int index;
        double expected;
        bool present;
    };

    // The display text is tried first, then the exact value, then the live value: "garbage" with
    // an exact 20543.25 gives 20543.25, and without one gives 17000. A parameter that is not
    // mentioned at all gets the default, 21000. Numbers beyond the range are clamped, 99999 to
    // 30000, but inf and nan count as unreadable. volume is accepted as another id for gain, also
    // in the child element. In a partial preset, a missing or unreadable parameter is marked as
    // not present.
    const Case cases[] = {
        { "<preset freq=\"garbage\"><logical freq=\"20543.25\"/></preset>",     smallFreq, 20543.25, true },
        { "<preset freq=\"garbage\"/>",                                          smallFreq, 17000.0,  true },
        { "<preset/>",                                                            smallFreq, 21000.0,  true },
        { "<preset freq=\"99999\"/>",                                            smallFreq, 30000.0,  true },
        { "<preset freq=\"inf\"><logical freq=\"nan\"/></preset>",               smallFreq, 17000.0,  true },
        { "<preset volume=\"-3.5\"/>",                                           smallGain, -3.5,     true },
        { "<preset><LOGICAL volume=\"2.25\"/></preset>",                         smallGain, 2.25,     true },
        { "<preset _Partial_=\"1\" mix=\"20.0\"/>",                              smallMix,  20.0,     true },
        { "<preset _Partial_=\"yes\" mix=\"20.0\"/>",                            smallFreq, 21000.0,  false },
        { "<preset _Partial_=\" true\" freq=\"x\"><logical freq=\"x\"/></preset>", smallFreq, 17000.0, false },
    };

    for (const auto& c : cases)
    {
        auto element = parse (c.xml);
        ASSERT_NE (element, nullptr) << c.xml;

        // Each case starts from a new copy of the default preset, so no value read in one case
        // leaks into the next.
        ParamState state = m->presets[0];
        m->readPresetXml (state, *element);
        EXPECT_EQ (state.getValue (c.index), c.expected) << c.xml;
        EXPECT_EQ (state.isPresent (c.index), c.present) << c.xml;
        EXPECT_TRUE (state.stored) << c.xml;
    }
}

TEST_F (UserPresetFile, APartialPresetSetsOnlyWhatItNames)
{
    writeText (fileName, "<Kestrune><presets><preset _No_=\"1000\" _Name_=\"Only mix\" _Partial_=\"1\" mix=\"25.0\"/></presets></Kestrune>");

    auto m = makeSmallManager();
    m->loadUserPresets (fileName);
    // Set after loading and to a value that is neither the default nor in the file, so finding it
    // again proves that applying the preset left freq alone.
    m->params[smallFreq]->setValue (false, 19000.0);

    m->applyState (m->presets[3]);
    EXPECT_EQ (m->params[smallMix]->getValue(), 25.0);
    EXPECT_EQ (m->params[smallFreq]->getValue(), 19000.0);
}

TEST_F (UserPresetFile, FreeSlotSkipsLiveEntriesOnly)
{
    auto m = makeSmallManager();
    EXPECT_EQ (m->findFreeUserSlot (fileName), smallFactorySlots);   // no file

    struct Case { const char* presets; int expected; };
    // In the first case 1001 is deleted, so its slot, the fourth, is free although 1002 is live.
    // Four live numbers fill the four user slots and give -1. The numbers 1 and 5000 belong to no
    // user slot and take up nothing.
    const Case cases[] = {
        { "<preset _No_=\"1000\"/><preset _No_=\"1001\" _Deleted_=\"1\"/><preset _No_=\"1002\"/>", smallFactorySlots + 1 },
        { "<preset _No_=\"1000\"/><preset _No_=\"1001\"/><preset _No_=\"1002\"/><preset _No_=\"1003\"/>", -1 },
        { "<preset _No_=\"1\"/><preset _No_=\"1000\"/><preset _No_=\"5000\"/>", smallFactorySlots + 1 },
        // Only the first element of a number counts: a live duplicate after a deleted entry
        // does not bring the preset back.
        { "<preset _No_=\"1000\" _Deleted_=\"1\"/><preset _No_=\"1000\"/>", smallFactorySlots },
    };

    for (const auto& c : cases)
    {
        // The same manager is asked about each new file, so the search has to read the file on
        // every call and cannot rely on what was loaded earlier.
        writeText (fileName, juce::String ("<Kestrune><presets>") + c.presets + "</presets></Kestrune>");
        EXPECT_EQ (m->findFreeUserSlot (fileName), c.expected) << c.presets;
    }

    // A document without a presets element has no live entries, so the first user slot is free,
    // just as with no file.
    writeText (fileName, "<Kestrune/>");
    EXPECT_EQ (m->findFreeUserSlot (fileName), smallFactorySlots);
    // Text that does not parse also counts as having no entries here. A free slot is therefore no
    // promise that the save will succeed, since saving into such a file is refused.
    writeText (fileName, "not xml");
    EXPECT_EQ (m->findFreeUserSlot (fileName), smallFactorySlots);
}

TEST_F (UserPresetFile, AnotherRootIsWrittenButNeverRead)
{
    // The entry is well formed apart from the root's name, so the root alone keeps it from being
    // loaded.
    writeText (fileName, "<Other><presets><preset _No_=\"1000\" _Name_=\"Foreign\" mix=\"1.0\"/></presets></Other>");

    auto m = makeSmallManager();
    m->loadUserPresets (fileName);
    EXPECT_FALSE (m->presets[3].stored);
    EXPECT_EQ (m->presets[3].name, "USER001");

    // Writing does not look at the root's name: the new entry joins the existing presets element,
    // and the entry found there under number 1000 can be marked as deleted although it was never
    // loaded.
    ASSERT_TRUE (saveSlot (*m, 4, "Saved", 2.0, 20000.0));
    ASSERT_TRUE (m->deleteUserPreset (fileName, 3));

    auto root = SettingsFile::read (dataFile (fileName));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Other");
    const auto elements = presetElements (*root);
    // The existing entry keeps its place and the saved one is appended after it.
    ASSERT_EQ (elements.size(), 2u);
    EXPECT_EQ (elements[0]->getStringAttribute ("_Deleted_"), "1");
    EXPECT_EQ (elements[1]->getStringAttribute ("_Name_"), "Saved");

    // Reloading reads the file, and a foreign root yields nothing. The slot saved a moment ago
    // therefore falls back to its built-in name and counts as unsaved.
    m->currentPreset = 4;
    m->reloadCurrentPreset (fileName);
    EXPECT_EQ (m->presets[4].name, "USER002");
    EXPECT_FALSE (m->presets[4].stored);
}

TEST_F (UserPresetFile, AStoredDefaultIsWhereTheManagerStarts)
{
    struct Case { const char* deleted; bool applied; };
    // Both cases use the same element, with the deletion mark spliced in as text; its leading
    // blank separates it from the attribute before it.
    for (const Case c : { Case { "", true }, Case { " _Deleted_=\"1\"", false } })
    {
        writeText (fileName, juce::String ("<Kestrune><presets><preset _No_=\"1\" _Name_=\"Mine\" mix=\"50.0\"")
                                 + c.deleted + "/></presets></Kestrune>");

        auto m = makeSmallManager();
        m->loadUserPresets (fileName);
        // A live entry for number 1 replaces the name and mix of slot 0, and loading also applies
        // it, so the parameters and state A start from 50. With the mark, everything stays at the
        // built-in 100.
        EXPECT_EQ (m->presets[0].name, c.applied ? "Mine" : "Default");
        EXPECT_EQ (m->params[smallMix]->getValue(), c.applied ? 50.0 : 100.0);
        EXPECT_EQ (m->stateA.getValue (smallMix), c.applied ? 50.0 : 100.0);
        EXPECT_EQ (m->presets[0].stored, c.applied);
    }
}

TEST_F (UserPresetFile, AFailedSaveLeavesTheSlotUnsavedAndTheFileAlone)
{
    // prepare sets up one way for the save to fail. It runs after the folder is fresh and before
    // the manager exists.
    struct Case
    {
        const char* what;
        std::function<void (FreshDataFolderTest&)> prepare;
    };

    // Ends in the middle of a tag, so it cannot be parsed, yet it might still be worth rescuing by
    // hand. That is why a save must not replace it.
    const auto unparseable = "<Kestrune><presets><preset _No_=\"1000\"";

    const Case cases[] = {
        { "unparseable file", [&] (FreshDataFolderTest&) {
              // The text is written directly, without the manager, so the folder is made here and
              // not left to a save.
              SettingsFile::getConfigPath().createDirectory();
              dataFile (fileName).replaceWithText (unparseable); } },
        { "file path is a folder that is not empty", [&] (FreshDataFolderTest&) {
              // Creating a file below this path turns the path itself into a folder. The file
              // inside matters, because an empty folder could simply be removed and replaced.
              dataFile (fileName).getChildFile ("inside").create(); } },
        { "data folder cannot be made", [&] (FreshDataFolderTest&) {
              // The per-user data folder would have to live under a plain file.
              auto blocker = folder.getChildFile ("blocker");
              // A plain file cannot contain folders, so creating anything below it fails even for
              // a user with full rights.
              blocker.replaceWithText ("x");
              setenv ("XDG_CONFIG_HOME", blocker.getFullPathName().toRawUTF8(), 1); } },
    };

    for (const auto& c : cases)
    {
        // The framework has already called SetUp for this test and will call TearDown at its end.
        // Both therefore have to tolerate these extra rounds, which give every case a clean
        // folder.
        SetUp();
        c.prepare (*this);

        auto m = makeSmallManager();
        // A failed save reports false and sets neither flag; otherwise the slot would look saved
        // although nothing reached the disk.
        EXPECT_FALSE (saveSlot (*m, 3, "Lost?", 10.0, 20000.0)) << c.what;
        EXPECT_FALSE (m->presets[3].stored) << c.what;
        EXPECT_FALSE (m->namesChanged) << c.what;

        // Only the first case has a plain file at this path. In the other two it is a folder or
        // cannot exist, so there is no text to compare.
        if (dataFile (fileName).existsAsFile())
        {
            EXPECT_EQ (readText (dataFile (fileName)), unparseable) << c.what;
        }

        TearDown();
    }
}

//==============================================================================
// Damaged files: whatever is valid is loaded, the rest is skipped, and loading never writes.
TEST_F (UserPresetFile, DamagedFilesLoadWhatIsValid)
{
    // A missing name means that the slot must look as if the file held nothing for it: unsaved,
    // built-in name, mix 100 and freq 21000. The last two are the defaults here, so a case only
    // lists what differs.
    struct Expect { int slot; std::optional<juce::String> name; double mix = 100.0; double freq = 21000.0; };
    struct Case { const char* what; juce::String content; std::vector<Expect> expected; };

    const auto wrap = [] (const juce::String& presets) { return "<Kestrune><presets>" + presets + "</presets></Kestrune>"; };

    // Numbers are read by their leading digits, so " 1002xyz" is 1002 and lands in slot 5, while
    // 1004 is one past the last user slot and 4 one past the factory numbers. Of two entries with
    // one number, the first wins. In "Odd", mix falls back from "abc" to the exact 12.5, but 1e999
    // overflows to infinity, so freq keeps 21000. Names lose control characters and are cut from
    // 300 to 32 characters. Element names match in any letter case, attribute names only exactly.
    const Case cases[] = {
        { "not XML", "this is no XML", { { 3, std::nullopt } } },
        { "empty file", "", { { 3, std::nullopt } } },
        { "cut off", "<Kestrune><presets><preset _No_=\"1000\" _Name_=\"Cut\" mix=", { { 3, std::nullopt } } },
        { "missing number",
          wrap ("<preset _Name_=\"NoNumber\" mix=\"10.0\"/><preset _No_=\"1000\" _Name_=\"Good\" mix=\"20.0\"/>"),
          { { 3, juce::String ("Good"), 20.0 }, { 4, std::nullopt } } },
        { "duplicate number",
          wrap ("<preset _No_=\"1001\" _Name_=\"First\" mix=\"30.0\"/><preset _No_=\"1001\" _Name_=\"Second\" mix=\"40.0\"/>"),
          { { 4, juce::String ("First"), 30.0 } } },
        { "numbers out of range",
          wrap ("<preset _No_=\"1004\" _Name_=\"A\"/><preset _No_=\"-3\" _Name_=\"B\"/><preset _No_=\"4\" _Name_=\"C\"/>"
                "<preset _No_=\"99999999999\" _Name_=\"D\"/><preset _No_=\"abc\" _Name_=\"E\"/>"
                "<preset _No_=\" 1002xyz\" _Name_=\"Kept\" mix=\"7.0\"/>"),
          { { 3, std::nullopt }, { 4, std::nullopt }, { 5, juce::String ("Kept"), 7.0 }, { 6, std::nullopt }, { 0, juce::String ("Default") } } },
        { "unknown parameters and unreadable values",
          wrap ("<preset _No_=\"1000\" _Name_=\"Odd\" bogus=\"1\" mix=\"abc\" freq=\"inf\" gain=\"nan\">"
                "<logical mix=\"12.5\" freq=\"1e999\" gain=\"nan\"/></preset>"),
          { { 3, juce::String ("Odd"), 12.5, 21000.0 } } },
        { "non-finite exact values only",
          wrap ("<preset _No_=\"1000\" _Name_=\"Inf\"><logical mix=\"inf\" freq=\"-nan\"/></preset>"),
          { { 3, juce::String ("Inf"), 100.0, 21000.0 } } },
        { "control characters in a name",
          wrap ("<preset _No_=\"1000\" _Name_=\"A&#1;B&#9;C&#127;\" mix=\"1.0\"/>"),
          { { 3, juce::String ("ABC"), 1.0 } } },
        { "a very long name",
          wrap ("<preset _No_=\"1000\" _Name_=\"" + juce::String::repeatedString ("x", 300) + "\" mix=\"2.0\"/>"),
          { { 3, juce::String::repeatedString ("x", 32), 2.0 } } },
        { "deleted entry",
          wrap ("<preset _No_=\"1000\" _Name_=\"Gone\" _Deleted_=\"yes\" mix=\"3.0\"/>"),
          { { 3, std::nullopt } } },
        { "element names in other letter case",
          "<KESTRUNE><Presets><PRESET _No_=\"1000\" _Name_=\"Caps\" mix=\"bad\"><LOGICAL mix=\"5.5\"/></PRESET></Presets></KESTRUNE>",
          { { 3, juce::String ("Caps"), 5.5 } } },
        { "attribute names are exact",
          wrap ("<preset _no_=\"1000\" _Name_=\"Lower\"/>"),
          { { 3, std::nullopt } } },
        { "only the first presets element",
          "<Kestrune><presets/><presets><preset _No_=\"1000\" _Name_=\"Second\"/></presets></Kestrune>",
          { { 3, std::nullopt } } },
    };

    for (const auto& c : cases)
    {
        writeText (fileName, c.content);

        // A new manager for each case, so nothing loaded from one file can hide a failure with the
        // next.
        auto m = makeSmallManager();
        m->loadUserPresets (fileName);

        for (const auto& e : c.expected)
        {
            const auto& slot = m->presets[(size_t) e.slot];
            // Slot 0 is listed by name but not expected to be stored: it holds the built-in
            // default, which exists without an entry in the file.
            EXPECT_EQ (slot.stored, e.name.has_value() && e.slot != 0) << c.what << " slot " << e.slot;
            // Without an expected name, the slot must match the manager's own stored copy of the
            // built-in presets.
            EXPECT_EQ (slot.name, e.name.value_or (m->storedPresets[(size_t) e.slot].name)) << c.what << " slot " << e.slot;
            EXPECT_EQ (slot.getValue (smallMix), e.mix) << c.what << " slot " << e.slot;
            EXPECT_EQ (slot.getValue (smallFreq), e.freq) << c.what << " slot " << e.slot;
        }

        EXPECT_EQ (readText (dataFile (fileName)), c.content) << c.what;
    }
}

// Text JUCE's own parser would assert on or recurse through without bound is refused as a whole,
// like any unparseable file: nothing is loaded from it and it is never overwritten.
TEST_F (UserPresetFile, HostileTextIsTreatedAsUnparseable)
{
    // The first text has two entities that refer to each other, so expanding either would not end.
    // The second opens 100000 elements inside one another, and the third has an attribute name
    // that begins with a digit, which XML does not allow.
    const std::string hostile[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE Kestrune [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]>"
        "<Kestrune><presets><preset _No_=\"1000\" _Name_=\"&a;\"/></presets></Kestrune>",
        "<Kestrune><presets>" + std::string (100000, '<') + "</presets></Kestrune>",
        "<Kestrune><presets><preset _No_=\"1000\" _Name_=\"x\" 9bad=\"1\"/></presets></Kestrune>",
    };

    for (const auto& text : hostile)
    {
        SetUp();
        SettingsFile::getConfigPath().createDirectory();
        dataFile (fileName).replaceWithText (text);

        auto m = makeSmallManager();
        EXPECT_FALSE (m->presets[m->numFactoryPresets].stored);
        // The save must fail before it touches the file; the comparison that follows shows that
        // the text is still complete.
        EXPECT_FALSE (saveSlot (*m, 3, "Lost?", 10.0, 20000.0));
        EXPECT_EQ (readText (dataFile (fileName)), juce::String (text));
        TearDown();
    }
}
