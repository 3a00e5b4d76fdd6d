#pragma once

#include "kestrune/dsp/S_Sample.h"

#include <cstddef>

// Real FFT of sizes whose only prime factors are 2, 3 and 5: FFTPACK's mixed-radix real
// transform (radix 2, 3, 4 and 5 passes over a precomputed twiddle table, and radix 8 where
// several transforms run side by side in the lanes of an AVX2 register), for plain doubles
// and for S_Sample, which carries both channels of a stereo signal through the same passes.
//
// Spectrum layouts of an N-point transform, X_k = sum x_n e^(-2 pi i k n / N):
//   unordered: Re X_0, Re X_1, Im X_1, ..., Re X_(N/2-1), Im X_(N/2-1), Re X_(N/2)
//   ordered:   Re X_0, Re X_(N/2), Re X_1, Im X_1, ..., Re X_(N/2-1), Im X_(N/2-1)
// Neither direction scales: backward(forward(x)) = N x.

// Zero-filled memory on a 64-byte boundary; the allocator's own address sits in the 8 bytes
// before the block. Null when the allocation fails.
void* alignedCalloc (std::size_t bytes) noexcept;
void alignedFree (void* block) noexcept;

template <typename T>
T* alignedCalloc (std::size_t count) noexcept
{
    if (count > static_cast<std::size_t> (-1) / sizeof (T))
        return nullptr;
    return static_cast<T*> (alignedCalloc (count * sizeof (T)));
}

// The prepared transform of one size for element type T (double, or S_Sample for two lanes).
// Read-only once made: any number of threads may transform with it at once, each with its own
// buffers.
template <typename T>
struct FFTSetup
{
    int N = 0;        // transform size in elements of T
    int Ncvec = 0;    // N / 2 complex values
    int ifac[15] = {}; // N, the number of factors, then the factors in table order
    int kind = 0;     // 0: real transform, the only kind made
    T* data = nullptr; // aligned block of N elements holding the twiddle table
    T* twiddle = nullptr;

    // Where the processor has AVX2, sizes divisible by 32 (doubles) or 8 (two lanes) run as several
    // shorter transforms side by side, one per lane of a four-double register, followed by a step
    // that combines their spectra: for doubles four transforms of N / 4 over the samples 4j + l,
    // for two lanes two of N / 2 per channel over the even and the odd samples. laneIfac is the
    // factor table of that shorter size L; laneData holds its twiddles (L doubles, shared by the
    // lanes), then on a 64-byte boundary the rotations of the combining step. Null otherwise.
    int laneIfac[15] = {};
    double* laneData = nullptr;
};

// Null for N <= 0, for a prime factor other than 2, 3 and 5, and when memory runs out.
// The setup for S_Sample holds every twiddle in both lanes.
template <typename T = double>
FFTSetup<T>* createFFTSetup (int N);

template <typename T>
void destroyFFTSetup (FFTSetup<T>* setup) noexcept;

// direction 0 = forward, anything else = backward. ordered non-zero selects the ordered layout
// (the forward output, the backward input; even N of at least 2 only). work holds N elements or
// is null (a temporary is then taken, on the heap for large N); with a work buffer a transform
// neither allocates nor locks. input and output may be the same buffer.
void fftTransform (const FFTSetup<double>* setup, const double* input, double* output, double* work,
                  int direction, int ordered);
void fftTransform (const FFTSetup<S_Sample>* setup, const S_Sample* input, S_Sample* output, S_Sample* work,
                  int direction, int ordered);

// Forward, ordered: lane 0 of the output is the transform of lane 0 of the input, lane 1 that of lane 1.
void fftTransform2Lane (const FFTSetup<S_Sample>* setup, const S_Sample* input, S_Sample* output, S_Sample* work);

// ab += a * b * scaling for unordered spectra: the spectrum of a circular convolution.
void fftZConvolveAccumulate (const FFTSetup<double>* setup, const double* a, const double* b, double* ab,
                            double scaling);

// The same lane by lane for two-lane spectra.
void fftZConvolveAccumulate (const FFTSetup<S_Sample>* setup, const S_Sample* a, const S_Sample* b, S_Sample* ab,
                            double scaling);

// ab = a * b * scaling: exactly the accumulation into a zeroed ab, without clearing or reading it.
void fftZConvolve (const FFTSetup<double>* setup, const double* a, const double* b, double* ab, double scaling);
void fftZConvolve (const FFTSetup<S_Sample>* setup, const S_Sample* a, const S_Sample* b, S_Sample* ab,
                  double scaling);

// Which code the transforms run: the SSE2 baseline, or AVX2 with FMA (the default where the
// processor has them). Results agree to rounding.
enum class FFTInstructionSet { baseline, avx2 };
FFTInstructionSet getFFTInstructionSet() noexcept;
bool setFFTInstructionSet (FFTInstructionSet instructionSet) noexcept; // false when the processor lacks it

// Smallest transform size for a count g: for g >= 32 the smallest 2^a 3^b 5^c with a >= 5 that is not
// below g; for 1 <= g < 32 the power of two above g's highest set bit; 1 for g = 0.
unsigned smallestFFTSizeFor (unsigned g) noexcept;
