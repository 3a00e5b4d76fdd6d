#include "kestrune/core/StateController.h"
#include "support/StateFixtures.h"
#include "support/Watchdog.h"
#include "support/kestrune/TestProduct.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace testsupport;

namespace
{
    const juce::String productTitle (TestProduct::title);
    const juce::String fileName (productTitle + ".conf");

    constexpr int firstUserSlot = TestProduct::numFactoryPresets;

    class ProductSettings : public FreshDataFolderTest
    {
    protected:
        ProductSettingsStore& store = ProductSettingsStore::getProcessStore();

        juce::String get (ProductSettingsStore& s, const juce::String& section, const juce::String& key, const juce::String& alternative = {})
        {
            juce::String out ("<none>");
            s.getConfigValue (fileName, section, key, alternative, out);
            return out;
        }

        std::unique_ptr<juce::XmlElement> readBack() const { return SettingsFile::read (dataFile (fileName)); }
    };

    /** Exposes what the base constructor read from the settings. */
    class InspectableProcessor : public TestProduct
    {
    public:
        bool highestQuality() const noexcept { return alwaysHighestQuality; }
    };

    /** Saves the slot's current parameter values under a name. */
    bool savePreset (StateController& controller, int slot, const juce::String& name, double mix)
    {
        auto& m = controller.getParamManager();
        const juce::ScopedLock sl (controller.stateMutex);
        m.currentPreset = slot;
        m.presets[(size_t) slot].name = name;
        m.params[smallMix]->setValue (false, mix);
        return m.saveCurrentPreset (controller.confFileName);
    }
}

TEST_F (ProductSettings, FirstReadCreatesNoFileAndFirstWriteCreatesTheDocument)
{
    juce::String out ("unchanged");
    EXPECT_FALSE (store.getConfigValue (fileName, "ui_scale", "scale", {}, out));
    EXPECT_EQ (out, "unchanged");
    EXPECT_FALSE (dataFile (fileName).exists());

    const auto generation = store.getConfigGeneration();
    EXPECT_TRUE (store.setConfigValue (fileName, "ui_scale", "scale", "1.25"));
    EXPECT_NE (store.getConfigGeneration(), generation);

    auto root = readBack();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Kestrune");
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "ui_scale");
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("scale"), "1.25");
    EXPECT_TRUE (readText (dataFile (fileName)).contains ("\r\n"));
}

TEST_F (ProductSettings, AnEqualValueWritesNothing)
{
    ASSERT_TRUE (store.setConfigValue (fileName, "plot", "freeze", "1"));
    const auto stamp = ProductSettingsStore::FileStamp::of (dataFile (fileName));
    const auto generation = store.getConfigGeneration();

    EXPECT_TRUE (store.setConfigValue (fileName, "plot", "freeze", "1"));
    EXPECT_EQ (store.getConfigGeneration(), generation);
    EXPECT_TRUE (ProductSettingsStore::FileStamp::of (dataFile (fileName)) == stamp);
}

TEST_F (ProductSettings, KeysSectionsAndAlternativeKeys)
{
    writeText (fileName, "<Kestrune><Last_Update_Check oldTime=\"5\"/><current_version version=\"1.0\" oldVersion=\"0.9\"/></Kestrune>");

    EXPECT_EQ (get (store, "last_update_check", "time", "oldTime"), "5");      // section in other case, old key name
    EXPECT_EQ (get (store, "current_version", "version", "oldVersion"), "1.0"); // the key wins
    EXPECT_EQ (get (store, "current_version", "VERSION"), "<none>");            // keys are exact
    EXPECT_EQ (get (store, "missing", "version", "oldVersion"), "<none>");

    ASSERT_TRUE (store.setConfigValue (fileName, "last_update_check", "time", "6"));
    auto root = readBack();
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "Last_Update_Check");
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("time"), "6");
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("oldTime"), "5");
}

TEST_F (ProductSettings, AnUnparseableFileIsNeverOverwritten)
{
    const juce::String damaged ("<Kestrune><presets><preset _No_=\"1000\" _Name_=\"Mine\" level=\"5");
    writeText (fileName, damaged);

    EXPECT_EQ (get (store, "rendering", "always_highest_quality"), "<none>");
    EXPECT_FALSE (store.setConfigValue (fileName, "rendering", "always_highest_quality", "no"));

    // An instance still starts, with its defaults, and leaves the file alone.
    {
        InspectableProcessor processor;
        EXPECT_FALSE (processor.highestQuality());
        auto& m = processor.getStateController().getParamManager();
        m.currentPreset = firstUserSlot;
        EXPECT_FALSE (m.saveCurrentPreset (fileName));
        EXPECT_FALSE (m.deleteUserPreset (fileName, firstUserSlot));
    }

    EXPECT_EQ (readText (dataFile (fileName)), damaged);
}

