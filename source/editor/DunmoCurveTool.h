#pragma once

// What a left-button drag over the curve does.
enum class DunmoCurveTool
{
    edit,   // move and bend points, select them
    line,   // a straight segment from press to release
    pencil, // freehand, turned into points
    paint   // stamps a shape into each grid cell the mouse passes
};
