/*
 * Splits two channels into low and high bands with the framework's Linkwitz-Riley arithmetic, run
 * either four samples at a time or one. update probes filterStep in double with unit states and a
 * unit input to find the state-space form of one step, then expands it into matrices that give
 * four outputs and the state four samples later. process and processAvx2 apply those matrices to
 * each whole block of four and pass the leftover samples to processSample, which works on the same
 * state arrays. The matrices change only in update, which the constructor, prepare and
 * setCutoffFrequency call.
 */
#include "VelmoCrossover.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
// One sample of the framework filter's arithmetic: in float for the samples left over after the
// blocks of four, in double for deriving the block matrices. The new state may replace `s`.
template <typename T>
void filterStep (T g, T r2, T h, const T* s, T x, T* next, T& low, T& allpass) noexcept
{
    // First section: the high-pass output is the input less both states' feedback, scaled by h.
    // Every read of s comes before the first write to next, which is why next may alias s.
    const auto yH = (x - (r2 + g) * s[0] - s[1]) * h;
    const auto yB = g * yH + s[0];
    const auto yL = g * yB + s[1];
    // The second section is fed the first's low-pass output, so the low band is two cascaded
    // second-order low-passes.
    const auto yH2 = (yL - (r2 + g) * s[2] - s[3]) * h;
    const auto yB2 = g * yH2 + s[2];
    const auto yL2 = g * yB2 + s[3];

    // Each state moves on by g·y plus the integrator's output, which works out to twice that
    // output less the old state: next[0] = 2·yB − s[0].
    next[0] = g * yH + yB;
    next[1] = g * yB + yL;
    next[2] = g * yH2 + yB2;
    next[3] = g * yB2 + yL2;
    low = yL2;
    // The allpass sum uses only the first section, so its state-space row is zero for s[2] and
    // s[3].
    allpass = yL - r2 * yB + yH;
}

using Matrix = std::array<std::array<double, 4>, 4>;
using Vector = std::array<double, 4>;

// A 4×4 product a·b summed into a zeroed matrix; update uses it to get A^k from A^(k−1)·A.
Matrix multiply (const Matrix& a, const Matrix& b) noexcept
{
    Matrix m {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                m[(size_t) i][(size_t) j] += a[(size_t) i][(size_t) k] * b[(size_t) k][(size_t) j];
    return m;
}

// Matrix times column vector, used to carry B through powers of A.
Vector multiply (const Matrix& a, const Vector& v) noexcept
{
    Vector r {};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            r[(size_t) i] += a[(size_t) i][(size_t) k] * v[(size_t) k];
    return r;
}

double dot (const Vector& a, const Vector& b) noexcept
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}
} // namespace

// Gives the default rate and cutoff a full set of coefficients and matrices before prepare is ever
// called.
VelmoCrossover::VelmoCrossover()
{
    update();
}

void VelmoCrossover::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // The rate is stored before update reads it, and reset follows, so no state from the old rate
    // runs through the new coefficients.
    update();
    reset();
}

void VelmoCrossover::reset() noexcept
{
    // Clears only the four states of each channel; the coefficients and block matrices stay as
    // update left them.
    std::fill (std::begin (stateLeft), std::end (stateLeft), 0.0f);
    std::fill (std::begin (stateRight), std::end (stateRight), 0.0f);
}

void VelmoCrossover::setCutoffFrequency (float hz)
{
    cutoffFrequency = hz;
    // A cutoff change rebuilds every block matrix as well as g and h, because all of them are
    // derived from the coefficients.
    update();
}

