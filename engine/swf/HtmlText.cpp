/*
 * Converts between text field contents and paragraphs of formatted runs. HtmlTextParagraphs scans
 * the markup once and sends decoded text through AddText into a Builder, which appends to the last
 * paragraph and merges neighbouring runs of one format. P and BR start paragraphs; B, I, U and
 * FONT change the current format through a stack that keeps the format in force before each open
 * tag; any other tag is dropped but its text kept. PlainTextParagraphs uses the same builder with
 * line breaks only, and ParagraphsToHtml writes paragraphs back as P and FONT markup.
 */
#include "engine/swf/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace swf {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}


// Builds paragraphs run by run, merging neighbours of one format.
class Builder {
public:
    // The builder always holds at least one paragraph, so Text and Current can use back() without
    // a check.
    Builder(TextParagraph::Align align) { FParagraphs.emplace_back().align = align; }
    void Text(const std::string& s, const TextFormat& f)
    {
        if (s.empty())
            return;
        auto& runs = FParagraphs.back().runs;
        // A run in the last run's format extends it: "a" then "b" in one format become the single
        // run "ab".
        if (!runs.empty() && runs.back().format == f)
            runs.back().text += s;
        else
            runs.push_back({s, f});
    }
    void Break(TextParagraph::Align align) { FParagraphs.emplace_back().align = align; }
    TextParagraph& Current() { return FParagraphs.back(); }
    std::vector<TextParagraph> Take() { return std::move(FParagraphs); }

private:
    std::vector<TextParagraph> FParagraphs;
};

// Text with its line breaks turned into paragraphs.
void AddText(Builder& b, const std::string& text, const TextFormat& f, TextParagraph::Align align)
{
    std::string part;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // CR, LF and a CRLF pair each end one paragraph, so "a\r\nb" gives two paragraphs, not
        // three.
        if (c == '\r' || c == '\n') {
            b.Text(part, f);
            part.clear();
            b.Break(align);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            part += c;
        }
    }
    b.Text(part, f);
}

std::string DecodeEntities(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t end = s.find(';', i);
        // An ampersand with no semicolon within the next ten characters stays a literal ampersand.
        if (end == std::string::npos || end - i > 10) {
            out += '&';
            continue;
        }
        const std::string name = s.substr(i + 1, end - i - 1);
        std::string rep;
        if (name == "lt") rep = "<";
        else if (name == "gt") rep = ">";
        else if (name == "amp") rep = "&";
        else if (name == "quot") rep = "\"";
        else if (name == "apos") rep = "'";
        else if (name == "nbsp") rep = Utf8(0xA0);
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            char* stop = nullptr;
            // A numeric reference must be all digits up to the semicolon and above zero; larger
            // codes are capped at 0x10FFFF. "&#65;" and "&#x41;" both give "A".
            const unsigned long code = std::strtoul(name.c_str() + (hex ? 2 : 1), &stop, hex ? 16 : 10);
            if (stop && *stop == '\0' && code > 0)
                rep = Utf8(static_cast<uint32_t>(std::min<unsigned long>(code, 0x10FFFF)));
        }
        // An unknown name keeps only the ampersand, and scanning resumes at the next character, so
        // the rest of the name comes out as text.
        if (rep.empty()) {
            out += '&';
            continue;
        }
        out += rep;
        // Jumps to the semicolon; the loop's increment then steps past it.
        i = end;
    }
    return out;
}

// name="value" pairs of a tag, names in lower case.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& tag)
{
    std::vector<std::pair<std::string, std::string>> out;
    // Attributes begin after the first whitespace, which ends the tag name.
    size_t i = tag.find_first_of(" \t\r\n");
    while (i != std::string::npos && i < tag.size()) {
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        const size_t eq = tag.find('=', i);
        if (eq == std::string::npos)
            break;
        std::string name = Lower(tag.substr(i, eq - i));
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.pop_back();
        size_t v = eq + 1;
        while (v < tag.size() && std::isspace(static_cast<unsigned char>(tag[v])))
            ++v;
        std::string value;
        // A quoted value runs to the matching quote, or to the tag's end when that quote is
        // missing; an unquoted value stops at whitespace.
        if (v < tag.size() && (tag[v] == '"' || tag[v] == '\'')) {
            const size_t close = tag.find(tag[v], v + 1);
            value = tag.substr(v + 1, (close == std::string::npos ? tag.size() : close) - v - 1);
            i = close == std::string::npos ? tag.size() : close + 1;
        } else {
            const size_t stop = tag.find_first_of(" \t\r\n", v);
            value = tag.substr(v, (stop == std::string::npos ? tag.size() : stop) - v);
            // With no whitespace after the value, stop is npos and the loop ends.
            i = stop;
        }
        out.emplace_back(std::move(name), DecodeEntities(value));
    }
    return out;
}

