#include "DunmoCurveDrawGesture.h"

void DunmoCurveDrawGesture::begin (const DunmoCurve& curveAtPress, DunmoCurveDrawing::Spot, const Settings& newSettings)
{
    startCurve = curveAtPress;
    settings = newSettings;
    active = true;
}

DunmoCurveDrawing::Result DunmoCurveDrawGesture::moveTo (DunmoCurveDrawing::Spot)
{
    return { std::nullopt, DunmoCurveDrawing::Refusal::tooManyPoints };
}

void DunmoCurveDrawGesture::end()
{
    active = false;
}
