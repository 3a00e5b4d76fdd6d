/*
 * Checks the real FFT in its plain and two-lane forms, the setups behind it, the spectrum product
 * and the choice of transform sizes. A setup is created for one size and handed to each transform
 * of that size; forward results come in an ordered or an unordered layout, and small helpers read
 * a bin from either. The reference is a DFT summed by its definition, against which the plain
 * transform is measured; the two-lane one is then compared with the plain one lane by lane. The
 * parameterised tests switch the instruction set for their duration, so they run once per set the
 * processor offers.
 */
#include "kestrune/dsp/FFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace
{
    // A template call operator lets one deleter serve both plain and two-lane setups. A unique_ptr
    // skips the deleter when it holds null, as after a refused size.
    struct SetupDeleter
    {
        template <typename T>
        void operator() (FFTSetup<T>* setup) const { destroyFFTSetup (setup); }
    };

    template <typename T>
    using SetupPointer = std::unique_ptr<FFTSetup<T>, SetupDeleter>;

    // Divides out each of the primes as often as it goes: 480 falls to 15, 5 and then 1, while 224
    // stops at 7. n must not be 0, since 0 divides by 2 for ever; the callers start at 2 or above.
    bool hasOnlyFactors235 (int n)
    {
        for (int p : { 2, 3, 5 })
            while (n % p == 0)
                n /= p;
        return n == 1;
    }

    std::vector<double> randomSignal (int n, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> distribution (-1.0, 1.0);
        std::vector<double> x (static_cast<size_t> (n));
        for (auto& v : x)
            v = distribution (random);
        return x;
    }

    /** X_k by the definition, accumulated in long double over exact twiddle angles. */
    class NaiveDFT
    {
    public:
        explicit NaiveDFT (const std::vector<double>& signal) : x (signal), n (signal.size()), cosines (n), sines (n)
        {
            for (size_t m = 0; m < n; ++m)
            {
                const long double angle = -2.0L * 3.14159265358979323846264338327950288L
                                        * static_cast<long double> (m) / static_cast<long double> (n);
                cosines[m] = std::cos (angle);
                sines[m] = std::sin (angle);
            }
        }

        std::complex<double> bin (size_t k) const
        {
            long double re = 0, im = 0;
            // m follows k * t modulo n by adding k each step, so the n tabulated angles serve
            // every bin and no angle grows large enough to lose precision. For n = 8 and k = 3 the
            // indices run 0, 3, 6, 1, 4, 7, 2, 5.
            for (size_t t = 0, m = 0; t < n; ++t, m = (m + k) % n)
            {
                re += x[t] * cosines[m];
                im += x[t] * sines[m];
            }
            return { static_cast<double> (re), static_cast<double> (im) };
        }

    private:
        // A reference, so the signal must outlive this object; a temporary must not be passed in.
        const std::vector<double>& x;
        // Has to stay declared before the tables: members are initialised in declaration order,
        // and n gives the tables their length.
        size_t n;
        std::vector<long double> cosines, sines;
    };

    // Unordered layout: the DC value comes first, then a real and an imaginary part per bin, and
    // the real value at half the sample rate last. For n = 8, X_1 lies at 1 and 2, X_3 at 5 and 6,
    // and X_4 at 7. n must be even, and k at most n / 2.
    std::complex<double> unorderedBin (const std::vector<double>& u, int k)
    {
        const int n = static_cast<int> (u.size());
        if (k == 0)
            return { u[0], 0.0 };
        if (2 * k == n)
            return { u[static_cast<size_t> (n - 1)], 0.0 };
        return { u[static_cast<size_t> (2 * k - 1)], u[static_cast<size_t> (2 * k)] };
    }

    // Ordered layout: the two purely real bins share the first pair, DC at 0 and bin n / 2 at 1,
    // so that X_k starts at the even index 2k. For n = 8, X_3 lies at 6 and 7 and X_4 at 1.
    std::complex<double> orderedBin (const std::vector<double>& o, int k)
    {
        const int n = static_cast<int> (o.size());
        if (k == 0)
            return { o[0], 0.0 };
        if (2 * k == n)
            return { o[1], 0.0 };
        return { o[static_cast<size_t> (2 * k)], o[static_cast<size_t> (2 * k + 1)] };
    }

    // Scales the tolerances: rounding errors in a bin follow the size of the whole spectrum, so a
    // bin near zero can't be judged by its own value.
    double largestMagnitude (const std::vector<double>& v)
    {
        double largest = 0.0;
        for (double x : v)
            largest = std::max (largest, std::abs (x));
        return largest;
    }

    // Takes the signal by value and transforms that copy in place, which leaves the caller's data
    // intact for the next call. Direction 0 is forward and 1 backward, the latter without dividing
    // by the size; ordered picks the layout of the spectrum, on whichever side it stands.
    std::vector<double> transformed (const FFTSetup<double>* setup, std::vector<double> x, int direction, int ordered)
    {
        std::vector<double> work (x.size());
        fftTransform (setup, x.data(), x.data(), work.data(), direction, ordered);
        return x;
    }

    void PrintTo (FFTInstructionSet set, std::ostream* stream)
    {
        *stream << (set == FFTInstructionSet::avx2 ? "AVX2" : "SSE2");
    }

    /** Runs each test once with the SSE2 baseline and once with AVX2 where the processor has it. */
    class FFTInstructionSets : public ::testing::TestWithParam<FFTInstructionSet>
    {
    protected:
        void SetUp() override
        {
            // The instruction set is shared by all transforms, so the previous one is kept before
            // the switch. TearDown also runs after a skip, and restoring there keeps the choice
            // from reaching tests that follow.
            saved = getFFTInstructionSet();
            if (! setFFTInstructionSet (GetParam()))
                GTEST_SKIP() << "the processor lacks AVX2 or FMA";
        }

        void TearDown() override { setFFTInstructionSet (saved); }

        FFTInstructionSet saved = FFTInstructionSet::baseline;
    };
}