TEST_F (ProductSettings, AChangeOnDiskIsSeenOnlyByTheNextWrite)
{
    ASSERT_TRUE (store.setConfigValue (fileName, "animation", "fast", "0"));

    // Another process replaces the file.
    writeText (fileName, "<Kestrune><animation fast=\"0\"/><highcontrast active=\"1\"/></Kestrune>");
    EXPECT_EQ (get (store, "highcontrast", "active"), "<none>");   // reads never look at the disk

    ASSERT_TRUE (store.setConfigValue (fileName, "plot", "freeze", "1"));
    EXPECT_EQ (get (store, "highcontrast", "active"), "1");
    auto root = readBack();
    EXPECT_EQ (root->getNumChildElements(), 3);
}

TEST_F (ProductSettings, ConstructionCompletesTheSettings)
{
    struct Case { const char* file; bool highest; const char* qualityAfter; const char* legacyAfter; };
    const Case cases[] = {
        { nullptr, false, "no", "0" },
        { "<Kestrune><rendering always_highest_quality=\"yes\"/></Kestrune>", true, "yes", "0" },
        { "<Kestrune><rendering always_highest_quality=\"Yes\"/><on_load AAX_useLegacyPluginID=\"7\"/></Kestrune>", false, "Yes", "7" },
        { "<Kestrune><rendering always_highest_quality=\"\"/></Kestrune>", false, "no", "0" },
    };

    for (const auto& c : cases)
    {
        SetUp();
        if (c.file != nullptr)
            writeText (fileName, c.file);

        {
            InspectableProcessor processor;
            EXPECT_EQ (processor.highestQuality(), c.highest) << (c.file ? c.file : "no file");
        }

        auto root = readBack();
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getChildByName ("rendering")->getStringAttribute ("always_highest_quality"), c.qualityAfter);
        EXPECT_EQ (root->getChildByName ("on_load")->getStringAttribute ("AAX_useLegacyPluginID"), c.legacyAfter);
        EXPECT_EQ (root->getChildByName ("on_load")->getStringAttribute ("AAX_stepped_force_old_behavior"), "0");
        TearDown();
    }
}

TEST_F (ProductSettings, TheLastInstanceReleasesTheCachedDocument)
{
    auto first = std::make_unique<InspectableProcessor>();
    auto second = std::make_unique<InspectableProcessor>();
    auto& controller = first->getStateController();

    // Two instances share one cache.
    ASSERT_TRUE (second->getStateController().setConfigValue ("display", "meter", "1"));
    juce::String out;
    EXPECT_TRUE (controller.getConfigValue ("display", "meter", {}, out));
    EXPECT_EQ (out, "1");

    writeText (fileName, "<Kestrune><display meter=\"0\"/></Kestrune>");
    first.reset();
    EXPECT_TRUE (second->getStateController().getConfigValue ("display", "meter", {}, out));
    EXPECT_EQ (out, "1");   // still cached while an instance lives

    second.reset();
    InspectableProcessor third;
    EXPECT_TRUE (third.getStateController().getConfigValue ("display", "meter", {}, out));
    EXPECT_EQ (out, "0");
}

