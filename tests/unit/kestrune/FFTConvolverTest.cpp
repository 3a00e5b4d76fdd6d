/*
 * Compares the block-wise FFT convolvers, one-lane and stereo, with convolutions summed directly
 * in the time domain. A kernel handed over by setKernel stays pending until the next block
 * boundary or a reset, and the output lags the input by one block of B samples. The tests
 * therefore set the block size first, then the kernel, then reset, and expect B zeros before the
 * first result. Other tests swap kernels in mid-block, feed samples without transforms, or count
 * allocations, and check that the block phase and the crossfade come out as modelled.
 */
#include "kestrune/dsp/FFTConvolver.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
    // Uniform values from -1 to 1. The seed fixes the sequence, so a failure can be repeated;
    // signals that have to differ within a test need different seeds.
    std::vector<double> randomSignal (size_t n, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> distribution (-1.0, 1.0);
        std::vector<double> x (n);
        for (auto& v : x)
            v = distribution (random);
        return x;
    }

    /** (x * h)[t - delay] for t = 0 .. x.size() - 1. */
    std::vector<double> directConvolution (const std::vector<double>& x, const std::vector<double>& h, size_t delay)
    {
        std::vector<double> y (x.size(), 0.0);
        // The bound j <= t - delay keeps the unsigned index from wrapping below x[0], which treats
        // the input before the start as silence. With a delay of 2 and two taps, y[2] = h[0] x[0]
        // and y[3] = h[0] x[1] + h[1] x[0].
        for (size_t t = delay; t < x.size(); ++t)
            for (size_t j = 0; j < h.size() && j <= t - delay; ++j)
                y[t] += h[j] * x[t - delay - j];
        return y;
    }

    /** The convolution of one block's input with a kernel: N = 2B samples, the tail included. */
    std::vector<double> blockResult (const std::vector<double>& x, size_t block, size_t B, const std::vector<double>& h)
    {
        std::vector<double> result (2 * B, 0.0);
        // The last input index B - 1 plus tap index B is 2B - 1, so a kernel of up to B + 1 taps
        // fits without losing anything. The bound on i + j cuts off what a longer one would add.
        for (size_t i = 0; i < B; ++i)
            for (size_t j = 0; j < h.size() && i + j < 2 * B; ++j)
                result[i + j] += x[block * B + i] * h[j];
        return result;
    }

    // Feeds the samples one at a time and leaves the convolver's state as it is at the end, so a
    // second run on the same convolver carries on from there, block phase included.
    std::vector<double> run (FFTConvolver& convolver, const std::vector<double>& x)
    {
        std::vector<double> y;
        for (double v : x)
            y.push_back (convolver.processSample (v));
        return y;
    }

    // Covers the indices of a from the given start, so b must be at least as long as a. A start
    // beyond 0 leaves out a stretch that isn't meant to match.
    double largestDifference (const std::vector<double>& a, const std::vector<double>& b, size_t from = 0)
    {
        double largest = 0.0;
        for (size_t i = from; i < a.size(); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));
        return largest;
    }
}

