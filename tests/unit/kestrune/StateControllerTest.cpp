#include "kestrune/core/StateController.h"
#include "support/StateFixtures.h"

using namespace testsupport;

namespace
{
    class StateControllerTest : public FreshDataFolderTest
    {
    protected:
        std::unique_ptr<StateController> make()
        {
            return std::make_unique<StateController> (makeSmallManager(), "State Test");
        }

        static double valueOf (StateController& c, int index)   { return c.getParamManager().params[index]->getValue(); }
        static void set (StateController& c, int index, double v) { c.getParamManager().params[index]->setValue (false, v); }
    };
}

TEST_F (StateControllerTest, SelectingPresetsRecordsEveryAttempt)
{
    auto c = make();
    auto& m = c->getParamManager();
    auto& h = c->undoHistory;

    // The current preset again: still a record, naming that preset.
    c->loadPreset (0);
    ASSERT_TRUE (h.canUndo());
    EXPECT_EQ (c->describeUndoRecord (*h.getRecordBeforeCursor()), "Change the current preset back to \"Default\"");
    EXPECT_TRUE (m.presetChosen);

    c->loadPreset (2);
    EXPECT_EQ (m.currentPreset, 2);
    EXPECT_EQ (valueOf (*c, smallFreq), 18000.0);
    EXPECT_EQ (m.params[smallFreq]->getDefaultValue(), 18000.0);

    // Slots from outside are checked: recorded, nothing else.
    for (int slot : { -1, m.getNumPresets(), 1 << 30 })
    {
        const int cursor = h.getCursor();
        c->loadPreset (slot);
        EXPECT_NE (h.getCursor(), cursor);
        EXPECT_EQ (m.currentPreset, 2);
        EXPECT_EQ (valueOf (*c, smallFreq), 18000.0);

        c->undo();   // a record naming an invalid slot restores nothing
        EXPECT_EQ (m.currentPreset, 2);
    }

    // A record naming a slot outside is ignored when applied, too.
    auto bad = h.makeRecord (UndoRecord::presetSelection);
    bad.presetIndex = 12345;
    c->applyUndoRecord (bad);
    EXPECT_EQ (m.currentPreset, 2);
}

TEST_F (StateControllerTest, RenamingRecordsOnlyRealChanges)
{
    auto c = make();
    auto& m = c->getParamManager();
    auto& h = c->undoHistory;

    // Slot 0 keeps its name until a preset has been selected once.
    c->setPresetName (0, "Early");
    EXPECT_EQ (m.presets[0].name, "Default");
    EXPECT_FALSE (h.canUndo());
    EXPECT_FALSE (c->presetModified);

    c->loadPreset (3);
    const int cursor = h.getCursor();
    c->setPresetName (3, "USER001");   // its own name
    EXPECT_EQ (h.getCursor(), cursor);
    EXPECT_FALSE (c->presetModified);

    c->setPresetName (3, "Fresh");
    EXPECT_EQ (m.presets[3].name, "Fresh");
    EXPECT_EQ (h.getRecordBeforeCursor()->type, UndoRecord::presetRename);
    EXPECT_TRUE (c->presetModified);
    EXPECT_TRUE (m.namesChanged);

    // Another slot: renamed without a record.
    const int afterRename = h.getCursor();
    c->setPresetName (4, "Other");
    EXPECT_EQ (m.presets[4].name, "Other");
    EXPECT_EQ (h.getCursor(), afterRename);

    c->setPresetName (m.getNumPresets(), "Nowhere");   // ignored
    c->setPresetName (-1, "Nowhere");
    EXPECT_FALSE (c->isPresetNameUsed ("nowhere"));
}

