#include "support/host/ChildProgram.h"
#include "support/host/PluginFixture.h"

#include "ParameterSetting.h"
#include "Render.h"
#include "WavFile.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

using testsupport::PluginTest;

// The test host as a user runs it: parameters set by name and text, files rendered whole and
// in line with their input.

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr int frequencyIndex = 0;

    using Signal = std::vector<std::vector<double>>;

    double rms (const std::vector<double>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += x[i] * x[i];
        return std::sqrt (sum / (double) (to - from));
    }

    size_t loudestSample (const std::vector<double>& x, size_t from, size_t to)
    {
        size_t best = from;
        for (size_t i = from; i < to; ++i)
            if (std::abs (x[i]) > std::abs (x[best]))
                best = i;
        return best;
    }

    /** A temporary folder with the files of one test, gone afterwards. */
    struct Scratch
    {
        Scratch()
        {
            char pattern[] = "/tmp/kestrune-host-XXXXXX";
            folder = mkdtemp (pattern) != nullptr ? pattern : "";
        }

        ~Scratch()
        {
            for (const auto& f : files)
                std::remove (f.c_str());
            rmdir (folder.c_str());
        }

        std::string file (const std::string& name)
        {
            files.push_back (folder + "/" + name);
            return files.back();
        }

        std::string folder;
        std::vector<std::string> files;
    };
}

