#pragma once

#include "PumpDspAvx2.h"
#include "VelmoCrossover.h"

// The engine's kernel sets as types, so that each stage's chunk work is compiled once for each: SSE2,
// which every x86-64 processor has, and AVX2 with FMA where the processor has them.
namespace PumpDsp
{
struct Sse2Kernels
{
    static constexpr auto syncPhases = &PumpDsp::syncPhases;
    static constexpr auto targetGains = &PumpDsp::targetGains;
    static constexpr auto smoothGains = &PumpDsp::smoothGains;
    static constexpr auto applyGains = &PumpDsp::applyGains;
    static constexpr auto applyBandGains = &PumpDsp::applyBandGains;
    static constexpr auto splitBands = &VelmoCrossover::process;
};

#if DUNMO_AVX2
struct Avx2Kernels
{
    static constexpr auto syncPhases = &PumpDsp::Avx2::syncPhases;
    static constexpr auto targetGains = &PumpDsp::Avx2::targetGains;
    static constexpr auto smoothGains = &PumpDsp::Avx2::smoothGains;
    static constexpr auto applyGains = &PumpDsp::Avx2::applyGains;
    static constexpr auto applyBandGains = &PumpDsp::Avx2::applyBandGains;
    static constexpr auto splitBands = &VelmoCrossover::processAvx2;
};
#endif
} // namespace PumpDsp
