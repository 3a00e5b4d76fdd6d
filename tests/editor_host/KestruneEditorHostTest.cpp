#include "support/host/EditorFixture.h"
#include "support/TestEnvironment.h"


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using testsupport::EditorHostTest;

namespace
{
    /** Every file of the data folder with its contents, to see that nothing was written. */
    std::map<std::string, std::string> snapshotDataFolder()
    {
        std::map<std::string, std::string> files;
        const std::filesystem::path folder (testsupport::dataFolder());
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator (folder, error);
             ! error && it != std::filesystem::recursive_directory_iterator(); it.increment (error))
        {
            if (! it->is_regular_file())
                continue;
            std::ifstream in (it->path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const auto stamp = std::filesystem::last_write_time (it->path(), error).time_since_epoch().count();
            files[it->path().string()] = std::to_string (stamp) + "\n" + text.str();
        }
        return files;
    }
}

// The product editor is 680 x 510 below a 29-pixel toolbar at the stored scale of 1.0.
TEST_F (EditorHostTest, EditorGivesItsSizeAndShowsTheToolbarOnceTheCurtainIsGone)
{
    int width = 0, height = 0;
    ASSERT_TRUE (instance().getEditorSize (width, height));
    EXPECT_EQ (width, 680);
    EXPECT_EQ (height, 539);

    ASSERT_TRUE (openEditor());
    EXPECT_EQ (editor().getWidth(), 680);
    EXPECT_EQ (editor().getHeight(), 539);

    // The toolbar's glyphs and the preset name show at full brightness: no curtain, not even a
    // half-transparent one, is left over them.
    ASSERT_TRUE (editor().runUntil ([&] { return editor().capture().brightestIn (0, 0, 680, 29) > 160; }, testsupport::patienceMs))
        << "brightest toolbar pixel " << editor().capture().brightestIn (0, 0, 680, 29);
    const auto image = editor().capture();
    EXPECT_GT (image.brightestIn (3, 3, 27, 25), 0) << "undo glyph";
    EXPECT_GT (image.brightestIn (66, 3, 280, 25), 0) << "preset box";
    EXPECT_GT (image.brightestIn (652, 3, 676, 25), 0) << "product page glyph";
}

TEST_F (EditorHostTest, ClosingTheEditorWritesNothing)
{
    startAudio();
    ASSERT_TRUE (openEditor());
    ASSERT_TRUE (editor().runUntil ([&] { return editor().capture().brightestIn (0, 0, 680, 29) > 160; }, testsupport::patienceMs));
    editor().run (100);

    const auto before = snapshotDataFolder();
    ASSERT_FALSE (before.empty());
    closeEditor();
    stopAudio();
    EXPECT_EQ (snapshotDataFolder(), before);
}

// The preset list opened and chosen with the mouse loads the slot and tells the host.
TEST_F (EditorHostTest, PresetChosenFromTheListWithTheMouseReachesTheHost)
{
    ASSERT_TRUE (openEditor());
    ASSERT_TRUE (editor().runUntil ([&] { return editor().capture().brightestIn (0, 0, 680, 29) > 160; }, testsupport::patienceMs));
    ASSERT_EQ (instance().getProgram(), 0);

    const auto windowsBefore = newTopLevelWindows();
    editor().click (120, 14);
    ASSERT_TRUE (editor().runUntil ([&] { return newTopLevelWindows().size() > windowsBefore.size(); }, testsupport::patienceMs));
    unsigned long list = 0;
    for (auto w : newTopLevelWindows())
        if (std::find (windowsBefore.begin(), windowsBefore.end(), w) == windowsBefore.end())
            list = w;
    const auto geometry = display().getGeometry (list);
    ASSERT_GT (geometry.height, 6 * 18);
    // The list holds the six factory slots, a separator and thirty user slots; the fourth item
    // is the fourth of six equal rows at the top. JUCE's menus take a click only 250 ms after
    // they opened, by their own clock (which a loaded machine does not slow): the pointer rests
    // on the item a while first, as a user's would.
    instance().clearEvents();
    const auto host = display().getGeometry (editor().getWindow());
    const int x = geometry.x + geometry.width / 2 - host.x;
    const int y = geometry.y + 2 + 3 * 21 + 10 - host.y;
    editor().mouseMove (x, y - 5);
    editor().mouseMove (x, y);
    editor().run (400);
    editor().click (x, y);
    ASSERT_TRUE (editor().runUntil ([&] { return instance().getProgram() != 0; }, testsupport::patienceMs));
    EXPECT_EQ (instance().getProgram(), 3);
    EXPECT_GE (instance().countEvents (audioMasterAutomate), 1);
}
