// Static text (DefineText 1 and 2) and text fields (DefineEditText) as plain values.
#pragma once
#include "engine/swf/Movie.h"
#include "engine/swf/Reader.h"

namespace swf {

struct GlyphEntry {
    uint32_t index = 0;
    int32_t advance = 0;                // twips
    bool operator==(const GlyphEntry&) const = default;
};

struct TextRecord {
    std::optional<uint16_t> fontId;
    std::optional<Rgba> color;
    std::optional<int16_t> xOffset, yOffset;
    uint16_t height = 0;                // twips; given with the font
    std::vector<GlyphEntry> glyphs;
    bool operator==(const TextRecord&) const = default;
};

struct TextCharacter : Character {
    TextCharacter(uint16_t id, int code) : Character(Kind::Text, id, code) {}
    int textVersion = 1;                // 2: colours with alpha
    Rect bounds;
    Matrix matrix;
    std::vector<TextRecord> records;
};

struct EditTextCharacter : Character {
    EditTextCharacter(uint16_t id) : Character(Kind::EditText, id, 37) {}
    enum class Align : uint8_t { Left = 0, Right = 1, Center = 2, Justify = 3 };
    Rect bounds;
    bool wordWrap = false, multiline = false, password = false, readOnly = false, autoSize = false;
    bool noSelect = false, border = false, wasStatic = false, html = false, useOutlines = false;
    std::optional<uint16_t> fontId;
    std::string fontClass;
    uint16_t height = 240;              // twips
    std::optional<Rgba> color;
    std::optional<uint16_t> maxLength;
    bool hasLayout = false;
    Align align = Align::Left;
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0; // twips
    int16_t leading = 0;
    std::string variableName;
    std::optional<std::string> initialText;
    // What scripts may change beyond the tag's flags: the tag's border flag draws both a white
    // background and a black frame; a script sets each alone and in any colour.
    std::optional<bool> background;     // unset: as the border flag
    Rgba backgroundColor{255, 255, 255, 255};
    Rgba borderColor{0, 0, 0, 255};
    // Formats scripts set: initialText holds markup made from formatted runs though the field is
    // not HTML; the new text's format beyond the tag's (a face the movie has no font for, styles).
    bool formatted = false;
    std::string face;
    bool bold = false, italic = false, underline = false;
    enum class AutoSize : uint8_t { None, Left, Center, Right };
    AutoSize autoSizeMode = AutoSize::None; // with autoSize; left when the tag set it
    uint32_t scroll = 1;                     // the first line shown, from 1
    uint32_t hscroll = 0;                    // pixels the lines are moved left (a field that does not wrap)
    // While the field has the keyboard focus: the selected characters [selectionBegin,
    // selectionEnd) of its text, and whether the caret shows (at selectionEnd). -1: no focus.
    int selectionBegin = -1, selectionEnd = -1;
    bool caret = false;
};

// A field's definition copied for a script to change (the copy draws anew).
std::shared_ptr<EditTextCharacter> CopyEditText(const EditTextCharacter& field);

// DefineText (11) / DefineText2 (33) after the character id.
std::shared_ptr<TextCharacter> ReadDefineText(int code, uint16_t id, Reader& r);
// DefineEditText (37) after the character id.
std::shared_ptr<EditTextCharacter> ReadDefineEditText(uint16_t id, Reader& r);

} // namespace swf