TEST (FFTSetup, SizesAndFactorTables)
{
    struct Case { int n; std::vector<int> factors; };
    // Fours are preferred, and a 2 left over goes to the front: 32 is 4 * 4 * 2 but is listed as
    // 2, 4, 4. Threes and fives follow in that order, so 1800 becomes 2, 4, 3, 3, 5, 5. Size 1 is
    // valid and has no factors at all.
    const Case cases[] = {
        { 8,    { 2, 4 } },
        { 32,   { 2, 4, 4 } },
        { 960,  { 4, 4, 4, 3, 5 } },
        { 1800, { 2, 4, 3, 3, 5, 5 } },
        { 512,  { 2, 4, 4, 4, 4 } },
        { 1,    {} },
    };
    for (const auto& c : cases)
    {
        SetupPointer<double> setup (createFFTSetup (c.n));
        ASSERT_NE (setup, nullptr) << c.n;
        EXPECT_EQ (setup->N, c.n);
        EXPECT_EQ (setup->Ncvec, c.n / 2);
        // Layout of ifac: the size, the number of factors, then the factors in order. The
        // remaining places up to 15 have to be zero.
        EXPECT_EQ (setup->ifac[0], c.n);
        ASSERT_EQ (setup->ifac[1], static_cast<int> (c.factors.size())) << c.n;
        for (size_t i = 0; i < c.factors.size(); ++i)
            EXPECT_EQ (setup->ifac[i + 2], c.factors[i]) << c.n << " factor " << i;
        for (size_t i = c.factors.size() + 2; i < 15; ++i)
            EXPECT_EQ (setup->ifac[i], 0) << c.n;
        EXPECT_EQ (setup->twiddle, setup->data);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (setup->data) % 64, 0u);
    }

    // Sizes with a prime factor above 5, zero and negative ones give null, which callers must
    // check before a transform.
    for (int n : { 7, 14, 0, -4, 49, 1001 })
    {
        EXPECT_EQ (createFFTSetup (n), nullptr) << n;
        EXPECT_EQ (createFFTSetup<S_Sample> (n), nullptr) << n;
    }
}