//==============================================================================
// Presets and settings written in any order, by instances of one process and by two processes
// (each with its own cache), all within a fraction of a second: nothing is lost.
TEST_F (ProductSettings, InterleavedPresetSavesAndSettingWritesLoseNothing)
{
    ProductSettingsStore otherProcess;

    StateController a (makeSmallManager(), productTitle);                 // this process
    StateController b (makeSmallManager(), productTitle);                 // a second instance in it
    StateController c (makeSmallManager(), productTitle, otherProcess);   // another process

    const std::function<bool()> steps[] = {
        [&] { return a.setConfigValue ("ui_scale", "scale", "1.0"); },
        [&] { return savePreset (a, 3, "A one", 10.0); },
        [&] { return b.setConfigValue ("refreshRate", "fps", "30"); },
        [&] { return c.setConfigValue ("plot", "freeze", "1"); },
        [&] { return savePreset (c, 4, "C one", 20.0); },
        [&] { return a.setConfigValue ("ui_scale", "scale", "1.5"); },
        [&] { return savePreset (b, 5, "B one", 30.0); },
        [&] { return c.setConfigValue ("animation", "fast", "1"); },
        [&] { return b.setConfigValue ("highcontrast", "active", "1"); },
        [&] { return savePreset (a, 6, "A two", 40.0); },
        [&] { return c.getParamManager().deleteUserPreset (c.confFileName, 5); },
        [&] { return a.setConfigValue ("sliderIncrement", "mode", "1"); },
        [&] { return savePreset (c, 3, "C over A", 50.0); },
        [&] { return b.setConfigValue ("refreshRate", "fps", "60"); },
    };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (size_t i = 0; i < std::size (steps); ++i)
        ASSERT_TRUE (steps[i]()) << "step " << i;
    ASSERT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);

    // A fresh process reads everything back.
    store.releaseCache();
    ProductSettingsStore freshProcess;
    StateController reader (makeSmallManager(), productTitle, freshProcess);
    auto& m = reader.getParamManager();

    struct Expect { int slot; const char* name; bool stored; double mix; };
    for (const auto& e : { Expect { 3, "C over A", true, 50.0 }, Expect { 4, "C one", true, 20.0 },
                           Expect { 5, "USER003", false, 100.0 }, Expect { 6, "A two", true, 40.0 } })
    {
        EXPECT_EQ (m.presets[(size_t) e.slot].name, e.name) << e.slot;
        EXPECT_EQ (m.presets[(size_t) e.slot].stored, e.stored) << e.slot;
        EXPECT_EQ (m.presets[(size_t) e.slot].getValue (smallMix), e.mix) << e.slot;
    }

    struct Setting { const char* section; const char* key; const char* value; };
    for (const auto& s : { Setting { "ui_scale", "scale", "1.5" }, Setting { "refreshRate", "fps", "60" },
                           Setting { "plot", "freeze", "1" }, Setting { "animation", "fast", "1" },
                           Setting { "highcontrast", "active", "1" }, Setting { "sliderIncrement", "mode", "1" } })
    {
        juce::String out;
        EXPECT_TRUE (reader.getConfigValue (s.section, s.key, {}, out)) << s.section;
        EXPECT_EQ (out, s.value) << s.section;
    }

    // And the file is still one well-formed document with one presets element.
    auto root = readBack();
    ASSERT_NE (root, nullptr);
    int presetsElements = 0;
    for (auto* child : root->getChildIterator())
        presetsElements += child->getTagName() == "presets" ? 1 : 0;
    EXPECT_EQ (presetsElements, 1);
}

//==============================================================================
namespace
{
    class ProductSettingsConcurrency : public ProductSettings {};
}

// The same as above, but at once on three threads: two instances of this process and one of
// another process save presets and write settings concurrently.
TEST_F (ProductSettingsConcurrency, SimultaneousPresetSavesAndSettingWritesLoseNothing)
{
    ProductSettingsStore otherProcess;
    StateController a (makeSmallManager(), productTitle);
    StateController b (makeSmallManager(), productTitle);
    StateController c (makeSmallManager(), productTitle, otherProcess);

    constexpr int rounds = 15;
    std::atomic<int> failures { 0 };

    std::thread presetsHere ([&]
    {
        for (int r = 0; r < rounds; ++r)
            for (int slot : { 3, 4 })
                if (! savePreset (a, slot, "Here " + juce::String (slot), r + slot))
                    ++failures;
    });

    std::thread settingsHere ([&]
    {
        for (int r = 0; r < rounds; ++r)
            if (! b.setConfigValue ("here", "k" + juce::String (r), juce::String (r)))
                ++failures;
    });

    std::thread elsewhere ([&]
    {
        for (int r = 0; r < rounds; ++r)
        {
            if (! c.setConfigValue ("there", "k" + juce::String (r), juce::String (r)))
                ++failures;
            for (int slot : { 5, 6 })
                if (! savePreset (c, slot, "There " + juce::String (slot), r + slot))
                    ++failures;
        }
    });

    presetsHere.join();
    settingsHere.join();
    elsewhere.join();
    ASSERT_EQ (failures.load(), 0);

    store.releaseCache();
    ProductSettingsStore freshProcess;
    StateController reader (makeSmallManager(), productTitle, freshProcess);
    auto& m = reader.getParamManager();

    for (int slot = 3; slot <= 6; ++slot)
    {
        EXPECT_TRUE (m.presets[(size_t) slot].stored) << slot;
        EXPECT_EQ (m.presets[(size_t) slot].getValue (smallMix), rounds - 1 + slot) << slot;
    }

    for (const char* section : { "here", "there" })
        for (int r = 0; r < rounds; ++r)
        {
            juce::String out;
            EXPECT_TRUE (reader.getConfigValue (section, "k" + juce::String (r), {}, out)) << section << r;
            EXPECT_EQ (out, juce::String (r)) << section << r;
        }
}

