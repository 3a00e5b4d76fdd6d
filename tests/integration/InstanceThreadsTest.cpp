// What an instance costs the host in threads while no editor is open.

#include "support/host/PluginFixture.h"
#include "support/host/ProcessProbe.h"

#include <algorithm>
#include <string>
#include <vector>

using testsupport::PluginTest;

namespace
{
    /** A few blocks of a full-scale tone through the instance, analyser switched on. */
    void playSomething (vsthost::Instance& instance)
    {
        const int analyser = instance.findParameter ("analyser in");
        if (analyser >= 0)
            instance.setParameter (analyser, 1.0f);

        std::vector<std::vector<float>> audio (2, std::vector<float> (512));
        for (int block = 0; block < 40; ++block)
        {
            for (auto& channel : audio)
                for (size_t i = 0; i < channel.size(); ++i)
                    channel[i] = (float) ((i * 37 + (size_t) block) % 101) / 101.0f - 0.5f;
            instance.process (audio);
        }
    }

    std::string listed (std::vector<std::string> names)
    {
        std::sort (names.begin(), names.end());
        std::string text;
        for (const auto& n : names)
            text += n + "; ";
        return text;
    }
}

TEST_F (PluginTest, InstancesWithoutAnEditorStartNoThreads)
{
    // Whatever the process keeps for the plug-in as a whole starts with the first instance.
    auto first = makeInstance (48000.0, 512);
    playSomething (*first);
    const auto withOne = testsupport::threadNames();

    std::vector<std::unique_ptr<vsthost::Instance>> more;
    for (int i = 0; i < 7; ++i)
    {
        more.push_back (makeInstance (48000.0, 512));
        playSomething (*more.back());
    }

    const auto withEight = testsupport::threadNames();
    EXPECT_EQ (withEight.size(), withOne.size()) << "with one: " << listed (withOne) << "\nwith eight: " << listed (withEight);
    EXPECT_EQ (testsupport::countThreadsNamed ("FasterFFTAnalyz"), 0);
}
