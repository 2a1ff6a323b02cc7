// Static text and text fields turned into shapes once: glyph outlines placed and filled in their
// colours, device fonts through Qt's fonts. A field's background and border are drawn apart.
#pragma once
#include "engine/swf/FontRecords.h"
#include "engine/swf/HtmlText.h"
#include "engine/swf/TextRecords.h"

#include <QFont>
#include <QPolygonF>
#include <QTransform>

#include <memory>

namespace swf {

// Text shapes are made in eighths of a twip: glyphs scaled down from their em square land between
// twips, and rounding them to whole twips moves edges onto pixel centres.
constexpr double TextShapeUnitsPerTwip = 8;

// Fonts are looked up in the movie's dictionary. Built on first use and kept with the text; their
// coordinates are in TextShapeUnitsPerTwip units.
std::shared_ptr<const ShapeCharacter> TextShape(const TextCharacter& text, const MovieDefinition& movie);
std::shared_ptr<const ShapeCharacter> EditTextShape(const EditTextCharacter& field, const MovieDefinition& movie);

// A text field's background and border, apart from its text: rectangles in device pixels (or a
// polygon when the field is turned) with their colours, drawn below the text.
struct FieldBoxPart {
    QRectF rect;
    Rgba color;
    QPolygonF polygon; // set instead of rect for a turned field
};
std::vector<FieldBoxPart> EditTextBox(const EditTextCharacter& field, const QTransform& toDevice, int swfVersion);

// The installed font that stands in for a device font name (_sans, _serif, _typewriter or a
// family name); size in twips.
QFont DeviceFont(const std::string& face, double size, bool bold, bool italic);

} // namespace swf