TEST_F (StateControllerTest, PresetNamesForDisplay)
{
    auto c = make();
    auto& m = c->getParamManager();
    m.presets[2].name = "";

    EXPECT_EQ (c->getPresetName (2), "N/A");
    EXPECT_EQ (c->getPresetName (4), "USER002");
    EXPECT_EQ (c->getPresetName (-1), "");
    EXPECT_EQ (c->getPresetName (m.getNumPresets()), "");
    EXPECT_EQ (c->getCurrentPresetName(), "Default");

    EXPECT_TRUE (c->isPresetNameUsed ("user002"));
    EXPECT_TRUE (c->isPresetNameUsed ("BRIGHT"));
    EXPECT_FALSE (c->isPresetNameUsed ("Brighter"));

    c->loadPreset (2);
    EXPECT_EQ (c->getCurrentPresetName(), "");
}

TEST_F (StateControllerTest, LinkedStatesFollowUntilTheFirstCopy)
{
    auto c = make();
    auto& m = c->getParamManager();

    // Linked after construction: B and A change alike.
    c->switchToB();
    set (*c, smallMix, 30.0);
    c->switchToA();
    EXPECT_EQ (valueOf (*c, smallMix), 30.0);
    EXPECT_TRUE (c->abStatesEqual);

    // A>B while A is active changes nothing audible.
    const auto before = valueOf (*c, smallMix);
    c->copyAToB();
    EXPECT_EQ (valueOf (*c, smallMix), before);
    EXPECT_FALSE (m.abLinked);
    EXPECT_TRUE (c->abStatesEqual);

    // Now apart: a change in B stays in B.
    c->switchToB();
    set (*c, smallMix, 70.0);
    c->switchToA();
    EXPECT_EQ (valueOf (*c, smallMix), 30.0);
    EXPECT_FALSE (c->abStatesEqual);

    // A>B while B is active: the parameters jump to A's values.
    c->switchToB();
    EXPECT_EQ (valueOf (*c, smallMix), 70.0);
    c->copyAToB();
    EXPECT_EQ (valueOf (*c, smallMix), 30.0);
    EXPECT_TRUE (c->abStatesEqual);
}

TEST_F (StateControllerTest, RevertRestoresTheSavedOrBuiltVersion)
{
    auto c = make();
    auto& m = c->getParamManager();

    // A user preset returns to its saved version from the file.
    c->loadPreset (3);
    set (*c, smallMix, 12.0);
    c->setPresetName (3, "Saved");
    ASSERT_TRUE (c->saveCurrentPreset());
    EXPECT_FALSE (c->presetModified);
    set (*c, smallMix, 99.0);
    c->setPresetName (3, "Scribbled");
    c->revertCurrentPreset();
    EXPECT_EQ (valueOf (*c, smallMix), 12.0);
    EXPECT_EQ (m.presets[3].name, "Saved");
    EXPECT_FALSE (c->presetModified);

    // Slot 0 after the default was overwritten returns to the overwritten default.
    c->loadPreset (0);
    set (*c, smallMix, 55.0);
    ASSERT_TRUE (c->saveCurrentPreset());
    set (*c, smallMix, 1.0);
    c->revertCurrentPreset();
    EXPECT_EQ (valueOf (*c, smallMix), 55.0);

    // Any other factory slot returns to its factory version.
    c->loadPreset (1);
    set (*c, smallMix, 2.0);
    c->revertCurrentPreset();
    EXPECT_EQ (valueOf (*c, smallMix), 80.0);

    // A fresh instance starts with the overwritten default and sees the user preset.
    auto fresh = make();
    EXPECT_EQ (valueOf (*fresh, smallMix), 55.0);
    EXPECT_EQ (fresh->getPresetName (3), "Saved");
}

TEST_F (StateControllerTest, AFailedSaveKeepsThePresetModified)
{
    auto c = make();
    auto& m = c->getParamManager();
    c->loadPreset (3);
    set (*c, smallMix, 12.0);
    c->setPresetName (3, "Unsaved");
    ASSERT_TRUE (c->presetModified);

    // The file cannot be parsed: it is not overwritten and the preset is not saved.
    writeText (c->confFileName, "<Kestrune><presets>");
    EXPECT_FALSE (c->saveCurrentPreset());
    EXPECT_TRUE (c->presetModified);
    EXPECT_FALSE (m.presets[3].stored);
    EXPECT_EQ (readText (c->getConfFilePath()), "<Kestrune><presets>");

    // Once the file is readable again the same save goes through.
    dataFile (c->confFileName).deleteFile();
    EXPECT_TRUE (c->saveCurrentPreset());
    EXPECT_FALSE (c->presetModified);
    EXPECT_TRUE (m.presets[3].stored);
}

