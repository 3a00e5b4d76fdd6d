// What the open editor costs the host's process, through the VST 2 entry, as a Linux host runs it:
// CPU per second of open editor at the default size with both spectra shown and pink noise
// playing at 48 kHz, above the same process with the editor closed, split into the host's UI
// thread (the plug-in's message thread), the plot's render thread and the GL driver's threads
// (Mesa's llvmpipe under a virtual display); next to Debian's LSP parametric equalizer (its
// analyser on) measured the same way in the same run; then the same for our editor in full
// screen; and the threads an instance starts without an editor.
//
//   xvfb-run -s "-screen 0 1920x1080x24" build-bench/bench/editor_cpu_bench [--seconds S] [--rounds R]
//                                                      [--plugin OURS.so] [--peer PEER.so]
//
// Every measurement runs in a process of its own (this program with --measure), so each process
// holds one plug-in and its threads only; the rounds alternate the order of the cases, and the
// figures are medians over the rounds. Targets: at most 0.5 of a core above the closed editor,
// and no more than twice what LSP's editor costs in the same run.

#include "AudioThread.h"
#include "EditorHost.h"
#include "HostBenchSupport.h"
#include "VstHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
    using Clock = std::chrono::steady_clock;

    /** Thread groups of the split. */
    const char* const groups[] = { "message", "render", "driver", "audio", "other" };
    constexpr int numGroups = 5;

    struct ThreadTime
    {
        std::string name;
        double seconds = 0.0;
    };

    /** CPU time of every thread of this process, by thread id (schedstat: nanoseconds on a CPU). */
    std::map<int, ThreadTime> threadTimes()
    {
        std::map<int, ThreadTime> times;

        if (DIR* tasks = opendir ("/proc/self/task"))
        {
            while (dirent* entry = readdir (tasks))
            {
                const int id = std::atoi (entry->d_name);
                if (id <= 0)
                    continue;

                const std::string base = std::string ("/proc/self/task/") + entry->d_name;
                std::ifstream comm (base + "/comm"), schedstat (base + "/schedstat");
                ThreadTime t;
                double onCpu = 0.0;
                std::getline (comm, t.name);
                if (schedstat >> onCpu)
                    t.seconds = onCpu * 1.0e-9;
                times[id] = t;
            }
            closedir (tasks);
        }

        return times;
    }

    int groupOf (int id, const std::string& name)
    {
        if (id == (int) getpid())
            return 0;     // the host's UI thread: effEditIdle, so the plug-in's message thread
        if (name.rfind ("OpenGL Render", 0) == 0)
            return 1;
        if (name.rfind ("llvmpipe", 0) == 0)
            return 2;
        if (name == "host audio")
            return 3;
        return 4;
    }

    /** Per group, cores over the window between the two samples. */
    std::vector<double> coresByGroup (const std::map<int, ThreadTime>& before, const std::map<int, ThreadTime>& after, double seconds)
    {
        std::vector<double> cores (numGroups, 0.0);

        for (const auto& [id, t] : after)
        {
            const auto earlier = before.find (id);
            const double start = earlier != before.end() ? earlier->second.seconds : 0.0;
            cores[(size_t) groupOf (id, t.name)] += (t.seconds - start) / seconds;
        }

        return cores;
    }

    /** Ours with both spectra, LSP's equalizer with its analyser after the filters. */
    void showSpectra (vsthost::Instance& instance, bool ours)
    {
        if (ours)
        {
            bench::setByDisplay (instance, "analyser in", "On");
            bench::setByDisplay (instance, "analyser out", "On");
        }
        else
        {
            bench::setByDisplay (instance, "fft", "Post");
        }
    }

    /** The child: one plug-in, noise playing, its editor closed, open or in full screen; prints
        "cores G0 G1 G2 G3 G4" for the window of measurement. */
    int measure (const std::string& path, const std::string& mode, double seconds, bool ours)
    {
        vsthost::Library library (path);
        if (! library.isLoaded())
        {
            std::fprintf (stderr, "cannot load %s: %s\n", path.c_str(), library.getError().c_str());
            return 1;
        }

        vsthost::Instance instance (library);
        if (! instance.isValid())
            return 1;

        instance.open();
        instance.prepare (48000.0, 512);
        showSpectra (instance, ours);

        vsthost::X11Connection x11;
        vsthost::AudioThread audio (instance);
        audio.start();

        std::unique_ptr<vsthost::EditorHost> editor;
        const auto runFor = [&] (double s)
        {
            if (editor != nullptr)
                editor->run ((int) (s * 1000.0));
            else
                std::this_thread::sleep_for (std::chrono::duration<double> (s));
        };

        if (mode != "closed")
        {
            editor = std::make_unique<vsthost::EditorHost> (instance, x11);
            if (! x11.isOpen() || ! editor->open() || ! editor->waitForEditorWindow())
            {
                std::fprintf (stderr, "the editor did not open\n");
                return 1;
            }

            editor->run (1000);

            if (mode == "fullscreen")
            {
                // The screen button sits left of the toolbar's last three buttons.
                editor->click (editor->getWidth() - 103 + 12, 14);
                const auto screen = x11.getGeometry (x11.getRootWindow());
                const bool full = editor->runUntil ([&]
                {
                    for (auto w : x11.listTopLevelWindowsOfProcess ((long) getpid()))
                        if (w != editor->getWindow() && x11.getGeometry (w).width == screen.width)
                            return true;
                    return false;
                }, 5000);

                if (! full)
                {
                    std::fprintf (stderr, "the editor did not go full screen\n");
                    return 1;
                }
            }
        }

        runFor (1.5);   // past the first frames and the fades
        const auto before = threadTimes();
        const auto start = Clock::now();
        runFor (seconds);
        const auto after = threadTimes();
        const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();

        const auto cores = coresByGroup (before, after, elapsed);
        std::printf ("cores");
        for (double c : cores)
            std::printf (" %.4f", c);
        std::printf ("\n");
        std::fflush (stdout);

        if (editor != nullptr)
            editor->close();

        audio.stop();
        instance.suspend();
        return 0;
    }

    /** The child for thread counts: one instance playing, then eight more; prints the threads of
        the process with one and with nine. */
    int countThreads (const std::string& path, bool ours)
    {
        vsthost::Library library (path);
        if (! library.isLoaded())
            return 1;

        std::vector<std::unique_ptr<vsthost::Instance>> instances;
        std::vector<std::vector<float>> block (2, std::vector<float> (512, 0.01f));
        const auto add = [&]
        {
            instances.push_back (std::make_unique<vsthost::Instance> (library));
            auto& instance = *instances.back();
            instance.open();
            instance.prepare (48000.0, 512);
            showSpectra (instance, ours);
            for (int i = 0; i < 20; ++i)
                instance.process (block);
        };

        add();
        const auto one = threadTimes().size();
        for (int i = 0; i < 8; ++i)
            add();
        const auto nine = threadTimes().size();
        std::printf ("threads %zu %zu\n", one, nine);
        return 0;
    }

    /** Runs this program with the arguments and returns what it printed (empty on failure). */
    std::string runChild (const std::vector<std::string>& arguments)
    {
        int out[2];
        if (pipe (out) != 0)
            return {};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, out[1], 1);
        posix_spawn_file_actions_addclose (&actions, out[0]);

        std::vector<std::string> all { "/proc/self/exe" };
        all.insert (all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        pid_t child = 0;
        const int spawned = posix_spawn (&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        close (out[1]);

        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read (out[0], buffer, sizeof (buffer))) > 0;)
            text.append (buffer, (size_t) n);
        close (out[0]);

        int status = 0;
        if (spawned != 0 || waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return {};
        return text;
    }

    std::vector<double> parseCores (const std::string& text)
    {
        std::istringstream in (text.substr (std::min (text.size(), text.find ("cores"))));
        std::string word;
        std::vector<double> cores;
        in >> word;
        for (double c; in >> c;)
            cores.push_back (c);
        return cores.size() == numGroups ? cores : std::vector<double>();
    }

    double total (const std::vector<double>& cores)
    {
        double sum = 0.0;
        for (double c : cores)
            sum += c;
        return sum;
    }

    double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    /** The medians, group by group, of several measurements. */
    std::vector<double> medians (const std::vector<std::vector<double>>& runs)
    {
        std::vector<double> m (numGroups, 0.0);
        for (int g = 0; g < numGroups; ++g)
        {
            std::vector<double> values;
            for (const auto& r : runs)
                values.push_back (r[(size_t) g]);
            m[(size_t) g] = median (values);
        }
        return m;
    }

    void printRow (const char* what, const std::vector<double>& cores)
    {
        std::printf ("  %-34s %6.3f", what, total (cores));
        for (double c : cores)
            std::printf (" %8.3f", c);
        std::printf ("\n");
    }
}