void VelmoCrossover::update()
{
    // The framework filter's coefficients, computed with the same types and order.
    g = (float) std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate);
    // r2 is √2 in both sections; only g depends on rate and cutoff. At 2000 Hz and 44.1 kHz, g =
    // tan(0.1425) ≈ 0.1434 and h = 1 / (1 + 0.2029 + 0.0206) ≈ 0.817.
    r2 = (float) std::sqrt (2.0);
    h = (float) (1.0 / (1.0 + r2 * g + g * g));

    // The filter as a state-space system: next = A s + B x, low = L s + Dl x, allpass = P s + Dp x.
    Matrix a {};
    // filterStep runs in double on the float-rounded g, r2 and h, so the block path and the
    // per-sample path share one set of coefficients.
    Vector b {}, lowRow {}, allpassRow {};
    double lowDirect = 0.0, allpassDirect = 0.0;

    for (int i = 0; i < 4; ++i)
    {
        // Column i of A comes from state i set to one and the input at zero; that step's outputs
        // are element i of the rows L and P.
        double unit[4] {}, next[4];
        unit[i] = 1.0;
        filterStep<double> (g, r2, h, unit, 0.0, next, lowRow[(size_t) i], allpassRow[(size_t) i]);
        for (int m = 0; m < 4; ++m)
            a[(size_t) m][(size_t) i] = next[m];
    }

    {
        const double zero[4] {};
        double next[4];
        // A zero state with a unit input gives B and the direct terms Dl and Dp.
        filterStep<double> (g, r2, h, zero, 1.0, next, lowDirect, allpassDirect);
        std::copy (next, next + 4, b.begin());
    }

    // powers[k] = A^k
    std::array<Matrix, 5> powers {};
    // A^0 is the identity, and A^4 carries the state across a whole block.
    for (int i = 0; i < 4; ++i)
        powers[0][(size_t) i][(size_t) i] = 1.0;
    for (size_t k = 1; k < 5; ++k)
        powers[k] = multiply (powers[k - 1], a);

    // Response of the outputs at sample k to the input at sample j < k: row A^(k - 1 - j) B.
    auto fromInput = [&] (const Vector& row, double direct, int k, int j)
    {
        // An input after sample k cannot reach it, so lowFromInput[i][k] is zero for i > k.
        if (k < j)
            return 0.0;
        // Sample k's own input reaches the output only through the direct term.
        if (k == j)
            return direct;
        // An earlier input enters the state through B and then steps k − 1 − j more times: for k =
        // 3 and j = 0 this is row · A² B.
        return dot (row, multiply (powers[(size_t) (k - 1 - j)], b));
    };

    for (int k = 0; k < 4; ++k)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Row L A^k, element i.
            double lowFrom = 0.0, allpassFrom = 0.0;
            for (int m = 0; m < 4; ++m)
            {
                lowFrom += lowRow[(size_t) m] * powers[(size_t) k][(size_t) m][(size_t) i];
                allpassFrom += allpassRow[(size_t) m] * powers[(size_t) k][(size_t) m][(size_t) i];
            }

            // Both copies get the same value, one for each channel half of an eight-lane register.
            for (const auto lane : { k, k + 4 })
            {
                lowFromState[i][lane] = (float) lowFrom;
                if (i < 2)
                    allpassFromState[i][lane] = (float) allpassFrom; // the allpass sum never reads s3, s4

                // Indexed [input sample i][output sample k], to match the SIMD sum over the
                // broadcast inputs x0 to x3.
                lowFromInput[i][lane] = (float) fromInput (lowRow, lowDirect, k, i);
                allpassFromInput[i][lane] = (float) fromInput (allpassRow, allpassDirect, k, i);

                // Held as the change from the current value: A^4 is close to the identity at low
                // cutoffs, and the change keeps its precision where A^4 itself would round it away.
                stateChangeFromState[i][lane] = (float) (powers[4][(size_t) k][(size_t) i] - (i == k ? 1.0 : 0.0));
            }
        }

        // Input sample k reaches the state at the block's end through B and then 3 − k more steps:
        // the first sample through A³B, the last through B alone.
        const auto fromSample = multiply (powers[(size_t) (3 - k)], b);
        for (int m = 0; m < 4; ++m)
            stateFromInput[k][m] = stateFromInput[k][m + 4] = (float) fromSample[(size_t) m];
    }
}

void VelmoCrossover::processSample (float* s, float input, float& low, float& high) const noexcept
{
    float allpass;
    // Passing s as both the old and the new state updates it in place.
    filterStep (g, r2, h, s, input, s, low, allpass);
    // high is the allpass sum less the low band, the same split the block paths use.
    high = allpass - low;
}