// What the host says of each setting, and what the parameter holds afterwards.
TEST_F (PluginTest, SettingsByNameAreTakenLimitedOrRefusedWithAReason)
{
    using Kind = vsthost::SettingOutcome::Kind;
    struct Case { const char* name; const char* value; Kind kind; const char* display; std::vector<std::string> said; };
    const Case cases[] = {
        { "freq",           "20000",  Kind::set,             "20000", {} },
        { "Nyquist zero",   "On",     Kind::set,             "On",    {} },
        { "freq",           "5000",   Kind::limited,         "16000", { "outside the range of Frequency", "set to 16000 Hz" } },
        { "freq",           "50000",  Kind::limited,         "30000", { "outside the range of Frequency", "set to 30000 Hz" } },
        { "mix",            "-3",     Kind::limited,         "0.0",   { "set to 0.0 %" } },
        { "freq",           "abc",    Kind::unreadableValue, "21000", { "\"abc\"", "Frequency", "16000 Hz to 30000 Hz" } },
        { "slope",          "abc",    Kind::unreadableValue, "65.0",  { "Slope", "0.0 % to 100.0 %" } },
        { "bypass",         "maybe",  Kind::unreadableValue, "Off",   { "Bypass", "Off or On" } },
        { "analyser",       "Off",    Kind::ambiguousName,   nullptr, { "Analyser In, Analyser Out or Analyser Tilt" } },
        { "volume",         "3",      Kind::unknownName,     nullptr, { "\"volume\"", "Frequency, Bypass", "and Analyzer Smoothing" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + "=" + c.value);
        auto instance = makeInstance (48000.0, 512);
        const auto outcome = vsthost::applySetting (*instance, c.name, c.value);

        EXPECT_EQ ((int) outcome.kind, (int) c.kind) << outcome.message;
        EXPECT_EQ (outcome.isError(), c.kind != Kind::set && c.kind != Kind::limited);
        EXPECT_EQ (outcome.message.empty(), c.said.empty()) << outcome.message;
        for (const auto& part : c.said)
            EXPECT_NE (outcome.message.find (part), std::string::npos) << outcome.message;

        if (c.display != nullptr)
            EXPECT_EQ (instance->getParameterDisplay (outcome.index), c.display);
    }
}

// The command line fails with status 2 on a setting it cannot make, before it writes anything,
// and goes on after saying where a number outside the range ended.
TEST_F (PluginTest, CommandLineRefusesBadSettingsAndSaysWhatWasLimited)
{
    Scratch scratch;
    ASSERT_FALSE (scratch.folder.empty());
    const auto in = scratch.file ("in.wav");
    vsthost::WavData input;
    input.sampleRate = 48000.0;
    input.channels.assign (2, std::vector<double> (4800, 0.0));
    std::string error;
    ASSERT_TRUE (vsthost::writeWav (in, input, error)) << error;

    struct Case { const char* setting; int status; const char* said; };
    const Case cases[] = {
        { "freq=abc",     2, "cannot read \"abc\" as Frequency" },
        { "analyser=Off", 2, "could be Analyser In, Analyser Out or Analyser Tilt" },
        { "volume=3",     2, "no parameter is named \"volume\"" },
        { "freq=5000",    0, "--set freq=5000: outside the range of Frequency, set to 16000 Hz" },
        { "freq=19000",   0, "rendered 4800 frames" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        const auto out = scratch.file (std::string ("out-") + c.setting + ".wav");
        const auto run = testsupport::runProgram ({ KESTRUNE_VSTHOST_PATH, KESTRUNE_PLUGIN_PATH, "--in", in, "--out", out, "--set", c.setting });
        EXPECT_EQ (run.status, c.status) << run.output;
        EXPECT_NE (run.output.find (c.said), std::string::npos) << run.output;
        EXPECT_EQ (testsupport::readFileBytes (out).empty(), c.status != 0);
    }
}

// By default the output lines up with the input and holds all of it: an impulse near the end
// comes out at its own place. The raw stream has it later by the latency, and loses the last.
TEST_F (PluginTest, RenderLinesUpWithTheInputUnlessTheRawStreamIsAsked)
{
    auto instance = makeInstance (48000.0, 512);
    const int latency = instance->getEffect()->initialDelay;
    ASSERT_EQ (latency, 384);

    const size_t frames = 9600, early = 1000, late = frames - 100;
    Signal input (2, std::vector<double> (frames, 0.0));
    for (auto& channel : input)
        channel[early] = channel[late] = 0.5;

    const auto aligned = vsthost::render (*instance, input);
    ASSERT_EQ (aligned.size(), 2u);
    for (const auto& channel : aligned)
    {
        ASSERT_EQ (channel.size(), frames);
        EXPECT_EQ (loudestSample (channel, 0, frames / 2), early);
        EXPECT_EQ (loudestSample (channel, frames / 2, frames), late);
        EXPECT_GT (channel[early], 0.4);
        EXPECT_NEAR (channel[late], channel[early], 1.0e-6) << "the late impulse comes out whole";
    }

    vsthost::RenderOptions raw;
    raw.compensateLatency = false;
    auto second = makeInstance (48000.0, 512);
    const auto delayed = vsthost::render (*second, input, raw);
    for (const auto& channel : delayed)
    {
        ASSERT_EQ (channel.size(), frames);
        EXPECT_EQ (loudestSample (channel, 0, frames / 2), early + (size_t) latency);
        EXPECT_LT (std::abs (channel[loudestSample (channel, frames / 2, frames)]), 0.01) << "the late impulse is past the end";
    }
}

// A tone above the cut-off is as far down at the start of a render as later on: the plug-in's
// fade-in after it was prepared ran on the host's silence before the file.
TEST_F (PluginTest, RenderIsFilteredFromItsFirstSample)
{
    const double rate = 48000.0;
    const size_t frames = (size_t) (0.5 * rate);
    Signal input (2, std::vector<double> (frames));
    for (auto& channel : input)
        for (size_t i = 0; i < frames; ++i)
            channel[i] = 0.5 * std::sin (2.0 * pi * 22000.0 * (double) i / rate);

    for (const bool useDouble : { false, true })
    {
        SCOPED_TRACE (useDouble ? "double" : "float");
        auto instance = makeInstance (rate, 512);
        ASSERT_EQ (instance->getParameterDisplay (frequencyIndex), "21000");
        vsthost::RenderOptions options;
        options.doublePrecision = useDouble;
        const auto output = vsthost::render (*instance, input, options);

        // At the default cut-off and slope the tone comes out some 15 dB down; unfiltered, the
        // first 10 ms would carry it almost whole.
        const size_t firstTenMs = (size_t) (0.01 * rate);
        const double start = rms (output[0], 0, firstTenMs);
        const double steady = rms (output[0], frames / 2, frames);
        EXPECT_LT (steady, 0.25 * rms (input[0], 0, firstTenMs));
        EXPECT_LT (start, 1.1 * steady) << "steady state " << steady;
    }
}
