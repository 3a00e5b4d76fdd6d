// kestrune-vsthost: renders a WAV file through a VST 2 plug-in, prints what it reports, or
// takes a picture of its editor.
//
//   kestrune-vsthost PLUGIN.so --in in.wav --out out.wav [--set id=value ...]
//                    [--rate HZ] [--block N] [--double] [--raw]
//   kestrune-vsthost PLUGIN.so --info
//   kestrune-vsthost PLUGIN.so --editor-screenshot FILE.png [--wait MS] [--set id=value ...]

#include "AudioThread.h"
#include "EditorHost.h"
#include "ParameterSetting.h"
#include "Render.h"
#include "VstHost.h"
#include "WavFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Status 2 marks a bad command line or setting, apart from the 1 that main returns when
    // loading, reading or writing fails.
    int usage()
    {
        std::fprintf (stderr,
                      "usage: kestrune-vsthost PLUGIN.so --in IN.wav --out OUT.wav [--set NAME=VALUE]... [--rate HZ] [--block N] [--double] [--raw]\n"
                      "       kestrune-vsthost PLUGIN.so --info\n"
                      "       kestrune-vsthost PLUGIN.so --editor-screenshot FILE.png [--wait MS] [--set NAME=VALUE]...\n"
                      "NAME is a parameter name (case and blanks ignored, a prefix will do), VALUE its text, e.g. --set freq=20000\n"
                      "The output lines up with the input (the plug-in's latency taken out); --raw keeps it delayed.\n");
        return 2;
    }

    // Needs a valid instance, since the effect is dereferenced unchecked; main tests isValid
    // first.
    void printInfo (vsthost::Instance& instance)
    {
        auto* effect = instance.getEffect();
        // The id packs four characters, highest byte first: 0x41424344 prints as ABCD. The
        // temporary strings live until the call ends, so their c_str pointers hold.
        std::printf ("name: %s\nvendor: %s\nunique id: %c%c%c%c\nversion: 0x%x\ninputs: %d\noutputs: %d\nlatency: %d\n",
                     instance.getEffectName().c_str(), instance.getVendorString().c_str(),
                     (effect->uniqueID >> 24) & 0xff, (effect->uniqueID >> 16) & 0xff, (effect->uniqueID >> 8) & 0xff, effect->uniqueID & 0xff,
                     effect->version, effect->numInputs, effect->numOutputs, effect->initialDelay);

        for (int i = 0; i < instance.numParameters(); ++i)
            std::printf ("parameter %d: %s = %s %s\n", i, instance.getParameterName (i).c_str(),
                         instance.getParameterDisplay (i).c_str(), instance.getParameterLabel (i).c_str());

        for (int i = 0; i < instance.numPrograms(); ++i)
            std::printf ("program %d: %s\n", i, instance.getProgramNameIndexed (i).c_str());
    }

    /** Sets each NAME=VALUE; an unknown or ambiguous name or an unreadable value is an error
        (exit status 2), a number outside the range is taken as the nearest end and said so. */
    int applySettings (vsthost::Instance& instance, const std::vector<std::pair<std::string, std::string>>& settings)
    {
        // Settings apply in command-line order, so a later one for the same parameter wins. The
        // first error stops the loop with the earlier ones already applied.
        for (const auto& [name, value] : settings)
        {
            const auto outcome = vsthost::applySetting (instance, name, value);
            // A message can come with success too, as for a value moved into range, so it is
            // printed before the error test.
            if (! outcome.message.empty())
                std::fprintf (stderr, "--set %s=%s: %s\n", name.c_str(), value.c_str(), outcome.message.c_str());
            if (outcome.isError())
                return 2;
        }
        return 0;
    }

    // The editor in an X11 window of the size it asks for, with noise playing through the
    // plug-in on an audio thread, then the window's pixels as a PNG.
    int takeEditorScreenshot (vsthost::Instance& instance, const std::string& path, int waitMs)
    {
        // Declared before the editor host, which uses it, so that it is destroyed after it.
        vsthost::X11Connection x11;
        if (! x11.isOpen())
        {
            std::fprintf (stderr, "no X display (set DISPLAY, or run under xvfb-run)\n");
            return 1;
        }

        // The plug-in must be resumed before the audio thread starts to process. Rate and block
        // are fixed here; --rate and --block don't reach this mode.
        instance.prepare (48000.0, 512);
        vsthost::AudioThread audio (instance);
        audio.start();

        // Failures are kept in result instead of returning early, so every path from here closes
        // the editor, stops the audio and suspends.
        int result = 0;
        {
            // The inner scope destroys the editor host while the instance is still resumed and the
            // audio thread has not been stopped.
            vsthost::EditorHost editor (instance, x11);

            if (! editor.open())
            {
                std::fprintf (stderr, "the plug-in opened no editor\n");
                result = 1;
            }
            else if (! editor.waitForEditorWindow())
            {
                std::fprintf (stderr, "the editor's window did not appear\n");
                result = 1;
            }
            else
            {
                // Keeps the editor running for waitMs before the capture, giving it time to draw.
                editor.run (waitMs);
                const auto image = editor.capture();
                std::string error;

                if (! vsthost::writePng (image, path, error))
                {
                    std::fprintf (stderr, "%s\n", error.c_str());
                    result = 1;
                }
                else
                {
                    std::printf ("wrote %s (%d x %d)\n", path.c_str(), image.width, image.height);
                }
            }

            // Also reached when open failed or no window appeared, so close has to cope with an
            // editor that isn't there.
            editor.close();
        }

        // The thread stops before the suspend, so that no block is processed by a suspended
        // plug-in.
        audio.stop();
        instance.suspend();
        return result;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();

    std::string pluginPath = argv[1], inPath, outPath, screenshotPath;
    std::vector<std::pair<std::string, std::string>> settings;
    // Zero means no rate was given: a render then uses the file's rate and --info uses 44100. Text
    // that atof can't read ends up the same.
    double rate = 0.0;
    int block = 512, waitMs = 1000;
    bool useDouble = false, info = false, raw = false;

    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Takes the following argument and moves i past it. At the end of the line it gives an
        // empty string: a last --in leaves the path empty and a last --block becomes 0, both
        // refused below for a render.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };

        if (arg == "--in") inPath = next();
        else if (arg == "--out") outPath = next();
        else if (arg == "--rate") rate = std::atof (next().c_str());
        else if (arg == "--block") block = std::atoi (next().c_str());
        else if (arg == "--double") useDouble = true;
        else if (arg == "--raw") raw = true;
        else if (arg == "--info") info = true;
        else if (arg == "--editor-screenshot") screenshotPath = next();
        else if (arg == "--wait") waitMs = std::atoi (next().c_str());
        else if (arg == "--set")
        {
            const auto setting = next();
            // Splits at the first equals sign, so the value may contain more: a=b=c sets a to b=c.
            // A missing argument has none and ends in usage.
            const auto equals = setting.find ('=');
            if (equals == std::string::npos)
                return usage();
            settings.emplace_back (setting.substr (0, equals), setting.substr (equals + 1));
        }
        else
            return usage();
    }

    const bool screenshot = ! screenshotPath.empty();
    // --info and --editor-screenshot need no audio paths. With both given, --info wins, as it is
    // tested first.
    if (block < 1 || waitMs < 0 || (! info && ! screenshot && (inPath.empty() || outPath.empty())))
        return usage();

    // Must be declared before the instance: locals are destroyed in reverse order, so the instance
    // goes while the library object still exists.
    vsthost::Library library (pluginPath);
    if (! library.isLoaded())
    {
        std::fprintf (stderr, "cannot load %s: %s\n", pluginPath.c_str(), library.getError().c_str());
        return 1;
    }

    vsthost::Instance instance (library);
    if (! instance.isValid())
    {
        std::fprintf (stderr, "the plug-in made no instance\n");
        return 1;
    }

    instance.open();

    if (info)
    {
        // Prepared before printing, because a plug-in's latency can depend on the sample rate. Any
        // --set is left unapplied in this mode.
        instance.prepare (rate > 0.0 ? rate : 44100.0, block);
        printInfo (instance);
        return 0;
    }

    if (screenshot)
    {
        if (const int status = applySettings (instance, settings))
            return status;

        return takeEditorScreenshot (instance, screenshotPath, waitMs);
    }

    vsthost::WavData audio;
    std::string error;
    if (! vsthost::readWav (inPath, audio, error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    // Relabels the audio without resampling: 44100 frames read at 44100 Hz last one second, but
    // half a second with --rate 88200. The output file carries the new rate.
    if (rate > 0.0)
        audio.sampleRate = rate;

    // Applied before prepare, so the plug-in already has its values when it is resumed.
    if (const int status = applySettings (instance, settings))
        return status;

    instance.prepare (audio.sampleRate, block);

    vsthost::RenderOptions options;
    // The same block size as given to prepare, since a host must not process more samples at once
    // than it announced.
    options.blockSize = block;
    options.doublePrecision = useDouble;
    options.compensateLatency = ! raw;

    vsthost::WavData result;
    result.sampleRate = audio.sampleRate;
    result.channels = vsthost::render (instance, audio.channels, options);
    instance.suspend();

    const auto* effect = instance.getEffect();
    // Counts the input's frames for the closing message, not the length of the result.
    const size_t frames = audio.channels.empty() ? 0 : audio.channels[0].size();

    if (! vsthost::writeWav (outPath, result, error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    std::printf ("rendered %zu frames at %.0f Hz, latency %d samples%s\n", frames, audio.sampleRate, effect->initialDelay,
                 raw ? " (kept)" : " (taken out)");
    return 0;
}
