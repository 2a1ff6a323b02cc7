/*
 * Reads DefineText and DefineText2 bodies into records of glyph runs, reads DefineEditText bodies
 * into a text field definition, and copies a field definition. ReadDefineText reads one flags byte
 * per record, then the fields those flags name in a fixed order, until a zero byte or the end of
 * the data. ReadDefineEditText reads two flag bytes, then the optional fields in the order the
 * format lays them out. CopyEditText builds a fresh character with the same id and copies the
 * field values over one by one.
 */
#include "engine/swf/TextRecords.h"

#include "engine/swf/RecordReader.h"

namespace swf {

std::shared_ptr<TextCharacter> ReadDefineText(int code, uint16_t id, Reader& r)
{
    auto text = std::make_shared<TextCharacter>(id, code);
    // Code 33 is version 2; every other code is read as version 1.
    text->textVersion = code == 33 ? 2 : 1;
    text->bounds = ReadRect(r);
    text->matrix = ReadMatrix(r);
    const unsigned glyphBits = r.U8(), advanceBits = r.U8();
    // Wider fields could not fit the 32-bit glyph index and advance, so they are rejected.
    if (glyphBits > 32 || advanceBits > 32)
        throw DecodeError("text glyph fields wider than 32 bits");
    for (;;) {
        if (r.AtEnd())
            break; // some writers leave out the end byte
        const uint8_t flags = r.U8();
        if (flags == 0)
            break;
        TextRecord rec;
        // Flag 0x08 brings both the font id and the height, but the height comes after the
        // offsets, so the read order here must match.
        if (flags & 0x08)
            rec.fontId = r.U16();
        if (flags & 0x04)
            rec.color = text->textVersion == 2 ? ReadRgba(r) : ReadRgb(r);
        if (flags & 0x01)
            rec.xOffset = r.S16();
        if (flags & 0x02)
            rec.yOffset = r.S16();
        if (flags & 0x08)
            rec.height = r.U16();
        const unsigned count = r.U8();
        rec.glyphs.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            GlyphEntry g;
            // Index and advance alternate bit by bit for each glyph, so the two widths must be
            // right for every later glyph to read correctly.
            g.index = r.UB(glyphBits);
            g.advance = r.SB(advanceBits);
            rec.glyphs.push_back(g);
        }
        // Each record starts on a byte boundary.
        r.Align();
        text->records.push_back(std::move(rec));
    }
    return text;
}

std::shared_ptr<EditTextCharacter> ReadDefineEditText(uint16_t id, Reader& r)
{
    auto e = std::make_shared<EditTextCharacter>(id);
    e->bounds = ReadRect(r);
    const uint8_t f1 = r.U8(), f2 = r.U8();
    const bool hasText = f1 & 0x80;
    e->wordWrap = f1 & 0x40;
    e->multiline = f1 & 0x20;
    e->password = f1 & 0x10;
    e->readOnly = f1 & 0x08;
    const bool hasColor = f1 & 0x04, hasMaxLength = f1 & 0x02, hasFont = f1 & 0x01;
    const bool hasFontClass = f2 & 0x80;
    e->autoSize = f2 & 0x40;
    // The tag can only ask for auto-size, which means left-anchored; the other modes come from
    // scripts.
    e->autoSizeMode = e->autoSize ? EditTextCharacter::AutoSize::Left : EditTextCharacter::AutoSize::None;
    e->hasLayout = f2 & 0x20;
    e->noSelect = f2 & 0x10;
    e->border = f2 & 0x08;
    e->wasStatic = f2 & 0x04;
    e->html = f2 & 0x02;
    e->useOutlines = f2 & 0x01;
    if (hasFont)
        e->fontId = r.U16();
    if (hasFontClass)
        e->fontClass = r.String();
    // The height is present with either a font id or a font class.
    if (hasFont || hasFontClass)
        e->height = r.U16();
    if (hasColor)
        e->color = ReadRgba(r);
    if (hasMaxLength)
        e->maxLength = r.U16();
    if (e->hasLayout) {
        const uint8_t align = r.U8();
        // Alignment values above 3 fall back to Left.
        e->align = align <= 3 ? static_cast<EditTextCharacter::Align>(align) : EditTextCharacter::Align::Left;
        e->leftMargin = r.U16();
        e->rightMargin = r.U16();
        e->indent = r.U16();
        e->leading = r.S16();
    }
    // The variable name is always present (possibly empty); the initial text only when flagged.
    e->variableName = r.String();
    if (hasText)
        e->initialText = r.String();
    return e;
}

std::shared_ptr<EditTextCharacter> CopyEditText(const EditTextCharacter& f)
{
    // The new character keeps the id, gets tag code 37 from its constructor and a
    // default-constructed render cache, since cache is never assigned.
    auto e = std::make_shared<EditTextCharacter>(f.id);
    e->bounds = f.bounds;
    e->wordWrap = f.wordWrap; e->multiline = f.multiline; e->password = f.password; e->readOnly = f.readOnly;
    e->autoSize = f.autoSize; e->noSelect = f.noSelect; e->border = f.border; e->wasStatic = f.wasStatic;
    e->html = f.html; e->useOutlines = f.useOutlines;
    e->fontId = f.fontId;
    e->fontClass = f.fontClass;
    e->height = f.height;
    e->color = f.color;
    e->maxLength = f.maxLength;
    e->hasLayout = f.hasLayout;
    e->align = f.align;
    e->leftMargin = f.leftMargin; e->rightMargin = f.rightMargin; e->indent = f.indent; e->leading = f.leading;
    e->variableName = f.variableName;
    e->initialText = f.initialText;
    e->background = f.background;
    e->backgroundColor = f.backgroundColor;
    e->borderColor = f.borderColor;
    e->formatted = f.formatted;
    e->face = f.face;
    e->bold = f.bold; e->italic = f.italic; e->underline = f.underline;
    e->autoSizeMode = f.autoSizeMode;
    e->scroll = f.scroll;
    e->hscroll = f.hscroll;
    e->selectionBegin = f.selectionBegin; e->selectionEnd = f.selectionEnd; e->caret = f.caret;
    return e;
}

} // namespace swf
