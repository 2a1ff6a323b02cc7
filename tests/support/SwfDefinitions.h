// Writers for fonts, text, text fields, morph shapes and buttons: the bodies of their tags
// (after the tag header), on top of SwfRecords.
#pragma once
#include "tests/support/SwfRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace swftest {

// A glyph: a SHAPE (bit counts 1 and 0) of one square from (x, y), size w by h in font units.
Bytes SquareGlyph(int32_t x, int32_t y, int32_t w, int32_t h);

struct FontGlyph {
    Bytes shape;       // as SquareGlyph writes it
    uint16_t code = 0;
    int16_t advance = 0;
};

// DefineFont2 (48) or DefineFont3 (75) body; layout written when ascent >= 0.
Bytes DefineFont2Body(uint16_t id, int tagCode, const std::string& name, const std::vector<FontGlyph>& glyphs,
                      bool wideOffsets, int ascent = 900, int descent = 200, bool bold = false, bool italic = false);
// DefineFont (10) body: offsets and shapes only; DefineFontInfo (13) body with the codes.
Bytes DefineFontBody(uint16_t id, const std::vector<Bytes>& shapes);
Bytes DefineFontInfoBody(uint16_t id, const std::string& name, const std::vector<uint16_t>& codes, bool wide);
// DefineFontInfo2 (62) body: always wide codes, with a language code after the flags.
Bytes DefineFontInfo2Body(uint16_t id, const std::string& name, const std::vector<uint16_t>& codes, uint8_t language,
                          bool bold = false, bool italic = false);

struct TextGlyph { uint32_t index; int32_t advance; };
struct TextRecordSpec {
    int fontId = -1;                  // -1: no font change
    uint16_t height = 0;
    std::optional<std::vector<uint8_t>> color; // 3 or 4 bytes
    std::optional<int16_t> x, y;
    std::vector<TextGlyph> glyphs;
};
// DefineText (11) / DefineText2 (33) body.
Bytes DefineTextBody(uint16_t id, int version, const Bytes& bounds, const Bytes& matrix, int glyphBits,
                     int advanceBits, const std::vector<TextRecordSpec>& records);

struct EditTextSpec {
    Bytes bounds;
    bool wordWrap = false, multiline = false, password = false, readOnly = true, border = false;
    bool html = false, useOutlines = false, autoSize = false, noSelect = false;
    int fontId = -1;
    uint16_t height = 240;
    std::optional<std::vector<uint8_t>> color; // RGBA
    std::optional<uint16_t> maxLength;
    bool layout = false;
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
    int16_t leading = 0;
    std::string variable;
    std::optional<std::string> text;
};
Bytes DefineEditTextBody(uint16_t id, const EditTextSpec& e);

// DefineMorphShape (46) body with one solid morph fill and optionally one morph line;
// startEdges and endEdges are SHAPE bytes (bit counts first).
Bytes DefineMorphShapeBody(uint16_t id, const Bytes& startBounds, const Bytes& endBounds,
                           const std::vector<uint8_t>& startRgba, const std::vector<uint8_t>& endRgba,
                           int lineStartWidth, int lineEndWidth, const Bytes& startEdges, const Bytes& endEdges);

struct ButtonRecordSpec {
    uint8_t states = 0x01;            // 1 up, 2 over, 4 down, 8 hit test
    uint16_t characterId = 0;
    uint16_t depth = 1;
    Bytes matrix;                     // empty: identity
    Bytes cxform;                     // DefineButton2 only; empty: identity with alpha
};
// DefineButton (7) or DefineButton2 (34) body, with no actions.
Bytes DefineButtonBody(uint16_t id, int version, const std::vector<ButtonRecordSpec>& records);

} // namespace swftest
