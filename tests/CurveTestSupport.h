#pragma once

#include "curve/DunmoCurve.h"

#include <gtest/gtest.h>

// Every point equal to the bit: a curve that went through a state, text or a file must come back
// exactly, not merely close.
inline void expectSameCurve (const DunmoCurve& actual, const DunmoCurve& expected, const juce::String& where = {})
{
    ASSERT_EQ (actual.points.size(), expected.points.size()) << where;
    for (size_t i = 0; i < actual.points.size(); ++i)
    {
        EXPECT_EQ (actual.points[i].x, expected.points[i].x) << where << " point " << i;
        EXPECT_EQ (actual.points[i].y, expected.points[i].y) << where << " point " << i;
        EXPECT_EQ (actual.points[i].bend, expected.points[i].bend) << where << " point " << i;
    }
}

// A custom curve whose floats have no short decimal form, so any rounding on the way shows.
inline DunmoCurve awkwardCurve()
{
    return DunmoCurve ({ { 0.0f, 0.1f / 3.0f, -0.7123457f }, { 1.0f / 3.0f, 0.2718281f, 0.3141593f },
                         { 0.6180339f, 0.9999999f, -1.0f }, { 1.0f, 0.5f, 0.0f } });
}
