/*
 * Transforms data whose length is a product of 2, 3 and 5, and multiplies the resulting spectra,
 * for plain doubles and for two-lane S_Sample values. createFFTSetup() factorises the length and
 * fills the twiddle table; the transform and convolution calls then read that setup until
 * destroyFFTSetup() frees it. The passes are built twice, in the namespaces baseline and avx2, and
 * each call picks one through a process-wide atomic selection. A transform uses the caller's work
 * buffer or, given null, a temporary of its own.
 */
#include "dsp/FFT.h"

#include <immintrin.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

//==============================================================================
void* alignedCalloc (std::size_t bytes) noexcept
{
    // Without this check the sum below could wrap around and yield a block far smaller than asked
    // for.
    if (bytes > static_cast<std::size_t> (-1) - 64)
        return nullptr;

    // The 64 extra bytes cover the largest shift the alignment can cause. The block comes back
    // zeroed.
    void* raw = std::calloc (bytes + 64, 1);
    if (raw == nullptr)
        return nullptr;

    // The next multiple of 64 strictly above the allocator's address leaves at least 8 bytes
    // in front of the block for that address.
    auto address = reinterpret_cast<std::uintptr_t> (raw);
    // An address of 1008 becomes 1072 and rounds down to 1024, leaving 16 bytes in front; 1024 is
    // already aligned and still moves on to 1088.
    auto aligned = (address + 64) & ~static_cast<std::uintptr_t> (63);
    reinterpret_cast<void**> (aligned)[-1] = raw;
    return reinterpret_cast<void*> (aligned);
}

void alignedFree (void* block) noexcept
{
    // Reads the allocator's address from just before the block, so this works only for blocks from
    // alignedCalloc(). Null is ignored.
    if (block != nullptr)
        std::free (static_cast<void**> (block)[-1]);
}