TEST (FFTSetup, FourLaneTransformsTakeThePowersOfTwoAsRadixEight)
{
    // The shorter transforms of the four-lane arrangement (N / 4 for doubles, N / 2 for two lanes);
    // the definition tests above then cover the radix-8 passes at every size.
    struct Case { bool twoLane; int n; std::vector<int> factors; };
    // The expected product is a quarter of the size for plain setups and half of it for two lanes:
    // 3840 / 4 = 960 = 8 * 8 * 3 * 5. Powers of two that aren't a multiple of three are filled up
    // with fours in front: 3840 / 2 = 1920 has seven twos, split as 4 * 4 * 8, and 512 / 2 = 256
    // has eight, split as 4 * 8 * 8. No single 2 is left over.
    const Case cases[] = {
        { false, 32,   { 8 } },
        { false, 3840, { 8, 8, 3, 5 } },
        { true,  8,    { 4 } },
        { true,  64,   { 4, 8 } },
        { true,  512,  { 4, 8, 8 } },
        { true,  1800, { 4, 3, 3, 5, 5 } },
        { true,  3840, { 4, 4, 8, 3, 5 } },
    };
    for (const auto& c : cases)
    {
        // One of the two pointers stays null for each case, so the lines below pick the setup by
        // twoLane before they touch it.
        SetupPointer<double> plain (c.twoLane ? nullptr : createFFTSetup (c.n));
        SetupPointer<S_Sample> twoLane (c.twoLane ? createFFTSetup<S_Sample> (c.n) : nullptr);
        const int* laneIfac = c.twoLane ? twoLane->laneIfac : plain->laneIfac;
        // The shorter tables are there only where the processor can run the four-lane code, so
        // their absence is a reason to skip, not a failure.
        if ((c.twoLane ? twoLane->laneData : plain->laneData) == nullptr)
            GTEST_SKIP() << "the processor lacks AVX2 or FMA";
        const std::vector<int> factors (laneIfac + 2, laneIfac + 2 + laneIfac[1]);
        EXPECT_EQ (laneIfac[0], c.twoLane ? c.n / 2 : c.n / 4) << c.n;
        EXPECT_EQ (factors, c.factors) << (c.twoLane ? "two lanes, " : "plain, ") << c.n;
    }
}

TEST (FFTSetup, TwoLaneTwiddlesFillBothLanes)
{
    SetupPointer<double> plain (createFFTSetup (960));
    SetupPointer<S_Sample> twoLane (createFFTSetup<S_Sample> (960));
    ASSERT_NE (twoLane, nullptr);
    for (int i = 0; i < 960; ++i)
    {
        // With the same factor in both lanes, a vector multiplication turns both signals by the
        // same angle. Exact equality also ties these tables to the plain ones.
        EXPECT_EQ (twoLane->twiddle[i].left(), plain->twiddle[i]) << i;
        EXPECT_EQ (twoLane->twiddle[i].right(), plain->twiddle[i]) << i;
    }
}

TEST (AlignedMemory, ZeroedBlocksOn64ByteBoundaries)
{
    for (size_t bytes : { 1u, 8u, 100u, 4096u, 100000u })
    {
        auto* block = static_cast<unsigned char*> (alignedCalloc (bytes));
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % 64, 0u);
        EXPECT_TRUE (std::all_of (block, block + bytes, [] (unsigned char b) { return b == 0; }));

        // The allocator's own address lies 8 to 64 bytes before the block.
        const auto raw = reinterpret_cast<std::uintptr_t> (reinterpret_cast<void**> (block)[-1]);
        const auto distance = reinterpret_cast<std::uintptr_t> (block) - raw;
        EXPECT_GE (distance, 8u);
        EXPECT_LE (distance, 64u);
        alignedFree (block);
    }
    alignedFree (nullptr);
}