TEST_F (ProductSettings, ByteOrderMarksCommentsAndInstructionsKeepThePresetsAndTakeWrites)
{
    const std::string preset = "<presets><preset _No_=\"1000\" _Name_=\"Mine\" level=\"5.0\"/></presets>";
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

    const struct { const char* name; std::string text; } cases[] = {
        { "byte-order mark",                "\xef\xbb\xbf" + declaration + "<Kestrune>" + preset + "</Kestrune>" },
        { "byte-order mark, no declaration", "\xef\xbb\xbf<Kestrune>" + preset + "</Kestrune>" },
        { "leading comment",                "<!-- my settings -->\r\n" + declaration + "<Kestrune>" + preset + "</Kestrune>" },
        { "instruction before the root",    declaration + "<?editor tabs=\"4\"?>\r\n<Kestrune>" + preset + "</Kestrune>" },
        { "instruction inside the root",    declaration + "<Kestrune>\r\n  <?editor fold?>\r\n  " + preset + "<?editor end?></Kestrune>" },
        { "instruction and comment after",  declaration + "<Kestrune>" + preset + "</Kestrune>\r\n<?editor end?>\r\n<!-- end -->\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        store.releaseCache();
        SettingsFile::getConfigPath().createDirectory();
        ASSERT_TRUE (dataFile (fileName).replaceWithData (c.text.data(), c.text.size()));

        {
            InspectableProcessor processor;
            EXPECT_EQ (processor.getProgramName (firstUserSlot), "Mine");
            EXPECT_TRUE (processor.getStateController().setConfigValue ("plot", "freeze", "1"));
        }

        // The write kept the presets, and the settings the construction completed.
        auto root = readBack();
        ASSERT_NE (root, nullptr);
        auto* presets = root->getChildByName ("presets");
        ASSERT_NE (presets, nullptr);
        ASSERT_NE (presets->getChildByName ("preset"), nullptr);
        EXPECT_EQ (presets->getChildByName ("preset")->getStringAttribute ("_Name_"), "Mine");
        ASSERT_NE (root->getChildByName ("plot"), nullptr);
        EXPECT_EQ (root->getChildByName ("plot")->getStringAttribute ("freeze"), "1");
        ASSERT_NE (root->getChildByName ("rendering"), nullptr);
    }
}

TEST_F (ProductSettings, AnUnreadableFileIsReportedAndKept)
{
    struct LogCapture : juce::Logger
    {
        LogCapture() : previous (juce::Logger::getCurrentLogger())  { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override                                       { juce::Logger::setCurrentLogger (previous); }
        void logMessage (const juce::String& message) override      { lines.add (message); }
        juce::Logger* previous;
        juce::StringArray lines;
    };

    const std::string damaged ("\xef\xbb\xbf<Kestrune><presets><preset _No_=\"1000\" _Name_=\"Mine\"/></presets><?unterminated</Kestrune>");
    SettingsFile::getConfigPath().createDirectory();
    ASSERT_TRUE (dataFile (fileName).replaceWithData (damaged.data(), damaged.size()));

    LogCapture log;
    EXPECT_FALSE (store.setConfigValue (fileName, "plot", "freeze", "1"));
    juce::MemoryBlock kept;
    ASSERT_TRUE (dataFile (fileName).loadFileAsData (kept));
    EXPECT_EQ (kept, juce::MemoryBlock (damaged.data(), damaged.size()));

    const auto path = dataFile (fileName).getFullPathName();
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_EQ (log.lines[0], "Settings file " + path + ": cannot be read as XML; it is left as it is and no setting is written to it");
}

TEST_F (ProductSettings, WritesFailWhileAnotherProcessHoldsTheDataFolder)
{
    StateController controller (makeSmallManager(), productTitle);
    ASSERT_TRUE (savePreset (controller, smallFactorySlots, "Kept", 10.0));
    ASSERT_TRUE (store.setConfigValue (fileName, "plot", "freeze", "0"));
    const auto before = readText (dataFile (fileName));

    // Another process's lock: flock locks belong to the open file, so a second open stands
    // for another process.
    const int other = ::open (SettingsFile::getConfigPath().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (other, 0);
    ASSERT_EQ (::flock (other, LOCK_EX | LOCK_NB), 0);
    store.setFolderLockPatience (20);

    EXPECT_FALSE (store.setConfigValue (fileName, "plot", "freeze", "1"));
    EXPECT_FALSE (savePreset (controller, smallFactorySlots + 1, "Lost", 20.0));
    EXPECT_FALSE (controller.getParamManager().deleteUserPreset (fileName, smallFactorySlots));
    controller.getParamManager().currentPreset = smallFactorySlots;
    controller.presetModified = true;
    EXPECT_FALSE (controller.saveCurrentPreset());
    EXPECT_TRUE (controller.presetModified);
    EXPECT_FALSE (controller.getParamManager().presets[(size_t) smallFactorySlots + 1].stored);
    EXPECT_EQ (readText (dataFile (fileName)), before);

    // Once it lets go, the same writes go through.
    ::flock (other, LOCK_UN);
    ::close (other);
    store.setFolderLockPatience (2000);

    EXPECT_TRUE (store.setConfigValue (fileName, "plot", "freeze", "1"));
    EXPECT_TRUE (savePreset (controller, smallFactorySlots + 1, "Saved", 20.0));
    auto root = readBack();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("plot")->getStringAttribute ("freeze"), "1");
    EXPECT_EQ (root->getChildByName ("presets")->getNumChildElements(), 2);
}

TEST_F (ProductSettingsConcurrency, AWriterThatWaitedWhileTheFolderWasReplacedLocksTheNewOne)
{
    const Watchdog watchdog ("a write waiting for the data folder's lock", std::chrono::seconds (120));
    ASSERT_TRUE (store.setConfigValue (fileName, "plot", "freeze", "0"));
    const auto data = SettingsFile::getConfigPath();
    const auto before = readText (dataFile (fileName));

    // The descriptors of this process that stand for the folder at the data folder's path.
    const auto openOnDataFolder = [&] (int except)
    {
        int count = 0;
        for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        {
            char target[4096];
            const auto length = ::readlink (entry.getFullPathName().toRawUTF8(), target, sizeof (target));
            if (length > 0 && entry.getFileName().getIntValue() != except
                && juce::String::fromUTF8 (target, (int) length) == data.getFullPathName())
                ++count;
        }
        return count;
    };

    const auto waitUntil = [] (const std::function<bool()>& condition)
    {
        for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < std::chrono::seconds (60);)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return false;
    };

    // Another process holds the data folder, as an import does while it replaces it.
    const int old = ::open (data.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE (old, 0);
    ASSERT_EQ (::flock (old, LOCK_EX | LOCK_NB), 0);
    store.setFolderLockPatience (60000);

    std::atomic<bool> finished { false };
    bool written = false;
    std::thread writer ([&] { written = store.setConfigValue (fileName, "plot", "freeze", "1"); finished = true; });
    ASSERT_TRUE (waitUntil ([&] { return openOnDataFolder (old) > 0; }));

    // The new data takes the folder's place, locked before it does; then the old lock goes.
    const auto replacement = folder.getChildFile ("Kestrune.new");
    ASSERT_TRUE (replacement.createDirectory());
    ASSERT_TRUE (replacement.getChildFile (fileName).replaceWithText (before));
    const int fresh = ::open (replacement.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ (::flock (fresh, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ (::renameat2 (AT_FDCWD, replacement.getFullPathName().toRawUTF8(), AT_FDCWD, data.getFullPathName().toRawUTF8(), RENAME_EXCHANGE), 0);
    ::close (old);

    // The writer's lock on the old folder protects nothing now: it waits for the new one.
    ASSERT_TRUE (waitUntil ([&] { return finished || openOnDataFolder (fresh) > 0; }));
    EXPECT_FALSE (finished);
    EXPECT_EQ (readText (dataFile (fileName)), before);

    ::close (fresh);
    writer.join();
    EXPECT_TRUE (written);
    EXPECT_EQ (readBack()->getChildByName ("plot")->getStringAttribute ("freeze"), "1");
    EXPECT_EQ (readText (replacement.getChildFile (fileName)), before);
    store.setFolderLockPatience (2000);
}