TEST (FFTConvolver, BlockSizeForSampleRate)
{
    struct Case { double rate; unsigned block; };
    // The expected sizes fit rate / 200, rounded, then taken up to the next multiple of 32 with no
    // prime factor above 5, and at least 256. 51299 gives 256.495, so 256 is enough; 51300 gives
    // 256.5, which rounds to 257 and needs 288. 88200 gives 441, where 448 is ruled out by its
    // factor 7, hence 480. Zero, negative and NaN rates end at the lower limit.
    const Case cases[] = {
        { 22050.0, 256 }, { 32000.0, 256 }, { 44100.0, 256 }, { 48000.0, 256 }, { 51299.0, 256 }, { 51300.0, 288 },
        { 88200.0, 480 }, { 96000.0, 480 }, { 176400.0, 960 }, { 192000.0, 960 }, { 352800.0, 1920 }, { 384000.0, 1920 },
        { 0.0, 256 }, { 1.0, 256 }, { -48000.0, 256 }, { std::numeric_limits<double>::quiet_NaN(), 256 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FFTConvolver::blockSizeForSampleRate (c.rate), c.block) << c.rate;

    // Huge rates still give a valid transform size.
    FFTConvolver convolver;
    EXPECT_TRUE (convolver.setBlockSize (FFTConvolver::blockSizeForSampleRate (std::numeric_limits<double>::infinity())));
}

TEST (FFTConvolver, EqualsDirectConvolutionDelayedByOneBlock)
{
    for (unsigned B : { 256u, 288u, 480u, 960u, 1920u })
    {
        // B taps as the filter design hands them over, and B + 1, the longest without aliasing.
        for (unsigned taps : { B, B + 1 })
        {
            FFTConvolver convolver;
            ASSERT_TRUE (convolver.setBlockSize (B));
            EXPECT_EQ (convolver.getFFTSize(), 2 * B);
            const auto h = randomSignal (taps, B + taps);
            convolver.setKernel (h.data(), taps);
            convolver.reset();

            // 17 samples more than five blocks, so the comparison also ends inside a block. The
            // seed differs from the kernel's, which keeps the two signals unrelated.
            const auto x = randomSignal (5 * B + 17, 2 * B + taps);
            const auto y = run (convolver, x);
            const auto expected = directConvolution (x, h, B);
            for (size_t t = 0; t < B; ++t)
                ASSERT_EQ (y[t], 0.0) << B << " at " << t;
            // The allowance grows with the square root of the number of summed terms: 1.6e-11 for
            // 256 taps, about 4.4e-11 for 1920.
            EXPECT_LE (largestDifference (y, expected), 1e-12 * std::sqrt (static_cast<double> (taps))) << B << " taps " << taps;
        }
    }
}

TEST (FFTConvolver, ImpulseGivesTheKernelOneBlockLater)
{
    const unsigned B = 256;
    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setBlockSize (B));
    const auto h = randomSignal (B, 5);
    convolver.setKernel (h.data(), B);
    // Without a reset the new kernel comes in at the end of this block, faded in over that block's
    // result. The block is silent, so the fade leaves no trace, and the impulse that follows meets
    // the new kernel alone.
    run (convolver, std::vector<double> (B, 0.0)); // one block passes: the kernel is taken over

    std::vector<double> x (3 * B, 0.0);
    x[0] = 1.0;
    const auto y = run (convolver, x);
    for (size_t t = 0; t < y.size(); ++t)
        ASSERT_NEAR (y[t], t >= B && t < 2 * B ? h[t - B] : 0.0, 1e-14) << t;
}

TEST (FFTConvolver, PassesInputThroughWithoutBlockSize)
{
    // No block size has been set yet, so samples come back unchanged and without the delay of one
    // block.
    FFTConvolver convolver;
    for (double v : { 0.5, -1.0, 3.0 })
        EXPECT_EQ (convolver.processSample (v), v);

    // A size the transform cannot serve leaves the pass-through in place.
    EXPECT_FALSE (convolver.setBlockSize (7 * 32));
    EXPECT_EQ (convolver.getBlockSize(), 0u);
    EXPECT_EQ (convolver.processSample (0.25), 0.25);
}

TEST (FFTConvolver, KernelSwapRampsOverOneBlock)
{
    // Block 4, a constant input of ones, kernel [1] swapped to [2] during the second block: the
    // block in which the swap is taken over fades by i/8 from the old result to the new one.
    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setBlockSize (4));
    const double one = 1.0, two = 2.0;
    convolver.setKernel (&one, 1);
    convolver.reset();

    std::vector<double> y;
    for (int t = 0; t < 16; ++t)
    {
        // t = 6 lies in the second block, samples 4 to 7, whose result is heard at 8 to 11. There
        // output i is (1 - i/8) * 1 + (i/8) * 2, that is 1, 1.125, 1.25 and 1.375. The ramp would
        // go on to 7/8 in the block's tail, but a kernel of one tap has none, so sample 12 jumps
        // to 2.
        if (t == 6)
            convolver.setKernel (&two, 1);
        y.push_back (convolver.processSample (1.0));
    }

    const std::vector<double> expected { 0, 0, 0, 0, 1, 1, 1, 1, 1, 1.125, 1.25, 1.375, 2, 2, 2, 2 };
    for (size_t t = 0; t < y.size(); ++t)
        EXPECT_NEAR (y[t], expected[t], 1e-15) << t;
}