TEST_P (FFTInstructionSets, MatchesTheDefinitionForEverySize)
{
    // Every even size made of 2, 3 and 5 up to 8192: all bins against the definition up to 2048,
    // and beyond that the edge bins plus a random selection (the passes touch every bin alike).
    // The two-lane transform and the way back are checked at every size too.
    std::mt19937 pick (7);
    // Odd sizes are left out: the bin readers rely on a real bin at n / 2.
    for (int n = 2; n <= 8192; n += 2)
    {
        if (! hasOnlyFactors235 (n))
            continue;

        SetupPointer<double> setup (createFFTSetup (n));
        ASSERT_NE (setup, nullptr) << n;
        const auto x = randomSignal (n, static_cast<unsigned> (n));
        const auto unordered = transformed (setup.get(), x, 0, 0);
        const auto ordered = transformed (setup.get(), x, 0, 1);

        std::vector<int> bins;
        if (n <= 2048)
        {
            for (int k = 0; k <= n / 2; ++k)
                bins.push_back (k);
        }
        else
        {
            bins = { 0, 1, 2, n / 4, n / 2 - 1, n / 2 };
            // The generator lives outside the loop, so each size draws a new selection, yet a
            // repeated run draws the same ones. A bin drawn twice is just checked twice.
            std::uniform_int_distribution<int> anyBin (0, n / 2);
            for (int i = 0; i < 40; ++i)
                bins.push_back (anyBin (pick));
        }

        const NaiveDFT dft (x);
        double largestError = 0.0, largestValue = 0.0;
        for (int k : bins)
        {
            const auto expected = dft.bin (static_cast<size_t> (k));
            largestValue = std::max (largestValue, std::abs (expected));
            largestError = std::max ({ largestError, std::abs (unorderedBin (unordered, k) - expected),
                                       std::abs (orderedBin (ordered, k) - expected) });
        }
        // The error is measured against the largest bin looked at, because single bins of a random
        // signal can be close to zero.
        EXPECT_LE (largestError, 1e-12 * largestValue) << "size " << n;

        // The two-lane transform of (x, second signal) equals the two plain ones, lane by lane.
        SetupPointer<S_Sample> twoLane (createFFTSetup<S_Sample> (n));
        const auto y = randomSignal (n, 5u * static_cast<unsigned> (n));
        const auto yOrdered = transformed (setup.get(), y, 0, 1);
        std::vector<S_Sample> lanes (static_cast<size_t> (n));
        for (size_t i = 0; i < lanes.size(); ++i)
            lanes[i] = S_Sample (x[i], y[i]);
        // Called without direction, layout or work buffer; the comparison shows that it goes
        // forward into the ordered layout. Input and output are the same array here, so the two
        // signals are overwritten by their spectra.
        fftTransform2Lane (twoLane.get(), lanes.data(), lanes.data(), nullptr);
        double laneError = 0.0;
        for (size_t i = 0; i < lanes.size(); ++i)
            laneError = std::max ({ laneError, std::abs (lanes[i].left() - ordered[i]), std::abs (lanes[i].right() - yOrdered[i]) });
        EXPECT_LE (laneError, 1e-14 * std::max (largestMagnitude (ordered), largestMagnitude (yOrdered))) << "size " << n;

        // Backward of forward is N times the input, in both layouts.
        for (int layout : { 0, 1 })
        {
            // Each layout has to go back with the flag it was made with; the two place the same
            // numbers differently.
            const auto back = transformed (setup.get(), layout == 0 ? unordered : ordered, 1, layout);
            double error = 0.0;
            for (int t = 0; t < n; ++t)
                error = std::max (error, std::abs (back[static_cast<size_t> (t)] / n - x[static_cast<size_t> (t)]));
            EXPECT_LE (error, 1e-13) << "size " << n << " layout " << layout;
        }
    }
}