void VelmoCrossover::process (const float* left, const float* right, float* lowLeft, float* highLeft, float* lowRight,
                              float* highRight, int length) noexcept
{
    // The SIMD loop and the scalar tail share this index; without DUNMO_SSE2 it stays zero and
    // every sample goes through processSample.
    int k = 0;

#if DUNMO_SSE2
    // An aligned load of a row's first four lanes; the rows' 32-byte alignment covers the 16 bytes
    // it needs.
    auto at = [] (const float (&row)[8]) { return _mm_load_ps (row); };
    // The lane arrives as a type so that its index is a compile-time constant, which the shuffle's
    // immediate operand requires.
    auto broadcast = [] (__m128 v, auto lane)
    {
        constexpr int i = decltype (lane)::value;
        return _mm_shuffle_ps (v, v, _MM_SHUFFLE (i, i, i, i));
    };

    // Four samples of one channel: outputs from the state and inputs, and the new state.
    auto block = [&] (__m128& state, const float* in, float* low, float* high)
    {
        // An unaligned load, because the caller's buffers carry no alignment promise.
        const auto x = _mm_loadu_ps (in);
        const auto x0 = broadcast (x, std::integral_constant<int, 0> {});
        const auto x1 = broadcast (x, std::integral_constant<int, 1> {});
        const auto x2 = broadcast (x, std::integral_constant<int, 2> {});
        const auto x3 = broadcast (x, std::integral_constant<int, 3> {});
        const auto s0 = broadcast (state, std::integral_constant<int, 0> {});
        const auto s1 = broadcast (state, std::integral_constant<int, 1> {});
        const auto s2 = broadcast (state, std::integral_constant<int, 2> {});
        const auto s3 = broadcast (state, std::integral_constant<int, 3> {});

        auto sum4 = [] (__m128 a, __m128 b, __m128 c, __m128 d) { return _mm_add_ps (_mm_add_ps (a, b), _mm_add_ps (c, d)); };

        // Lane k is the low output at sample k: the sum of lowFromState[i][k]·s_i over the state
        // terms plus lowFromInput[j][k]·x_j over the inputs.
        const auto lowOut = _mm_add_ps (sum4 (_mm_mul_ps (at (lowFromState[0]), s0), _mm_mul_ps (at (lowFromState[1]), s1),
                                              _mm_mul_ps (at (lowFromState[2]), s2), _mm_mul_ps (at (lowFromState[3]), s3)),
                                        sum4 (_mm_mul_ps (at (lowFromInput[0]), x0), _mm_mul_ps (at (lowFromInput[1]), x1),
                                              _mm_mul_ps (at (lowFromInput[2]), x2), _mm_mul_ps (at (lowFromInput[3]), x3)));
        const auto allpass = _mm_add_ps (_mm_add_ps (_mm_mul_ps (at (allpassFromState[0]), s0), _mm_mul_ps (at (allpassFromState[1]), s1)),
                                         sum4 (_mm_mul_ps (at (allpassFromInput[0]), x0), _mm_mul_ps (at (allpassFromInput[1]), x1),
                                               _mm_mul_ps (at (allpassFromInput[2]), x2), _mm_mul_ps (at (allpassFromInput[3]), x3)));
        // Lane m is how far state variable m moves over the four samples.
        const auto change = _mm_add_ps (sum4 (_mm_mul_ps (at (stateChangeFromState[0]), s0), _mm_mul_ps (at (stateChangeFromState[1]), s1),
                                              _mm_mul_ps (at (stateChangeFromState[2]), s2), _mm_mul_ps (at (stateChangeFromState[3]), s3)),
                                        sum4 (_mm_mul_ps (at (stateFromInput[0]), x0), _mm_mul_ps (at (stateFromInput[1]), x1),
                                              _mm_mul_ps (at (stateFromInput[2]), x2), _mm_mul_ps (at (stateFromInput[3]), x3)));
        state = _mm_add_ps (state, change);

        _mm_storeu_ps (low, lowOut);
        _mm_storeu_ps (high, _mm_sub_ps (allpass, lowOut));
    };

    // The state stays in registers across all blocks and is written back once.
    auto stateL = _mm_load_ps (stateLeft);
    auto stateR = _mm_load_ps (stateRight);

    // Only whole blocks run here: with length 10 the loop runs at k = 0 and 4, leaving samples 8
    // and 9 to the scalar loop.
    for (; k + 4 <= length; k += 4)
    {
        block (stateL, left + k, lowLeft + k, highLeft + k);
        block (stateR, right + k, lowRight + k, highRight + k);
    }

    // It must be written back before the tail, because processSample reads stateLeft and
    // stateRight.
    _mm_store_ps (stateLeft, stateL);
    _mm_store_ps (stateRight, stateR);
#endif

    for (; k < length; ++k)
    {
        processSample (stateLeft, left[k], lowLeft[k], highLeft[k]);
        processSample (stateRight, right[k], lowRight[k], highRight[k]);
    }
}

#if DUNMO_AVX2
namespace
{
// Loads both copies of a row, so lanes 0–3 and 4–7 apply the same coefficients to left and right.
DUNMO_AVX2_TARGET inline __m256 both (const float (&row)[8]) noexcept
{
    return _mm256_load_ps (row);
}

template <int lane>
DUNMO_AVX2_TARGET inline __m256 spread (__m256 v) noexcept
{
    // _mm256_permute_ps shuffles within each 128-bit half, so one call spreads left's element over
    // lanes 0–3 and right's over lanes 4–7.
    return _mm256_permute_ps (v, _MM_SHUFFLE (lane, lane, lane, lane));
}
} // namespace

