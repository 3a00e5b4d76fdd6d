// Speed of the plug-in's stereo processing as a host sees it, through the VST 2 entry, and of
// sox's "sinc" low-pass on the same audio in the same run.
//
// For every rate, host block size, gate setting and entry precision it prints the real-time
// factor (seconds of audio per second of processing on one core), the share of one core that
// one instance takes, and the spread of block times (slowest 1 % against the median).

#include "VstHost.h"
#include "WavFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int slope = 5, dynamic = 7;
    constexpr double seconds = 5.0;
    constexpr int runsPerCase = 5;   // the best run counts: other work on the machine only slows a run down

    /** Noise shaped so a little of it lies above the cutoff: the gate stays open, the worst case. */
    std::vector<std::vector<float>> makeAudio (double rate)
    {
        const auto samples = (size_t) (seconds * rate);
        std::mt19937 random (1);
        std::normal_distribution<float> gauss (0.0f, 0.1f);
        std::vector<std::vector<float>> audio (2, std::vector<float> (samples));
        for (auto& channel : audio)
            for (auto& x : channel)
                x = gauss (random);
        return audio;
    }

    struct Result
    {
        double realTimeFactor = 0.0;
        double medianBlock = 0.0;
        double slowestPercentBlock = 0.0;
    };

    Result runPlugin (vsthost::Library& library, double rate, int blockSize, bool gate, bool useDouble,
                      const std::vector<std::vector<float>>& audio)
    {
        vsthost::Instance instance (library);
        instance.open();
        instance.prepare (rate, blockSize);
        instance.setParameter (slope, 0.65f);
        instance.setParameter (dynamic, gate ? 1.0f : 0.0f);

        const int total = (int) audio[0].size();
        std::vector<std::vector<float>> floatIn = audio, floatOut (2, std::vector<float> ((size_t) blockSize));
        std::vector<std::vector<double>> doubleIn (2), doubleOut (2, std::vector<double> ((size_t) blockSize));
        for (size_t c = 0; c < 2; ++c)
            doubleIn[c].assign (audio[c].begin(), audio[c].end());

        auto processAt = [&] (int pos, int n)
        {
            if (useDouble)
            {
                double* in[] = { doubleIn[0].data() + pos, doubleIn[1].data() + pos };
                double* out[] = { doubleOut[0].data(), doubleOut[1].data() };
                instance.processDouble (in, out, n);
            }
            else
            {
                float* in[] = { floatIn[0].data() + pos, floatIn[1].data() + pos };
                float* out[] = { floatOut[0].data(), floatOut[1].data() };
                instance.process (in, out, n);
            }
        };

        // One second first, so the start-up fade and the parameters have settled.
        for (int pos = 0; pos + blockSize <= (int) rate; pos += blockSize)
            processAt (pos, blockSize);

        std::vector<double> blockTimes;
        blockTimes.reserve ((size_t) (total / blockSize) + 1);
        double processing = 0.0;
        int processed = 0;

        for (int pos = 0; pos + blockSize <= total; pos += blockSize)
        {
            const auto start = Clock::now();
            processAt (pos, blockSize);
            const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
            blockTimes.push_back (elapsed);
            processing += elapsed;
            processed += blockSize;
        }

        instance.close();

        Result result;
        result.realTimeFactor = ((double) processed / rate) / processing;
        std::sort (blockTimes.begin(), blockTimes.end());
        result.medianBlock = blockTimes[blockTimes.size() / 2];
        result.slowestPercentBlock = blockTimes[std::min (blockTimes.size() - 1, (size_t) ((double) blockTimes.size() * 0.99))];
        return result;
    }

    /** sox's sinc low-pass at the same cutoff over the same audio; -1 when sox cannot run. */
    double runSox (double rate, const std::vector<std::vector<float>>& audio)
    {
        const std::string path = "/tmp/kestrune_process_bench_" + std::to_string (getpid()) + ".wav";
        vsthost::WavData data;
        data.sampleRate = rate;
        for (auto& channel : audio)
            data.channels.emplace_back (channel.begin(), channel.end());

        std::string error;
        if (! vsthost::writeWav (path, data, error))
            return -1.0;

        const std::string command = "sox -q -V0 \"" + path + "\" -n sinc -21000";
        double best = 1.0e9;

        for (int run = 0; run < 3; ++run)
        {
            const auto start = Clock::now();
            const int status = std::system (command.c_str());
            const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
            if (status != 0)
            {
                std::remove (path.c_str());
                return -1.0;
            }
            best = std::min (best, elapsed);
        }

        std::remove (path.c_str());
        return ((double) audio[0].size() / rate) / best;
    }
}

