#include "support/host/EditorFixture.h"

#include <algorithm>

using testsupport::EditorHostTest;

// The help button (602..626 x 3..25 at scale 1.0): a click turns help on,
// and with the pointer resting on the button its tip opens in a window of its own below it;
// a second click takes the tip away with the overlay.
TEST_F (EditorHostTest, HelpButtonShowsItsTipBelowItAndTakesItAway)
{
    ASSERT_TRUE (openEditor());
    ASSERT_TRUE (editor().runUntil ([&] { return editor().capture().brightestIn (0, 0, 400, 28) > 160; }, testsupport::patienceMs));

    const auto windowsBefore = newTopLevelWindows();
    const auto isNew = [&windowsBefore] (unsigned long w)
    {
        return std::find (windowsBefore.begin(), windowsBefore.end(), w) == windowsBefore.end();
    };

    editor().click (614, 14);

    unsigned long tip = 0;
    ASSERT_TRUE (editor().runUntil ([&]
    {
        for (auto w : newTopLevelWindows())
            if (isNew (w))
                tip = w;
        return tip != 0;
    }, testsupport::patienceMs)) << "no tip window appeared";

    // 180 wide plus the 14-pixel margins, centred on the button, just below it.
    const auto g = display().getGeometry (tip);
    EXPECT_EQ (g.width, 311);
    EXPECT_EQ (g.x, 614 - 155);
    EXPECT_EQ (g.y, 25);
    EXPECT_GT (g.height, 100);

    // A white bubble with a dark title, once the window is painted.
    ASSERT_TRUE (editor().runUntil ([&] { return (display().capture (tip).getPixel (17, g.height / 2) & 0xffffff) == 0xffffffu; },
                                    testsupport::patienceMs)) << "the tip stayed unpainted";
    const auto image = display().capture (tip);
    ASSERT_EQ (image.width, 311);

    int darkestTitle = 255;
    for (int y = 22; y < 42; ++y)
        for (int x = 24; x < 180; ++x)
            darkestTitle = std::min (darkestTitle, (int) (image.getPixel (x, y) >> 8) & 0xff);
    EXPECT_LT (darkestTitle, 60);

    editor().click (614, 14);
    EXPECT_TRUE (editor().runUntil ([&]
    {
        for (auto w : newTopLevelWindows())
            if (w == tip)
                return false;
        return true;
    }, testsupport::patienceMs)) << "the tip stayed";
}