TEST_P (FFTInstructionSets, TwoLaneTransformEqualsTwoPlainOnes)
{
    for (int n : { 2, 4, 6, 8, 30, 256, 480, 960, 1800, 1920, 3840 })
    {
        SetupPointer<double> plain (createFFTSetup (n));
        SetupPointer<S_Sample> twoLane (createFFTSetup<S_Sample> (n));
        const auto left = randomSignal (n, 11u * static_cast<unsigned> (n));
        const auto right = randomSignal (n, 13u * static_cast<unsigned> (n));
        const auto leftSpectrum = transformed (plain.get(), left, 0, 1);
        const auto rightSpectrum = transformed (plain.get(), right, 0, 1);

        std::vector<S_Sample> in (static_cast<size_t> (n)), out (static_cast<size_t> (n)), work (static_cast<size_t> (n));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = S_Sample (left[i], right[i]);
        fftTransform2Lane (twoLane.get(), in.data(), out.data(), work.data());

        // Taken from the larger of the two spectra, since one vector holds a value of each.
        const double tolerance = 1e-14 * std::max (largestMagnitude (leftSpectrum), largestMagnitude (rightSpectrum));
        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_NEAR (out[i].left(), leftSpectrum[i], tolerance) << n << " at " << i;
            ASSERT_NEAR (out[i].right(), rightSpectrum[i], tolerance) << n << " at " << i;
        }

        // A signal only in lane 1 leaves lane 0 all zero.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = S_Sample (0.0, right[i]);
        fftTransform2Lane (twoLane.get(), in.data(), in.data(), nullptr);
        for (size_t i = 0; i < in.size(); ++i)
        {
            // Exact zero, not a tolerance: if the lanes were mixed and separated again, rounding
            // would leave a small remainder here.
            ASSERT_EQ (in[i].left(), 0.0) << n << " at " << i;
            ASSERT_NEAR (in[i].right(), rightSpectrum[i], tolerance) << n << " at " << i;
        }

        // Backward of the two-lane forward returns N times both lanes.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = S_Sample (left[i], right[i]);
        // Both steps use the unordered layout. The second one works in place and without a work
        // buffer, so the round trip also covers that combination.
        fftTransform (twoLane.get(), in.data(), out.data(), work.data(), 0, 0);
        fftTransform (twoLane.get(), out.data(), out.data(), nullptr, 1, 0);
        for (size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_NEAR (out[i].left() / n, left[i], 1e-13) << n << " at " << i;
            ASSERT_NEAR (out[i].right() / n, right[i], 1e-13) << n << " at " << i;
        }
    }
}

TEST_P (FFTInstructionSets, TwoLaneTransformsInEveryLayoutAndDirectionEqualThePlainOnes)
{
    // Sizes with and without a factor 8 and 32, with odd and even factor counts of their halves
    // and quarters, in place and out of place.
    for (int n : { 6, 8, 16, 40, 96, 250, 256, 480, 512, 1800, 1920 })
    {
        SetupPointer<double> plain (createFFTSetup (n));
        SetupPointer<S_Sample> twoLane (createFFTSetup<S_Sample> (n));
        const auto left = randomSignal (n, 17u * static_cast<unsigned> (n));
        const auto right = randomSignal (n, 19u * static_cast<unsigned> (n));
        std::vector<S_Sample> in (static_cast<size_t> (n));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = S_Sample (left[i], right[i]);

        // The same random numbers serve as a signal going forward and as a spectrum going
        // backward. That works because n real values in either layout describe a full spectrum of
        // a real signal of even length.
        for (int direction : { 0, 1 })
            for (int ordered : { 0, 1 })
            {
                const auto leftResult = transformed (plain.get(), left, direction, ordered);
                const auto rightResult = transformed (plain.get(), right, direction, ordered);
                const double tolerance = 1e-14 * std::max (largestMagnitude (leftResult), largestMagnitude (rightResult));

                std::vector<S_Sample> out (in.size()), work (in.size()), inPlace = in;
                fftTransform (twoLane.get(), in.data(), out.data(), work.data(), direction, ordered);
                fftTransform (twoLane.get(), inPlace.data(), inPlace.data(), work.data(), direction, ordered);
                for (size_t i = 0; i < out.size(); ++i)
                {
                    ASSERT_NEAR (out[i].left(), leftResult[i], tolerance) << n << " direction " << direction << " ordered " << ordered << " at " << i;
                    ASSERT_NEAR (out[i].right(), rightResult[i], tolerance) << n << " direction " << direction << " ordered " << ordered << " at " << i;
                    // In place and out of place take the same arithmetic through different
                    // buffers, so not even rounding may differ. A tolerance here could hide input
                    // that was overwritten too early.
                    ASSERT_EQ (inPlace[i].left(), out[i].left()) << n << " direction " << direction << " ordered " << ordered << " at " << i;
                    ASSERT_EQ (inPlace[i].right(), out[i].right()) << n << " direction " << direction << " ordered " << ordered << " at " << i;
                }
            }
    }
}

