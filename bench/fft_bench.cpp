// Speed of the real FFT and of the FFT convolver against FFTW, measured in one run on the same
// machine, printed as ratios (ours / reference; below 1 means ours is faster).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_BENCH=ON
//   cmake --build build-bench -j8 --target fft_bench && build-bench/bench/fft_bench
//
// Targets: the plain transform at most 1.3 times FFTW and the two-lane transform at most two FFTW
// transforms, from 256 to 3840 points; the whole stereo instance (through its VST 2 entry) at most
// 1.3 times FFTW's uniformly partitioned overlap-save of a kernel as long as the block, at the
// same block, in double precision.

#include "kestrune/dsp/FFT.h"
#include "kestrune/dsp/FFTConvolver.h"

#include "VstHost.h"

#include <fftw3.h>

#include <sched.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    volatile double sink = 0.0; // keeps results alive

    // Transforms are short: shorter batches than the shared default, a few fewer of them.
    double secondsPerCall (const std::function<void()>& call, double batchSeconds = 0.002, int batches = 25)
    {
        // The namespace must be spelled out: unqualified, the name would find this function itself
        // and recurse without end.
        return bench::secondsPerCall (call, batchSeconds, batches);
    }

    using bench::comparePaired;

    // The seed fixes the sequence, so a size gets the same signal on every run and the timings of
    // two runs compare the same work.
    std::vector<double> randomSignal (size_t n, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> distribution (-1.0, 1.0);
        std::vector<double> x (n);
        for (auto& v : x)
            v = distribution (random);
        return x;
    }

    // Owns n elements for the length of a scope. The destructor frees the pointer, so a buffer
    // stays a local variable and is handed on through data, not copied.
    template <typename T>
    struct AlignedBuffer
    {
        explicit AlignedBuffer (size_t n) : data (alignedCalloc<T> (n)) {}
        ~AlignedBuffer() { alignedFree (data); }
        T* data;
    };

    const char* instructionSetName (FFTInstructionSet set)
    {
        return set == FFTInstructionSet::avx2 ? "AVX2+FMA" : "SSE2";
    }

    //==============================================================================
    void benchmarkTransforms (FFTInstructionSet set)
    {
        // Chosen before the setups below are created, so that creating and running them happens
        // under the same instruction set.
        setFFTInstructionSet (set);
        std::printf ("\nReal FFT, %s (microseconds per transform, medians; ratio = ours / FFTW r2c, FFTW_MEASURE,\n"
                     "the median over 61 pairs of batches run back to back)\n",
                     instructionSetName (set));
        std::printf ("%6s %9s | %9s %6s | %9s %6s | %9s %6s | %10s %6s | %10s %6s\n", "N", "FFTW r2c", "ordered", "ratio",
                     "unordered", "ratio", "backward", "ratio", "two-lane", "vs 2x", "2-lane f+b", "vs 4x");

        // 256 and 512 are powers of two; the others are 15 times a power of two (480 = 15 x 32,
        // 3840 = 15 x 256), so the radix-3 and radix-5 work is timed as well.
        for (int n : { 256, 480, 512, 960, 1920, 3840 })
        {
            const auto x = randomSignal (static_cast<size_t> (n), static_cast<unsigned> (n));

            double* fftwIn = fftw_alloc_real (static_cast<size_t> (n));
            fftw_complex* fftwOut = fftw_alloc_complex (static_cast<size_t> (n / 2 + 1));
            // Planning with FFTW_MEASURE runs trial transforms that overwrite both arrays, so the
            // signal is copied in only after the plan exists. The out-of-place r2c then leaves its
            // input alone, and one copy serves every later execution.
            fftw_plan forward = fftw_plan_dft_r2c_1d (n, fftwIn, fftwOut, FFTW_MEASURE);
            std::copy (x.begin(), x.end(), fftwIn);

            FFTSetup<double>* setup = createFFTSetup (n);
            FFTSetup<S_Sample>* twoLaneSetup = createFFTSetup<S_Sample> (n);
            AlignedBuffer<double> in (static_cast<size_t> (n)), out (static_cast<size_t> (n)), work (static_cast<size_t> (n));
            AlignedBuffer<S_Sample> twoIn (static_cast<size_t> (n)), twoOut (static_cast<size_t> (n)), twoWork (static_cast<size_t> (n));
            std::copy (x.begin(), x.end(), in.data);
            // The second lane is the negated signal, so the two lanes carry different values.
            for (int i = 0; i < n; ++i)
                twoIn.data[i] = S_Sample (x[static_cast<size_t> (i)], -x[static_cast<size_t> (i)]);

            // The same spectrum as FFTW, or the figures mean nothing.
            fftw_execute (forward);
            // The last two arguments are the direction (0 forward, 1 backward) and the order of
            // the bins (1 ordered, 0 unordered). The comparison with FFTW needs the ordered form,
            // because it goes through the bins by index.
            fftTransform (setup, in.data, out.data, work.data, 0, 1);
            // The ordered spectrum is packed into n reals: the purely real bins 0 and n/2 share
            // the first two places, then bin k has its real part at 2k and its imaginary part at
            // 2k + 1. For n = 256, out[1] is compared with FFTW's bin 128, and bin 127 sits at 254
            // and 255.
            double difference = std::abs (out.data[0] - fftwOut[0][0]) + std::abs (out.data[1] - fftwOut[n / 2][0]);
            for (int k = 1; k < n / 2; ++k)
                difference = std::max (difference, std::abs (out.data[2 * k] - fftwOut[k][0]) + std::abs (out.data[2 * k + 1] - fftwOut[k][1]));
            // A mismatch is only reported; the timings of this size still run and print, so look
            // for this message before reading the row.
            if (difference > 1e-9)
                std::printf ("  N = %d: spectra differ by %g\n", n, difference);

            // One reference for all five comparisons. Each comparison times it again in its own
            // pairs, so each ratio rests on FFTW batches that ran right beside ours.
            const auto runFFTW = [&] { fftw_execute (forward); sink = sink + fftwOut[1][0]; };
            const auto ordered = comparePaired ([&] { fftTransform (setup, in.data, out.data, work.data, 0, 1); sink = sink + out.data[1]; }, runFFTW);
            const auto unordered = comparePaired ([&] { fftTransform (setup, in.data, out.data, work.data, 0, 0); sink = sink + out.data[1]; }, runFFTW);
            // The backward run takes the time signal as if it were a spectrum; its result is not
            // checked, only timed.
            const auto backward = comparePaired ([&] { fftTransform (setup, in.data, out.data, work.data, 1, 0); sink = sink + out.data[1]; }, runFFTW);
            const auto twoLane = comparePaired ([&] { fftTransform2Lane (twoLaneSetup, twoIn.data, twoOut.data, twoWork.data); sink = sink + twoOut.data[1].left(); }, runFFTW);
            // The stereo convolver's block: unordered forward and backward, two lanes.
            const auto twoLaneRoundTrip = comparePaired ([&] {
                fftTransform (twoLaneSetup, twoIn.data, twoOut.data, twoWork.data, 0, 0);
                // Runs in place on the forward result. Every call starts again from twoIn, so the
                // values cannot grow from call to call, whatever scale the round trip leaves.
                fftTransform (twoLaneSetup, twoOut.data, twoOut.data, twoWork.data, 1, 0);
                sink = sink + twoOut.data[1].left(); }, runFFTW);
            // The FFTW column is the median of the five comparisons' own medians, while each ratio
            // comes from its own pairs. Dividing two printed times can therefore give a slightly
            // different figure from the printed ratio.
            const double reference = bench::median ({ ordered.reference, unordered.reference, backward.reference,
                                                      twoLane.reference, twoLaneRoundTrip.reference });

            const double worstPlain = std::max ({ ordered.ratio, unordered.ratio, backward.ratio });
            // A two-lane call does the work of two transforms and the round trip that of four, so
            // their ratios are divided by 2 and 4 before printing. A raw two-lane ratio of 1.8
            // prints as 0.90 and passes; 2.2 prints as 1.10 and is marked. The round trip is
            // printed without a mark.
            std::printf ("%6d %9.3f | %9.3f %6.2f | %9.3f %6.2f | %9.3f %6.2f | %10.3f %6.2f | %10.3f %6.2f%s%s\n", n, reference * 1e6,
                         ordered.ours * 1e6, ordered.ratio, unordered.ours * 1e6, unordered.ratio,
                         backward.ours * 1e6, backward.ratio, twoLane.ours * 1e6, twoLane.ratio / 2.0,
                         twoLaneRoundTrip.ours * 1e6, twoLaneRoundTrip.ratio / 4.0,
                         worstPlain > 1.3 ? "  plain over 1.3" : "",
                         twoLane.ratio / 2.0 > 1.0 ? "  two-lane over 1" : "");

            destroyFFTSetup (setup);
            destroyFFTSetup (twoLaneSetup);
            fftw_destroy_plan (forward);
            fftw_free (fftwIn);
            fftw_free (fftwOut);
        }
    }

    //==============================================================================
    /** What FFTW's block convolvers share: a 2B-point buffer that filter() turns into its
        circular convolution with the kernel (one r2c, the spectrum product, one c2r). */
    class FFTWBlockFilter
    {
    public:
        // The kernel is padded with zeros to 2B points and transformed once. It may have at most B
        // + 1 taps: with more, the circular convolution would wrap into samples that both derived
        // classes output.
        FFTWBlockFilter (const std::vector<double>& kernel, int blockSize)
            : B (blockSize), N (2 * blockSize),
              time (fftw_alloc_real (static_cast<size_t> (N))),
              spectrum (fftw_alloc_complex (static_cast<size_t> (N / 2 + 1))),
              kernelSpectrum (fftw_alloc_complex (static_cast<size_t> (N / 2 + 1)))
        {
            // Both plans are made before any data is written, because measuring overwrites time
            // and spectrum.
            forward = fftw_plan_dft_r2c_1d (N, time, spectrum, FFTW_MEASURE);
            backward = fftw_plan_dft_c2r_1d (N, spectrum, time, FFTW_MEASURE);
            std::fill (time, time + N, 0.0);
            std::copy (kernel.begin(), kernel.end(), time);
            fftw_execute (forward);
            for (int k = 0; k <= N / 2; ++k)
            {
                // FFTW's transforms are unnormalised, so r2c followed by c2r returns N times the
                // signal. Dividing the kernel's spectrum by N here cancels that once, instead of
                // in every block: for B = 256 the factor is 1/512.
                kernelSpectrum[k][0] = spectrum[k][0] / N;
                kernelSpectrum[k][1] = spectrum[k][1] / N;
            }
        }

        ~FFTWBlockFilter()
        {
            fftw_destroy_plan (forward);
            fftw_destroy_plan (backward);
            fftw_free (time);
            fftw_free (spectrum);
            fftw_free (kernelSpectrum);
        }

        // The plans are bound to these very arrays and the destructor frees both, so a copy would
        // share what it must not.
        FFTWBlockFilter (const FFTWBlockFilter&) = delete;
        FFTWBlockFilter& operator= (const FFTWBlockFilter&) = delete;

    protected:
        // The caller fills all N points of time first; the result replaces them. Nothing of the
        // previous block survives here, so overlap or history is kept by the derived class.
        void filter()
        {
            fftw_execute (forward);
            // The input is real, so bins 0 to N/2 are enough: the others are their complex
            // conjugates.
            for (int k = 0; k <= N / 2; ++k)
            {
                // Both parts are computed before either is stored, since each needs the old real
                // and imaginary values.
                const double re = spectrum[k][0] * kernelSpectrum[k][0] - spectrum[k][1] * kernelSpectrum[k][1];
                const double im = spectrum[k][0] * kernelSpectrum[k][1] + spectrum[k][1] * kernelSpectrum[k][0];
                spectrum[k][0] = re;
                spectrum[k][1] = im;
            }
            fftw_execute (backward); // c2r overwrites its input, which is rebuilt every block
        }

        // The order of declaration matters: members are initialised in this order, and the
        // allocation sizes in the constructor's list are computed from N.
        const int B, N;
        double* const time;

    private:
        fftw_complex* spectrum;
        fftw_complex* kernelSpectrum;
        fftw_plan forward {}, backward {};
    };

    /** Overlap-add with FFTW: per block one r2c, the spectrum product, one c2r and the overlap. */
    class FFTWOverlapAdd : private FFTWBlockFilter
    {
    public:
        FFTWOverlapAdd (const std::vector<double>& kernel, int blockSize)
            : FFTWBlockFilter (kernel, blockSize), tail (static_cast<size_t> (blockSize), 0.0) {}

        void processBlock (const double* input, double* output)
        {
            std::copy (input, input + B, time);
            // The padding has to be written anew for every block, because filter() left its result
            // in all N points. Without the zeros, the end of this block's convolution would wrap
            // onto its start.
            std::fill (time + B, time + N, 0.0);
            filter();
            // The first half of the result plus what the previous block left over is the output;
            // the second half waits for the next block. For B = 256, output[0] is time[0] +
            // tail[0], and then tail[0] becomes time[256]. The old tail value must be read before
            // it is replaced.
            for (int i = 0; i < B; ++i)
            {
                output[i] = time[i] + tail[static_cast<size_t> (i)];
                tail[static_cast<size_t> (i)] = time[B + i];
            }
        }

    private:
        // Zero at the start, so the first block has nothing added to it.
        std::vector<double> tail;
    };

    /** Direct-form FIR over a doubled delay line, so every dot product is contiguous. */
    class DirectFIR
    {
    public:
        // The kernel needs at least one tap. It is stored backwards so that it runs in the same
        // direction as the delay line, from the oldest sample to the newest.
        explicit DirectFIR (const std::vector<double>& kernel)
            : reversed (kernel.rbegin(), kernel.rend()), line (2 * kernel.size(), 0.0) {}

        // Each sample is written twice, taps places apart, so the last taps samples are contiguous
        // wherever the window starts. With 4 taps and position 0, x goes to places 0 and 4,
        // position becomes 1 and the sum reads places 1 to 4.
        double processSample (double x) noexcept
        {
            const size_t taps = reversed.size();
            line[position] = x;
            line[position + taps] = x;
            position = position + 1 == taps ? 0 : position + 1;
            // This points at the oldest sample of the window. The sample just written is at index
            // taps - 1, where it meets the last entry of reversed, which is kernel[0].
            const double* newest = line.data() + position;
            double y = 0.0;
            for (size_t j = 0; j < taps; ++j)
                y += reversed[j] * newest[j];
            return y;
        }

    private:
        std::vector<double> reversed, line;
        size_t position = 0;
    };

    void benchmarkConvolver (FFTInstructionSet set)
    {
        setFFTInstructionSet (set);
        std::printf ("\nFFT convolver, %s (nanoseconds per sample and lane, kernel of B taps; ratios against the FFTW\n"
                     "overlap-add of the same block, the last one chunks against the direct-form FIR)\n", instructionSetName (set));
        std::printf ("%6s | %9s %7s | %9s %7s | %9s | %9s %7s\n", "B", "chunks", "ratio", "samples", "ratio",
                     "FFTW OLA", "direct", "ratio");

        for (int B : { 256, 480, 960 })
        {
            // Keeps the signal near 16384 samples for every size, in whole blocks: 64 blocks of
            // 256, 34 of 480 or 17 of 960 (16320 samples). The lower bound of 16 would take effect
            // only for blocks longer than these.
            const int blocks = std::max (16, 16384 / B);
            const auto kernel = randomSignal (static_cast<size_t> (B), static_cast<unsigned> (B));
            const auto x = randomSignal (static_cast<size_t> (blocks * B), 7u * static_cast<unsigned> (B));
            std::vector<double> y (x.size()), reference (x.size());

            FFTConvolver convolver;
            convolver.setBlockSize (static_cast<unsigned> (B));
            convolver.setKernel (kernel.data(), static_cast<unsigned> (B));
            convolver.reset();
            FFTWOverlapAdd overlapAdd (kernel, B);
            DirectFIR fir (kernel);

            // Same output (ours is one block later), or the figures mean nothing.
            for (size_t t = 0; t < x.size(); ++t)
                y[t] = convolver.processSample (x[t]);
            for (int b = 0; b < blocks; ++b)
                overlapAdd.processBlock (x.data() + static_cast<size_t> (b * B), reference.data() + static_cast<size_t> (b * B));
            double difference = 0.0;
            // The delay is one block, so y[B] is compared with reference[0]. The first B samples
            // of y and the last block of the reference have no partner and are left out.
            for (size_t t = static_cast<size_t> (B); t < x.size(); ++t)
                difference = std::max (difference, std::abs (y[t] - reference[t - static_cast<size_t> (B)]));
            if (difference > 1e-9)
                std::printf ("  B = %d: outputs differ by %g\n", B, difference);

            const double samples = static_cast<double> (x.size());
            std::vector<double> chunkBuffer (x.size());
            // Neither convolver is reset between calls; each carries its state on from the
            // previous pass. That changes the values but not the amount of work, and the outputs
            // have already been compared above.
            const auto chunks = comparePaired (
                [&] {
                    // Chunks of 32 samples, as the block processing hands them over.
                    std::copy (x.begin(), x.end(), chunkBuffer.begin());
                    // processSamples works in place, which is why the buffer is refilled on each
                    // call; that copy counts in our time. At these sizes the signal is a multiple
                    // of 32, so the shortened last chunk would occur only with other lengths.
                    for (size_t t = 0; t < chunkBuffer.size(); t += 32)
                        convolver.processSamples (chunkBuffer.data() + t, static_cast<int> (std::min<size_t> (32, chunkBuffer.size() - t)));
                    sink = sink + chunkBuffer[5];
                },
                [&] {
                    for (int b = 0; b < blocks; ++b)
                        overlapAdd.processBlock (x.data() + static_cast<size_t> (b * B), reference.data() + static_cast<size_t> (b * B));
                    sink = sink + reference[5];
                });
            // This and the direct form are timed alone, as the best of their batches, so their
            // ratios divide figures from different kinds of measurement and are rougher than the
            // paired one.
            const double perSample = secondsPerCall ([&] { double s = 0; for (double v : x) s += convolver.processSample (v); sink = sink + s; });
            // The direct form costs B multiplications per sample, about 15.7 million per call at B
            // = 960, so a few longer batches are enough.
            const double direct = secondsPerCall ([&] { double s = 0; for (double v : x) s += fir.processSample (v); sink = sink + s; }, 0.01, 5);

            const double chunked = chunks.ours, fftw = chunks.reference;
            std::printf ("%6d | %9.2f %7.2f | %9.2f %7.2f | %9.2f | %9.2f %7.3f%s\n", B, chunked / samples * 1e9, chunks.ratio,
                         perSample / samples * 1e9, perSample / fftw, fftw / samples * 1e9, direct / samples * 1e9,
                         chunked / direct, chunks.ratio > 2.0 ? "  over 2" : "");
        }
    }

    //==============================================================================
    /** FFTW's uniformly partitioned overlap-save with one partition (a kernel as long as the
        block): per block and channel one r2c of the last 2B samples, the spectrum product and one
        c2r, of which the last B samples are the output. The floor a block convolver can reach. */
    class FFTWOverlapSave : private FFTWBlockFilter
    {
    public:
        FFTWOverlapSave (const std::vector<double>& kernel, int blockSize)
            : FFTWBlockFilter (kernel, blockSize), history (static_cast<size_t> (2 * blockSize), 0.0) {}

        // Keeps the last 2B input samples: the older half moves out, the new block moves in behind
        // it. The history has its own vector because filter() overwrites time.
        void processBlock (const double* input, double* output)
        {
            std::copy (history.begin() + B, history.end(), history.begin());
            std::copy (input, input + B, history.begin() + B);
            std::copy (history.begin(), history.end(), time);
            filter();
            // With a kernel of B taps the circular wrap spoils only the first B - 1 points, so the
            // last B are the true output and no overlap has to be added.
            std::copy (time + B, time + N, output);
        }

    private:
        std::vector<double> history;
    };

    /** The whole stereo instance through its VST 2 entry (double precision, defaults, 48 kHz)
        against FFTW's overlap-save of both channels at the same block, time-sliced. */
    void benchmarkInstanceAgainstFloor (const char* pluginPath)
    {
        // Declared outside the loop so that the library stays loaded until every instance made
        // from it is gone.
        vsthost::Library library (pluginPath);
        if (! library.isLoaded())
        {
            std::printf ("\ncannot load %s: %s\n", pluginPath, library.getError().c_str());
            return;
        }

        constexpr double rate = 48000.0;
        // Taken from the convolver's own rule for this rate, so the floor follows if that rule
        // changes.
        const int B = static_cast<int> (FFTConvolver::blockSizeForSampleRate (rate));
        std::printf ("\nWhole stereo instance (VST 2 entry, double precision, defaults, %g Hz) against FFTW's\n"
                     "overlap-save floor (%d-tap kernel, double precision) at the same host block; nanoseconds\n"
                     "per sample and channel, ratio = instance / floor, median of 40 alternating slices\n", rate, B);
        std::printf ("%6s | %9s %9s %7s\n", "block", "instance", "FFTW OS", "ratio");

        const auto left = randomSignal (static_cast<size_t> (rate), 3u), right = randomSignal (static_cast<size_t> (rate), 4u);
        const auto kernel = randomSignal (static_cast<size_t> (B), 5u);

        // Host blocks are whole multiples of B, which lets the floor cut each of them into full
        // parts.
        for (int blockSize : { B, 2 * B, 4 * B })
        {
            vsthost::Instance instance (library);
            instance.open();
            instance.prepare (rate, blockSize);
            FFTWOverlapSave leftFloor (kernel, B), rightFloor (kernel, B);
            std::vector<double> outLeft (static_cast<size_t> (blockSize)), outRight (static_cast<size_t> (blockSize));

            // The signal is cut to a whole number of host blocks, so a block starting at position
            // always ends inside it. A block of 1024 would give 46 blocks, or 47104 of the 48000
            // samples.
            const int total = static_cast<int> (left.size()) / blockSize * blockSize;
            // Shared by both lambdas: each goes on where the other stopped, so within a slice they
            // process different stretches of the same noise. Only times are compared here, not
            // outputs.
            int position = 0;
            const auto runInstance = [&] (int blocks) {
                const auto start = Clock::now();
                for (int b = 0; b < blocks; ++b, position = (position + blockSize) % total)
                {
                    // The entry takes pointers to non-const samples, hence the casts. The signals
                    // are const and read again on every lap, so the output goes to separate
                    // buffers.
                    double* in[] = { const_cast<double*> (left.data()) + position, const_cast<double*> (right.data()) + position };
                    double* out[] = { outLeft.data(), outRight.data() };
                    instance.processDouble (in, out, blockSize);
                }
                return std::chrono::duration<double> (Clock::now() - start).count();
            };
            const auto runFloor = [&] (int blocks) {
                const auto start = Clock::now();
                for (int b = 0; b < blocks; ++b, position = (position + blockSize) % total)
                    for (int part = 0; part < blockSize; part += B)
                    {
                        leftFloor.processBlock (left.data() + position + part, outLeft.data() + part);
                        rightFloor.processBlock (right.data() + position + part, outRight.data() + part);
                    }
                sink = sink + outLeft[1];
                return std::chrono::duration<double> (Clock::now() - start).count();
            };

            // Both sides first run for about one second of audio, untimed; for the floor this
            // warms caches and fills the histories.
            runInstance (static_cast<int> (rate) / blockSize); // past the start-up fade
            runFloor (static_cast<int> (rate) / blockSize);

            // A slice is about 12000 samples, a quarter of a second of audio, and at least one
            // block.
            const int blocksPerSlice = std::max (1, 12000 / blockSize);
            std::vector<double> ratios;
            double instanceTotal = 0.0, floorTotal = 0.0;
            for (int slice = 0; slice < 40; ++slice)
            {
                // The instance runs first and the floor right after it, so both halves of a ratio
                // see nearly the same state of the machine.
                const double a = runInstance (blocksPerSlice), f = runFloor (blocksPerSlice);
                instanceTotal += a;
                floorTotal += f;
                ratios.push_back (a / f);
            }
            std::sort (ratios.begin(), ratios.end());
            // 40 slices times two channels; both totals are divided by this same count. The ratio
            // printed beside them is the median over slices, not the quotient of the totals.
            const double samples = 40.0 * blocksPerSlice * blockSize * 2.0;
            std::printf ("%6d | %9.2f %9.2f %7.2f%s\n", blockSize, instanceTotal / samples * 1e9, floorTotal / samples * 1e9,
                         ratios[ratios.size() / 2], ratios[ratios.size() / 2] > 1.3 ? "  over 1.3" : "");
            instance.close();
        }
    }
}

