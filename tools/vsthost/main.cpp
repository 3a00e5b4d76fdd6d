// kestrune-vsthost: renders a WAV file through a VST 2 plug-in, prints what it reports, or
// takes a picture of its editor.
//
//   kestrune-vsthost PLUGIN.so --in in.wav --out out.wav [--set id=value ...]
//                    [--rate HZ] [--block N] [--double]
//   kestrune-vsthost PLUGIN.so --info
//   kestrune-vsthost PLUGIN.so --editor-screenshot FILE.png [--wait MS] [--set id=value ...]

#include "AudioThread.h"
#include "EditorHost.h"
#include "VstHost.h"
#include "WavFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    int usage()
    {
        std::fprintf (stderr,
                      "usage: kestrune-vsthost PLUGIN.so --in IN.wav --out OUT.wav [--set NAME=VALUE]... [--rate HZ] [--block N] [--double]\n"
                      "       kestrune-vsthost PLUGIN.so --info\n"
                      "       kestrune-vsthost PLUGIN.so --editor-screenshot FILE.png [--wait MS] [--set NAME=VALUE]...\n"
                      "NAME is a parameter name (case and blanks ignored, a prefix will do), VALUE its text, e.g. --set freq=20000\n");
        return 2;
    }

    void printInfo (vsthost::Instance& instance)
    {
        auto* effect = instance.getEffect();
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

    bool applySettings (vsthost::Instance& instance, const std::vector<std::pair<std::string, std::string>>& settings)
    {
        for (const auto& [name, value] : settings)
        {
            const int index = instance.findParameter (name);
            if (index < 0 || ! instance.setParameterFromText (index, value))
            {
                std::fprintf (stderr, "cannot set %s to %s\n", name.c_str(), value.c_str());
                return false;
            }
        }
        return true;
    }

    // The editor in an X11 window of the size it asks for, with noise playing through the
    // plug-in on an audio thread, then the window's pixels as a PNG.
    int takeEditorScreenshot (vsthost::Instance& instance, const std::string& path, int waitMs)
    {
        vsthost::X11Connection x11;
        if (! x11.isOpen())
        {
            std::fprintf (stderr, "no X display (set DISPLAY, or run under xvfb-run)\n");
            return 1;
        }

        instance.prepare (48000.0, 512);
        vsthost::AudioThread audio (instance);
        audio.start();

        int result = 0;
        {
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

            editor.close();
        }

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
    double rate = 0.0;
    int block = 512, waitMs = 1000;
    bool useDouble = false, info = false;

    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };

        if (arg == "--in") inPath = next();
        else if (arg == "--out") outPath = next();
        else if (arg == "--rate") rate = std::atof (next().c_str());
        else if (arg == "--block") block = std::atoi (next().c_str());
        else if (arg == "--double") useDouble = true;
        else if (arg == "--info") info = true;
        else if (arg == "--editor-screenshot") screenshotPath = next();
        else if (arg == "--wait") waitMs = std::atoi (next().c_str());
        else if (arg == "--set")
        {
            const auto setting = next();
            const auto equals = setting.find ('=');
            if (equals == std::string::npos)
                return usage();
            settings.emplace_back (setting.substr (0, equals), setting.substr (equals + 1));
        }
        else
            return usage();
    }

    const bool screenshot = ! screenshotPath.empty();
    if (block < 1 || waitMs < 0 || (! info && ! screenshot && (inPath.empty() || outPath.empty())))
        return usage();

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
        instance.prepare (rate > 0.0 ? rate : 44100.0, block);
        printInfo (instance);
        return 0;
    }

    if (screenshot)
    {
        if (! applySettings (instance, settings))
            return 1;

        return takeEditorScreenshot (instance, screenshotPath, waitMs);
    }

    vsthost::WavData audio;
    std::string error;
    if (! vsthost::readWav (inPath, audio, error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    if (rate > 0.0)
        audio.sampleRate = rate;

    if (! applySettings (instance, settings))
        return 1;

    instance.prepare (audio.sampleRate, block);

    auto* effect = instance.getEffect();
    const size_t channels = (size_t) std::max (effect->numInputs, effect->numOutputs);
    const size_t frames = audio.channels.empty() ? 0 : audio.channels[0].size();

    // A mono file feeds both inputs of a stereo plug-in.
    std::vector<std::vector<double>> input (channels, std::vector<double> (frames, 0.0));
    for (size_t c = 0; c < channels; ++c)
        if (! audio.channels.empty())
            input[c] = audio.channels[std::min (c, audio.channels.size() - 1)];

    vsthost::WavData result;
    result.sampleRate = audio.sampleRate;
    result.channels.assign ((size_t) effect->numOutputs, std::vector<double> (frames, 0.0));

    for (size_t start = 0; start < frames; start += (size_t) block)
    {
        const size_t n = std::min ((size_t) block, frames - start);

        if (useDouble)
        {
            std::vector<std::vector<double>> chunk (channels);
            for (size_t c = 0; c < channels; ++c)
                chunk[c].assign (input[c].begin() + (long) start, input[c].begin() + (long) (start + n));
            instance.processDouble (chunk);
            for (size_t c = 0; c < result.channels.size() && c < chunk.size(); ++c)
                std::copy (chunk[c].begin(), chunk[c].end(), result.channels[c].begin() + (long) start);
        }
        else
        {
            std::vector<std::vector<float>> chunk (channels);
            for (size_t c = 0; c < channels; ++c)
                for (size_t i = 0; i < n; ++i)
                    chunk[c].push_back ((float) input[c][start + i]);
            instance.process (chunk);
            for (size_t c = 0; c < result.channels.size() && c < chunk.size(); ++c)
                for (size_t i = 0; i < n; ++i)
                    result.channels[c][start + i] = chunk[c][i];
        }

        instance.idle();
    }

    instance.suspend();

    if (! vsthost::writeWav (outPath, result, error))
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    std::printf ("rendered %zu frames at %.0f Hz, latency %d samples\n", frames, audio.sampleRate, effect->initialDelay);
    return 0;
}