TEST_F (StateControllerTest, StateElementRoundTrip)
{
    auto c = make();
    auto& m = c->getParamManager();
    set (*c, smallFreq, 20543.0);
    set (*c, smallMix, 33.34);
    m.currentExtraKeys["colour"] = "red";
    m.knownExtraKeys.insert ("colour");

    juce::XmlElement element ("StateTest");
    c->writeStateXml (element);
    EXPECT_EQ (element.getNumChildElements(), 0);
    ASSERT_EQ (element.getNumAttributes(), 6);
    const char* names[] = { "freq", "mix", "kept", "gain", "display", "colour" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (element.getAttributeName (i), names[i]);
    EXPECT_EQ (element.getStringAttribute ("freq"), "20500");
    EXPECT_EQ (element.getStringAttribute ("mix"), "33.3");
    EXPECT_FALSE (element.hasAttribute ("hidden"));

    // Read back after changes: the display texts' values return; no record is made.
    set (*c, smallFreq, 17000.0);
    set (*c, smallMix, 90.0);
    m.currentExtraKeys["colour"] = "blue";
    const int cursor = c->undoHistory.getCursor();
    c->readStateXml (element);

    EXPECT_EQ (valueOf (*c, smallFreq), 20500.0);
    EXPECT_EQ (valueOf (*c, smallMix), 33.3);
    EXPECT_EQ (m.currentExtraKeys.at ("colour"), "red");
    EXPECT_EQ (m.presets[0].getValue (smallMix), 33.3);
    EXPECT_EQ (m.stateB.getValue (smallMix), 33.3);
    EXPECT_EQ (c->undoHistory.getCursor(), cursor);
    EXPECT_TRUE (c->presetModified);
}

TEST_F (StateControllerTest, ALoadedOrSavedPresetIsModifiedOnlyOnceItChanges)
{
    writeText ("State Test.conf", R"(<?xml version="1.0" encoding="UTF-8"?>
<Kestrune><presets>
  <preset _No_="1000" _Name_="Low Cut" freq="18000" mix="75.0" gain="-3.0"><logical freq="18000.0" mix="75.0" gain="-3.0"/></preset>
  <preset _No_="1" _Name_="My Default" mix="40.0"/>
</presets></Kestrune>)");

    auto c = make();
    EXPECT_FALSE (c->getParamManager().isCurrentPresetModified()) << "the stored default, just loaded";

    const struct { int slot; double mix; } loaded[] = { { 3, 75.0 }, { 0, 40.0 }, { 3, 75.0 } };
    for (const auto& l : loaded)
    {
        c->loadPreset (l.slot);
        ASSERT_EQ (valueOf (*c, smallMix), l.mix);
        EXPECT_FALSE (c->presetModified) << l.slot;

        // One change makes it modified; changing it back does not.
        set (*c, smallMix, 12.0);
        EXPECT_TRUE (c->getParamManager().isCurrentPresetModified()) << l.slot;
        set (*c, smallMix, l.mix);
        EXPECT_FALSE (c->getParamManager().isCurrentPresetModified()) << l.slot;
    }

    // A saved preset is compared with what was saved, also after switching A/B.
    c->loadPreset (4);
    set (*c, smallGain, 6.5);
    ASSERT_TRUE (c->saveCurrentPreset());
    c->switchToB();
    EXPECT_FALSE (c->presetModified);
    c->revertCurrentPreset();
    EXPECT_FALSE (c->getParamManager().isCurrentPresetModified());
    EXPECT_EQ (valueOf (*c, smallGain), 6.5);
}
