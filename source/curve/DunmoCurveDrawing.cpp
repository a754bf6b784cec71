#include "DunmoCurveDrawing.h"

namespace
{
DunmoCurveDrawing::Result notYet()
{
    return { std::nullopt, DunmoCurveDrawing::Refusal::tooManyPoints };
}
} // namespace

DunmoCurveDrawing::Result DunmoCurveDrawing::withLine (const DunmoCurve&, Spot, Spot)
{
    return notYet();
}

DunmoCurveDrawing::Result DunmoCurveDrawing::withStroke (const DunmoCurve&, const std::vector<Spot>&, float)
{
    return notYet();
}

DunmoCurveDrawing::Result DunmoCurveDrawing::fromContour (const std::vector<float>&, float)
{
    return notYet();
}

DunmoCurveDrawing::Result DunmoCurveDrawing::withStamps (const DunmoCurve&, const DunmoCurve&, int,
                                                         const std::map<int, float>&, float)
{
    return notYet();
}
