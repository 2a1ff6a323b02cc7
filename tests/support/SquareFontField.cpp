/*
 * Writes a DefineFont2 of four identical square glyphs, a DefineEditText using that font and a
 * PlaceObject2 of the field. FieldOptions are mapped onto the field's flags.
 */
#include "tests/support/SquareFontField.h"

#include "tests/support/SwfDefinitions.h"

#include <vector>

namespace swftest {

Bytes FieldTags(const std::string& text, const FieldOptions& options)
{
    std::vector<FontGlyph> glyphs;
    for (char c : std::string("abc*"))
        glyphs.push_back({SquareGlyph(0, -800, 512, 800), uint16_t(c), 512});
    Bytes tags = Tag(48, DefineFont2Body(1, 48, "Squares", glyphs, false, 800, 224));
    EditTextSpec field;
    field.bounds = Rect(0, options.width, 0, 600);
    field.fontId = 1;
    field.height = 400;
    field.useOutlines = true;
    field.color = std::vector<uint8_t>{0, 0, 0, 255};
    // An input field is one that is not read-only.
    field.readOnly = !options.input;
    field.multiline = options.multiline;
    field.wordWrap = options.wordWrap;
    field.maxLength = options.maxChars;
    field.password = options.password;
    field.variable = "v";
    field.text = text;
    PutBytes(tags, Tag(37, DefineEditTextBody(2, field)));
    Place2 p;
    p.depth = 1;
    p.characterId = 2;
    p.name = "f";
    PutBytes(tags, Tag(26, PlaceObject2Body(p)));
    return tags;
}

} // namespace swftest
