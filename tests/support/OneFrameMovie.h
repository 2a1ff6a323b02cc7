// Movies of one frame on a 100 x 100 px stage (2000 twips) for the engine's tests: made from tag
// bytes, their characters looked up, their frame drawn and its pixels read.
#pragma once
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "engine/swf/Movie.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <memory>

namespace swftest {

inline std::shared_ptr<const swf::MovieDefinition> Movie(const Bytes& tags, int version = 8,
                                                         std::array<uint8_t, 3> bg = {255, 255, 255})
{
    SwfWriter w{uint8_t(version)};
    w.Stage(0, 2000, 0, 2000).FrameCount(1).SetBackgroundColor(bg[0], bg[1], bg[2]);
    w.RawTagBytes(tags).ShowFrame().End();
    return swf::DecodeMovie(w.Build());
}

// The character of that id and kind, or null (with a failure) when there is none.
template <class T>
const T* Find(const swf::MovieDefinition& movie, uint16_t id, swf::Character::Kind kind)
{
    const swf::Character* c = movie.FindCharacter(id);
    if (!c || c->kind != kind) {
        ADD_FAILURE() << "no character " << id << " of the kind asked for";
        return nullptr;
    }
    return static_cast<const T*>(c);
}

inline QImage Draw(const std::shared_ptr<const swf::MovieDefinition>& movie, swf::Quality quality = swf::Quality::Low)
{
    swf::Player p(movie);
    swf::RenderOptions o;
    o.quality = quality;
    return swf::RenderFrameImage(p, QSize(100, 100), o);
}

inline QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// PlaceObject2 of character id at depth.
inline Bytes Place(uint16_t depth, int id, const Bytes& matrix = IdentityMatrix())
{
    Place2 p;
    p.depth = depth;
    p.characterId = id;
    p.matrix = matrix;
    return Tag(26, PlaceObject2Body(p));
}

// DefineShape3 of one solid rectangle, in twips.
inline Bytes SquareShape(uint16_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                         std::array<uint8_t, 3> rgb = {255, 0, 0})
{
    ShapeBuilder sb(3, 1, 0);
    sb.Rectangle(x, y, w, h, -1, 1);
    return Tag(32, DefineShapeBody(id, 3, Rect(x, x + w, y, y + h), {SolidFill(rgb[0], rgb[1], rgb[2], 255, 3)}, {}, 1,
                                   0, sb.Finish()));
}

} // namespace swftest