void VelmoCrossover::processAvx2 (const float* left, const float* right, float* lowLeft, float* highLeft, float* lowRight,
                                  float* highRight, int length) noexcept
{
    // Lanes 0-3 hold four samples (or the four state variables) of the left channel, 4-7 the right.
    auto state = _mm256_set_m128 (_mm_load_ps (stateRight), _mm_load_ps (stateLeft));
    int k = 0;

    for (; k + 4 <= length; k += 4)
    {
        // The inputs use the same layout: left's four samples in the low half, right's in the high
        // half.
        const auto x = _mm256_set_m128 (_mm_loadu_ps (right + k), _mm_loadu_ps (left + k));
        const auto x0 = spread<0> (x), x1 = spread<1> (x), x2 = spread<2> (x), x3 = spread<3> (x);
        const auto s0 = spread<0> (state), s1 = spread<1> (state), s2 = spread<2> (state), s3 = spread<3> (state);

        // Two independent accumulators, one over the inputs and one over the state terms, each a
        // chain of four, joined by a single add.
        auto low = _mm256_mul_ps (both (lowFromInput[0]), x0);
        auto lowFromS = _mm256_mul_ps (both (lowFromState[0]), s0);
        low = _mm256_fmadd_ps (both (lowFromInput[1]), x1, low);
        lowFromS = _mm256_fmadd_ps (both (lowFromState[1]), s1, lowFromS);
        low = _mm256_fmadd_ps (both (lowFromInput[2]), x2, low);
        lowFromS = _mm256_fmadd_ps (both (lowFromState[2]), s2, lowFromS);
        low = _mm256_fmadd_ps (both (lowFromInput[3]), x3, low);
        lowFromS = _mm256_fmadd_ps (both (lowFromState[3]), s3, lowFromS);
        low = _mm256_add_ps (low, lowFromS);

        auto allpass = _mm256_mul_ps (both (allpassFromInput[0]), x0);
        // The state sum stops after two terms because the allpass rows for s3 and s4 are zero.
        auto allpassFromS = _mm256_mul_ps (both (allpassFromState[0]), s0);
        allpass = _mm256_fmadd_ps (both (allpassFromInput[1]), x1, allpass);
        allpassFromS = _mm256_fmadd_ps (both (allpassFromState[1]), s1, allpassFromS);
        allpass = _mm256_fmadd_ps (both (allpassFromInput[2]), x2, allpass);
        allpass = _mm256_fmadd_ps (both (allpassFromInput[3]), x3, allpass);
        allpass = _mm256_add_ps (allpass, allpassFromS);

        // The state carries the only chain from block to block, so its sum is a shallow tree; the
        // change is added to the state last, which keeps its precision at low cutoffs.
        auto change = _mm256_mul_ps (both (stateFromInput[0]), x0);
        change = _mm256_fmadd_ps (both (stateFromInput[1]), x1, change);
        change = _mm256_fmadd_ps (both (stateFromInput[2]), x2, change);
        change = _mm256_fmadd_ps (both (stateFromInput[3]), x3, change);
        const auto first = _mm256_add_ps (_mm256_mul_ps (both (stateChangeFromState[0]), s0),
                                          _mm256_fmadd_ps (both (stateChangeFromState[1]), s1, change));
        const auto second = _mm256_fmadd_ps (both (stateChangeFromState[3]), s3, _mm256_mul_ps (both (stateChangeFromState[2]), s2));
        state = _mm256_add_ps (state, _mm256_add_ps (first, second));

        const auto high = _mm256_sub_ps (allpass, low);
        // The lower half is left and the upper half right, as the loads placed them.
        _mm_storeu_ps (lowLeft + k, _mm256_castps256_ps128 (low));
        _mm_storeu_ps (lowRight + k, _mm256_extractf128_ps (low, 1));
        _mm_storeu_ps (highLeft + k, _mm256_castps256_ps128 (high));
        _mm_storeu_ps (highRight + k, _mm256_extractf128_ps (high, 1));
    }

    // Written back before the scalar tail reads the arrays.
    _mm_store_ps (stateLeft, _mm256_castps256_ps128 (state));
    _mm_store_ps (stateRight, _mm256_extractf128_ps (state, 1));

    // At most three samples remain for the scalar path.
    for (; k < length; ++k)
    {
        processSample (stateLeft, left[k], lowLeft[k], highLeft[k]);
        processSample (stateRight, right[k], lowRight[k], highRight[k]);
    }
}
#endif

bool VelmoCrossover::isFinite() const noexcept
{
    // Stops at the first non-finite state in either channel; through the recursion such a value
    // would reach every later output.
    for (int i = 0; i < 4; ++i)
        if (! std::isfinite (stateLeft[i]) || ! std::isfinite (stateRight[i]))
            return false;
    return true;
}
