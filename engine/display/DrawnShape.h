// A clip's drawing: what its drawing methods drew, kept as the shape records the renderer draws
// for any shape, shown below the clip's children.
#pragma once
#include "engine/script/DrawingApi.h"
#include "engine/swf/Movie.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace swf {

class DrawnShape final : public script::DrawingTarget {
public:
    // A movie drawing without end stops growing here; later edges are dropped.
    static constexpr size_t MaxEdges = 250000;

    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) override;
    void SetLine(const LineStyle* line) override;
    void BeginFill(const FillStyle* fill) override;
    void EndFill() override;
    void Clear() override;

    // The drawing as a shape (an open fill closed), null while nothing is drawn; a new one after
    // each change, so what the renderer keeps of an older one stays valid.
    std::shared_ptr<const ShapeCharacter> Shape() const;
    // Whether the drawing covers a point (twips, the clip's space): inside a fill or on a line.
    bool Covers(double x, double y) const;
    // Takes another clip's drawing as it stands, its pen and open fill too (duplicateMovieClip).
    void CopyFrom(const DrawnShape& other);

private:
    // Styles in force until the next fill begins: drawn after (above) the groups before.
    struct Group {
        std::optional<FillStyle> fill;
        std::vector<LineStyle> lines;
        std::vector<ShapeRecord> records;
    };
    Group& Current();
    void Edge(ShapeRecord edge, int32_t x, int32_t y);
    void Changed();

    std::vector<Group> FGroups;
    bool FNewGroup = true;            // the next edge starts a group
    std::optional<FillStyle> FFill;   // the fill open, if any
    std::optional<LineStyle> FLine;
    uint32_t FLineIndex = 0;          // FLine's number in the current group, 0 before it is used
    bool FRestyle = true;             // the next edge needs a style change record first
    int32_t FX = 0, FY = 0;           // the pen
    int32_t FStartX = 0, FStartY = 0; // where the open fill began
    size_t FEdges = 0;

    mutable std::mutex FMutex;
    mutable std::shared_ptr<const ShapeCharacter> FShape;
    mutable bool FBuilt = true;
};

// Whether a shape covers a point in its own twips: inside one of its fills (even-odd) or within
// half a line's width (at least a pixel) of one of its lines. A drawing's open contours count as
// closed, as they are filled; a defined shape's outlines may come in pieces that close only together.
bool ShapeCovers(const Shape& shape, double x, double y, bool closeOpen = true);

} // namespace swf