int main (int argc, char** argv)
{
    // The plug-in reads and writes its settings in the per-user data folder: give it a
    // temporary one, never the user's own.
    char folderTemplate[] = "/tmp/kestrune_fft_bench_XXXXXX";
    // mkdtemp writes the final name into the array itself and returns a pointer to it, so the
    // array must be writable and outlive every use of dataFolder.
    const char* dataFolder = mkdtemp (folderTemplate);
    // Set before the library is loaded, so the plug-in finds the temporary folder from its first
    // look at the environment.
    if (dataFolder == nullptr || setenv ("XDG_CONFIG_HOME", dataFolder, 1) != 0)
        return 1;
    const char* pluginPath = argc > 1 ? argv[1] : KESTRUNE_PLUGIN_PATH;

    // One processor for the whole run: no migrations between measurements.
    cpu_set_t cpus;
    CPU_ZERO (&cpus);
    // Stays on the processor it is running on now. Threads started later inherit this mask,
    // including those a plug-in starts from here.
    CPU_SET (sched_getcpu(), &cpus);
    sched_setaffinity (0, sizeof (cpus), &cpus);

    // Read before the benchmarks set anything, so this is the library's own choice.
    const FFTInstructionSet detected = getFFTInstructionSet();
    std::printf ("Instruction set in use by default: %s\n", instructionSetName (detected));

    benchmarkTransforms (detected);
    benchmarkConvolver (detected);
    benchmarkInstanceAgainstFloor (pluginPath);
    // The second round is opt-in: the variable only has to exist, whatever its value. It is
    // skipped when the baseline is already the default, since it would repeat the first round.
    if (detected != FFTInstructionSet::baseline && std::getenv ("KESTRUNE_BENCH_BASELINE") != nullptr)
    {
        benchmarkTransforms (FFTInstructionSet::baseline);
        benchmarkConvolver (FFTInstructionSet::baseline);
    }

    // Removed recursively, since the plug-in may have written files there. A failure is reported
    // but does not change the exit code.
    const std::string removeFolder = "rm -rf \"" + std::string (dataFolder) + "\"";
    if (std::system (removeFolder.c_str()) != 0)
        std::fprintf (stderr, "could not remove %s\n", dataFolder);
    return 0;
}