TEST_P (FFTInstructionSets, KnownSpectra)
{
    SetupPointer<double> setup (createFFTSetup (8));

    // A unit impulse at n = 0 has Re X_k = 1 and Im X_k = 0 everywhere.
    const std::vector<double> impulse { 1, 0, 0, 0, 0, 0, 0, 0 };
    // Unordered this reads as DC 1, the pairs (1, 0) for bins 1 to 3, then bin 4 as the last 1.
    // Ordered, bin 4 moves up to the second place and the pairs follow.
    EXPECT_EQ (transformed (setup.get(), impulse, 0, 0), (std::vector<double> { 1, 1, 0, 1, 0, 1, 0, 1 }));
    EXPECT_EQ (transformed (setup.get(), impulse, 0, 1), (std::vector<double> { 1, 1, 1, 0, 1, 0, 1, 0 }));

    // Eight ones: 8 at DC, nothing else.
    const auto ones = transformed (setup.get(), std::vector<double> (8, 1.0), 0, 1);
    EXPECT_DOUBLE_EQ (ones[0], 8.0);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_NEAR (ones[i], 0.0, 1e-15) << i;

    // cos(2 pi n / 8): Re X_1 = 4 is the third element ordered, the second unordered.
    std::vector<double> cosine (8);
    for (size_t t = 0; t < 8; ++t)
        cosine[t] = std::cos (2.0 * 3.141592653589793 * static_cast<double> (t) / 8.0);
    // A cosine of amplitude 1 splits into two halves of N / 2 = 4, at bin 1 and its mirror image,
    // bin 7. The mirror isn't stored, as it follows from bin 1 for a real signal.
    const auto ordered = transformed (setup.get(), cosine, 0, 1);
    const auto unordered = transformed (setup.get(), cosine, 0, 0);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (ordered[i], i == 2 ? 4.0 : 0.0, 1e-14) << i;
        EXPECT_NEAR (unordered[i], i == 1 ? 4.0 : 0.0, 1e-14) << i;
    }
}

TEST_P (FFTInstructionSets, InPlaceAndWithoutWorkBufferMatchOutOfPlace)
{
    // Odd and even factor counts (of the size and of its quarter) take different first buffers;
    // 10240 needs a heap temporary.
    for (int n : { 4, 8, 12, 30, 96, 256, 480, 512, 960, 1920, 10240 })
    {
        SetupPointer<double> setup (createFFTSetup (n));
        const auto x = randomSignal (n, 3u * static_cast<unsigned> (n));
        for (int direction : { 0, 1 })
            for (int ordered : { 0, 1 })
            {
                // x stays untouched for all four combinations, and inPlace gets its own copy. The
                // three results are compared exactly, since a different buffer must not change a
                // single operation.
                std::vector<double> expected (x.size()), work (x.size()), inPlace = x, noWork (x.size());
                fftTransform (setup.get(), x.data(), expected.data(), work.data(), direction, ordered);
                fftTransform (setup.get(), inPlace.data(), inPlace.data(), work.data(), direction, ordered);
                fftTransform (setup.get(), x.data(), noWork.data(), nullptr, direction, ordered);
                EXPECT_EQ (inPlace, expected) << n << " direction " << direction << " ordered " << ordered;
                EXPECT_EQ (noWork, expected) << n << " direction " << direction << " ordered " << ordered;
            }
    }
}

