// Filling the lookup table of the richest curve the editor makes: 24 points, every shape, counts
// up to 64. The fill runs on the message thread inside the curve lock (every edit, every load),
// so it must stay far below a frame of the editor.
#include "curve/DunmoCurve.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
DunmoCurve richestCurve (bool shaped)
{
    constexpr DunmoSegmentShape shapes[] = { DunmoSegmentShape::curve, DunmoSegmentShape::hold, DunmoSegmentShape::sCurve,
                                             DunmoSegmentShape::sine, DunmoSegmentShape::stairs, DunmoSegmentShape::pulse };
    constexpr int counts[] = { 1, 3, 16, 64 };

    std::vector<DunmoCurve::Point> points;
    for (int i = 0; i < 24; ++i)
    {
        DunmoCurve::Point p { (float) i / 23.0f, i % 2 == 0 ? 0.1f : 0.9f, (float) ((i % 5) - 2) * 0.4f };
        if (shaped)
        {
            p.shape = shapes[i % 6];
            p.count = counts[(i / 6) % 4];
        }
        points.push_back (p);
    }

    DunmoCurve curve (points);
    curve.sanitise();
    return curve;
}

void fillTable (benchmark::State& state)
{
    const auto curve = richestCurve (state.range (0) != 0);
    std::array<float, curveTableSize> table {};

    for (auto _ : state)
    {
        curve.fillTable (table.data());
        benchmark::DoNotOptimize (table.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

// 0: bent lines only (the cost before shapes); 1: mixed shapes with counts up to 64.
BENCHMARK (fillTable)->Name ("FillTable24Points")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
