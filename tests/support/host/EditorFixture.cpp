/*
 * Builds the parts of an editor test on demand, each upon the last: the display connection in
 * SetUp, then the instance, then the editor host or audio thread made from it. Whatever replaces
 * or ends the instance therefore drops those two first. The process's top-level windows are listed
 * at the start, and a window beyond that list at the end fails the test.
 */
#include "support/host/EditorFixture.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace testsupport
{
    void EditorHostTest::SetUp()
    {
        const char* name = std::getenv ("DISPLAY");
        // An empty DISPLAY counts as none. The skip returns at once, so x11 stays null, which
        // TearDown relies on.
        if (name == nullptr || *name == 0)
            GTEST_SKIP() << "no display";

        PluginTest::SetUp();
        // A failed ASSERT in the base class only leaves the base's own SetUp, so the failure has
        // to be checked again here.
        if (HasFatalFailure())
            return;

        x11 = std::make_unique<vsthost::X11Connection>();
        ASSERT_TRUE (x11->isOpen()) << "cannot open display " << name;
        ASSERT_TRUE (x11->hasXTest()) << "the display has no XTest extension";
        topLevelAtStart = x11->listTopLevelWindowsOfProcess ((long) getpid());
    }

    void EditorHostTest::TearDown()
    {
        // After a skip the base's SetUp never noted its starting count, so its TearDown is left
        // out too: it would count assertion lines from earlier tests.
        if (x11 == nullptr)
            return;

        audio.reset();
        editorHost.reset();

        if (pluginInstance != nullptr)
            pluginInstance->close();
        pluginInstance.reset();

        x11->sync();
        EXPECT_TRUE (newTopLevelWindows().empty()) << "a window was left on the screen";

        x11.reset();
        PluginTest::TearDown();
    }

    void EditorHostTest::prepareInstance (double rate, int blockSize)
    {
        // A test may call this more than once; the next editor() or startAudio() then builds a new
        // object for the new instance.
        audio.reset();
        editorHost.reset();
        pluginInstance = makeInstance (rate, blockSize);
    }

    vsthost::Instance& EditorHostTest::instance()
    {
        if (pluginInstance == nullptr)
            prepareInstance (48000.0, 512);
        return *pluginInstance;
    }

    vsthost::EditorHost& EditorHostTest::editor()
    {
        if (editorHost == nullptr)
            editorHost = std::make_unique<vsthost::EditorHost> (instance(), *x11);
        return *editorHost;
    }

    bool EditorHostTest::openEditor (int timeLimitMs)
    {
        return editor().open() && editor().waitForEditorWindow (timeLimitMs);
    }

    vsthost::AudioThread& EditorHostTest::startAudio()
    {
        // The thread object survives stopAudio, so a later call starts the same one again.
        if (audio == nullptr)
            audio = std::make_unique<vsthost::AudioThread> (instance());
        audio->start();
        return *audio;
    }

    void EditorHostTest::stopAudio()
    {
        if (audio != nullptr)
            audio->stop();
    }

    std::vector<unsigned long> EditorHostTest::newTopLevelWindows() const
    {
        // If windows 7 and 9 were listed at the start and 7 and 12 are there now, the result is
        // just 12.
        std::vector<unsigned long> added;
        for (auto window : x11->listTopLevelWindowsOfProcess ((long) getpid()))
            if (std::find (topLevelAtStart.begin(), topLevelAtStart.end(), window) == topLevelAtStart.end())
                added.push_back (window);
        return added;
    }

    bool EditorHostTest::hasEditorFlag()
    {
        return (instance().getEffect()->flags & effFlagsHasEditor) != 0;
    }

    void EditorHostTest::acceptMissingEditorAssertions()
    {
        // The lines are checked before they are accepted, because accepting moves the starting
        // count past them. An unexpected line has by then already failed the test. The text
        // matched includes a source line number, so it depends on the JUCE sources in use.
        for (const auto& line : assertionsDuringTest())
            EXPECT_NE (line.find ("juce_AudioProcessor.cpp:901"), std::string::npos) << "unexpected assertion: " << line;
        acceptAssertionsSoFar();
    }
}
