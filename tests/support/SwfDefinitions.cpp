/*
 * Serializes definition tag bodies (fonts, font info, static and edit text, morph shapes, buttons)
 * from plain arguments, leaving the tag header to callers, who wrap them with Tag. Optional fields
 * are written only under the same conditions that set their flag bits, so flags and fields stay in
 * step.
 */
#include "tests/support/SwfDefinitions.h"

namespace swftest {

namespace {
Bytes Str(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
} // namespace

// A glyph shape carries no style arrays, only the bit-count byte before its records.
Bytes SquareGlyph(int32_t x, int32_t y, int32_t w, int32_t h)
{
    ShapeBuilder sb(1, 1, 0);
    sb.Rectangle(x, y, w, h, -1, 1);
    Bytes out{0x10}; // one fill bit, no line bits
    PutBytes(out, sb.Finish());
    return out;
}

Bytes DefineFont2Body(uint16_t id, int tagCode, const std::string& name, const std::vector<FontGlyph>& glyphs,
                      bool wideOffsets, int ascent, int descent, bool bold, bool italic)
{
    Bytes out;
    PutU16(out, id);
    // A negative ascent leaves out the layout block and its flag.
    const bool layout = ascent >= 0;
    // 0x04 is always set because the codes are written as 16 bits below.
    uint8_t flags = (layout ? 0x80 : 0) | (wideOffsets ? 0x08 : 0) | 0x04 | (italic ? 0x02 : 0) | (bold ? 0x01 : 0);
    PutU8(out, flags);
    PutU8(out, 0); // language
    PutU8(out, static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutU16(out, static_cast<uint16_t>(glyphs.size()));
    const size_t entry = wideOffsets ? 4 : 2;
    // Offsets count from the start of the table, which holds one entry per glyph plus one for the
    // code table: two narrow glyphs of 10 and 12 bytes give 6, 16 and 28.
    size_t offset = entry * (glyphs.size() + 1);
    Bytes table, shapes;
    for (const FontGlyph& g : glyphs) {
        wideOffsets ? PutU32(table, uint32_t(offset)) : PutU16(table, uint16_t(offset));
        PutBytes(shapes, g.shape);
        offset += g.shape.size();
    }
    wideOffsets ? PutU32(table, uint32_t(offset)) : PutU16(table, uint16_t(offset)); // the code table
    PutBytes(out, table);
    PutBytes(out, shapes);
    for (const FontGlyph& g : glyphs)
        PutU16(out, g.code);
    if (layout) {
        PutU16(out, uint16_t(ascent));
        PutU16(out, uint16_t(descent));
        PutU16(out, 0); // leading
        for (const FontGlyph& g : glyphs)
            PutU16(out, uint16_t(g.advance));
        for (size_t i = 0; i < glyphs.size(); ++i)
            PutBytes(out, Rect(0, 0, 0, 0));
        PutU16(out, 0); // no kerning
    }
    (void)tagCode;
    return out;
}

Bytes DefineFontBody(uint16_t id, const std::vector<Bytes>& shapes)
{
    Bytes out;
    PutU16(out, id);
    // Offsets here are always 16 bits, so three shapes start at 6, just after the three entries.
    size_t offset = 2 * shapes.size();
    for (const Bytes& s : shapes) {
        PutU16(out, uint16_t(offset));
        offset += s.size();
    }
    for (const Bytes& s : shapes)
        PutBytes(out, s);
    return out;
}

Bytes DefineFontInfoBody(uint16_t id, const std::string& name, const std::vector<uint16_t>& codes, bool wide)
{
    Bytes out;
    PutU16(out, id);
    PutU8(out, static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    // Flag 0x01 chooses 16-bit codes; otherwise each code is cut to its low byte.
    PutU8(out, wide ? 0x01 : 0x00);
    for (uint16_t c : codes)
        wide ? PutU16(out, c) : PutU8(out, uint8_t(c));
    return out;
}

Bytes DefineFontInfo2Body(uint16_t id, const std::string& name, const std::vector<uint16_t>& codes, uint8_t language,
                          bool bold, bool italic)
{
    Bytes out;
    PutU16(out, id);
    PutU8(out, static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    // The wide-codes bit is always set here, so codes are 16 bits; italic and bold are 0x04 and
    // 0x02.
    PutU8(out, 0x01 | (italic ? 0x04 : 0) | (bold ? 0x02 : 0));
    PutU8(out, language);
    for (uint16_t c : codes)
        PutU16(out, c);
    return out;
}

Bytes DefineTextBody(uint16_t id, int version, const Bytes& bounds, const Bytes& matrix, int glyphBits,
                     int advanceBits, const std::vector<TextRecordSpec>& records)
{
    Bytes out;
    PutU16(out, id);
    PutBytes(out, bounds);
    PutBytes(out, matrix);
    PutU8(out, uint8_t(glyphBits));
    PutU8(out, uint8_t(advanceBits));
    for (const TextRecordSpec& r : records) {
        // 0x80 marks a style record; the other bits announce the optional fields written just
        // below, in the order font, colour, x, y, height.
        uint8_t flags = 0x80 | (r.fontId >= 0 ? 0x08 : 0) | (r.color ? 0x04 : 0) | (r.y ? 0x02 : 0) | (r.x ? 0x01 : 0);
        PutU8(out, flags);
        if (r.fontId >= 0)
            PutU16(out, uint16_t(r.fontId));
        if (r.color)
            for (size_t i = 0; i < (version == 2 ? 4u : 3u); ++i)
                PutU8(out, i < r.color->size() ? (*r.color)[i] : 255);
        if (r.x)
            PutU16(out, uint16_t(*r.x));
        if (r.y)
            PutU16(out, uint16_t(*r.y));
        if (r.fontId >= 0)
            PutU16(out, r.height);
        PutU8(out, uint8_t(r.glyphs.size()));
        // A fresh writer per record, so each record's glyph entries start on a new byte.
        BitWriter bits;
        for (const TextGlyph& g : r.glyphs) {
            bits.WriteUB(g.index, glyphBits);
            bits.WriteSB(g.advance, advanceBits);
        }
        PutBytes(out, bits.Data());
    }
    // A zero byte ends the record list.
    PutU8(out, 0);
    return out;
}

Bytes DefineEditTextBody(uint16_t id, const EditTextSpec& e)
{
    Bytes out;
    PutU16(out, id);
    PutBytes(out, e.bounds);
    uint8_t f1 = (e.text ? 0x80 : 0) | (e.wordWrap ? 0x40 : 0) | (e.multiline ? 0x20 : 0) | (e.password ? 0x10 : 0) |
                 (e.readOnly ? 0x08 : 0) | (e.color ? 0x04 : 0) | (e.maxLength ? 0x02 : 0) | (e.fontId >= 0 ? 0x01 : 0);
    uint8_t f2 = (e.autoSize ? 0x40 : 0) | (e.layout ? 0x20 : 0) | (e.noSelect ? 0x10 : 0) | (e.border ? 0x08 : 0) |
                 (e.html ? 0x02 : 0) | (e.useOutlines ? 0x01 : 0);
    PutU8(out, f1);
    PutU8(out, f2);
    // Font id and height go together, both under the 0x01 flag.
    if (e.fontId >= 0) {
        PutU16(out, uint16_t(e.fontId));
        PutU16(out, e.height);
    }
    // The colour, when present, is four bytes, padded with 255 as in text records.
    if (e.color)
        for (size_t i = 0; i < 4; ++i)
            PutU8(out, i < e.color->size() ? (*e.color)[i] : 255);
    if (e.maxLength)
        PutU16(out, *e.maxLength);
    if (e.layout) {
        PutU8(out, e.align);
        PutU16(out, e.leftMargin);
        PutU16(out, e.rightMargin);
        PutU16(out, e.indent);
        PutU16(out, uint16_t(e.leading));
    }
    // The variable name is always written; an empty one is a lone zero.
    PutBytes(out, Str(e.variable));
    if (e.text)
        PutBytes(out, Str(*e.text));
    return out;
}

Bytes DefineMorphShapeBody(uint16_t id, const Bytes& startBounds, const Bytes& endBounds,
                           const std::vector<uint8_t>& startRgba, const std::vector<uint8_t>& endRgba,
                           int lineStartWidth, int lineEndWidth, const Bytes& startEdges, const Bytes& endEdges)
{
    Bytes out;
    PutU16(out, id);
    PutBytes(out, startBounds);
    PutBytes(out, endBounds);
    Bytes styles;
    // One solid fill (type 0) with its start and end colours.
    PutU8(styles, 1);
    PutU8(styles, 0x00);
    PutBytes(styles, startRgba);
    PutBytes(styles, endRgba);
    // A negative start width writes no line styles; otherwise one line style, black at both ends.
    if (lineStartWidth >= 0) {
        PutU8(styles, 1);
        PutU16(styles, uint16_t(lineStartWidth));
        PutU16(styles, uint16_t(lineEndWidth));
        PutBytes(styles, {0, 0, 0, 255, 0, 0, 0, 255});
    } else {
        PutU8(styles, 0);
    }
    // The offset counts from just after itself to the first byte of the end edges.
    PutU32(out, uint32_t(styles.size() + startEdges.size())); // to the end edges
    PutBytes(out, styles);
    PutBytes(out, startEdges);
    PutBytes(out, endEdges);
    return out;
}

Bytes DefineButtonBody(uint16_t id, int version, const std::vector<ButtonRecordSpec>& records)
{
    Bytes out;
    PutU16(out, id);
    // Version 2 starts with a menu flag and an action offset, where zero means no condition
    // actions follow.
    if (version == 2) {
        PutU8(out, 0);  // not a menu
        PutU16(out, 0); // no actions
    }
    for (const ButtonRecordSpec& r : records) {
        PutU8(out, r.states);
        PutU16(out, r.characterId);
        PutU16(out, r.depth);
        PutBytes(out, r.matrix.empty() ? IdentityMatrix() : r.matrix);
        if (version == 2) {
            const int16_t mul[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
            // Multipliers of 256 and adds of 0 leave colours as they are.
            PutBytes(out, r.cxform.empty() ? CxFormBytes(mul, add, true, false, false) : r.cxform);
        }
    }
    PutU8(out, 0);
    // Version 1 buttons end with an empty action list, which TracingButtonTags removes to put its
    // own.
    if (version == 1)
        PutU8(out, 0); // the end action
    return out;
}

} // namespace swftest