//==============================================================================
namespace
{
// Factor table: trial factors 4, 2, 3, 5, each taken as often as it divides; a factor 2 goes to
// the front. Returns false when something other than 2, 3 and 5 remains.
bool factorise (int n, int* ifac)
{
    // Taking 4 before 2 leaves at most one factor 2. For 480 the factors end up as 2, 4, 4, 3, 5.
    static constexpr int trialFactors[] = { 4, 2, 3, 5 };
    int nl = n;
    int nf = 0;
    for (int trial : trialFactors)
    {
        while (nl != 1 && nl % trial == 0)
        {
            ++nf;
            ifac[nf + 1] = trial;
            nl /= trial;
            if (trial == 2 && nf != 1)
            {
                // Shifts the earlier factors up one place, from the back so that none is
                // overwritten. For 8 the list 4, 2 becomes 2, 4.
                for (int i = nf; i >= 2; --i)
                    ifac[i + 1] = ifac[i];
                ifac[2] = 2;
            }
        }
    }
    // The layout the other code relies on: the length, the number of factors, then the factors
    // from index 2.
    ifac[0] = n;
    ifac[1] = nf;
    // For 14 the loop finds just the 2 and leaves 7, so the product is 2 and the length is
    // rejected.
    int product = 1;
    for (int i = 0; i < nf; ++i)
        product *= ifac[i + 2];
    return product == n;
}

template <typename T>
void fillTwiddles (const int* ifac, int n, T* wa)
{
    constexpr double twoPi = 6.283185307179586;
    // The table fits in n elements: a stage takes n / l1 - n / l2 of them, which adds up to n
    // minus the last factor. For 16 = 4 * 4 that is 12.
    const double argh = twoPi / static_cast<double> (n);
    const int nf = ifac[1];
    int is = 0;
    int l1 = 1;
    // Stops before the last factor, where ido would be 1 and there is nothing to store.
    for (int k1 = 1; k1 < nf; ++k1)
    {
        const int ip = ifac[k1 + 1];
        const int l2 = l1 * ip;
        const int ido = n / l2;
        for (int j = 1; j < ip; ++j)
        {
            // Each angle is computed directly in double precision instead of being built up by
            // additions, so rounding errors do not accumulate along the table.
            const double argld = static_cast<double> (j * l1) * argh;
            for (int fi = 1; fi <= (ido - 1) / 2; ++fi)
            {
                wa[is + 2 * fi - 2] = T (std::cos (fi * argld));
                wa[is + 2 * fi - 1] = T (std::sin (fi * argld));
            }
            is += ido;
        }
        l1 = l2;
    }
}


//==============================================================================
// The radix passes, once for the SSE2 baseline that every x86-64 has and once for AVX2 with FMA.
// Complex values are loaded in split form: one register of real parts, one of imaginary parts.
constexpr double sqrtHalf = 0.7071067811865475244;
constexpr double sqrtTwo = 1.4142135623730950488;
constexpr double cosThird = -0.5;                         // cos(2 pi / 3)
constexpr double sinThird = 0.86602540378443864676;       // sin(2 pi / 3)
constexpr double cosFifth = 0.30901699437494742410;       // cos(2 pi / 5)
constexpr double sinFifth = 0.95105651629515357212;       // sin(2 pi / 5)
constexpr double cosTwoFifths = -0.80901699437494742410;  // cos(4 pi / 5)
constexpr double sinTwoFifths = 0.58778525229247312917;   // sin(4 pi / 5)

// PacksFor<T> names, per instruction set, how the passes load several values of element type T
// at once: Wide and Narrow take consecutive complex values along one partial transform, Across
// takes the same value of neighbouring partial transforms, used where those are at most
// longestAcross long (too short to fill a register along them).
namespace baseline
{
#include "dsp/FFTDoublePacks.inc"

// Declared ahead of the passes because its specialisations follow them. Each namespace has its own
// PacksFor and its own copy of the passes, which is how one source is compiled for two instruction
// sets.
template <typename T> struct PacksFor;
#include "dsp/FFTRadixPasses.inc"
template <> struct PacksFor<double>
{
    using Wide = DoublePack2;
    using Narrow = DoublePack2;
    using Across = DoubleAcross2;
    static constexpr int longestAcross = 8;
};
template <> struct PacksFor<S_Sample>
{
    using Wide = ScalarPack<S_Sample>;
    using Narrow = ScalarPack<S_Sample>;
    using Across = ScalarPack<S_Sample>;
    // A limit of 0 rules out the Across pack: one S_Sample already fills an SSE2 register.
    static constexpr int longestAcross = 0;
};

// With Accumulate false, ab is not read: the result is that of accumulating into zeros.
template <bool Accumulate, typename T>
void zConvolve (int n, const T* a, const T* b, T* ab, double scaling)
{
    // Adds to zero instead of assigning, so a product of -0.0 comes out as 0.0, exactly as if ab
    // had been cleared first.
    const auto add = [] (T& target, T value) { target = (Accumulate ? target : T()) + value; };
    // For an even n the first and last elements are treated as purely real and the ones between as
    // complex pairs. With n = 8, elements 0 and 7 are plain products and the pairs are (1, 2), (3,
    // 4) and (5, 6).
    add (ab[0], a[0] * b[0] * scaling);
    add (ab[n - 1], a[n - 1] * b[n - 1] * scaling);
    for (int i = 1; i < n - 1; i += 2)
    {
        // All four parts are read before the first write, so the imaginary result stays correct
        // when ab is the same array as a or b.
        const T ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        add (ab[i], (ar * br - ai * bi) * scaling);
        add (ab[i + 1], (ai * br + ar * bi) * scaling);
    }
}

} // namespace baseline

#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2
{
#include "dsp/FFTDoublePacks.inc"

struct Double4 { __m256d v; };
inline Double4 operator+ (Double4 a, Double4 b) { return { _mm256_add_pd (a.v, b.v) }; }
inline Double4 operator- (Double4 a, Double4 b) { return { _mm256_sub_pd (a.v, b.v) }; }
inline Double4 operator* (Double4 a, Double4 b) { return { _mm256_mul_pd (a.v, b.v) }; }
inline Double4 operator* (double a, Double4 b) { return { _mm256_mul_pd (_mm256_set1_pd (a), b.v) }; }
inline Double4 operator* (Double4 a, double b) { return { _mm256_mul_pd (a.v, _mm256_set1_pd (b)) }; }
// Subtracts from zero, so 0.0 stays 0.0 and does not turn into -0.0.
inline Double4 operator- (Double4 a) { return { _mm256_sub_pd (_mm256_setzero_pd(), a.v) }; }

// Four complex doubles; inside the registers they sit in the order 0, 2, 1, 3, which the
// twiddles share because they are loaded the same way.
struct DoublePack4
{
    using V = Double4;
    static constexpr int W = 4;
    // Turns the elements 0, 1, 2, 3 into 2, 3, 0, 1: two complex values trade places while each
    // keeps its real part in front.
    static __m256d swapHalves (__m256d x) { return _mm256_permute4x64_pd (x, 0x4e); }
    static void load (const double* p, V& re, V& im)
    {
        const __m256d a = _mm256_loadu_pd (p), b = _mm256_loadu_pd (p + 4);
        // Unpacking works within each half of the register, so r0 i0 r1 i1 and r2 i2 r3 i3 give r0
        // r2 r1 r3. Restoring the natural order would cost another shuffle, and store() undoes
        // this one by unpacking again.
        re = { _mm256_unpacklo_pd (a, b) };
        im = { _mm256_unpackhi_pd (a, b) };
    }
    static void store (double* p, V re, V im)
    {
        _mm256_storeu_pd (p, _mm256_unpacklo_pd (re.v, im.v));
        _mm256_storeu_pd (p + 4, _mm256_unpackhi_pd (re.v, im.v));
    }
    static void loadMirrored (const double* p, V& re, V& im)
    {
        // Walks downwards from p: the complex values at p, p - 2, p - 4 and p - 6 count as 0 to 3
        // and land in the same 0, 2, 1, 3 order as in load(). The lowest address read is p - 6.
        const __m256d a = swapHalves (_mm256_loadu_pd (p - 2)), b = swapHalves (_mm256_loadu_pd (p - 6));
        re = { _mm256_unpacklo_pd (a, b) };
        im = { _mm256_unpackhi_pd (a, b) };
    }
    static void storeMirrored (double* p, V re, V im)
    {
        _mm256_storeu_pd (p - 2, swapHalves (_mm256_unpacklo_pd (re.v, im.v)));
        _mm256_storeu_pd (p - 6, swapHalves (_mm256_unpackhi_pd (re.v, im.v)));
    }
    static void twiddle (const double* p, V& wr, V& wi) { load (p, wr, wi); }
};

// Two complex stereo samples: the real parts of both in one register, the imaginary parts in
// another. Inserting and extracting halves costs less than shuffling whole registers.
struct SamplePack2
{
    using V = Double4;
    static constexpr int W = 2;
    // An aligned load and store: S_Sample arrays have to start on a 16-byte boundary or this
    // faults.
    static __m128d half (const S_Sample* p) { return _mm_load_pd (reinterpret_cast<const double*> (p)); }
    static void half (S_Sample* p, __m128d x) { _mm_store_pd (reinterpret_cast<double*> (p), x); }
    static __m256d join (__m128d low, __m128d high) { return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1); }
    static void load (const S_Sample* p, V& re, V& im)
    {
        // Pointers count in S_Sample steps, so the real parts of the two values are at p and p + 2
        // and the imaginary parts at p + 1 and p + 3. Each half holds both stereo lanes of one
        // part.
        re = {join (half (p), half (p + 2))};
        im = {join (half (p + 1), half (p + 3))};
    }
    static void store (S_Sample* p, V re, V im)
    {
        half (p, _mm256_castpd256_pd128 (re.v));
        half (p + 1, _mm256_castpd256_pd128 (im.v));
        half (p + 2, _mm256_extractf128_pd (re.v, 1));
        half (p + 3, _mm256_extractf128_pd (im.v, 1));
    }
    static void loadMirrored (const S_Sample* p, V& re, V& im)
    {
        // The second complex value lies below the first, at p - 2 and p - 1; real and imaginary
        // parts keep their order.
        re = {join (half (p), half (p - 2))};
        im = {join (half (p + 1), half (p - 1))};
    }
    static void storeMirrored (S_Sample* p, V re, V im)
    {
        half (p, _mm256_castpd256_pd128 (re.v));
        half (p + 1, _mm256_castpd256_pd128 (im.v));
        half (p - 2, _mm256_extractf128_pd (re.v, 1));
        half (p - 1, _mm256_extractf128_pd (im.v, 1));
    }
    static void twiddle (const S_Sample* p, V& wr, V& wi) { load (p, wr, wi); }
};

// The same stereo element of two partial transforms that lie a stride apart: no shuffles at all.
struct SampleAcross2
{
    using V = Double4;
    static constexpr int W = 1;
    static constexpr int K = 2;
    // Unlike the packs with static functions, this one carries state: the distance in S_Sample
    // elements between the two transforms, which may differ between reading and writing.
    int inputStride, outputStride;
    static __m128d half (const S_Sample* p) { return _mm_load_pd (reinterpret_cast<const double*> (p)); }
    static void half (S_Sample* p, __m128d x) { _mm_store_pd (reinterpret_cast<double*> (p), x); }
    V one (const S_Sample* p) const
    {
        return { _mm256_insertf128_pd (_mm256_castpd128_pd256 (half (p)), half (p + inputStride), 1) };
    }
    void one (S_Sample* p, V value) const
    {
        half (p, _mm256_castpd256_pd128 (value.v));
        half (p + outputStride, _mm256_extractf128_pd (value.v, 1));
    }
    void load (const S_Sample* p, V& re, V& im) const { re = one (p); im = one (p + 1); }
    void store (S_Sample* p, V re, V im) const { one (p, re); one (p + 1, im); }
    // One complex value per transform leaves nothing to reverse, so the mirrored forms are the
    // plain ones.
    void loadMirrored (const S_Sample* p, V& re, V& im) const { load (p, re, im); }
    void storeMirrored (S_Sample* p, V re, V im) const { store (p, re, im); }
    static void twiddle (const S_Sample* p, V& wr, V& wi)
    {
        // Both transforms stand at the same position and need the same twiddle, so its two lanes
        // are repeated in both halves.
        wr = { _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (p)) };
        wi = { _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (p + 1)) };
    }
};

