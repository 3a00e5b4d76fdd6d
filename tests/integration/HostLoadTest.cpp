/*
 * Loads the built plug-in as a host does and checks the effect record, the refusal of a host
 * without a version, the agreement of the float and double entries, and the independence of
 * instances living side by side. Instances come from the fixture, except the refused one, which is
 * built directly on the shared library with its own host options.
 */
#include "support/host/PluginFixture.h"

#include <cmath>
#include <random>

using testsupport::PluginTest;

namespace
{
    // Packs four characters with the first in the highest byte: V, s, t, P give 0x56737450. Going
    // through uint8_t keeps a negative char from spreading its sign over the other bytes.
    constexpr int32_t fourCharCode (char a, char b, char c, char d)
    {
        return (int32_t) (((uint32_t) (uint8_t) a << 24) | ((uint32_t) (uint8_t) b << 16) | ((uint32_t) (uint8_t) c << 8) | (uint32_t) (uint8_t) d);
    }
}

TEST_F (PluginTest, EffectRecordDescribesTheProduct)
{
    auto instance = makeInstance();
    ASSERT_TRUE (instance->isValid());
    auto* effect = instance->getEffect();

    EXPECT_EQ (effect->magic, fourCharCode ('V', 's', 't', 'P'));
    EXPECT_EQ (effect->uniqueID, fourCharCode ('X', 'v', '7', '1'));
    EXPECT_EQ (effect->version, 0x10001);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->numParams, 11);
    EXPECT_NE (effect->flags & effFlagsHasEditor, 0);
    EXPECT_NE (effect->flags & effFlagsCanReplacing, 0);
    EXPECT_NE (effect->flags & effFlagsProgramChunks, 0);
    EXPECT_NE (effect->flags & effFlagsCanDoubleReplacing, 0);
    EXPECT_EQ (instance->getEffectName(), "XOV Calderwisp");
    EXPECT_EQ (instance->getVendorString(), "Kestrune");

    // The order matters as much as the names, since hosts and the other tests address parameters
    // by index.
    const char* names[] = { "Frequency", "Bypass", "Bypass All", "Analyser In", "Analyser Out", "Slope", "Mix",
                            "Dynamic", "Nyquist Zero", "Analyser Tilt", "Analyzer Smoothing" };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (instance->getParameterName (i), names[i]);
}

TEST_F (PluginTest, HostThatAnswersNoVersionGetsNoInstance)
{
    vsthost::HostOptions refusing;
    refusing.version = 0;
    // The refusal shows as a null effect; the Instance object itself is still constructed.
    vsthost::Instance instance (testsupport::pluginLibrary(), refusing);
    EXPECT_EQ (instance.getEffect(), nullptr);

    // The library stays usable afterwards.
    auto working = makeInstance();
    EXPECT_TRUE (working->isValid());
}

TEST_F (PluginTest, FloatAndDoubleBlocksOfAnySizePassTheFrameAlike)
{
    // Sizes on and beside 32, 256 and 512, and some well above the 512 the instances are made
    // with.
    const int sizes[] = { 1, 2, 3, 31, 32, 33, 255, 256, 257, 511, 512, 1000, 4096, 8192 };

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // One pair serves all sizes of a rate, so a sample lost or delayed in one block would also
        // show in the later ones.
        auto floatInstance = makeInstance (rate, 512);
        auto doubleInstance = makeInstance (rate, 512);
        std::mt19937 random ((unsigned) rate);
        std::uniform_real_distribution<double> uniform (-0.5, 0.5);

        for (int size : sizes)
        {
            std::vector<std::vector<double>> doubles (2, std::vector<double> ((size_t) size));
            for (auto& channel : doubles)
                for (auto& x : channel)
                    x = (double) (float) uniform (random);

            std::vector<std::vector<float>> floats (2, std::vector<float> ((size_t) size));
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < (size_t) size; ++i)
                    floats[c][i] = (float) doubles[c][i];

            floatInstance->process (floats);
            doubleInstance->processDouble (doubles);

            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < (size_t) size; ++i)
                {
                    // Checked first, because two equal infinities would pass the comparison below.
                    ASSERT_TRUE (std::isfinite (floats[c][i]));
                    ASSERT_EQ (floats[c][i], (float) doubles[c][i]) << "rate " << rate << " size " << size << " channel " << c << " sample " << i;
                }
        }
    }
}

TEST_F (PluginTest, SeveralInstancesOpenAndCloseInAnyOrder)
{
    std::vector<std::unique_ptr<vsthost::Instance>> instances;
    for (int i = 0; i < 4; ++i)
        instances.push_back (makeInstance());

    // A closed instance stays in the vector as an invalid object, while a reset one leaves a null
    // pointer. The loop below has to skip both: of six slots, 2, 4 and 5 remain.
    instances[1]->close();
    instances[3].reset();
    instances.push_back (makeInstance());
    instances[0].reset();
    instances.push_back (makeInstance());

    EXPECT_FALSE (instances[1]->isValid());
    std::vector<vsthost::Instance*> open;
    for (auto& instance : instances)
        if (instance != nullptr && instance->isValid())
            open.push_back (instance.get());
    // Must stop the test on failure, since the count also indexes the three frequencies.
    ASSERT_EQ (open.size(), 3u);

    // Each keeps its own parameters: closing the others took nothing with it.
    const float frequencies[] = { 0.1f, 0.5f, 0.9f };
    for (size_t i = 0; i < open.size(); ++i)
        open[i]->setParameter (0, frequencies[i]);
    // Read back only after all are set: with shared storage every instance would now report 0.9.
    for (size_t i = 0; i < open.size(); ++i)
        EXPECT_EQ (open[i]->getParameter (0), frequencies[i]) << i;

    // And each processes exactly as an instance opened alone with the same setting.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<std::vector<float>> input (2, std::vector<float> (4096));
    for (auto& channel : input)
        for (auto& x : channel)
            x = uniform (random);

    for (size_t i = 0; i < open.size(); ++i)
    {
        // Neither instance has been given a block by this test yet, so both start from the same
        // state and the results can be compared exactly.
        auto alone = makeInstance();
        alone->setParameter (0, frequencies[i]);

        auto expected = input, actual = input;
        alone->process (expected);
        open[i]->process (actual);
        open[i]->idle();
        EXPECT_EQ (actual, expected) << i;
        // Rules out that both agree merely because they pass the input through.
        EXPECT_NE (actual, input) << i;
    }
}