TEST (FFTConvolver, KernelSwapMatchesTheCrossfadeModel)
{
    // Random kernels: before the boundary the old kernel alone, the finished block's N results
    // faded by i/N, afterwards the new kernel alone. Two calls within a block: only the last counts.
    const size_t B = 480, N = 2 * B, blocks = 7, swapBlock = 3;
    const auto oldKernel = randomSignal (B, 1), unusedKernel = randomSignal (B, 2), newKernel = randomSignal (B, 3);
    const auto x = randomSignal (blocks * B, 4);

    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setBlockSize (static_cast<unsigned> (B)));
    convolver.setKernel (oldKernel.data(), static_cast<unsigned> (B));
    convolver.reset();
    EXPECT_FALSE (convolver.isKernelPending());

    std::vector<double> y;
    for (size_t t = 0; t < x.size(); ++t)
    {
        // Both swaps fall into block 3, samples 1440 to 1919, at 1450 and 1540. The second
        // replaces the first while it is still pending, so the model below leaves unusedKernel
        // out.
        if (t == swapBlock * B + 10)
            convolver.setKernel (unusedKernel.data(), static_cast<unsigned> (B));
        if (t == swapBlock * B + 100)
            convolver.setKernel (newKernel.data(), static_cast<unsigned> (B));
        y.push_back (convolver.processSample (x[t]));
    }

    std::vector<std::vector<double>> results;
    for (size_t b = 0; b < blocks; ++b)
    {
        // The kernel is chosen per input block, not per output sample: the tail of a block
        // finished before the swap still comes from the old kernel, although it sounds together
        // with the faded block.
        if (b < swapBlock)
            results.push_back (blockResult (x, b, B, oldKernel));
        else if (b > swapBlock)
            results.push_back (blockResult (x, b, B, newKernel));
        else
        {
            const auto before = blockResult (x, b, B, oldKernel), after = blockResult (x, b, B, newKernel);
            std::vector<double> faded (N);
            for (size_t i = 0; i < N; ++i)
                faded[i] = (static_cast<double> (i) / N) * after[i] + (1.0 - static_cast<double> (i) / N) * before[i];
            results.push_back (faded);
        }
    }

    std::vector<double> expected (x.size(), 0.0);
    for (size_t t = B; t < x.size(); ++t)
    {
        // Overlap-add: an output sample is the first half of the block finished last plus the tail
        // of the one before it. For t = 1000 and B = 480 that is results[1][40] + results[0][520].
        // The first finished block has no predecessor, hence the check for block 0.
        const size_t block = t / B - 1, p = t % B;
        expected[t] = results[block][p] + (block > 0 ? results[block - 1][p + B] : 0.0);
    }
    EXPECT_LE (largestDifference (y, expected), 1e-12);
}

TEST (FFTConvolver, ResetTakesAPendingKernelOverAtOnce)
{
    const unsigned B = 256;
    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setBlockSize (B));
    const auto h = randomSignal (B, 9);
    convolver.setKernel (h.data(), B);
    EXPECT_TRUE (convolver.isKernelPending());
    // A kernel left pending would be faded in over the first block's result; after the reset that
    // result has to match the plain convolution from its first sample.
    convolver.reset();
    EXPECT_FALSE (convolver.isKernelPending());

    const auto x = randomSignal (4 * B, 10);
    EXPECT_LE (largestDifference (run (convolver, x), directConvolution (x, h, B)), 1e-12);
}

TEST (FFTConvolver, BlockSizeChangeClearsTheKernel)
{
    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setBlockSize (256));
    const auto h = randomSignal (256, 12);
    convolver.setKernel (h.data(), 256);
    convolver.reset();

    // The same size changes nothing: the kernel stays in use.
    EXPECT_TRUE (convolver.setBlockSize (256));
    const auto x = randomSignal (1024, 13);
    EXPECT_LE (largestDifference (run (convolver, x), directConvolution (x, h, 256)), 1e-12);

    // A new size brings all buffers back zeroed, the kernel in use included.
    ASSERT_TRUE (convolver.setBlockSize (480));
    // The input isn't silent, and the run before left its own blocks behind. Exact zeros show that
    // neither the old kernel nor old samples survive the change of size.
    const auto silence = run (convolver, randomSignal (2000, 14));
    for (double v : silence)
        ASSERT_EQ (v, 0.0);
}

