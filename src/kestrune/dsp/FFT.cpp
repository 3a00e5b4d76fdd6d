#include "kestrune/dsp/FFT.h"

#include <immintrin.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

//==============================================================================
void* alignedCalloc (std::size_t bytes) noexcept
{
    if (bytes > static_cast<std::size_t> (-1) - 64)
        return nullptr;

    void* raw = std::calloc (bytes + 64, 1);
    if (raw == nullptr)
        return nullptr;

    // The next multiple of 64 strictly above the allocator's address leaves at least 8 bytes
    // in front of the block for that address.
    auto address = reinterpret_cast<std::uintptr_t> (raw);
    auto aligned = (address + 64) & ~static_cast<std::uintptr_t> (63);
    reinterpret_cast<void**> (aligned)[-1] = raw;
    return reinterpret_cast<void*> (aligned);
}

void alignedFree (void* block) noexcept
{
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
                for (int i = nf; i >= 2; --i)
                    ifac[i + 1] = ifac[i];
                ifac[2] = 2;
            }
        }
    }
    ifac[0] = n;
    ifac[1] = nf;
    int product = 1;
    for (int i = 0; i < nf; ++i)
        product *= ifac[i + 2];
    return product == n;
}

// The four-lane transforms take the powers of two as radix-8 passes where they can: with fewer
// passes they make fewer trips through memory. The rest of the table stays as factorise makes it.
bool factoriseForLanes (int n, int* ifac)
{
    if (! factorise (n, ifac))
        return false;
    const int nf = ifac[1];
    int twos = 0, others[15] = {}, otherCount = 0;
    for (int i = 0; i < nf; ++i)
    {
        const int f = ifac[i + 2];
        if (f == 2 || f == 4)
            twos += f == 2 ? 1 : 2;
        else
            others[otherCount++] = f;
    }
    int factors[15] = {}, count = 0;
    int eights = twos / 3;
    if (twos % 3 == 1 && eights > 0)
    {
        --eights;
        factors[count++] = 4;
        factors[count++] = 4;
    }
    else if (twos % 3 != 0)
    {
        factors[count++] = twos % 3 == 1 ? 2 : 4;
    }
    for (int i = 0; i < eights; ++i)
        factors[count++] = 8;
    for (int i = 0; i < otherCount; ++i)
        factors[count++] = others[i];
    ifac[1] = count;
    for (int i = 0; i < count; ++i)
        ifac[i + 2] = factors[i];
    return true;
}