template <typename T> struct PacksFor;
#include "dsp/FFTRadixPasses.inc"
template <> struct PacksFor<double>
{
    using Wide = DoublePack4;
    using Narrow = DoublePack2;
    using Across = DoubleAcross2;
    static constexpr int longestAcross = 8;
};
template <> struct PacksFor<S_Sample>
{
    using Wide = SamplePack2;
    using Narrow = ScalarPack<S_Sample>;
    using Across = SampleAcross2;
    // So high that practical lengths stay below it and qualify for the Across pack, which needs no
    // shuffles.
    static constexpr int longestAcross = 1 << 30;
};

// Two complex products per register, in the interleaved layout: no shuffles across halves.
// With Accumulate false, ab is not read: the result is that of accumulating into zeros.
template <bool Accumulate>
void zConvolveAVX2 (int n, const double* a, const double* b, double* ab, double scaling)
{
    const auto add = [] (double& target, double value) { target = (Accumulate ? target : 0.0) + value; };
    add (ab[0], a[0] * b[0] * scaling);
    add (ab[n - 1], a[n - 1] * b[n - 1] * scaling);
    const __m256d scale = _mm256_set1_pd (scaling);
    int i = 1;
    // The four elements i to i + 3 must end before the real value at n - 1. With n = 16 the vector
    // loop starts at 1, 5 and 9, and the pair at 13 is left for the loop below.
    for (; i + 3 <= n - 2; i += 4)
    {
        const __m256d va = _mm256_loadu_pd (a + i), vb = _mm256_loadu_pd (b + i);
        const __m256d realParts = _mm256_movedup_pd (vb);          // br br
        const __m256d imaginaryParts = _mm256_permute_pd (vb, 0xf); // bi bi
        const __m256d swapped = _mm256_permute_pd (va, 0x5);        // ai ar
        // Subtracts in even positions and adds in odd ones, which is the sign pattern of a complex
        // product. For (1 + 2i)(3 + 4i) the real part is 3 - 8 = -5 and the imaginary part 6 + 4 =
        // 10.
        const __m256d product = _mm256_fmaddsub_pd (va, realParts, _mm256_mul_pd (swapped, imaginaryParts));
        const __m256d previous = Accumulate ? _mm256_loadu_pd (ab + i) : _mm256_setzero_pd();
        // The fused multiply-add rounds once where the baseline rounds twice, so the two
        // instruction sets may differ in the last bits.
        _mm256_storeu_pd (ab + i, _mm256_fmadd_pd (product, scale, previous));
    }
    // Picks up the pair that does not fill a register.
    for (; i < n - 1; i += 2)
    {
        const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        add (ab[i], (ar * br - ai * bi) * scaling);
        add (ab[i + 1], (ai * br + ar * bi) * scaling);
    }
}