TEST (FFTConvolver, FeedingWithoutTransformKeepsTheBlockPhase)
{
    // Blocks 3 and 4 only feed the input block (full bypass); afterwards the output is the
    // convolution of the input with those blocks left out, still delayed by exactly one block.
    const size_t B = 256;
    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setBlockSize (static_cast<unsigned> (B)));
    const auto h = randomSignal (B, 15);
    convolver.setKernel (h.data(), static_cast<unsigned> (B));
    convolver.reset();

    const auto x = randomSignal (10 * B, 16);
    std::vector<double> y (x.size(), 0.0);
    for (size_t t = 0; t < x.size(); ++t)
    {
        if (t >= 3 * B && t < 5 * B)
            convolver.feedSampleWithoutTransform (x[t]);
        else
            y[t] = convolver.processSample (x[t]);
    }

    auto heard = x;
    std::fill (heard.begin() + 3 * B, heard.begin() + 5 * B, 0.0);
    // Block 2's result would sound from 3B to 5B - 1, inside the bypass, and is dropped there. The
    // comparison starts at 5B, when nothing of it is left and the two bypassed blocks count as
    // silence. A feed that lost or added a sample would shift everything after it.
    EXPECT_LE (largestDifference (y, directConvolution (heard, h, B), 5 * B), 1e-12);
}

TEST (FFTConvolver, ChunksOfOneInterleavedLaneMatchSampleBySample)
{
    // Chunks of up to 32 samples, one lane of a stereo chunk (stride 2), across block boundaries
    // and a kernel swap: the same numbers as processSample.
    const unsigned B = 256;
    FFTConvolver perSample, perChunk;
    const auto h = randomSignal (B, 19), h2 = randomSignal (B, 20);
    for (auto* convolver : { &perSample, &perChunk })
    {
        ASSERT_TRUE (convolver->setBlockSize (B));
        convolver->setKernel (h.data(), B);
        convolver->reset();
    }

    const auto x = randomSignal (6 * B, 21);
    std::vector<double> expected, interleaved (2 * x.size());
    for (size_t t = 0; t < x.size(); ++t)
    {
        if (t == 700)
            perSample.setKernel (h2.data(), B);
        expected.push_back (perSample.processSample (x[t]));
        interleaved[2 * t] = x[t];
        interleaved[2 * t + 1] = -1.0;
    }

    size_t t = 0;
    // Chunk lengths run from 1 to 32 and start over, so block boundaries fall at varying places
    // within a chunk. The last chunk is cut to what remains.
    for (int chunk = 1; t < x.size(); chunk = chunk % 32 + 1)
    {
        const int count = static_cast<int> (std::min<size_t> (static_cast<size_t> (chunk), x.size() - t));
        // Sizes 1 to 32 cover 528 samples and 1 to 18 another 171, so a chunk of 19 starts at 699
        // and holds sample 700. One sample goes in before the new kernel and 18 after it, which
        // puts setKernel at the same sample as in the other run.
        if (t <= 700 && 700 < t + static_cast<size_t> (count))
        {
            // The swap lands inside this chunk in the per-sample run: split the chunk there.
            const int before = static_cast<int> (700 - t);
            perChunk.processSamples (interleaved.data() + 2 * t, before, 2);
            perChunk.setKernel (h2.data(), B);
            perChunk.processSamples (interleaved.data() + 2 * (t + static_cast<size_t> (before)), count - before, 2);
        }
        else
        {
            perChunk.processSamples (interleaved.data() + 2 * t, count, 2);
        }
        t += static_cast<size_t> (count);
    }

    for (size_t i = 0; i < x.size(); ++i)
    {
        // Exact equality: chunking must not change the arithmetic. The other lane keeps its -1,
        // which shows that the stride is respected when writing back.
        ASSERT_EQ (interleaved[2 * i], expected[i]) << i;
        ASSERT_EQ (interleaved[2 * i + 1], -1.0) << i;
    }
}

