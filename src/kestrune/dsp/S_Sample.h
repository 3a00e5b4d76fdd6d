#pragma once

#include <emmintrin.h>

// One stereo sample: lane 0 is the left channel, lane 1 the right one. Both lanes live in one
// SSE2 register so that every operation handles the two channels at once; arrays of S_Sample
// interleave the channels (left, right, left, right, ...).
struct alignas (16) S_Sample
{
    __m128d v;

    S_Sample() noexcept : v (_mm_setzero_pd()) {}
    explicit S_Sample (__m128d value) noexcept : v (value) {}
    explicit S_Sample (double both) noexcept : v (_mm_set1_pd (both)) {}
    S_Sample (double left, double right) noexcept : v (_mm_set_pd (right, left)) {}

    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
    double lane (int index) const noexcept { return index == 0 ? left() : right(); }

    S_Sample& operator+= (S_Sample other) noexcept { v = _mm_add_pd (v, other.v); return *this; }
    S_Sample& operator-= (S_Sample other) noexcept { v = _mm_sub_pd (v, other.v); return *this; }
    S_Sample& operator*= (S_Sample other) noexcept { v = _mm_mul_pd (v, other.v); return *this; }
    S_Sample& operator*= (double factor) noexcept { v = _mm_mul_pd (v, _mm_set1_pd (factor)); return *this; }
};

inline S_Sample operator+ (S_Sample a, S_Sample b) noexcept { return S_Sample (_mm_add_pd (a.v, b.v)); }
inline S_Sample operator- (S_Sample a, S_Sample b) noexcept { return S_Sample (_mm_sub_pd (a.v, b.v)); }
inline S_Sample operator* (S_Sample a, S_Sample b) noexcept { return S_Sample (_mm_mul_pd (a.v, b.v)); }
inline S_Sample operator* (S_Sample a, double b) noexcept { return S_Sample (_mm_mul_pd (a.v, _mm_set1_pd (b))); }
inline S_Sample operator* (double a, S_Sample b) noexcept { return S_Sample (_mm_mul_pd (_mm_set1_pd (a), b.v)); }
inline S_Sample operator- (S_Sample a) noexcept { return S_Sample (_mm_sub_pd (_mm_setzero_pd(), a.v)); }

static_assert (sizeof (S_Sample) == 16, "S_Sample must be exactly two packed doubles");