int runBenchmark (int argc, char** argv);

int main (int argc, char** argv)
{
    // The plug-in reads and writes its settings in the per-user data folder: give it a
    // temporary one, never the user's own.
    char folderTemplate[] = "/tmp/kestrune_process_bench_XXXXXX";
    const char* dataFolder = mkdtemp (folderTemplate);
    if (dataFolder == nullptr || setenv ("XDG_CONFIG_HOME", dataFolder, 1) != 0)
    {
        std::fprintf (stderr, "cannot make a temporary data folder\n");
        return 1;
    }

    const int result = runBenchmark (argc, argv);

    const std::string removeFolder = "rm -rf \"" + std::string (dataFolder) + "\"";
    if (std::system (removeFolder.c_str()) != 0)
        std::fprintf (stderr, "could not remove %s\n", dataFolder);

    return result;
}

int runBenchmark (int argc, char** argv)
{
    const std::string pluginPath = argc > 1 ? argv[1] : KESTRUNE_PLUGIN_PATH;
    vsthost::Library library (pluginPath);
    if (! library.isLoaded())
    {
        std::fprintf (stderr, "cannot load %s: %s\n", pluginPath.c_str(), library.getError().c_str());
        return 1;
    }

    std::printf ("XOV Calderwisp stereo processing, %g s of audio per run, best of %d runs, one core\n", seconds, runsPerCase);
    std::printf ("real-time factor = audio seconds / processing seconds; core = share of one core;\n"
                 "p99/median = slowest 1 %% of host blocks against the median block\n\n");
    std::printf ("%9s %6s %5s %7s %10s %8s %11s %10s\n", "rate", "block", "gate", "entry", "RT factor", "core %", "p99/median", "vs sox");

    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blockSizes[] = { 32, 512, 4096 };

    for (double rate : rates)
    {
        const auto audio = makeAudio (rate);
        const double sox = runSox (rate, audio);

        for (int blockSize : blockSizes)
            for (bool gate : { false, true })
                for (bool useDouble : { false, true })
                {
                    Result r;
                    for (int run = 0; run < runsPerCase; ++run)
                    {
                        const auto attempt = runPlugin (library, rate, blockSize, gate, useDouble, audio);
                        if (attempt.realTimeFactor > r.realTimeFactor)
                            r = attempt;
                    }

                    char versusSox[32] = "n/a";
                    if (sox > 0.0)
                        std::snprintf (versusSox, sizeof (versusSox), "%.2fx", r.realTimeFactor / sox);

                    std::printf ("%9.0f %6d %5s %7s %10.0f %8.3f %11.2f %10s\n", rate, blockSize, gate ? "on" : "off",
                                 useDouble ? "double" : "float", r.realTimeFactor, 100.0 / r.realTimeFactor,
                                 r.slowestPercentBlock / r.medianBlock, versusSox);
                }

        if (sox > 0.0)
            std::printf ("%9.0f  sox sinc -21000 (whole file, process start included): real-time factor %.0f\n\n", rate, sox);
        else
            std::printf ("%9.0f  sox could not run\n\n", rate);
    }

    return 0;
}
