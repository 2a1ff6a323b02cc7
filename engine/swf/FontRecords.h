// Fonts (DefineFont 1 to 3 with DefineFontInfo 1 and 2): glyph shapes, codes, advances, layout.
#pragma once
#include "engine/swf/Movie.h"
#include "engine/swf/Reader.h"

namespace swf {

struct FontCharacter : Character {
    FontCharacter(uint16_t id, int code) : Character(Kind::Font, id, code) {}
    int fontVersion = 1;                // 1..3 for DefineFont..DefineFont3
    std::string name;
    bool bold = false, italic = false, smallText = false, shiftJis = false, ansi = false;
    uint8_t language = 0;
    // Glyph outlines in font units, each with one solid fill style so that both fill sides count.
    std::vector<Shape> glyphs;
    std::vector<uint16_t> codes;        // the character code of each glyph (UCS-2 for wide codes)
    bool hasLayout = false;
    int ascent = 0, descent = 0, leading = 0; // font units, with the layout only
    std::vector<uint16_t> advances;     // font units, with the layout only; players read them unsigned

    // Units per em: DefineFont3 draws its glyphs twenty times finer.
    double EmSquare() const { return fontVersion == 3 ? 20480.0 : 1024.0; }
    int GlyphFor(uint32_t code) const;  // -1 when the font has no glyph for the code
};

// DefineFont (10) and DefineFont2/3 (48, 75); r starts after the font id.
std::shared_ptr<FontCharacter> ReadDefineFont(uint16_t id, Reader& r);
std::shared_ptr<FontCharacter> ReadDefineFont2(int code, uint16_t id, Reader& r);
// DefineFontInfo (13) and DefineFontInfo2 (62) after the font id: name, style and the code table.
void ReadDefineFontInfo(int code, Reader& r, FontCharacter& font);

} // namespace swf