TEST_P (FFTInstructionSets, MultiplyAccumulateIsCircularConvolution)
{
    for (int n : { 2, 16, 480, 1920 })
    {
        SetupPointer<double> setup (createFFTSetup (n));
        const auto x = randomSignal (n, 21u * static_cast<unsigned> (n));
        const auto y = randomSignal (n, 23u * static_cast<unsigned> (n));
        const auto z = randomSignal (n, 29u * static_cast<unsigned> (n));
        const auto xSpectrum = transformed (setup.get(), x, 0, 0);
        const auto ySpectrum = transformed (setup.get(), y, 0, 0);
        const auto zSpectrum = transformed (setup.get(), z, 0, 0);

        std::vector<double> accumulated (static_cast<size_t> (n), 0.0);
        // The spectra stay in the unordered layout that the product works on, and the way back
        // uses the same one. The factor 1 / n makes up for the transforms, which return n times
        // the signal after going forward and back.
        fftZConvolveAccumulate (setup.get(), xSpectrum.data(), ySpectrum.data(), accumulated.data(), 1.0 / n);
        const auto once = transformed (setup.get(), accumulated, 1, 0);
        // Adds to the first product instead of replacing it; transformed worked on a copy, so the
        // sum is still there. One backward transform then yields both convolutions added up, which
        // is what lets a convolver sum several spectra first.
        fftZConvolveAccumulate (setup.get(), xSpectrum.data(), zSpectrum.data(), accumulated.data(), 1.0 / n);
        const auto twice = transformed (setup.get(), accumulated, 1, 0);

        for (int t = 0; t < n; ++t)
        {
            double xy = 0.0, xz = 0.0;
            for (int j = 0; j < n; ++j)
            {
                // Adding n before the remainder keeps the index from going negative: for n = 16, t
                // = 0 and j = 1 it is 15, the wrap that makes the convolution circular.
                xy += x[static_cast<size_t> (j)] * y[static_cast<size_t> ((t - j + n) % n)];
                xz += x[static_cast<size_t> (j)] * z[static_cast<size_t> ((t - j + n) % n)];
            }
            ASSERT_NEAR (once[static_cast<size_t> (t)], xy, 1e-12 * n) << n << " at " << t;
            ASSERT_NEAR (twice[static_cast<size_t> (t)], xy + xz, 1e-12 * n) << n << " at " << t;
        }
    }
}

