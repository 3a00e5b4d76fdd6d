/*
 * Feeds a signal through a plug-in in blocks and collects what comes out. render() first plays
 * silence, then reads the reported latency, then runs the input; two small functions map each
 * block's samples to input and output positions. processBlock() does the work of one block in the
 * chosen precision. The instance must have been prepared beforehand, as its sample rate sets the
 * length of the silence.
 */
#include "Render.h"
#include "VstHost.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vsthost
{

namespace
{
    /** One block of n samples through the instance: in (c, i) gives the input samples,
        out (c, i, v) takes the output ones. */
    template <typename Sample, typename In, typename Out>
    void processBlock (Instance& instance, size_t channels, size_t n, In&& in, Out&& out)
    {
        // Instance processes in place, so this buffer carries the input in and the output back.
        std::vector<std::vector<Sample>> chunk (channels, std::vector<Sample> (n));
        for (size_t c = 0; c < channels; ++c)
            for (size_t i = 0; i < n; ++i)
                chunk[c][i] = (Sample) in (c, i);

        if constexpr (std::is_same_v<Sample, double>)
            instance.processDouble (chunk);
        else
            instance.process (chunk);

        for (size_t c = 0; c < channels; ++c)
            for (size_t i = 0; i < n; ++i)
                out (c, i, (double) chunk[c][i]);

        instance.idle();
    }

    template <typename In, typename Out>
    void processBlock (Instance& instance, bool doublePrecision, size_t channels, size_t n, In&& in, Out&& out)
    {
        if (doublePrecision)
            processBlock<double> (instance, channels, n, in, out);
        else
            processBlock<float> (instance, channels, n, in, out);
    }
}

std::vector<std::vector<double>> render (Instance& instance, const std::vector<std::vector<double>>& input,
                                         const RenderOptions& options)
{
    auto* effect = instance.getEffect();
    if (effect == nullptr)
        return {};

    // The buffer has to fit the larger side: a plug-in with 1 input and 2 outputs needs 2
    // channels, or its second output would be lost.
    const size_t channels = (size_t) std::max ({ effect->numInputs, effect->numOutputs, 1 });
    const size_t frames = input.empty() ? 0 : input[0].size();
    const size_t block = (size_t) std::max (options.blockSize, 1);
    std::vector<std::vector<double>> output ((size_t) std::max (effect->numOutputs, 0), std::vector<double> (frames, 0.0));

    // Whole blocks of silence first, as from a host that started playing a little earlier.
    const auto preRollBlocks = (size_t) std::ceil (std::max (options.preRollSeconds, 0.0) * instance.sampleRate / (double) block);
    // For example, 0.25 s at 48000 Hz is 12000 samples, which in blocks of 512 rounds up to 24
    // blocks.
    for (size_t i = 0; i < preRollBlocks; ++i)
        processBlock (instance, options.doublePrecision, channels, block,
                      [] (size_t, size_t) { return 0.0; }, [] (size_t, size_t, double) {});

    // The latency as the plug-in reports it once it runs.
    const size_t skipped = options.compensateLatency ? (size_t) std::max (effect->initialDelay, 0) : 0;
    // With 1000 input frames and a latency of 64, 1064 are rendered, and frame 64 of the stream
    // becomes frame 0 of the output.
    const size_t total = frames + skipped;

    for (size_t start = 0; start < total; start += block)
    {
        const auto in = [&] (size_t c, size_t i)
        {
            // Latency alone can make the loop run without input, and input.size() - 1 would then
            // wrap around.
            if (input.empty())
                return 0.0;
            const auto& channel = input[std::min (c, input.size() - 1)];
            return start + i < channel.size() ? channel[start + i] : 0.0;
        };

        const auto out = [&] (size_t c, size_t i, double v)
        {
            const size_t at = start + i;
            // Testing at >= skipped first keeps the unsigned subtraction from wrapping.
            if (c < output.size() && at >= skipped && at - skipped < frames)
                output[c][at - skipped] = v;
        };

        // The last block may be shorter: 1064 frames in blocks of 512 end with one of 40.
        processBlock (instance, options.doublePrecision, channels, std::min (block, total - start), in, out);
    }

    return output;
}

} // namespace vsthost