TEST (FFTConvolver, ProcessingAllocatesNothing)
{
    FFTConvolver convolver;
    ASSERT_TRUE (convolver.setBlockSize (480));
    const auto h = randomSignal (480, 17);
    convolver.setKernel (h.data(), 480);
    const auto x = randomSignal (4 * 480, 18);
    auto chunk = x;

    // Counting starts after the setup, the random signals and the copy in chunk, since their
    // vectors allocate. From here on a kernel swap with its crossfade, the feed without transforms
    // and a long chunk have to get by with the buffers made by setBlockSize.
    testsupport::ScopedAllocationCounter allocations;
    double sum = 0.0;
    for (size_t t = 0; t < x.size(); ++t)
    {
        if (t == 1000)
            convolver.setKernel (h.data(), 480); // a crossfade at the next boundary
        sum += convolver.processSample (x[t]);
    }
    for (double v : x)
        convolver.feedSampleWithoutTransform (v);
    convolver.processSamples (chunk.data(), static_cast<int> (chunk.size()));
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (StereoFFTConvolver, EachLaneEqualsDirectConvolutionDelayedByOneBlock)
{
    for (unsigned B : { 256u, 480u, 960u })
    {
        StereoFFTConvolver convolver;
        ASSERT_TRUE (convolver.setBlockSize (B));
        EXPECT_EQ (convolver.getFFTSize(), 2 * B);
        const auto h = randomSignal (B, B + 3);
        convolver.setKernel (h.data(), B);
        convolver.reset();

        const auto left = randomSignal (5 * B + 17, 2 * B + 5);
        std::vector<double> right (left.size(), 0.0); // a signal in one lane only
        // Placed off the block boundary in the second block. With B = 256 the impulse is sample
        // 259, and the kernel comes out from 515 to 770. As the left lane carries noise
        // throughout, anything leaking across would show up around it.
        right[B + 3] = 1.0;

        std::vector<S_Sample> chunk;
        for (size_t t = 0; t < left.size(); ++t)
            chunk.emplace_back (left[t], right[t]);

        // Chunks of 1 to 32 samples, as block processing hands them over.
        size_t t = 0;
        for (int count = 1; t < chunk.size(); count = count % 32 + 1)
        {
            const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (count), chunk.size() - t));
            convolver.processSamples (chunk.data() + t, n);
            t += static_cast<size_t> (n);
        }

        std::vector<double> yLeft, yRight;
        for (const auto& s : chunk)
        {
            yLeft.push_back (s.left());
            yRight.push_back (s.right());
        }

        for (size_t i = 0; i < B; ++i)
            ASSERT_EQ (yLeft[i], 0.0) << B << " at " << i;
        EXPECT_LE (largestDifference (yLeft, directConvolution (left, h, B)), 1e-12 * std::sqrt (static_cast<double> (B))) << B;

        // The right lane's impulse comes out as the kernel, 2B + 3 samples in.
        for (size_t i = 0; i < yRight.size(); ++i)
        {
            const double expected = (i >= 2 * B + 3 && i < 3 * B + 3) ? h[i - 2 * B - 3] : 0.0;
            ASSERT_NEAR (yRight[i], expected, 1e-14) << B << " at " << i;
        }
    }
}

TEST (StereoFFTConvolver, KernelSwapAndBypassFeedMatchTheOneLaneConvolver)
{
    constexpr unsigned B = 256;
    const auto h1 = randomSignal (B, 41), h2 = randomSignal (B, 42);
    const auto left = randomSignal (8 * B, 43), right = randomSignal (8 * B, 44);

    FFTConvolver leftLane, rightLane;
    StereoFFTConvolver both;
    for (auto* c : { &leftLane, &rightLane })
    {
        ASSERT_TRUE (c->setBlockSize (B));
        c->setKernel (h1.data(), B);
        c->reset();
    }
    ASSERT_TRUE (both.setBlockSize (B));
    both.setKernel (h1.data(), B);
    both.reset();

    testsupport::ScopedAllocationCounter allocations;
    for (size_t t = 0; t < left.size(); ++t)
    {
        if (t == 700)
        {
            // A crossfade at the next boundary, then a stretch fed without transforms.
            leftLane.setKernel (h2.data(), B);
            rightLane.setKernel (h2.data(), B);
            both.setKernel (h2.data(), B);
        }

        // The stretch runs from sample 1200 to 1711, so it begins inside block 4, ends inside
        // block 6 and crosses the boundaries at 1280 and 1536. The three convolvers get the same
        // samples here, which keeps their block phases aligned for the comparison afterwards; the
        // stretch itself gives no output to compare.
        if (t >= 1200 && t < 1200 + 2 * B)
        {
            leftLane.feedSampleWithoutTransform (left[t]);
            rightLane.feedSampleWithoutTransform (right[t]);
            const S_Sample x (left[t], right[t]);
            both.feedSamplesWithoutTransform (&x, 1);
            continue;
        }

        const double expectedLeft = leftLane.processSample (left[t]);
        const double expectedRight = rightLane.processSample (right[t]);
        const S_Sample y = both.processSample (S_Sample (left[t], right[t]));
        ASSERT_NEAR (y.left(), expectedLeft, 1e-13) << t;
        ASSERT_NEAR (y.right(), expectedRight, 1e-13) << t;
    }
    EXPECT_EQ (allocations.count(), 0u);
}