// One complex two-lane value per register: (re left, re right, im left, im right).
template <bool Accumulate>
void zConvolveAVX2 (int n, const S_Sample* a, const S_Sample* b, S_Sample* ab, double scaling)
{
    const auto add = [] (S_Sample& target, S_Sample value) { target = (Accumulate ? target : S_Sample()) + value; };
    add (ab[0], a[0] * b[0] * scaling);
    add (ab[n - 1], a[n - 1] * b[n - 1] * scaling);
    const __m256d scale = _mm256_set1_pd (scaling);
    // _mm256_set_pd() lists the highest element first, so the two -0.0 values land in the low
    // half, which holds the real parts.
    const __m256d negateRealHalf = _mm256_set_pd (0.0, 0.0, -0.0, -0.0);
    const auto* pa = reinterpret_cast<const double*> (a);
    const auto* pb = reinterpret_cast<const double*> (b);
    auto* pab = reinterpret_cast<double*> (ab);
    // One complex value fills a register, so no scalar loop is needed after this one. The index
    // counts S_Sample elements, hence the factor 2 in the double offsets.
    for (int i = 1; i < n - 1; i += 2)
    {
        const __m256d va = _mm256_loadu_pd (pa + 2 * i), vb = _mm256_loadu_pd (pb + 2 * i);
        const __m256d realParts = _mm256_permute2f128_pd (vb, vb, 0x00);      // br br
        const __m256d imaginaryParts = _mm256_permute2f128_pd (vb, vb, 0x11); // bi bi
        const __m256d swapped = _mm256_permute2f128_pd (va, va, 0x01);        // ai ar
        // Here the sign changes per half and not per element, so fmaddsub does not fit. Flipping
        // the sign bits of the low half turns ai * bi into -(ai * bi) and leaves ar * bi as it is.
        const __m256d cross = _mm256_xor_pd (_mm256_mul_pd (swapped, imaginaryParts), negateRealHalf);
        const __m256d product = _mm256_fmadd_pd (va, realParts, cross);
        const __m256d previous = Accumulate ? _mm256_loadu_pd (pab + 2 * i) : _mm256_setzero_pd();
        _mm256_storeu_pd (pab + 2 * i, _mm256_fmadd_pd (product, scale, previous));
    }
}
} // namespace avx2
#pragma GCC pop_options

