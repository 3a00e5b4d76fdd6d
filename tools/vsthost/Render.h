#pragma once

// A whole signal through a plug-in, block by block, as an offline render in a host.

#include <vector>

namespace vsthost
{

class Instance;

struct RenderOptions
{
    int blockSize = 512;
    bool doublePrecision = false;

    /** The output lines up with the input: the first latency samples the plug-in reports are
        dropped and as many more rendered from silence after the input. False keeps the raw
        stream, delayed by the latency. */
    bool compensateLatency = true;

    /** Silence played before the input, in seconds: a plug-in that fades its processing in
        after it was prepared has done so before the first sample of the input. */
    double preRollSeconds = 0.25;
};

/** Renders the input (one vector per channel; a mono input feeds every input of the plug-in)
    through a prepared instance. The result has one vector per output of the plug-in, each as
    long as the input. */
std::vector<std::vector<double>> render (Instance& instance, const std::vector<std::vector<double>>& input,
                                         const RenderOptions& options = {});

} // namespace vsthost