TEST_P (FFTInstructionSets, ProductIsTheAccumulationIntoZerosBitForBit)
{
    for (int n : { 2, 16, 480, 512 })
    {
        SetupPointer<double> setup (createFFTSetup (n));
        auto a = randomSignal (n, 31u * static_cast<unsigned> (n));
        const auto b = randomSignal (n, 37u * static_cast<unsigned> (n));
        a[0] = -0.0; // a product of -0 comes out as the accumulation into zeros makes it: +0

        // The product buffer starts with 123 so that a value left unwritten, or added to instead
        // of replaced, shows up in the comparison.
        std::vector<double> accumulated (static_cast<size_t> (n), 0.0), product (static_cast<size_t> (n), 123.0);
        fftZConvolveAccumulate (setup.get(), a.data(), b.data(), accumulated.data(), 1.0 / n);
        fftZConvolve (setup.get(), a.data(), b.data(), product.data(), 1.0 / n);
        // Bytes are compared because == treats -0 and +0 as equal and would miss the case set up
        // above.
        EXPECT_EQ (std::memcmp (accumulated.data(), product.data(), sizeof (double) * static_cast<size_t> (n)), 0) << n;

        // Two lanes: each lane as the plain product, bit for bit.
        SetupPointer<S_Sample> twoLane (createFFTSetup<S_Sample> (n));
        std::vector<S_Sample> a2, b2, twoLaneAccumulated (static_cast<size_t> (n)), twoLaneProduct (static_cast<size_t> (n), S_Sample (7.0));
        for (size_t i = 0; i < static_cast<size_t> (n); ++i)
        {
            // The factors are swapped between the lanes, so the left one computes a * b and the
            // right one b * a. The plain reference for the right lane is made with its arguments
            // in that same order.
            a2.emplace_back (a[i], b[i]);
            b2.emplace_back (b[i], a[i]);
        }
        fftZConvolveAccumulate (twoLane.get(), a2.data(), b2.data(), twoLaneAccumulated.data(), 1.0 / n);
        fftZConvolve (twoLane.get(), a2.data(), b2.data(), twoLaneProduct.data(), 1.0 / n);
        std::vector<double> swapped (static_cast<size_t> (n), 0.0);
        fftZConvolveAccumulate (setup.get(), b.data(), a.data(), swapped.data(), 1.0 / n);
        for (size_t i = 0; i < static_cast<size_t> (n); ++i)
        {
            ASSERT_EQ (std::memcmp (&twoLaneAccumulated[i], &twoLaneProduct[i], sizeof (S_Sample)), 0) << n << " at " << i;
            ASSERT_NEAR (twoLaneProduct[i].left(), accumulated[i], 1e-15) << n << " at " << i;
            ASSERT_NEAR (twoLaneProduct[i].right(), swapped[i], 1e-15) << n << " at " << i;
        }
    }
}

// Creates both runs of each TEST_P above. The last argument supplies the end of the test name, so
// a failure tells which instruction set it belongs to, as in KnownSpectra/AVX2.
INSTANTIATE_TEST_SUITE_P (FFT, FFTInstructionSets,
                          ::testing::Values (FFTInstructionSet::baseline, FFTInstructionSet::avx2),
                          [] (const auto& testParameter) { return testParameter.param == FFTInstructionSet::avx2 ? "AVX2" : "SSE2"; });

TEST (FFTSize, SmallestSizeForACount)
{
    struct Case { unsigned g; unsigned size; };
    // Below 32 the listed answers are the next power of two above g, so 2 gives 4 and 16 gives 32.
    // From 32 on a fitting g is its own answer, as with 32 and 960. Otherwise the next multiple of
    // 32 without larger prime factors is taken: 441 passes over 448 = 64 * 7 and gets 480, and 882
    // passes over 896 and 928 and gets 960.
    const Case cases[] = {
        { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 4 }, { 16, 32 }, { 20, 32 }, { 31, 32 }, { 32, 32 }, { 33, 64 },
        { 221, 256 }, { 257, 288 }, { 441, 480 }, { 882, 960 }, { 960, 960 }, { 1764, 1920 }, { 3528, 3840 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (smallestFFTSizeFor (c.g), c.size) << c.g;

    // Every answer from 32 on is a multiple of 32 with factors 2, 3 and 5, and no such number lies
    // between g and it.
    for (unsigned g = 32; g < 5000; ++g)
    {
        const unsigned size = smallestFFTSizeFor (g);
        ASSERT_GE (size, g);
        ASSERT_EQ (size % 32, 0u) << g;
        ASSERT_TRUE (hasOnlyFactors235 (static_cast<int> (size))) << g;
        // Starts at g rounded up to a multiple of 32 and tries each candidate below the answer.
        // For g = 221 that is 224 alone, which has the factor 7, so 256 is right. If g itself
        // fits, the loop doesn't run.
        for (unsigned m = (g + 31) / 32 * 32; m < size; m += 32)
            ASSERT_FALSE (hasOnlyFactors235 (static_cast<int> (m))) << g << " skips " << m;
    }
}
