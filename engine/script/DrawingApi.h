// The MovieClip drawing methods (moveTo, lineTo, curveTo, lineStyle, the fills, clear) and the
// flash.geom.Matrix they take gradient and bitmap placements from. Scripts draw through
// DrawingTarget, which the display list implements as the clip's drawn shape.
#pragma once
#include "engine/swf/Records.h"

namespace swf {
struct Character;
}

namespace swf::script {

class Vm;

// A clip's drawing as the drawing methods change it. Coordinates are twips in the clip's space.
class DrawingTarget {
public:
    virtual ~DrawingTarget() = default;
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
    virtual void CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) = 0;
    virtual void SetLine(const LineStyle* line) = 0;   // null: edges drawn from now on have no line
    virtual void BeginFill(const FillStyle* fill) = 0; // ends an open fill first; null: no fill
    virtual void EndFill() = 0;
    virtual void Clear() = 0;                          // the drawing, the line style and the pen reset
};

// Installs the drawing methods on the MovieClip prototype, and flash.geom.Matrix where nothing
// else defined it.
void InstallDrawingApi(Vm& vm);

// A bitmap a script made (BitmapData), by the character id fills name it by; null when none.
const Character* ScriptBitmap(Vm& vm, uint16_t id);

} // namespace swf::script