bool processorHasAVX2() noexcept
{
    // The first call can come from a static initialiser, possibly before the runtime has gathered
    // the processor's features itself.
    __builtin_cpu_init();
    // Both features are required because the avx2 namespace is compiled with both enabled.
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

std::atomic<int>& selectedInstructionSet() noexcept
{
    // A function-local static is initialised once, on first use, even with several threads
    // arriving together, so static initialisers elsewhere can already run transforms.
    static std::atomic<int> selected { static_cast<int> (processorHasAVX2() ? FFTInstructionSet::avx2
                                                                            : FFTInstructionSet::baseline) };
    return selected;
}

bool useAVX2() noexcept
{
    // Relaxed order is enough because the value stands alone: no other data is published through
    // it.
    return selectedInstructionSet().load (std::memory_order_relaxed) == static_cast<int> (FFTInstructionSet::avx2);
}

template <typename T>
void transform (const FFTSetup<T>* setup, const T* input, T* output, T* work, bool forward, bool ordered)
{
    // The instruction set is read once per transform, so a change made meanwhile takes effect from
    // the next call and never halfway through one.
    const auto run = [&] (T* workBuffer) {
        if (useAVX2())
            avx2::transformWithWork (*setup, input, output, workBuffer, forward, ordered);
        else
            baseline::transformWithWork (*setup, input, output, workBuffer, forward, ordered);
    };

    if (work != nullptr)
    {
        run (work);
        return;
    }

    // Small temporaries live on the stack; large ones on the heap, never near the stack's limits.
    constexpr std::size_t stackBytes = 8192;
    // The stack covers up to 1024 doubles or 512 S_Sample values. Beyond that each call allocates
    // and frees, which a caller on an audio thread avoids by passing its own work buffer.
    const std::size_t bytes = sizeof (T) * static_cast<std::size_t> (setup->N);
    if (bytes <= stackBytes)
    {
        // Aligned to 64 bytes like the heap blocks, but not zeroed.
        alignas (64) unsigned char storage[stackBytes];
        run (reinterpret_cast<T*> (storage));
    }
    else
    {
        T* temporary = alignedCalloc<T> (static_cast<std::size_t> (setup->N));
        // Thrown before any pass has run, so output is still untouched.
        if (temporary == nullptr)
            throw std::bad_alloc();
        run (temporary);
        alignedFree (temporary);
    }
}
} // namespace

