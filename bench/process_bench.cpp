// Speed of the plug-in's stereo processing as a host sees it, through the VST 2 entry.
//
// First against a peer through the same entry: LSP's parametric equalizer (Debian's
// lsp-plugins-vst) in FIR mode with one steep low-pass band near 21 kHz, a linear-phase filter
// like ours. Both run in this process, time-sliced: a slice of audio through ours, the same slice
// through the peer, again and again, so a change of the machine's core speed or load hits both
// alike; the ratio is the median over the slices. Memory per instance is what the allocator
// holds for one more open, prepared and running instance.
//
// Then, for every rate, host block size, gate setting and entry precision, the real-time factor
// (seconds of audio per second of processing on one core), the share of one core that one
// instance takes, the spread of block times (slowest 1 % against the median) and the speed
// against sox's "sinc" low-pass on the same audio.
//
//   process_bench [--peer-only] [plug-in path] [peer path]

#include "HostBenchSupport.h"
#include "VstHost.h"
#include "WavFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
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


namespace
{
    const char* defaultPeerPath = bench::lspEqualizerPath;

    /** Bytes the allocator hands out now, mapped blocks included. */
    double allocatedBytes()
    {
        const auto info = mallinfo2();
        return (double) info.uordblks + (double) info.hblkhd;
    }

    using bench::setByDisplay;

    /** The peer's first band as a steep low-pass at the smallest frequency of at least hz, the
        equalizer in FIR mode. */
    bool setUpPeer (vsthost::Instance& peer, double hz)
    {
        if (! (setByDisplay (peer, "mode", "FIR") && setByDisplay (peer, "ft_0", "Lo-pass")
               && setByDisplay (peer, "s_0", "x4")))
            return false;

        const int frequency = peer.findParameter ("f_0");
        if (frequency < 0)
            return false;
        float low = 0.0f, high = 1.0f;
        for (int i = 0; i < 30; ++i)
        {
            const float middle = 0.5f * (low + high);
            peer.setParameter (frequency, middle);
            if (std::atof (peer.getParameterDisplay (frequency).c_str()) >= hz)
                high = middle;
            else
                low = middle;
        }
        peer.setParameter (frequency, high);
        return true;
    }

    struct Player
    {
        vsthost::Instance& instance;
        const std::vector<std::vector<float>>& audio;
        int blockSize;
        std::vector<std::vector<float>> out;
        int position = 0;

        Player (vsthost::Instance& i, const std::vector<std::vector<float>>& a, int b)
            : instance (i), audio (a), blockSize (b), out (2, std::vector<float> ((size_t) b)) {}

