// The initial text of a text field as paragraphs of formatted runs: plain text, or the HTML subset
// text fields know (<p align>, <br>, <b>, <i>, <u>, <font face size color>, entities).
#pragma once
#include "engine/swf/Records.h"

#include <string>
#include <vector>

namespace swf {

struct TextFormat {
    std::string face;            // a font name, or _sans, _serif, _typewriter
    double size = 240;           // twips
    Rgba color{0, 0, 0, 255};
    bool bold = false, italic = false, underline = false;
    bool operator==(const TextFormat&) const = default;
};

struct TextRun {
    std::string text;            // UTF-8, no line breaks
    TextFormat format;
    bool operator==(const TextRun&) const = default;
};

struct TextParagraph {
    enum class Align : uint8_t { Left = 0, Right = 1, Center = 2, Justify = 3 };
    std::vector<TextRun> runs;
    Align align = Align::Left;
    bool operator==(const TextParagraph&) const = default;
};

// Line breaks (\r, \n, \r\n) start paragraphs.
std::vector<TextParagraph> PlainTextParagraphs(const std::string& text, const TextFormat& format,
                                               TextParagraph::Align align);
// Unknown tags are dropped with their brackets; their text stays.
std::vector<TextParagraph> HtmlTextParagraphs(const std::string& html, const TextFormat& format,
                                              TextParagraph::Align align);

// Paragraphs back to markup HtmlTextParagraphs reads to the same runs: every run in a <FONT> with
// its face (when named), size and colour, <B>, <I>, <U> where set.
std::string ParagraphsToHtml(const std::vector<TextParagraph>& paragraphs);

// One character code as UTF-8 (codes past U+10FFFF are taken as U+10FFFF).
std::string Utf8(uint32_t code);

// The character codes of UTF-8 text; a byte that starts no whole sequence stands for itself.
std::u32string CodePoints(const std::string& utf8);

// Old movies (before version 6) hold Latin-1 text; later ones UTF-8.
std::string TextToUtf8(const std::string& raw, int swfVersion);

} // namespace swf