FFTInstructionSet getFFTInstructionSet() noexcept
{
    return static_cast<FFTInstructionSet> (selectedInstructionSet().load (std::memory_order_relaxed));
}

bool setFFTInstructionSet (FFTInstructionSet instructionSet) noexcept
{
    // Executing AVX2 code on a processor without it would stop the program with an illegal
    // instruction. On refusal the previous selection stays.
    if (instructionSet == FFTInstructionSet::avx2 && ! processorHasAVX2())
        return false;
    // Applies to the whole process. createFFTSetup() does not look at the selection, so existing
    // setups need not be rebuilt after a switch.
    selectedInstructionSet().store (static_cast<int> (instructionSet), std::memory_order_relaxed);
    return true;
}

//==============================================================================
template <typename T>
FFTSetup<T>* createFFTSetup (int N)
{
    // Null is the answer to each failure: a length of 0 or less, a length with a prime factor
    // above 5, and a failed allocation.
    if (N <= 0)
        return nullptr;

    auto* setup = new (std::nothrow) FFTSetup<T>();
    if (setup == nullptr)
        return nullptr;

    setup->N = N;
    setup->Ncvec = N / 2;
    setup->kind = 0;
    if (! factorise (N, setup->ifac))
    {
        destroyFFTSetup (setup);
        return nullptr;
    }

    setup->data = alignedCalloc<T> (static_cast<std::size_t> (N));
    if (setup->data == nullptr)
    {
        // data is null at this point, which alignedFree() accepts.
        destroyFFTSetup (setup);
        return nullptr;
    }
    // Points into the same block as data, so destroyFFTSetup() frees data alone.
    setup->twiddle = setup->data;
    fillTwiddles (setup->ifac, N, setup->twiddle);
    return setup;
}

template <typename T>
void destroyFFTSetup (FFTSetup<T>* setup) noexcept
{
    if (setup == nullptr)
        return;
    alignedFree (setup->data);
    delete setup;
}