TextParagraph::Align AlignOf(const std::string& value, TextParagraph::Align fallback)
{
    // Case is ignored; any other value keeps the fallback.
    const std::string v = Lower(value);
    if (v == "left") return TextParagraph::Align::Left;
    if (v == "right") return TextParagraph::Align::Right;
    if (v == "center") return TextParagraph::Align::Center;
    if (v == "justify") return TextParagraph::Align::Justify;
    return fallback;
}

// Nesting of formatting tags is bounded so a hostile text cannot grow the stack without end.
constexpr size_t MaxFormatNesting = 256;

} // namespace

std::string Utf8(uint32_t code)
{
    std::string out;
    // Codes are capped at 0x10FFFF; e.g. 0xE9 takes the two-byte branch and becomes C3 A9.
    code = std::min<uint32_t>(code, 0x10FFFF);
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}

std::u32string CodePoints(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte sets the sequence length; a cut-off sequence or a follow byte not of the
        // form 10xxxxxx falls back to one code point per byte, with the byte's own value.
        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (n > 1 && i + n <= s.size()) {
            uint32_t code = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
            bool ok = true;
            for (size_t k = 1; k < n; ++k) {
                const auto cc = static_cast<unsigned char>(s[i + k]);
                ok = ok && (cc & 0xC0) == 0x80;
                code = code << 6 | (cc & 0x3F);
            }
            if (ok) {
                out += char32_t(code);
                i += n;
                continue;
            }
        }
        out += char32_t(c);
        ++i;
    }
    return out;
}

std::vector<TextParagraph> PlainTextParagraphs(const std::string& text, const TextFormat& format,
                                               TextParagraph::Align align)
{
    Builder b(align);
    AddText(b, text, format, align);
    return b.Take();
}