int main (int argc, char** argv)
{
    if (argc >= 6 && std::strcmp (argv[1], "--measure") == 0)
        return measure (argv[2], argv[3], std::atof (argv[4]), std::strcmp (argv[5], "ours") == 0);

    if (argc >= 4 && std::strcmp (argv[1], "--threads") == 0)
        return countThreads (argv[2], std::strcmp (argv[3], "ours") == 0);

    double seconds = 5.0;
    int rounds = 3;
    std::string ours = KESTRUNE_PLUGIN_PATH, peer = bench::lspEqualizerPath;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--seconds") == 0) seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--rounds") == 0) rounds = std::max (1, std::atoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--peer") == 0) peer = argv[i + 1];
        else if (std::strcmp (argv[i], "--plugin") == 0) ours = argv[i + 1];
    }

    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("needs a display: run under xvfb-run -s \"-screen 0 1920x1080x24\"\n");
        return 1;
    }

    struct Case { const char* name; const std::string* path; const char* mode; bool ours; };
    const Case cases[] = {
        { "ours, editor closed",              &ours, "closed",     true },
        { "ours, editor open",                &ours, "open",       true },
        { "LSP, editor closed",               &peer, "closed",     false },
        { "LSP, editor open",                 &peer, "open",       false },
        { "ours, editor in full screen",      &ours, "fullscreen", true },
    };
    constexpr int numCases = 5;

    std::vector<std::vector<std::vector<double>>> runs (numCases);
    std::vector<double> ratios, oursExtra, peerExtra, fullExtra;

    for (int round = 0; round < rounds; ++round)
    {
        std::vector<std::vector<double>> got (numCases);

        // Each round in another order, so a slow stretch of the machine does not land on one case.
        for (int k = 0; k < numCases; ++k)
        {
            const int c = (round % 2 == 0) ? k : numCases - 1 - k;
            got[(size_t) c] = parseCores (runChild ({ "--measure", *cases[c].path, cases[c].mode,
                                                      std::to_string (seconds), cases[c].ours ? "ours" : "peer" }));
            if (got[(size_t) c].empty())
            {
                std::printf ("%s: the measurement failed (is %s installed?)\n", cases[c].name, cases[c].path->c_str());
                return 1;
            }
            runs[(size_t) c].push_back (got[(size_t) c]);
        }

        oursExtra.push_back (total (got[1]) - total (got[0]));
        peerExtra.push_back (total (got[3]) - total (got[2]));
        fullExtra.push_back (total (got[4]) - total (got[0]));
        ratios.push_back (oursExtra.back() / std::max (1.0e-3, peerExtra.back()));
    }

    std::printf ("Editor CPU under the software GL driver, cores (seconds of CPU per second), medians of %d rounds of %.0f s:\n", rounds, seconds);
    std::printf ("  %-34s %6s", "", "total");
    for (const char* g : groups)
        std::printf (" %8s", g);
    std::printf ("\n");
    for (int c = 0; c < numCases; ++c)
        printRow (cases[c].name, medians (runs[(size_t) c]));

    std::printf ("\n  ours: open editor above closed, default size       %.3f cores   (target <= 0.5)\n", median (oursExtra));
    std::printf ("  LSP:  open editor above closed                      %.3f cores\n", median (peerExtra));
    std::printf ("  ours / LSP, same round                              %.2f         (target <= 2); rounds:", median (ratios));
    for (double r : ratios)
        std::printf (" %.2f", r);
    std::printf ("\n  ours: full screen above closed                      %.3f cores\n", median (fullExtra));

    for (const auto& [name, path, isOurs] : { std::make_tuple ("ours", &ours, true), std::make_tuple ("LSP", &peer, false) })
    {
        unsigned one = 0, nine = 0;
        const auto text = runChild ({ "--threads", *path, isOurs ? "ours" : "peer" });
        if (std::sscanf (text.c_str(), "threads %u %u", &one, &nine) == 2)
            std::printf ("  %-4s threads per instance without an editor       %.2f         (%u with one instance, %u with nine)%s\n",
                         name, (double) (nine - one) / 8.0, one, nine, isOurs ? "   (target 0)" : "");
    }

    return 0;
}
