// A text field in a font of square glyphs, for tests of typing, selection and focus: where each
// character stands is known to the pixel.
#pragma once
#include "tests/support/SwfRecords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace swftest {

struct FieldOptions {
    bool input = true;
    bool multiline = false;
    std::optional<uint16_t> maxChars = std::nullopt;
    bool password = false;
    bool wordWrap = false;
    int32_t width = 2000; // twips
};

// Font 1: 'a', 'b', 'c' and '*' as squares half an em wide with advances of half an em; field 2,
// placed at depth 1 as "f" over the stage's top (0..width x 0..30 px, 100 px wide unless options say
// otherwise, one 20 px line shown), 20 px
// high text in black, bound to the variable "v".
Bytes FieldTags(const std::string& text, const FieldOptions& options = {});

} // namespace swftest