// The template bodies are in this source file, so these are the two element types other code can
// link against.
template FFTSetup<double>* createFFTSetup<double> (int);
template FFTSetup<S_Sample>* createFFTSetup<S_Sample> (int);
template void destroyFFTSetup<double> (FFTSetup<double>*) noexcept;
template void destroyFFTSetup<S_Sample> (FFTSetup<S_Sample>*) noexcept;

// A direction of 0 means forward and any other value backward; any nonzero ordered asks for
// ordered output.
void fftTransform (const FFTSetup<double>* setup, const double* input, double* output, double* work,
                  int direction, int ordered)
{
    transform (setup, input, output, work, direction == 0, ordered != 0);
}

void fftTransform (const FFTSetup<S_Sample>* setup, const S_Sample* input, S_Sample* output, S_Sample* work,
                  int direction, int ordered)
{
    transform (setup, input, output, work, direction == 0, ordered != 0);
}

// Fixed to a forward, ordered transform; null for work is allowed here as well.
void fftTransform2Lane (const FFTSetup<S_Sample>* setup, const S_Sample* input, S_Sample* output, S_Sample* work)
{
    transform (setup, input, output, work, true, true);
}

// Adds the scaled product to what ab already holds, so ab must be initialised before the first
// call.
void fftZConvolveAccumulate (const FFTSetup<double>* setup, const double* a, const double* b, double* ab,
                            double scaling)
{
    if (useAVX2())
        avx2::zConvolveAVX2<true> (setup->N, a, b, ab, scaling);
    else
        baseline::zConvolve<true> (setup->N, a, b, ab, scaling);
}

void fftZConvolveAccumulate (const FFTSetup<S_Sample>* setup, const S_Sample* a, const S_Sample* b, S_Sample* ab,
                            double scaling)
{
    if (useAVX2())
        avx2::zConvolveAVX2<true> (setup->N, a, b, ab, scaling);
    else
        baseline::zConvolve<true> (setup->N, a, b, ab, scaling);
}

// Overwrites ab without reading it, so ab may start uninitialised.
void fftZConvolve (const FFTSetup<double>* setup, const double* a, const double* b, double* ab, double scaling)
{
    if (useAVX2())
        avx2::zConvolveAVX2<false> (setup->N, a, b, ab, scaling);
    else
        baseline::zConvolve<false> (setup->N, a, b, ab, scaling);
}

void fftZConvolve (const FFTSetup<S_Sample>* setup, const S_Sample* a, const S_Sample* b, S_Sample* ab, double scaling)
{
    if (useAVX2())
        avx2::zConvolveAVX2<false> (setup->N, a, b, ab, scaling);
    else
        baseline::zConvolve<false> (setup->N, a, b, ab, scaling);
}

unsigned smallestFFTSizeFor (unsigned g) noexcept
{
    if (g == 0)
        return 1;
    if (g > (1u << 30))
        g = 1u << 30; // keeps the result representable

    // Finds the smallest power of two strictly above g, the upper bound the search starts from:
    // 100 gives 128, and 32 gives 64.
    int bitLength = 0;
    while (bitLength < 32 && (static_cast<std::uint64_t> (1) << bitLength) <= g)
        ++bitLength;
    std::uint64_t best = static_cast<std::uint64_t> (1) << bitLength;
    // Small requests take that power of two as it is: 5 gives 8 and 16 gives 32.
    if (g < 32)
        return static_cast<unsigned> (best);

    // Candidates are 32 times further factors of 2, 3 and 5. The best size so far limits all three
    // loops, so each hit shortens the rest of the search: 90 gives 96 and 130 gives 160. The
    // counters are 64 bits wide because multiplying by 5 near the top of the range would overflow
    // 32.
    for (std::uint64_t powerOfTwo = 32; powerOfTwo < best; powerOfTwo *= 2)
        for (std::uint64_t withThrees = powerOfTwo; withThrees < best; withThrees *= 3)
            for (std::uint64_t candidate = withThrees; candidate < best; candidate *= 5)
                if (candidate >= g)
                {
                    best = candidate;
                    // Further factors of 5 would only make the size larger.
                    break;
                }
    return static_cast<unsigned> (best);
}
