#pragma once

#include "support/host/PluginFixture.h"
#include "support/host/ProcessProbe.h"

#include "AudioThread.h"
#include "EditorHost.h"

#include <memory>
#include <vector>

namespace testsupport
{
    /** How long a test waits for what it expects to see before it gives up: long enough for a
        saturated machine. A passing test goes on as soon as it sees it. */
    constexpr int patienceMs = 20000;

    /** A plug-in instance whose editor a test opens in a real X11 window, driven as a Linux host
        drives it, optionally with audio running on another thread. Every test is skipped
        without a display. On tear-down the audio stops, the editor closes and the instance
        goes, in that order; the plug-in must have left no top-level window behind and logged
        no assertion.

        The test's thread is the host's UI thread: while the editor is open, JUCE runs the
        plug-in's message loop (its timers, repaints, posted messages, X events) only inside
        effEditIdle, so wait with editor().run (ms) or editor().runUntil (condition), never
        with a plain sleep.

            TEST_F (EditorHostTest, ToolbarShowsAtTheTop)
            {
                startAudio();
                ASSERT_TRUE (openEditor());
                ASSERT_TRUE (editor().runUntil ([&] { return editor().capture().getPixel (5, 5) == 0x202020; }, patienceMs));
                editor().click (12, 14);
                EXPECT_EQ (instance().countEvents (audioMasterBeginEdit), 0);
            }
    */
    class EditorHostTest : public PluginTest
    {
    protected:
        void SetUp() override;
        void TearDown() override;

        /** The instance (opened, prepared at 48 kHz with blocks of 512 unless
            prepareInstance was called first). */
        vsthost::Instance& instance();
        void prepareInstance (double rate, int blockSize);

        /** The instance's editor host (not yet open). */
        vsthost::EditorHost& editor();

        /** Opens the editor at the screen's top-left corner and waits until its window shows;
            false when the plug-in gives no editor or its window never appeared. */
        bool openEditor (int timeLimitMs = patienceMs);
        void closeEditor()                      { editor().close(); }

        /** Blocks of pink noise through the instance on another thread, until stopAudio. */
        vsthost::AudioThread& startAudio();
        void stopAudio();

        vsthost::X11Connection& display()       { return *x11; }

        /** Viewable top-level windows of this process that were not there when the test started
            (other programs on the display do not count). */
        std::vector<unsigned long> newTopLevelWindows() const;

        bool hasEditorFlag();

        /** While the processor says it has an editor but makes none, JUCE asserts on every try
            to make one (hasEditor must agree with createEditor). A test of that case accepts
            exactly those assertion lines, and fails on any other. */
        void acceptMissingEditorAssertions();

    private:
        std::unique_ptr<vsthost::X11Connection> x11;
        std::unique_ptr<vsthost::Instance> pluginInstance;
        std::unique_ptr<vsthost::EditorHost> editorHost;
        std::unique_ptr<vsthost::AudioThread> audio;
        std::vector<unsigned long> topLevelAtStart;
    };
}
