#pragma once

// Pieces the benchmarks that drive plug-ins through their VST 2 entry share (no JUCE here).

#include "VstHost.h"

#include <string>

namespace bench
{
    /** Debian's LSP parametric equalizer (lsp-plugins-vst): the peer the benchmarks measure
        against through the same entry. */
    constexpr const char* lspEqualizerPath = "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so";

    /** Sets a parameter to the first normalised value (in steps of 1/200) whose display starts
        with the text; false when there is no such parameter or value. */
    inline bool setByDisplay (vsthost::Instance& instance, const std::string& name, const std::string& text)
    {
        const int index = instance.findParameter (name);
        if (index < 0)
            return false;
        for (int step = 0; step <= 200; ++step)
        {
            instance.setParameter (index, (float) step / 200.0f);
            if (instance.getParameterDisplay (index).rfind (text, 0) == 0)
                return true;
        }
        return false;
    }
}