        /** Plays count blocks from where the last call stopped (wrapping round the audio) and
            returns the seconds spent, each block's time appended to blockTimes when given. */
        double play (int count, std::vector<double>* blockTimes)
        {
            double total = 0.0;
            for (int b = 0; b < count; ++b)
            {
                if (position + blockSize > (int) audio[0].size())
                    position = 0;
                float* in[] = { const_cast<float*> (audio[0].data()) + position, const_cast<float*> (audio[1].data()) + position };
                float* o[] = { out[0].data(), out[1].data() };
                const auto start = Clock::now();
                instance.process (in, o, blockSize);
                const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
                total += elapsed;
                if (blockTimes != nullptr)
                    blockTimes->push_back (elapsed);
                position += blockSize;
            }
            return total;
        }
    };

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    /** Ours against the peer at 48 kHz, time-sliced in this process. Returns false when the peer
        cannot be loaded or set up. */
    bool runPeerComparison (vsthost::Library& library, const std::string& peerPath)
    {
        vsthost::Library peerLibrary (peerPath);
        if (! peerLibrary.isLoaded())
        {
            std::printf ("peer %s not loaded (%s): install lsp-plugins-vst\n\n", peerPath.c_str(), peerLibrary.getError().c_str());
            return false;
        }

        constexpr double rate = 48000.0;
        const auto audio = makeAudio (rate);

        // Memory: what one more open, prepared and running instance holds.
        const auto memoryOf = [&] (vsthost::Library& lib, bool isPeer)
        {
            const double before = allocatedBytes();
            auto instance = std::make_unique<vsthost::Instance> (lib);
            instance->open();
            if (isPeer)
                setUpPeer (*instance, 21000.0);
            else
                instance->setParameter (slope, 0.65f);
            instance->prepare (rate, 512);
            Player player (*instance, audio, 512);
            player.play (200, nullptr);
            const double after = allocatedBytes();
            instance->close();
            return after - before;
        };
        const double ourMemory = memoryOf (library, false);
        const double peerMemory = memoryOf (peerLibrary, true);

        std::printf ("Against %s in FIR mode, one x4 low-pass band at 21 kHz, 48 kHz stereo, float entry\n", peerPath.c_str());
        std::printf ("time-sliced in this process: 40 slices of 0.25 s each through ours, then the peer\n");
        std::printf ("ns = nanoseconds per sample and channel; ratio = ours / peer, median over the slices\n");
        std::printf ("memory per instance (no editor): ours %.2f MB, peer %.2f MB\n\n", ourMemory / 1.0e6, peerMemory / 1.0e6);
        std::printf ("%6s %5s %9s %9s %8s %11s %9s %9s\n", "block", "gate", "ours ns", "peer ns", "ratio", "p99/median", "ours lat", "peer lat");

        for (int blockSize : { 64, 128, 256, 512, 1024 })
            for (bool gate : { false, true })
            {
                vsthost::Instance ours (library), peer (peerLibrary);
                ours.open();
                peer.open();
                ours.setParameter (slope, 0.65f);
                ours.setParameter (dynamic, gate ? 1.0f : 0.0f);
                if (! setUpPeer (peer, 21000.0))
                {
                    std::printf ("peer parameters not found\n");
                    return false;
                }
                ours.prepare (rate, blockSize);
                peer.prepare (rate, blockSize);

                Player ourPlayer (ours, audio, blockSize), peerPlayer (peer, audio, blockSize);
                const int warmUp = (int) rate / blockSize;
                ourPlayer.play (warmUp, nullptr);
                peerPlayer.play (warmUp, nullptr);

                const int blocksPerSlice = std::max (1, (int) (0.25 * rate) / blockSize);
                std::vector<double> ratios, blockTimes;
                double ourTotal = 0.0, peerTotal = 0.0;
                for (int slice = 0; slice < 40; ++slice)
                {
                    const double o = ourPlayer.play (blocksPerSlice, &blockTimes);
                    const double p = peerPlayer.play (blocksPerSlice, nullptr);
                    ourTotal += o;
                    peerTotal += p;
                    ratios.push_back (o / p);
                }

                const double samples = 40.0 * blocksPerSlice * blockSize * 2.0;
                std::sort (blockTimes.begin(), blockTimes.end());
                const double p99 = blockTimes[std::min (blockTimes.size() - 1, (size_t) ((double) blockTimes.size() * 0.99))];
                std::printf ("%6d %5s %9.2f %9.2f %8.2f %11.2f %9d %9d\n", blockSize, gate ? "on" : "off",
                             ourTotal / samples * 1e9, peerTotal / samples * 1e9, median (ratios),
                             p99 / blockTimes[blockTimes.size() / 2], ours.getEffect()->initialDelay, peer.getEffect()->initialDelay);
                ours.close();
                peer.close();
            }

        std::printf ("\n");
        return true;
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
    bool peerOnly = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--peer-only") == 0)
            peerOnly = true;
        else
            paths.emplace_back (argv[i]);
    }

    const std::string pluginPath = paths.size() > 0 ? paths[0] : KESTRUNE_PLUGIN_PATH;
    const std::string peerPath = paths.size() > 1 ? paths[1] : defaultPeerPath;
    vsthost::Library library (pluginPath);
    if (! library.isLoaded())
    {
        std::fprintf (stderr, "cannot load %s: %s\n", pluginPath.c_str(), library.getError().c_str());
        return 1;
    }

    runPeerComparison (library, peerPath);
    if (peerOnly)
        return 0;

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