template <typename T>
void fillTwiddles (const int* ifac, int n, T* wa)
{
    constexpr double twoPi = 6.283185307179586;
    const double argh = twoPi / static_cast<double> (n);
    const int nf = ifac[1];
    int is = 0;
    int l1 = 1;
    for (int k1 = 1; k1 < nf; ++k1)
    {
        const int ip = ifac[k1 + 1];
        const int l2 = l1 * ip;
        const int ido = n / l2;
        for (int j = 1; j < ip; ++j)
        {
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


// The rotations of the combining step follow the m twiddles of the shorter transform, on a
// 64-byte boundary.
constexpr int laneRotationsOffset (int m) { return (m + 7) / 8 * 8; }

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
#include "kestrune/dsp/FFTDoublePacks.inc"

template <typename T> struct PacksFor;
#include "kestrune/dsp/FFTRadixPasses.inc"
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
    static constexpr int longestAcross = 0;
};

// With Accumulate false, ab is not read: the result is that of accumulating into zeros.
template <bool Accumulate, typename T>
void zConvolve (int n, const T* a, const T* b, T* ab, double scaling)
{
    const auto add = [] (T& target, T value) { target = (Accumulate ? target : T()) + value; };
    add (ab[0], a[0] * b[0] * scaling);
    add (ab[n - 1], a[n - 1] * b[n - 1] * scaling);
    for (int i = 1; i < n - 1; i += 2)
    {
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
#include "kestrune/dsp/FFTDoublePacks.inc"

struct Double4 { __m256d v; };
inline Double4 operator+ (Double4 a, Double4 b) { return { _mm256_add_pd (a.v, b.v) }; }
inline Double4 operator- (Double4 a, Double4 b) { return { _mm256_sub_pd (a.v, b.v) }; }
inline Double4 operator* (Double4 a, Double4 b) { return { _mm256_mul_pd (a.v, b.v) }; }
inline Double4 operator* (double a, Double4 b) { return { _mm256_mul_pd (_mm256_set1_pd (a), b.v) }; }
inline Double4 operator* (Double4 a, double b) { return { _mm256_mul_pd (a.v, _mm256_set1_pd (b)) }; }
inline Double4 operator- (Double4 a) { return { _mm256_sub_pd (_mm256_setzero_pd(), a.v) }; }

// Four complex doubles; inside the registers they sit in the order 0, 2, 1, 3, which the
// twiddles share because they are loaded the same way.
struct DoublePack4
{
    using V = Double4;
    static constexpr int W = 4;
    static __m256d swapHalves (__m256d x) { return _mm256_permute4x64_pd (x, 0x4e); }
    static void load (const double* p, V& re, V& im)
    {
        const __m256d a = _mm256_loadu_pd (p), b = _mm256_loadu_pd (p + 4);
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
    static __m128d half (const S_Sample* p) { return _mm_load_pd (reinterpret_cast<const double*> (p)); }
    static void half (S_Sample* p, __m128d x) { _mm_store_pd (reinterpret_cast<double*> (p), x); }
    static __m256d join (__m128d low, __m128d high) { return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1); }
    static void load (const S_Sample* p, V& re, V& im)
    {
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
    void loadMirrored (const S_Sample* p, V& re, V& im) const { load (p, re, im); }
    void storeMirrored (S_Sample* p, V re, V im) const { store (p, re, im); }
    static void twiddle (const S_Sample* p, V& wr, V& wi)
    {
        wr = { _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (p)) };
        wi = { _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (p + 1)) };
    }
};

template <typename T> struct PacksFor;
#include "kestrune/dsp/FFTRadixPasses.inc"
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
    static constexpr int longestAcross = 1 << 30;
};

// Four-lane elements: one sample of each of four interleaved signals. The callers' buffers need
// not lie on 32-byte boundaries.
template <> struct ScalarPack<Double4>
{
    using V = Double4;
    static constexpr int W = 1;
    static constexpr int K = 1;
    static V one (const Double4* p) { return { _mm256_loadu_pd (reinterpret_cast<const double*> (p)) }; }
    static void one (Double4* p, V value) { _mm256_storeu_pd (reinterpret_cast<double*> (p), value.v); }
    static void load (const Double4* p, V& re, V& im) { re = one (p); im = one (p + 1); }
    static void store (Double4* p, V re, V im) { one (p, re); one (p + 1, im); }
    static void loadMirrored (const Double4* p, V& re, V& im) { load (p, re, im); }
    static void storeMirrored (Double4* p, V re, V im) { store (p, re, im); }
    // Twiddles are shared by the lanes: one double each, loaded into all four.
    static void twiddle (const double* p, V& wr, V& wi) { wr = { _mm256_broadcast_sd (p) }; wi = { _mm256_broadcast_sd (p + 1) }; }
};
template <> struct PacksFor<Double4>
{
    using Wide = ScalarPack<Double4>;
    using Narrow = ScalarPack<Double4>;
    using Across = ScalarPack<Double4>;
    static constexpr int longestAcross = 0;
};

//==============================================================================
// The four-lane arrangement of a plain transform of n = 4 m points. Lane l of the m four-lane
// values holds the signal x_l[j] = x[4 j + l]; each lane's spectrum Y_l comes out of the passes of
// size m in the unordered layout. With W = e^(-2 pi i / n) and Z_l = W^(l k) Y_l[k]:
//   X[k] = Z0 + Z1 + Z2 + Z3,        X[m + k] = Z0 - i Z1 - Z2 + i Z3,
//   X[2m - k] = conj (Z0 - Z1 + Z2 - Z3),  X[m - k] = conj (Z0 + i Z1 - Z2 - i Z3),
// so each k < m / 2 gives four bins; k = m / 2 gives X[m / 2] and X[3m / 2]. The backward
// transform runs the same step the other way round before its passes.
struct Complex4 { __m256d re, im; };

inline Complex4 operator+ (Complex4 a, Complex4 b) { return { _mm256_add_pd (a.re, b.re), _mm256_add_pd (a.im, b.im) }; }
inline Complex4 operator- (Complex4 a, Complex4 b) { return { _mm256_sub_pd (a.re, b.re), _mm256_sub_pd (a.im, b.im) }; }

inline __m256d reversed (__m256d x) { return _mm256_permute4x64_pd (x, 0x1b); }
inline __m256d negated (__m256d x) { return _mm256_xor_pd (x, _mm256_set1_pd (-0.0)); }

inline void transpose (__m256d& a, __m256d& b, __m256d& c, __m256d& d)
{
    const __m256d t0 = _mm256_unpacklo_pd (a, b), t1 = _mm256_unpackhi_pd (a, b);
    const __m256d t2 = _mm256_unpacklo_pd (c, d), t3 = _mm256_unpackhi_pd (c, d);
    a = _mm256_permute2f128_pd (t0, t2, 0x20);
    b = _mm256_permute2f128_pd (t1, t3, 0x20);
    c = _mm256_permute2f128_pd (t0, t2, 0x31);
    d = _mm256_permute2f128_pd (t1, t3, 0x31);
}

// Four consecutive bins, real and imaginary parts interleaved in memory.
inline Complex4 loadBins (const double* p)
{
    const __m256d a = _mm256_loadu_pd (p), b = _mm256_loadu_pd (p + 4);
    const __m256d low = _mm256_permute2f128_pd (a, b, 0x20), high = _mm256_permute2f128_pd (a, b, 0x31);
    return { _mm256_unpacklo_pd (low, high), _mm256_unpackhi_pd (low, high) };
}

inline void storeBins (double* p, Complex4 x)
{
    const __m256d low = _mm256_unpacklo_pd (x.re, x.im), high = _mm256_unpackhi_pd (x.re, x.im);
    _mm256_storeu_pd (p, _mm256_permute2f128_pd (low, high, 0x20));
    _mm256_storeu_pd (p + 4, _mm256_permute2f128_pd (low, high, 0x31));
}

// Where bin k (0 < k < n / 2) starts in either layout.
inline int binPosition (int k, bool ordered) { return ordered ? 2 * k : 2 * k - 1; }

inline void storeBin (double* out, int n, bool ordered, int k, double re, double im)
{
    if (k == 0)
        out[0] = re;
    else if (2 * k == n)
        out[ordered ? 1 : n - 1] = re;
    else
    {
        out[binPosition (k, ordered)] = re;
        out[binPosition (k, ordered) + 1] = im;
    }
}

inline void loadBin (const double* in, int n, bool ordered, int k, double& re, double& im)
{
    if (k == 0)
    {
        re = in[0];
        im = 0.0;
    }
    else if (2 * k == n)
    {
        re = in[ordered ? 1 : n - 1];
        im = 0.0;
    }
    else
    {
        re = in[binPosition (k, ordered)];
        im = in[binPosition (k, ordered) + 1];
    }
}

// w * z for w = c - i s.
inline Complex4 rotated (const double* cs, Complex4 z)
{
    const __m256d c = _mm256_load_pd (cs), s = _mm256_load_pd (cs + 4);
    return { _mm256_fmadd_pd (c, z.re, _mm256_mul_pd (s, z.im)), _mm256_fnmadd_pd (s, z.re, _mm256_mul_pd (c, z.im)) };
}

// conj (w) * z for w = c - i s.
inline Complex4 rotatedBack (const double* cs, Complex4 z)
{
    const __m256d c = _mm256_load_pd (cs), s = _mm256_load_pd (cs + 4);
    return { _mm256_fmsub_pd (c, z.re, _mm256_mul_pd (s, z.im)), _mm256_fmadd_pd (s, z.re, _mm256_mul_pd (c, z.im)) };
}

inline Complex4 timesI (Complex4 z) { return { negated (z.im), z.re }; }
inline Complex4 conjugated (Complex4 z) { return { z.re, negated (z.im) }; }
inline Complex4 reversed (Complex4 z) { return { reversed (z.re), reversed (z.im) }; }

// Bins k0 .. k0 + 3 of the four quarter spectra, one complex vector over k per lane.
inline void loadQuarterBins (const double* v, int k0, Complex4 (&y)[4])
{
    const auto value = [v] (int index) { return _mm256_loadu_pd (v + 4 * index); };
    __m256d r0 = k0 == 0 ? value (0) : value (2 * k0 - 1), i0 = k0 == 0 ? _mm256_setzero_pd() : value (2 * k0);
    __m256d r1 = value (2 * k0 + 1), i1 = value (2 * k0 + 2);
    __m256d r2 = value (2 * k0 + 3), i2 = value (2 * k0 + 4);
    __m256d r3 = value (2 * k0 + 5), i3 = value (2 * k0 + 6);
    transpose (r0, r1, r2, r3);
    transpose (i0, i1, i2, i3);
    y[0] = { r0, i0 };
    y[1] = { r1, i1 };
    y[2] = { r2, i2 };
    y[3] = { r3, i3 };
}

inline void storeQuarterBins (double* v, int k0, Complex4 (&y)[4])
{
    __m256d r0 = y[0].re, r1 = y[1].re, r2 = y[2].re, r3 = y[3].re;
    __m256d i0 = y[0].im, i1 = y[1].im, i2 = y[2].im, i3 = y[3].im;
    transpose (r0, r1, r2, r3);
    transpose (i0, i1, i2, i3);
    const auto value = [v] (int index, __m256d x) { _mm256_storeu_pd (v + 4 * index, x); };
    if (k0 == 0)
        value (0, r0);
    else
    {
        value (2 * k0 - 1, r0);
        value (2 * k0, i0);
    }
    value (2 * k0 + 1, r1);
    value (2 * k0 + 2, i1);
    value (2 * k0 + 3, r2);
    value (2 * k0 + 4, i2);
    value (2 * k0 + 5, r3);
    value (2 * k0 + 6, i3);
}

inline double laneOf (__m256d x, int lane)
{
    alignas (32) double values[4];
    _mm256_store_pd (values, x);
    return values[lane];
}

// The quarter spectra v (m four-lane values) into the spectrum of n points in either layout.
void combineQuarterSpectra (int n, const double* v, const double* rotations, double* out, bool ordered)
{
    const int m = n / 4;
    for (int k0 = 0; k0 < m / 2; k0 += 4)
    {
        Complex4 z[4];
        loadQuarterBins (v, k0, z);
        const double* w = rotations + 6 * k0;
        z[1] = rotated (w, z[1]);
        z[2] = rotated (w + 8, z[2]);
        z[3] = rotated (w + 16, z[3]);
        const Complex4 p = z[0] + z[2], q = z[0] - z[2], s = z[1] + z[3], t = z[1] - z[3];
        const Complex4 low = p + s;                      // X[k]
        const Complex4 top = conjugated (p - s);         // X[2m - k]
        const Complex4 upper = q - timesI (t);           // X[m + k]
        const Complex4 lower = conjugated (q + timesI (t)); // X[m - k]
        if (k0 != 0)
        {
            storeBins (out + binPosition (k0, ordered), low);
            storeBins (out + binPosition (m + k0, ordered), upper);
            storeBins (out + binPosition (m - k0 - 3, ordered), reversed (lower));
            storeBins (out + binPosition (2 * m - k0 - 3, ordered), reversed (top));
        }
        else
        {
            for (int j = 0; j < 4; ++j)
            {
                storeBin (out, n, ordered, j, laneOf (low.re, j), laneOf (low.im, j));
                storeBin (out, n, ordered, m + j, laneOf (upper.re, j), laneOf (upper.im, j));
                storeBin (out, n, ordered, m - j, laneOf (lower.re, j), laneOf (lower.im, j));
                storeBin (out, n, ordered, 2 * m - j, laneOf (top.re, j), laneOf (top.im, j));
            }
        }
    }

    // k = m / 2, where every quarter spectrum is real and W^(l k) = e^(-i pi l / 4).
    const __m256d middle = _mm256_loadu_pd (v + 4 * (m - 1));
    const double r0 = laneOf (middle, 0), r1 = sqrtHalf * laneOf (middle, 1), r2 = laneOf (middle, 2),
                 r3 = sqrtHalf * laneOf (middle, 3);
    storeBin (out, n, ordered, m / 2, r0 + r1 - r3, -r1 - r2 - r3);
    storeBin (out, n, ordered, 3 * m / 2, r0 - r1 + r3, r2 - r1 - r3);
}

// The spectrum of n points (either layout) into the quarter spectra v, which the backward passes
// of size m turn into the four interleaved signals.
void splitIntoQuarterSpectra (int n, const double* in, const double* rotations, double* v, bool ordered)
{
    const int m = n / 4;
    for (int k0 = 0; k0 < m / 2; k0 += 4)
    {
        Complex4 a, b, c, d; // X[k], X[m + k], conj X[2m - k], conj X[m - k]
        if (k0 != 0)
        {
            a = loadBins (in + binPosition (k0, ordered));
            b = loadBins (in + binPosition (m + k0, ordered));
            c = conjugated (reversed (loadBins (in + binPosition (2 * m - k0 - 3, ordered))));
            d = conjugated (reversed (loadBins (in + binPosition (m - k0 - 3, ordered))));
        }
        else
        {
            alignas (32) double values[8][4];
            for (int j = 0; j < 4; ++j)
            {
                loadBin (in, n, ordered, j, values[0][j], values[1][j]);
                loadBin (in, n, ordered, m + j, values[2][j], values[3][j]);
                loadBin (in, n, ordered, 2 * m - j, values[4][j], values[5][j]);
                loadBin (in, n, ordered, m - j, values[6][j], values[7][j]);
            }
            const auto row = [&values] (int r) { return _mm256_load_pd (values[r]); };
            a = { row (0), row (1) };
            b = { row (2), row (3) };
            c = conjugated ({ row (4), row (5) });
            d = conjugated ({ row (6), row (7) });
        }
        const Complex4 p = a + c, q = a - c, s = b + d, t = b - d;
        const double* w = rotations + 6 * k0;
        Complex4 y[4] = { p + s, rotatedBack (w, q + timesI (t)), rotatedBack (w + 8, p - s),
                          rotatedBack (w + 16, q - timesI (t)) };
        storeQuarterBins (v, k0, y);
    }

    // k = m / 2: only the real parts are needed, the quarter spectra being real there.
    double ar, ai, br, bi;
    loadBin (in, n, ordered, m / 2, ar, ai);
    loadBin (in, n, ordered, 3 * m / 2, br, bi);
    // a = X[m/2], b = X[3m/2], c = conj b, d = conj a
    const double pr = ar + br, pi = ai - bi;  // p = a + c
    const double qr = ar - br, qi = ai + bi;  // q = a - c
    const double sr = br + ar, si = bi - ai;  // s = b + d
    const double tr = br - ar, ti = bi + ai;  // t = b - d
    const double u0 = pr + sr;
    const double u1r = qr - ti, u1i = qi + tr;
    const double u2i = pi - si;
    const double u3r = qr + ti, u3i = qi - tr;
    // Re (e^(i pi l / 4) u_l)
    const __m256d middle = _mm256_set_pd (-sqrtHalf * (u3r + u3i), -u2i, sqrtHalf * (u1r - u1i), u0);
    _mm256_storeu_pd (v + 4 * (m - 1), middle);
}


//==============================================================================
// The four-lane arrangement of a two-lane transform of n = 2 m points. The m four-lane values
// (L[2j], R[2j], L[2j + 1], R[2j + 1]) carry the even samples E and the odd samples O of both
// channels; with W = e^(-2 pi i / n) the spectrum of each channel is
//   X[k] = E[k] + W^k O[k],   X[m - k] = conj (E[k] - W^k O[k]),   k = 0 .. m / 2.
// A bin of a two-lane spectrum, (Re left, Re right, Im left, Im right), is four consecutive
// doubles; bins k and k + 1 travel together, real parts in one register and imaginary parts in
// another.
inline int sampleBinPosition (int k, bool ordered) { return 2 * binPosition (k, ordered); }

inline void storeSampleBin (double* out, int n, bool ordered, int k, __m256d bin)
{
    const auto put = [out] (int element, __m128d value) { _mm_storeu_pd (out + 2 * element, value); };
    if (k == 0)
        put (0, _mm256_castpd256_pd128 (bin));
    else if (2 * k == n)
        put (ordered ? 1 : n - 1, _mm256_castpd256_pd128 (bin));
    else
        _mm256_storeu_pd (out + sampleBinPosition (k, ordered), bin);
}

inline __m256d loadSampleBin (const double* in, int n, bool ordered, int k)
{
    const auto get = [in] (int element) { return _mm256_castpd128_pd256 (_mm_loadu_pd (in + 2 * element)); };
    const __m256d zero = _mm256_setzero_pd();
    if (k == 0)
        return _mm256_permute2f128_pd (get (0), zero, 0x20);
    if (2 * k == n)
        return _mm256_permute2f128_pd (get (ordered ? 1 : n - 1), zero, 0x20);
    return _mm256_loadu_pd (in + sampleBinPosition (k, ordered));
}

// Bins k and k + 1 (one per register half) of both channels, from two bins in memory order.
inline Complex4 pairOfBins (__m256d first, __m256d second)
{
    return { _mm256_permute2f128_pd (first, second, 0x20), _mm256_permute2f128_pd (first, second, 0x31) };
}

void combineHalfSpectra (int n, const double* v, const double* rotations, double* out, bool ordered)
{
    const int m = n / 2;
    const auto value = [v] (int index) { return _mm256_loadu_pd (v + 4 * index); };
    for (int k = 0; k < m / 2; k += 2)
    {
        const __m256d r0 = k == 0 ? value (0) : value (2 * k - 1), i0 = k == 0 ? _mm256_setzero_pd() : value (2 * k);
        const __m256d r1 = value (2 * k + 1), i1 = value (2 * k + 2);
        // even and odd spectra of bins k, k + 1: (left k, right k, left k + 1, right k + 1)
        const Complex4 even = { _mm256_permute2f128_pd (r0, r1, 0x20), _mm256_permute2f128_pd (i0, i1, 0x20) };
        const Complex4 odd = rotated (rotations + 4 * k, { _mm256_permute2f128_pd (r0, r1, 0x31), _mm256_permute2f128_pd (i0, i1, 0x31) });
        const Complex4 low = even + odd;                 // X[k], X[k + 1]
        const Complex4 high = conjugated (even - odd);   // X[m - k], X[m - k - 1]
        const Complex4 lowBins = pairOfBins (low.re, low.im), highBins = pairOfBins (high.re, high.im);
        if (k != 0)
        {
            _mm256_storeu_pd (out + sampleBinPosition (k, ordered), lowBins.re);
            _mm256_storeu_pd (out + sampleBinPosition (k + 1, ordered), lowBins.im);
            _mm256_storeu_pd (out + sampleBinPosition (m - k, ordered), highBins.re);
            _mm256_storeu_pd (out + sampleBinPosition (m - k - 1, ordered), highBins.im);
        }
        else
        {
            storeSampleBin (out, n, ordered, 0, lowBins.re);
            storeSampleBin (out, n, ordered, 1, lowBins.im);
            storeSampleBin (out, n, ordered, m, highBins.re);
            storeSampleBin (out, n, ordered, m - 1, highBins.im);
        }
    }

    // k = m / 2, where E and O are real and W^k = -i.
    const __m256d middle = value (m - 1);
    const __m128d even = _mm256_castpd256_pd128 (middle), odd = _mm256_extractf128_pd (middle, 1);
    const __m128d minusOdd = _mm_sub_pd (_mm_setzero_pd(), odd);
    storeSampleBin (out, n, ordered, m / 2, _mm256_insertf128_pd (_mm256_castpd128_pd256 (even), minusOdd, 1));
}

void splitIntoHalfSpectra (int n, const double* in, const double* rotations, double* v, bool ordered)
{
    const int m = n / 2;
    const auto put = [v] (int index, __m256d x) { _mm256_storeu_pd (v + 4 * index, x); };
    for (int k = 0; k < m / 2; k += 2)
    {
        Complex4 low, high; // X[k], X[k + 1] and X[m - k], X[m - k - 1]
        if (k != 0)
        {
            low = pairOfBins (_mm256_loadu_pd (in + sampleBinPosition (k, ordered)),
                              _mm256_loadu_pd (in + sampleBinPosition (k + 1, ordered)));
            high = pairOfBins (_mm256_loadu_pd (in + sampleBinPosition (m - k, ordered)),
                               _mm256_loadu_pd (in + sampleBinPosition (m - k - 1, ordered)));
        }
        else
        {
            low = pairOfBins (loadSampleBin (in, n, ordered, 0), loadSampleBin (in, n, ordered, 1));
            high = pairOfBins (loadSampleBin (in, n, ordered, m), loadSampleBin (in, n, ordered, m - 1));
        }
        high = conjugated (high);
        const Complex4 even = low + high;
        const Complex4 odd = rotatedBack (rotations + 4 * k, low - high);
        const __m256d r0 = _mm256_permute2f128_pd (even.re, odd.re, 0x20), r1 = _mm256_permute2f128_pd (even.re, odd.re, 0x31);
        const __m256d i0 = _mm256_permute2f128_pd (even.im, odd.im, 0x20), i1 = _mm256_permute2f128_pd (even.im, odd.im, 0x31);
        if (k == 0)
            put (0, r0);
        else
        {
            put (2 * k - 1, r0);
            put (2 * k, i0);
        }
        put (2 * k + 1, r1);
        put (2 * k + 2, i1);
    }

    // k = m / 2: E = 2 Re X, O = -2 Im X.
    const __m256d bin = loadSampleBin (in, n, ordered, m / 2);
    const __m128d re = _mm256_castpd256_pd128 (bin), im = _mm256_extractf128_pd (bin, 1);
    const __m128d even = _mm_add_pd (re, re), odd = _mm_sub_pd (_mm_setzero_pd(), _mm_add_pd (im, im));
    put (m - 1, _mm256_insertf128_pd (_mm256_castpd128_pd256 (even), odd, 1));
}
template <typename T>
void copyElements (T* target, const T* source, int count)
{
    std::memcpy (static_cast<void*> (target), source, sizeof (T) * static_cast<std::size_t> (count));
}

template <typename T>
void laneTransform (const FFTSetup<T>& setup, const T* input, T* output, T* work, bool forward, bool ordered)
{
    constexpr bool plain = std::is_same_v<T, double>;
    const int n = setup.N, m = plain ? n / 4 : n / 2;
    const int doubles = plain ? n : 2 * n;
    const int nf = setup.laneIfac[1];
    const double* twiddles = setup.laneData;
    const double* rotations = setup.laneData + laneRotationsOffset (m);
    Double4* const buffers[2] = { reinterpret_cast<Double4*> (output), reinterpret_cast<Double4*> (work) };

    if (forward)
    {
        // The passes end in the work buffer, from where the combining step writes the output.
        const auto* in = reinterpret_cast<const Double4*> (input);
        int target = (nf % 2 == 1) ? 1 : 0;
        if (target == 0 && input == output)
        {
            copyElements (work, input, n);
            in = buffers[1];
        }
        const Double4* result = runForwardPasses (m, setup.laneIfac, twiddles, in, buffers, target, false);
        auto* out = reinterpret_cast<double*> (output);
        if constexpr (plain)
            combineQuarterSpectra (n, reinterpret_cast<const double*> (result), rotations, out, ordered);
        else
            combineHalfSpectra (n, reinterpret_cast<const double*> (result), rotations, out, ordered);
    }
    else
    {
        int first = (nf % 2 == 1) ? 1 : 0; // so that the last pass lands in the output
        if (first == 0 && input == output)
            first = 1;
        const auto* in = reinterpret_cast<const double*> (input);
        if constexpr (plain)
            splitIntoQuarterSpectra (n, in, rotations, reinterpret_cast<double*> (buffers[first]), ordered);
        else
            splitIntoHalfSpectra (n, in, rotations, reinterpret_cast<double*> (buffers[first]), ordered);
        int target = first ^ 1;
        const Double4* result = runBackwardPasses (m, setup.laneIfac, twiddles, buffers[first], buffers, target, false);
        if (result != buffers[0])
            copyElements (reinterpret_cast<double*> (output), reinterpret_cast<const double*> (result), doubles);
    }
}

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
    for (; i + 3 <= n - 2; i += 4)
    {
        const __m256d va = _mm256_loadu_pd (a + i), vb = _mm256_loadu_pd (b + i);
        const __m256d realParts = _mm256_movedup_pd (vb);          // br br
        const __m256d imaginaryParts = _mm256_permute_pd (vb, 0xf); // bi bi
        const __m256d swapped = _mm256_permute_pd (va, 0x5);        // ai ar
        const __m256d product = _mm256_fmaddsub_pd (va, realParts, _mm256_mul_pd (swapped, imaginaryParts));
        const __m256d previous = Accumulate ? _mm256_loadu_pd (ab + i) : _mm256_setzero_pd();
        _mm256_storeu_pd (ab + i, _mm256_fmadd_pd (product, scale, previous));
    }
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
    const __m256d negateRealHalf = _mm256_set_pd (0.0, 0.0, -0.0, -0.0);
    const auto* pa = reinterpret_cast<const double*> (a);
    const auto* pb = reinterpret_cast<const double*> (b);
    auto* pab = reinterpret_cast<double*> (ab);
    for (int i = 1; i < n - 1; i += 2)
    {
        const __m256d va = _mm256_loadu_pd (pa + 2 * i), vb = _mm256_loadu_pd (pb + 2 * i);
        const __m256d realParts = _mm256_permute2f128_pd (vb, vb, 0x00);      // br br
        const __m256d imaginaryParts = _mm256_permute2f128_pd (vb, vb, 0x11); // bi bi
        const __m256d swapped = _mm256_permute2f128_pd (va, va, 0x01);        // ai ar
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
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

std::atomic<int>& selectedInstructionSet() noexcept
{
    static std::atomic<int> selected { static_cast<int> (processorHasAVX2() ? FFTInstructionSet::avx2
                                                                            : FFTInstructionSet::baseline) };
    return selected;
}

bool useAVX2() noexcept
{
    return selectedInstructionSet().load (std::memory_order_relaxed) == static_cast<int> (FFTInstructionSet::avx2);
}

template <typename T>
void transform (const FFTSetup<T>* setup, const T* input, T* output, T* work, bool forward, bool ordered)
{
    const auto run = [&] (T* workBuffer) {
        if (setup->laneData != nullptr && useAVX2())
            return avx2::laneTransform (*setup, input, output, workBuffer, forward, ordered);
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
    const std::size_t bytes = sizeof (T) * static_cast<std::size_t> (setup->N);
    if (bytes <= stackBytes)
    {
        alignas (64) unsigned char storage[stackBytes];
        run (reinterpret_cast<T*> (storage));
    }
    else
    {
        T* temporary = alignedCalloc<T> (static_cast<std::size_t> (setup->N));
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
    if (instructionSet == FFTInstructionSet::avx2 && ! processorHasAVX2())
        return false;
    selectedInstructionSet().store (static_cast<int> (instructionSet), std::memory_order_relaxed);
    return true;
}

//==============================================================================
namespace
{
// The factor table and twiddles of the shorter size L, then the rotations by
// W^(l k) of the combining step: for doubles per group of four bins k and l = 1, 2, 3 four cosines
// and four sines; for two lanes per pair of bins k, k + 1 the cosines (each twice) and the sines.
template <typename T>
bool prepareLaneTransform (FFTSetup<T>& setup)
{
    constexpr bool plain = std::is_same_v<T, double>;
    const int n = setup.N, m = plain ? n / 4 : n / 2;
    if (! factoriseForLanes (m, setup.laneIfac))
        return false;
    const int offset = laneRotationsOffset (m);
    setup.laneData = alignedCalloc<double> (static_cast<std::size_t> (plain ? offset + 3 * m : offset + 2 * m));
    if (setup.laneData == nullptr)
        return false;

    fillTwiddles (setup.laneIfac, m, setup.laneData);

    constexpr double twoPi = 6.283185307179586;
    const auto angle = [n] (int k) { return twoPi * static_cast<double> (k) / static_cast<double> (n); };
    double* rotations = setup.laneData + offset;
    if constexpr (plain)
    {
        for (int k0 = 0; k0 < m / 2; k0 += 4)
            for (int l = 1; l < 4; ++l)
                for (int j = 0; j < 4; ++j)
                {
                    rotations[6 * k0 + 8 * (l - 1) + j] = std::cos (angle (l * (k0 + j)));
                    rotations[6 * k0 + 8 * (l - 1) + 4 + j] = std::sin (angle (l * (k0 + j)));
                }
    }
    else
    {
        for (int k = 0; k < m / 2; k += 2)
            for (int j = 0; j < 4; ++j)
            {
                rotations[4 * k + j] = std::cos (angle (k + j / 2));
                rotations[4 * k + 4 + j] = std::sin (angle (k + j / 2));
            }
    }
    return true;
}
} // namespace

template <typename T>
FFTSetup<T>* createFFTSetup (int N)
{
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
        destroyFFTSetup (setup);
        return nullptr;
    }
    setup->twiddle = setup->data;
    fillTwiddles (setup->ifac, N, setup->twiddle);

    if (N % (std::is_same_v<T, double> ? 32 : 8) == 0 && processorHasAVX2() && ! prepareLaneTransform (*setup))
    {
        destroyFFTSetup (setup);
        return nullptr;
    }
    return setup;
}

template <typename T>
void destroyFFTSetup (FFTSetup<T>* setup) noexcept
{
    if (setup == nullptr)
        return;
    alignedFree (setup->data);
    alignedFree (setup->laneData);
    delete setup;
}

template FFTSetup<double>* createFFTSetup<double> (int);
template FFTSetup<S_Sample>* createFFTSetup<S_Sample> (int);
template void destroyFFTSetup<double> (FFTSetup<double>*) noexcept;
template void destroyFFTSetup<S_Sample> (FFTSetup<S_Sample>*) noexcept;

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

void fftTransform2Lane (const FFTSetup<S_Sample>* setup, const S_Sample* input, S_Sample* output, S_Sample* work)
{
    transform (setup, input, output, work, true, true);
}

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

    int bitLength = 0;
    while (bitLength < 32 && (static_cast<std::uint64_t> (1) << bitLength) <= g)
        ++bitLength;
    std::uint64_t best = static_cast<std::uint64_t> (1) << bitLength;
    if (g < 32)
        return static_cast<unsigned> (best);

    for (std::uint64_t powerOfTwo = 32; powerOfTwo < best; powerOfTwo *= 2)
        for (std::uint64_t withThrees = powerOfTwo; withThrees < best; withThrees *= 3)
            for (std::uint64_t candidate = withThrees; candidate < best; candidate *= 5)
                if (candidate >= g)
                {
                    best = candidate;
                    break;
                }
    return static_cast<unsigned> (best);
}