std::vector<TextParagraph> HtmlTextParagraphs(const std::string& html, const TextFormat& format,
                                              TextParagraph::Align align)
{
    Builder b(align);
    std::vector<std::pair<std::string, TextFormat>> stack; // open tag, format before it
    TextFormat f = format;
    TextParagraph::Align paragraphAlign = align;
    bool paragraphHasContent = false, inParagraph = false;
    size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            const size_t next = html.find('<', i);
            // Text runs to the next '<', and entities are decoded before line breaks are split
            // into paragraphs.
            const std::string text = DecodeEntities(html.substr(i, (next == std::string::npos ? html.size() : next) - i));
            AddText(b, text, f, paragraphAlign);
            paragraphHasContent = paragraphHasContent || !text.empty();
            i = next == std::string::npos ? html.size() : next;
            continue;
        }
        const size_t close = html.find('>', i);
        if (close == std::string::npos) {
            AddText(b, DecodeEntities(html.substr(i)), f, paragraphAlign); // an unclosed bracket is text
            break;
        }
        std::string tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        // A leading '/' marks an end tag and a trailing '/' a self-closing one; the name is the
        // lower-cased text up to the first whitespace.
        const bool end = !tag.empty() && tag[0] == '/';
        if (end)
            tag.erase(0, 1);
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (selfClosing)
            tag.pop_back();
        const std::string name = Lower(tag.substr(0, tag.find_first_of(" \t\r\n")));
        // BR starts a paragraph in the current paragraph's alignment, whether or not a P is open.
        if (name == "br") {
            b.Break(paragraphAlign);
            continue;
        }
        if (name == "p") {
            if (!end) {
                // An opening P breaks only when a paragraph is open or holds text, so a leading P
                // reuses the first, empty paragraph.
                if (inParagraph || paragraphHasContent)
                    b.Break(paragraphAlign);
                paragraphAlign = align;
                for (const auto& [key, value] : Attributes(tag))
                    if (key == "align")
                        paragraphAlign = AlignOf(value, align);
                // The alignment is set on the paragraph just started, or on the empty one being
                // reused.
                b.Current().align = paragraphAlign;
                inParagraph = true;
                paragraphHasContent = false;
            } else {
                inParagraph = false;
                // A closing P starts a paragraph in the default alignment for whatever text
                // follows.
                b.Break(align);
                paragraphAlign = align;
                paragraphHasContent = false;
            }
            continue;
        }
        if (name != "b" && name != "i" && name != "u" && name != "font")
            continue; // other tags (textformat, a, li, span, ...) keep only their text
        if (end) {
            // close back to the innermost open tag of this name
            for (size_t k = stack.size(); k-- > 0;) {
                // Restoring the saved format also drops the formats of tags opened inside and
                // never closed; an end tag with no open match is ignored.
                if (stack[k].first == name) {
                    f = stack[k].second;
                    stack.resize(k);
                    break;
                }
            }
            continue;
        }
        // Self-closing format tags change nothing, and past the nesting bound further opening tags
        // are ignored while end tags still close earlier entries.
        if (selfClosing || stack.size() >= MaxFormatNesting)
            continue;
        stack.emplace_back(name, f);
        if (name == "b") f.bold = true;
        if (name == "i") f.italic = true;
        if (name == "u") f.underline = true;
        if (name == "font") {
            for (const auto& [key, value] : Attributes(tag)) {
                if (key == "face" && !value.empty()) {
                    f.face = value;
                } else if (key == "size" && !value.empty()) {
                    // Sizes are held in twentieths of a point; a signed value is relative, so '+2'
                    // on 12 points (240) gives 14 points (280). Results not above zero are ignored
                    // and large ones capped at 1000 points.
                    const double n = std::atof(value.c_str());
                    const bool relative = value[0] == '+' || value[0] == '-';
                    const double points = relative ? f.size / 20 + n : n;
                    if (points > 0)
                        f.size = std::min(points, 1000.0) * 20;
                } else if (key == "color" && value.size() == 7 && value[0] == '#') {
                    char* stop = nullptr;
                    const unsigned long rgb = std::strtoul(value.c_str() + 1, &stop, 16);
                    if (stop && *stop == '\0')
                        f.color = Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), f.color.a};
                }
            }
        }
    }
    std::vector<TextParagraph> out = b.Take();
    // A closing </p> at the very end leaves an empty paragraph that shows nothing.
    if (out.size() > 1 && out.back().runs.empty())
        out.pop_back();
    return out;
}

std::string TextToUtf8(const std::string& raw, int swfVersion)
{
    // From SWF 6 on, strings are taken as UTF-8 already; for older movies each byte of 0x80 or
    // more becomes the code point of the same value.
    if (swfVersion >= 6)
        return raw;
    std::string out;
    for (unsigned char c : raw)
        out += c < 0x80 ? std::string(1, char(c)) : Utf8(c);
    return out;
}

std::string ParagraphsToHtml(const std::vector<TextParagraph>& paragraphs)
{
    static const char* const aligns[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};
    auto escape = [](const std::string& t) {
        std::string out;
        for (char c : t) {
            switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
            }
        }
        return out;
    };
    std::string out;
    for (const TextParagraph& p : paragraphs) {
        out += "<P ALIGN=\"";
        // Masking keeps the index within the four alignment names.
        out += aligns[int(p.align) & 3];
        out += "\">";
        for (const TextRun& r : p.runs) {
            char color[8];
            std::snprintf(color, sizeof color, "#%02X%02X%02X", r.format.color.r, r.format.color.g, r.format.color.b);
            out += "<FONT";
            if (!r.format.face.empty())
                out += " FACE=\"" + escape(r.format.face) + "\"";
            char size[32];
            // Sizes go out in points with %g, so 240 twentieths writes SIZE="12".
            std::snprintf(size, sizeof size, "%g", r.format.size / 20);
            out += std::string(" SIZE=\"") + size + "\" COLOR=\"" + color + "\">";
            std::string open, close;
            // Closing tags are prepended so they nest in reverse order, giving <B><I>text</I></B>.
            if (r.format.bold) { open += "<B>"; close = "</B>" + close; }
            if (r.format.italic) { open += "<I>"; close = "</I>" + close; }
            if (r.format.underline) { open += "<U>"; close = "</U>" + close; }
            out += open + escape(r.text) + close + "</FONT>";
        }
        out += "</P>";
    }
    return out;
}

} // namespace swf
