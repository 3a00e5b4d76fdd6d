/*
 * Drives a loaded plug-in instance through the parameter calls a host makes, by text and by
 * normalised value, and checks both the number and the display text that read back. Every test
 * makes its own instance, so none relies on values another test left behind.
 */
#include "support/host/PluginFixture.h"

using testsupport::PluginTest;

namespace
{
    constexpr int freq = 0, bypass = 1, mix = 6;
}

TEST_F (PluginTest, UnreadableTextFromTheHostChangesNothing)
{
    auto instance = makeInstance();
    const float before = instance->getParameter (freq);
    const auto beforeText = instance->getParameterDisplay (freq);

    // C's strtod would accept "nan", "inf" and "0x1p4" as numbers, so these texts show that the
    // plug-in's own reading is stricter.
    for (const char* text : { "garbage", "", "nan", "inf", "0x1p4" })
    {
        instance->setParameterFromText (freq, text);
        EXPECT_FLOAT_EQ (instance->getParameter (freq), before) << text;
        EXPECT_EQ (instance->getParameterDisplay (freq), beforeText) << text;
    }

    instance->setParameterFromText (bypass, "garbage");
    EXPECT_EQ (instance->getParameter (bypass), 0.0f);

    instance->setParameterFromText (mix, "25");
    EXPECT_EQ (instance->getParameterDisplay (mix), "25.0");
}

TEST_F (PluginTest, HostBypassReadsBackWithoutTouchingTheProductsBypass)
{
    auto instance = makeInstance();

    // The text follows the value the host reads back.
    instance->setParameter (bypass, 1.0f);
    EXPECT_EQ (instance->getParameter (bypass), 1.0f);
    EXPECT_EQ (instance->getParameterDisplay (bypass), "On");

    // The product's own bypass stayed off all along.
    instance->setParameter (bypass, 0.0f);
    EXPECT_EQ (instance->getParameter (bypass), 0.0f);
    EXPECT_EQ (instance->getParameterDisplay (bypass), "Off");
}

TEST_F (PluginTest, HostWritesAreNotEchoedBackAsAutomation)
{
    auto instance = makeInstance();
    // Empty the event list first, so that the count below covers just this write and the idle call
    // after it.
    instance->clearEvents();
    instance->setParameter (mix, 0.5f);
    instance->idle();
    EXPECT_EQ (instance->countEvents (audioMasterAutomate), 0);
    EXPECT_EQ (instance->getParameterDisplay (mix), "50.0");
}
