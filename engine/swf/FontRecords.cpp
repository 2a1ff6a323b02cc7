/*
 * Parses DefineFont, DefineFont2/3 and DefineFontInfo tags into FontCharacter. The font readers
 * first collect an offset table; ReadGlyphTable then cuts the shape data between consecutive
 * offsets and parses each piece on its own, so a damaged glyph becomes an empty shape instead of
 * failing the font. DefineFont2/3 then read the code table where its offset points, plus the
 * optional layout. DefineFontInfo writes codes for glyphs already read, so the font must be parsed
 * before it.
 */
#include "engine/swf/FontRecords.h"

#include "engine/swf/RecordReader.h"

#include <algorithm>

namespace swf {

namespace {

// A font can list 65535 glyphs; each needs at least a byte of shape.
Shape ReadGlyph(Reader& r)
{
    Shape glyph;
    // Glyph shapes carry no style arrays, only the two index widths; the one default fill added
    // after the records is the solid fill every glyph keeps.
    unsigned fillBits = r.UB(4), lineBits = r.UB(4);
    glyph.records = ReadShapeRecords(r, 1, fillBits, lineBits);
    glyph.styles.fills.push_back(FillStyle{});
    return glyph;
}

// Glyphs between offsets of a table measured from its own start; a bad offset gives an empty glyph.
std::vector<Shape> ReadGlyphTable(const uint8_t* table, size_t tableSize, const std::vector<uint32_t>& offsets, size_t end)
{
    std::vector<Shape> glyphs;
    glyphs.reserve(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        const size_t from = offsets[i];
        // Each glyph ends where the next begins and the last ends at end, all clamped to the
        // table: offsets {4, 10} with end 30 and tableSize 20 give the pieces 4..10 and 10..20.
        const size_t to = std::min(i + 1 < offsets.size() ? size_t(offsets[i + 1]) : end, tableSize);
        Shape glyph;
        // An empty or reversed range, or a shape that fails to parse, yields an empty glyph, which
        // still gets its fill below, so there is exactly one glyph per offset.
        if (from < to) {
            try {
                Reader g(table + from, to - from);
                glyph = ReadGlyph(g);
            } catch (const DecodeError&) {
                glyph = Shape{};
            }
        }
        if (glyph.styles.fills.empty())
            glyph.styles.fills.push_back(FillStyle{});
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

} // namespace

int FontCharacter::GlyphFor(uint32_t code) const
{
    // Linear search over indices present in both codes and glyphs, so a code table longer than the
    // glyph list never returns an index past the glyphs.
    for (size_t i = 0; i < codes.size() && i < glyphs.size(); ++i)
        if (codes[i] == code)
            return static_cast<int>(i);
    return -1;
}

std::shared_ptr<FontCharacter> ReadDefineFont(uint16_t id, Reader& r)
{
    auto font = std::make_shared<FontCharacter>(id, 10);
    font->fontVersion = 1;
    // DefineFont offsets count from the first byte after the font id, and the whole rest of the
    // tag is taken as the table.
    const uint8_t* table = r.Current();
    const size_t size = r.Remaining();
    if (size == 0)
        return font;
    const uint16_t first = r.U16();
    // The first offset doubles as the offset table's length at two bytes per glyph: a first offset
    // of 8 means four glyphs.
    const size_t count = first / 2;
    std::vector<uint32_t> offsets{first};
    for (size_t i = 1; i < count; ++i)
        offsets.push_back(r.U16());
    font->glyphs = ReadGlyphTable(table, size, offsets, size);
    // The glyphs were parsed from the raw table, so the reader is moved to the tag's end.
    r.Skip(r.Remaining());
    return font;
}

std::shared_ptr<FontCharacter> ReadDefineFont2(int code, uint16_t id, Reader& r)
{
    auto font = std::make_shared<FontCharacter>(id, code);
    font->fontVersion = code == 75 ? 3 : 2;
    const uint8_t flags = r.U8();
    font->hasLayout = flags & 0x80;
    font->shiftJis = flags & 0x40;
    font->smallText = flags & 0x20;
    font->ansi = flags & 0x10;
    const bool wideOffsets = flags & 0x08;
    // DefineFont3 always uses 16-bit codes, whatever the flag says.
    const bool wideCodes = flags & 0x04 || font->fontVersion == 3;
    font->italic = flags & 0x02;
    font->bold = flags & 0x01;
    font->language = r.U8();
    const unsigned nameLength = r.U8();
    Reader name = r.Sub(nameLength);
    font->name.assign(reinterpret_cast<const char*>(name.Current()), nameLength);
    if (!font->name.empty() && font->name.back() == '\0')
        font->name.pop_back(); // some writers count the terminator
    const unsigned count = r.U16();
    const uint8_t* table = r.Current();
    // Glyph and code-table offsets count from the start of the offset table, just after the glyph
    // count.
    const size_t tableStart = r.Position();
    std::vector<uint32_t> offsets;
    offsets.reserve(std::min<size_t>(count, r.Remaining()));
    for (unsigned i = 0; i < count; ++i)
        offsets.push_back(wideOffsets ? r.U32() : r.U16());
    uint32_t codeTableOffset = 0;
    // The code-table offset is read only when there are glyphs or bytes left, and taken as zero
    // when it does not fit, which makes the last glyph run to the tag's end.
    if (count > 0 || !r.AtEnd())
        codeTableOffset = r.Remaining() >= (wideOffsets ? 4u : 2u) ? (wideOffsets ? r.U32() : r.U16()) : 0;
    const size_t tableSize = r.Size() - tableStart;
    font->glyphs = ReadGlyphTable(table, tableSize, offsets, codeTableOffset ? codeTableOffset : tableSize);
    if (count == 0)
        return font;
    // The code table and layout follow the glyphs, where the offset says.
    if (codeTableOffset < r.Position() - tableStart || codeTableOffset > tableSize)
        throw DecodeError("font code table offset " + std::to_string(codeTableOffset) + " is outside the tag");
    // Skips any bytes between the offsets and the code table; the check above keeps this distance
    // from being negative.
    r.Skip(tableStart + codeTableOffset - r.Position());
    font->codes.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        font->codes.push_back(wideCodes ? r.U16() : r.U8());
    if (font->hasLayout) {
        // Ascent and descent are read unsigned and leading signed, then one advance for each
        // glyph.
        font->ascent = r.U16();
        font->descent = r.U16();
        font->leading = r.S16();
        font->advances.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            font->advances.push_back(r.U16());
        // Bounds and kerning are not used for drawing; a cut-off remainder is no damage.
    }
    return font;
}

void ReadDefineFontInfo(int code, Reader& r, FontCharacter& font)
{
    const unsigned nameLength = r.U8();
    Reader name = r.Sub(nameLength);
    font.name.assign(reinterpret_cast<const char*>(name.Current()), nameLength);
    if (!font.name.empty() && font.name.back() == '\0')
        font.name.pop_back();
    const uint8_t flags = r.U8();
    font.smallText = flags & 0x20;
    font.shiftJis = flags & 0x10;
    font.ansi = flags & 0x08;
    font.italic = flags & 0x04;
    font.bold = flags & 0x02;
    const bool wideCodes = flags & 0x01 || code == 62;
    if (code == 62)
        font.language = r.U8();
    font.codes.clear();
    // Codes are read for as many glyphs as the font already holds, stopping early at the tag's
    // end; tag 62 always uses 16-bit codes and puts a language byte before them.
    for (size_t i = 0; i < font.glyphs.size() && !r.AtEnd(); ++i)
        font.codes.push_back(wideCodes ? r.U16() : r.U8());
}

} // namespace swf
