// TextField and TextFormat: a text field on stage as an object. Reading a property reads the
// field's definition; writing one puts a changed copy in its place, so the field draws anew.
#include "engine/script/Frame.h"
#include "engine/script/InputClasses.h"
#include "engine/swf/HtmlText.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace swf::script {

namespace {

using Field = std::shared_ptr<EditTextCharacter>;

// The field's definition when the ref resolves and its slot holds an EditText character; otherwise
// null. Every entry point below treats null as "no field here".
const EditTextCharacter* Definition(const FieldRef& f)
{
    return f && *f.character && (*f.character)->kind == Character::Kind::EditText
               ? static_cast<const EditTextCharacter*>(f.character->get())
               : nullptr;
}

// The field-wide format taken from the definition. Its size is the definition's height in twips,
// and its colour is opaque black when the definition gives none.
TextFormat BaseFormat(const EditTextCharacter& e)
{
    TextFormat f;
    f.face = e.face;
    f.size = e.height;
    f.color = e.color.value_or(Rgba{0, 0, 0, 255});
    f.bold = e.bold;
    f.italic = e.italic;
    f.underline = e.underline;
    return f;
}

// Plain text is split into paragraphs under the base format; HTML or formatted text is parsed as
// markup over that base.
std::vector<TextParagraph> Paragraphs(const EditTextCharacter& e)
{
    const std::string raw = e.initialText.value_or(std::string());
    const auto align = static_cast<TextParagraph::Align>(e.align);
    if (!e.html && !e.formatted)
        return PlainTextParagraphs(raw, BaseFormat(e), align);
    TextFormat base = BaseFormat(e);
    if (e.formatted) // the markup says which runs are bold, italic, underlined
        base.bold = base.italic = base.underline = false;
    return HtmlTextParagraphs(raw, base, align);
}

// The field's text without markup: paragraphs joined by "\r", as the player returns it.
std::string PlainText(const EditTextCharacter& e)
{
    // Plain text is returned exactly as stored, so its own line breaks are unchanged rather than
    // rewritten as "\r".
    if (!e.html && !e.formatted)
        return e.initialText.value_or(std::string());
    std::string out;
    bool first = true;
    for (const TextParagraph& p : Paragraphs(e)) {
        if (!first)
            out += '\r';
        first = false;
        for (const TextRun& r : p.runs)
            out += r.text;
    }
    return out;
}

// What a script cannot know of the fonts is estimated: a line is 1.15 of its largest size high,
// a character half its size wide; an embedded font's own metrics are with the renderer.
constexpr double LineHeightEm = 1.15, CharWidthEm = 0.5, FieldGutter = 40;

// Lines counts every wrapped line of the text, and visible counts how many lines fit in the
// field's height. Both are at least 1.
struct Measure {
    size_t lines = 1;
    size_t visible = 1;
    double width = 0, height = 0; // of the text, twips
};

Measure MeasureText(const EditTextCharacter& e)
{
    Measure m;
    // The usable width is the bounds minus a 40-twip gutter on each side and both margins, never
    // below 0.
    const double inner = std::max(0.0, double(e.bounds.xMax - e.bounds.xMin) - 2 * FieldGutter - e.leftMargin - e.rightMargin);
    double lineWidth = 0, lineSize = 0;
    size_t lines = 0;
    auto endLine = [&] {
        ++lines;
        m.width = std::max(m.width, lineWidth);
        // A line with no sized run, such as an empty paragraph, takes the field's own height.
        // Leading is added only from the second line on.
        m.height += (lineSize > 0 ? lineSize : e.height) * LineHeightEm + (lines > 1 ? e.leading : 0);
        lineWidth = lineSize = 0;
    };
    for (const TextParagraph& p : Paragraphs(e)) {
        for (const TextRun& r : p.runs) {
            const double charWidth = r.format.size * CharWidthEm;
            size_t i = 0;
            while (i < r.text.size()) {
                // A word is the text up to and including its space. At 240-twip (12 px) text each
                // character is 120 twips wide, so "hello " counts 6×120 = 720.
                size_t end = r.text.find(' ', i);
                end = end == std::string::npos ? r.text.size() : end + 1;
                const double w = double(end - i) * charWidth;
                // A word wraps only when the line already holds something, so a word wider than
                // the field still sits alone on its line.
                if (e.wordWrap && lineWidth > 0 && lineWidth + w > inner)
                    endLine();
                lineWidth += w;
                lineSize = std::max(lineSize, r.format.size);
                i = end;
            }
            // Even an empty run raises the line's size, so a sized empty paragraph keeps its
            // height.
            lineSize = std::max(lineSize, r.format.size);
        }
        endLine();
    }
    m.lines = std::max<size_t>(1, lines);
    const double lineHeight = e.height * LineHeightEm;
    // Visible lines are counted at the field's base height, not at the sizes of its runs. With
    // height 240, leading 40 and bounds 1000 high: room = 1000-80+40 = 960 and each line takes
    // 276+40 = 316, so floor(3.04) gives 3.
    const double room = double(e.bounds.yMax - e.bounds.yMin) - 2 * FieldGutter + e.leading;
    m.visible = std::max<size_t>(1, size_t(std::max(0.0, std::floor(room / std::max(1.0, lineHeight + e.leading)))));
    return m;
}

uint32_t MaxScroll(const EditTextCharacter& e)
{
    const Measure m = MeasureText(e);
    // The highest first-visible line: lines - visible + 1, at least 1 and capped at 2^30. Ten
    // lines with three visible give 8.
    return uint32_t(std::min<size_t>(m.lines > m.visible ? m.lines - m.visible + 1 : 1, 1u << 30));
}

// How far a field that does not wrap scrolls sideways (pixels): its widest line past its width, as
// estimated here, or further where the caret took it.
uint32_t MaxHScroll(const EditTextCharacter& e, bool caretCounts = true)
{
    if (e.wordWrap)
        return 0;
    const Measure m = MeasureText(e);
    const double inner = std::max(0.0, double(e.bounds.xMax - e.bounds.xMin) - 2 * FieldGutter - e.leftMargin - e.rightMargin);
    // The overflow in twips, turned into whole pixels rounding up and clamped to 0..2^24. A widest
    // line of 3000 twips in a usable width of 2000 gives 50.
    const double past = std::clamp(std::ceil((m.width - inner) / 20), 0.0, double(1u << 24));
    return caretCounts ? std::max(uint32_t(past), e.hscroll) : uint32_t(past);
}

// An auto-sized field takes the size of its text, from the side its mode keeps in place; a
// wrapping field keeps its width.
void FitToText(EditTextCharacter& e)
{
    if (e.autoSizeMode == EditTextCharacter::AutoSize::None)
        return;
    // Nothing changes unless an auto-size mode is set. The height always follows the text, while a
    // wrapping field stops before its width changes.
    const Measure m = MeasureText(e);
    // The measured text plus both gutters, capped at 1e8 twips before rounding so the result fits
    // an int32.
    const int32_t height = int32_t(std::lround(std::min(m.height + 2 * FieldGutter, 1e8)));
    e.bounds.yMax = e.bounds.yMin + height;
    if (e.wordWrap)
        return;
    const int32_t width = int32_t(std::lround(std::min(m.width + 2 * FieldGutter + e.leftMargin + e.rightMargin, 1e8)));
    const int32_t old = e.bounds.xMax - e.bounds.xMin;
    // Right keeps xMax and Center keeps the middle: an old width of 2000 and a new one of 1000
    // move xMin right by 500. Left and any other mode keep xMin.
    switch (e.autoSizeMode) {
    case EditTextCharacter::AutoSize::Right: e.bounds.xMin = e.bounds.xMax - width; break;
    case EditTextCharacter::AutoSize::Center: e.bounds.xMin += (old - width) / 2; e.bounds.xMax = e.bounds.xMin + width; break;
    default: e.bounds.xMax = e.bounds.xMin + width; break;
    }
}

// Only <, > and & are escaped, since the result goes between tags as text, never into an
// attribute.
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

// Setting `text` keeps the format the field had: in an HTML field, the markup around its first
// run of text stays and only the text inside it changes.
void SetPlainText(EditTextCharacter& e, const std::string& text)
{
    // A plain field, or one with no text yet, has its text replaced outright.
    if (!e.html || !e.initialText) {
        e.initialText = text;
        e.formatted = false; // runs set by setTextFormat go with the text they formatted
        return;
    }
    const std::string& html = *e.initialText;
    size_t first = std::string::npos;
    bool inTag = false;
    // Scans for the first byte outside any tag; that is where the first run of text begins.
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<')
            inTag = true;
        else if (html[i] == '>')
            inTag = false;
        else if (!inTag) {
            first = i;
            break;
        }
    }
    if (first == std::string::npos) {
        // no text yet: put it inside the innermost opening markup
        const size_t close = html.find("</");
        const size_t at = close == std::string::npos ? html.size() : close;
        e.initialText = html.substr(0, at) + Escape(text) + html.substr(at);
        return;
    }
    // the closing markup after the first run stays; later runs and their markup go
    std::string tail;
    // Every closing tag after the first text is kept in order; text and opening tags there are
    // dropped. "<P><FONT>hi</FONT></P>" set to "x" becomes "<P><FONT>x</FONT></P>".
    for (size_t i = html.find('<', first); i != std::string::npos; i = html.find('<', i + 1)) {
        const size_t end = html.find('>', i);
        // A '<' with no '>' after it ends the scan, dropping the rest.
        if (end == std::string::npos)
            break;
        if (html.compare(i, 2, "</") == 0)
            tail += html.substr(i, end + 1 - i);
    }
    e.initialText = html.substr(0, first) + Escape(text) + tail;
}

// The colour as the number 0xRRGGBB with alpha dropped: r=255, g=128, b=0 gives 16744448.
double ColorNumber(const Rgba& c) { return double((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b); }

Rgba NumberColor(Vm& vm, const Value& v)
{
    // Only the low 24 bits count, because the casts to uint8_t drop the rest; alpha is always
    // opaque.
    const uint32_t n = ToUint32(vm.ToNumber(v));
    return Rgba{uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 255};
}

// Twenty twips to the pixel. Twips clamps to ±1e9 before rounding, keeping the result inside an
// int32.
double Pixels(int32_t twips) { return twips / 20.0; }
int32_t Twips(double pixels) { return int32_t(std::lround(std::clamp(pixels * 20, -1e9, 1e9))); }

// The timeline that holds a text object's field. A root object resolves through the host's root;
// any other object is found by key while its parent's lifetime token is still alive. It gives null
// for non-text objects, when there is no host, or once the parent is gone.
ActionTimeline* ParentOf(Vm& vm, Object* o)
{
    if (!o || o->kind != Object::Kind::Text || !vm.Host())
        return nullptr;
    if (o->clipRoot)
        return vm.Host()->Root();
    if (o->clipAlive.expired())
        return nullptr;
    return vm.Host()->Find(o->clipKey);
}

// The instance name that FieldObject stored first in the object's internals.
std::string FieldName(Object* o) { return o->internals.empty() ? std::string() : o->internals[0].string; }

// The field's text and its bound variable agree after a script writes either.
void TextChanged(Vm& vm, Object* o, const EditTextCharacter& e)
{
    if (e.variableName.empty())
        return;
    if (ActionTimeline* parent = ParentOf(vm, o))
        vm.SetVariablePath(parent, e.variableName, Value(PlainText(e)));
}

Value MakeFormat(Vm& vm, Object* self, Args& args);

// A field given a variable takes the variable's value when it has one, else gives it its text.
void BindNow(Vm& vm, Object* o)
{
    // Runs only when a field, a variable name and a live parent are all present.
    const EditTextCharacter* e = Definition(vm.FieldOf(o));
    ActionTimeline* parent = ParentOf(vm, o);
    if (!e || e->variableName.empty() || !parent)
        return;
    const std::string variable = e->variableName;
    Value bound;
    // If the variable is missing or undefined, the field pushes its text into it instead: an HTML
    // field gives its markup, any other field its plain text.
    if (!vm.GetVariablePath(parent, variable, bound) || bound.IsUndefined()) {
        vm.SetVariablePath(parent, variable, Value(e->html ? e->initialText.value_or(std::string()) : PlainText(*e)));
        return;
    }
    const std::string text = vm.ToString(bound);
    // the lookup may have run a getter that changed or removed the field
    const FieldRef f = vm.FieldOf(o);
    const EditTextCharacter* now = Definition(f);
    // Stops when the field is gone or now bound to another variable.
    if (!now || now->variableName != variable)
        return;
    // Definitions are replaced, not edited: a copy is changed and then put in the field's slot.
    Field changed = CopyEditText(*now);
    // An HTML field takes the value as markup. A plain field goes through SetPlainText, which
    // keeps the surrounding format.
    if (changed->html)
        changed->initialText = text;
    else
        SetPlainText(*changed, text);
    FitToText(*changed);
    changed->scroll = std::clamp<uint32_t>(changed->scroll, 1, MaxScroll(*changed));
    *f.character = changed;
}

} // namespace

// One script object is kept per (parent key, name) in fieldObjects. A cached one is reused unless
// its parent's lifetime has expired and it is not a root object; then a fresh one replaces it. The
// object holds no definition and finds its field by name on each access.
Object* Vm::FieldObject(ActionTimeline& parent, const std::string& name)
{
    const auto key = std::make_pair(parent.Key(), name);
    auto it = fieldObjects.find(key);
    if (it != fieldObjects.end() && !(it->second->clipAlive.expired() && !it->second->clipRoot))
        return it->second;
    Object* o = New(Object::Kind::Text, textFieldProto);
    o->clipKey = parent.Key();
    o->clipAlive = parent.Lifetime();
    // A root object is later found through the host's root rather than by key.
    o->clipRoot = parent.Parent() == nullptr;
    o->internals = {Value(name)};
    fieldObjects[key] = o;
    return o;
}

FieldRef Vm::FieldOf(Object* field)
{
    ActionTimeline* parent = ParentOf(*this, field);
    return parent ? parent->Field(FieldName(field), true) : FieldRef{};
}

// The path splits at its last ':' or, if none, at its last '.'. The part before is resolved from
// `from` and the rest is a property of that clip's object. "_root.a.b" reads b on "_root.a", and
// "/clip:v" reads v on "/clip". False means no target or no such property, which is told apart
// from a property that holds undefined.
bool Vm::GetVariablePath(ActionTimeline* from, const std::string& path, Value& out)
{
    size_t split = path.rfind(':');
    if (split == std::string::npos)
        split = path.rfind('.');
    ActionTimeline* t = split == std::string::npos ? from : ResolvePath(from, path.substr(0, split));
    if (!t)
        return false;
    const std::string name = split == std::string::npos ? path : path.substr(split + 1);
    Object* o = ClipObject(*t);
    if (!HasProperty(o, name))
        return false;
    out = GetProperty(o, name);
    return true;
}

// The same split as GetVariablePath; when the target does not resolve, nothing is written.
void Vm::SetVariablePath(ActionTimeline* from, const std::string& path, Value v)
{
    size_t split = path.rfind(':');
    if (split == std::string::npos)
        split = path.rfind('.');
    ActionTimeline* t = split == std::string::npos ? from : ResolvePath(from, path.substr(0, split));
    if (t)
        SetProperty(ClipObject(*t), split == std::string::npos ? path : path.substr(split + 1), std::move(v));
}

// Answers a property read on a text field object. It returns false when there is no field or the
// name is none of the field's properties. Without case sensitivity, names are compared through
// their keys.
bool FieldGet(Vm& vm, Object* o, const std::string& name, Value& out)
{
    const FieldRef f = vm.FieldOf(o);
    const EditTextCharacter* e = Definition(f);
    if (!e)
        return false;
    const std::string k = vm.Key(name);
    const std::string n = vm.caseSensitive ? name : k;
    auto is = [&](const char* want) { return vm.caseSensitive ? name == want : k == vm.Key(want); };
    if (is("text")) {
        // a plain field bound to a variable reads as the variable's value at once, not only once
        // the frame's scripts are over and the field shows it
        Value bound;
        // HTML fields and fields without a variable skip the variable and read their own text.
        ActionTimeline* parent = e->variableName.empty() || e->html ? nullptr : ParentOf(vm, o);
        if (parent && vm.GetVariablePath(parent, e->variableName, bound) && !bound.IsUndefined())
            out = Value(vm.ToString(bound));
        else if (const EditTextCharacter* now = Definition(vm.FieldOf(o)))
            out = Value(PlainText(*now)); // (a getter on the path may have changed the field)
        else
            out = Value(std::string());
    }
    else if (is("htmlText")) out = Value(e->html ? e->initialText.value_or(std::string()) : PlainText(*e));
    else if (is("html")) out = Value(e->html);
    else if (is("length")) out = Value(double(PlainText(*e).size()));
    else if (is("variable")) out = e->variableName.empty() ? Value::Null() : Value(e->variableName);
    else if (is("border")) out = Value(e->border);
    else if (is("background")) out = Value(e->background.value_or(e->border));
    else if (is("borderColor")) out = Value(ColorNumber(e->borderColor));
    else if (is("backgroundColor")) out = Value(ColorNumber(e->backgroundColor));
    else if (is("textColor")) out = Value(ColorNumber(e->color.value_or(Rgba{0, 0, 0, 255})));
    else if (is("autoSize")) {
        static const char* const modes[] = {"none", "left", "center", "right"};
        // The mode is read by its numeric value masked to 0..3. An auto-sized field whose mode is
        // None still reports "left".
        out = Value(e->autoSize ? modes[int(e->autoSizeMode) & 3] : "none");
        if (e->autoSize && e->autoSizeMode == EditTextCharacter::AutoSize::None)
            out = Value("left");
    }
    else if (is("wordWrap")) out = Value(e->wordWrap);
    else if (is("multiline")) out = Value(e->multiline);
    else if (is("embedFonts")) out = Value(e->useOutlines);
    else if (is("password")) out = Value(e->password);
    else if (is("selectable")) out = Value(!e->noSelect);
    else if (is("type")) out = Value(e->readOnly ? "dynamic" : "input");
    else if (is("maxChars")) out = e->maxLength ? Value(double(*e->maxLength)) : Value::Null();
    else if (is("scroll")) out = Value(double(std::clamp<uint32_t>(e->scroll, 1, MaxScroll(*e))));
    else if (is("maxscroll")) out = Value(double(MaxScroll(*e)));
    else if (is("bottomScroll")) {
        const uint32_t top = std::clamp<uint32_t>(e->scroll, 1, MaxScroll(*e));
        const Measure m = MeasureText(*e);
        // The last visible line: top + visible - 1, capped at the line count. Scroll 8 with three
        // lines visible out of ten gives 10.
        out = Value(double(std::min<size_t>(top + m.visible - 1, m.lines)));
    }
    else if (is("hscroll")) out = Value(double(std::min(e->hscroll, MaxHScroll(*e))));
    else if (is("maxhscroll")) out = Value(double(MaxHScroll(*e)));
    else if (is("_x")) out = Value(Pixels(f.matrix->tx));
    else if (is("_y")) out = Value(Pixels(f.matrix->ty));
    else if (is("_width")) out = Value(Pixels(e->bounds.xMax - e->bounds.xMin) * std::hypot(f.matrix->a, f.matrix->b));
    else if (is("_height")) out = Value(Pixels(e->bounds.yMax - e->bounds.yMin) * std::hypot(f.matrix->c, f.matrix->d));
    else if (is("_xscale")) out = Value(std::hypot(f.matrix->a, f.matrix->b) * 100);
    else if (is("_yscale")) out = Value(std::hypot(f.matrix->c, f.matrix->d) * 100);
    else if (is("_visible")) out = Value(*f.visible);
    else if (is("_alpha")) out = Value(f.color->aMul * 100.0 / 256);
    else if (is("_name")) out = Value(FieldName(o));
    else if (is("_parent")) {
        ActionTimeline* p = ParentOf(vm, o);
        out = p ? Value(vm.ClipObject(*p)) : Value();
    } else if (is("_target")) {
        ActionTimeline* p = ParentOf(vm, o);
        std::string path = vm.TargetPath(p, true);
        // The parent's path plus "/name". A root path "/" becomes "", so a field on the root reads
        // as "/name".
        out = Value((path == "/" ? "" : path) + "/" + FieldName(o));
    } else
        return false;
    (void)n;
    return true;
}

// Answers a property write. Placement properties change the placement in place, while all others
// change a copy of the definition that is then stored. It returns false when there is no field or
// the name is not handled.
bool FieldSet(Vm& vm, Object* o, const std::string& name, const Value& v)
{
    const FieldRef f = vm.FieldOf(o);
    const EditTextCharacter* old = Definition(f);
    if (!old)
        return false;
    const std::string k = vm.Key(name);
    auto is = [&](const char* want) { return vm.caseSensitive ? name == want : k == vm.Key(want); };
    // geometry and look of the placement
    if (is("_x")) { f.matrix->tx = Twips(vm.ToNumber(v)); return true; }
    if (is("_y")) { f.matrix->ty = Twips(vm.ToNumber(v)); return true; }
    if (is("_visible")) { *f.visible = vm.ToBoolean(v); return true; }
    // Percent to 256ths, clamped to int16: 50 becomes 128.
    if (is("_alpha")) { f.color->aMul = int16_t(std::clamp(vm.ToNumber(v) * 256 / 100, -32768.0, 32767.0)); return true; }
    if (is("_xscale") || is("_yscale")) {
        const double s = vm.ToNumber(v) / 100;
        if (std::isfinite(s)) {
            // Only the diagonal term a or d is set; b and c stay as they were.
            double& p = is("_xscale") ? f.matrix->a : f.matrix->d;
            p = std::clamp(s, -1e6, 1e6);
        }
        return true;
    }
    if (is("_name")) return true; // the instance keeps its name: the object is found by it
    Field e = CopyEditText(*old);
    bool text = false;
    // The text flag leads to a refit, a scroll clamp and a variable update once the copy is
    // stored.
    if (is("text")) { SetPlainText(*e, vm.ToString(v)); text = true; }
    else if (is("htmlText")) {
        e->initialText = vm.ToString(v);
        e->formatted = false;
        text = true;
        // a field that is not HTML shows the markup as it is
    } else if (is("html")) e->html = vm.ToBoolean(v);
    else if (is("variable")) {
        // Null or undefined unbinds the field. The copy is stored before BindNow because BindNow
        // reads the field anew from its slot.
        e->variableName = v.IsNullish() ? std::string() : vm.ToString(v);
        *f.character = e;
        BindNow(vm, o);
        return true;
    }
    else if (is("border")) {
        e->background = e->background.value_or(e->border); // the tag's flag set both; a script one
        e->border = vm.ToBoolean(v);
    }
    else if (is("background")) e->background = vm.ToBoolean(v);
    else if (is("borderColor")) e->borderColor = NumberColor(vm, v);
    else if (is("backgroundColor")) e->backgroundColor = NumberColor(vm, v);
    else if (is("textColor")) e->color = NumberColor(vm, v);
    else if (is("autoSize")) {
        // True gives "left" and false gives "none". Strings "left" or "true" mean Left, and
        // "right" and "center" their modes; the match is case-sensitive and anything else means
        // None.
        const std::string s = v.type == Value::Type::Boolean ? (v.boolean ? "left" : "none") : vm.ToString(v);
        using A = EditTextCharacter::AutoSize;
        e->autoSizeMode = s == "left" || s == "true" ? A::Left : s == "right" ? A::Right : s == "center" ? A::Center : A::None;
        e->autoSize = e->autoSizeMode != A::None;
        text = true; // fits at once
    } else if (is("wordWrap")) { e->wordWrap = vm.ToBoolean(v); FitToText(*e); }
    else if (is("multiline")) e->multiline = vm.ToBoolean(v);
    else if (is("embedFonts")) e->useOutlines = vm.ToBoolean(v);
    else if (is("password")) e->password = vm.ToBoolean(v);
    else if (is("selectable")) e->noSelect = !vm.ToBoolean(v);
    else if (is("type")) e->readOnly = vm.ToString(v) != "input";
    else if (is("maxChars")) {
        const double n = vm.ToNumber(v);
        // Values from 1 to 65535 are kept, truncated. Zero, negatives, NaN and larger values clear
        // the limit.
        if (n > 0 && n < 65536) e->maxLength = uint16_t(n); else e->maxLength.reset();
    }
    // A field's size is its bounds, not a scale of its placement.
    else if (is("_width")) e->bounds.xMax = e->bounds.xMin + std::max(0, Twips(vm.ToNumber(v)));
    else if (is("_height")) e->bounds.yMax = e->bounds.yMin + std::max(0, Twips(vm.ToNumber(v)));
    else if (is("scroll")) {
        const double n = vm.ToNumber(v);
        if (!std::isfinite(n))
            return true;
        // Clamped to 1..maxscroll and truncated: with maxscroll 8, 20 becomes 8 and 0 becomes 1.
        e->scroll = uint32_t(std::clamp(n, 1.0, double(MaxScroll(*e))));
    }
    else if (is("hscroll")) {
        const double n = vm.ToNumber(v);
        if (!std::isfinite(n))
            return true;
        e->hscroll = uint32_t(std::clamp(std::floor(n), 0.0, double(MaxHScroll(*e))));
    }
    else if (is("bottomScroll")) return true;
    else if (is("length") || is("maxscroll") || is("maxhscroll") || is("_target") || is("_parent")) return true; // read-only
    else
        return false;
    // After a text change the field refits first, then scroll and hscroll are clamped to the new
    // text. hscroll is checked against the text alone, ignoring where the caret took it.
    if (text) {
        FitToText(*e);
        e->scroll = std::clamp<uint32_t>(e->scroll, 1, MaxScroll(*e));
        e->hscroll = std::min(e->hscroll, MaxHScroll(*e, false));
    }
    *f.character = e;
    // The variable is written only after the new definition is in place.
    if (text)
        TextChanged(vm, o, *e);
    return true;
}

namespace {

// new TextFormat(font, size, color, ...) takes its arguments in the order of names; missing ones
// and the five extra properties are null. A plain self, as under `new`, is filled in place;
// otherwise a new object is made.
Value MakeFormat(Vm& vm, Object* self, Args& args)
{
    static const char* const names[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target",
                                        "align", "leftMargin", "rightMargin", "indent", "leading"};
    Object* o = self && self->kind == Object::Kind::Plain ? self : vm.New(Object::Kind::Plain, vm.textFormatProto);
    for (size_t i = 0; i < std::size(names); ++i)
        vm.SetProperty(o, names[i], i < args.size() ? args[i] : Value::Null());
    for (const char* extra : {"blockIndent", "bullet", "kerning", "letterSpacing", "tabStops"})
        vm.SetProperty(o, extra, Value::Null());
    return Value(o);
}

// The index matches TextParagraph::Align values as the casts in this file use them.
const char* const AlignNames[] = {"left", "right", "center", "justify"};

// The properties a TextFormat gives (null ones change nothing).
struct FormatChange {
    std::optional<std::string> face;
    std::optional<double> size; // twips
    std::optional<Rgba> color;
    std::optional<bool> bold, italic, underline;
    std::optional<TextParagraph::Align> align;
    std::optional<uint16_t> leftMargin, rightMargin, indent;
    // Only run-level properties are applied here. Align and margins go to paragraphs or to the
    // field through their callers.
    void Apply(TextFormat& f) const
    {
        if (face) f.face = *face;
        if (size) f.size = *size;
        if (color) f.color = *color;
        if (bold) f.bold = *bold;
        if (italic) f.italic = *italic;
        if (underline) f.underline = *underline;
    }
};

FormatChange ReadChange(Vm& vm, Object* fmt)
{
    FormatChange c;
    auto given = [&](const char* name, Value& out) {
        out = vm.GetProperty(fmt, name);
        // Null or undefined properties count as not given and change nothing.
        return !out.IsNullish();
    };
    Value v;
    if (given("font", v)) c.face = vm.ToString(v);
    if (given("size", v)) {
        const double size = vm.ToNumber(v);
        // Sizes in pixels are kept only when in (0, 3000), rounded and times 20: 12.4 becomes 240
        // twips.
        if (size > 0 && size < 3000)
            c.size = std::round(size) * 20;
    }
    if (given("color", v)) c.color = NumberColor(vm, v);
    if (given("bold", v)) c.bold = vm.ToBoolean(v);
    if (given("italic", v)) c.italic = vm.ToBoolean(v);
    if (given("underline", v)) c.underline = vm.ToBoolean(v);
    if (given("align", v)) {
        const std::string a = vm.ToString(v);
        // Align names match case-sensitively; an unknown name leaves align unset.
        for (int i = 0; i < 4; ++i)
            if (a == AlignNames[i])
                c.align = TextParagraph::Align(i);
    }
    auto margin = [&](const char* name, std::optional<uint16_t>& out) {
        Value m;
        if (given(name, m)) {
            const double px = vm.ToNumber(m);
            // Pixels in [0, 3000) become twips, rounded: 5 gives 100.
            if (px >= 0 && px < 3000)
                out = uint16_t(std::lround(px * 20));
        }
    };
    margin("leftMargin", c.leftMargin);
    margin("rightMargin", c.rightMargin);
    margin("indent", c.indent);
    return c;
}

// The range [begin, end) of the text a format call names: none for all of it, one index for that
// character, two for the characters between; out of range, clamped.
bool Range(Vm& vm, Args& args, size_t given, size_t length, size_t& begin, size_t& end)
{
    begin = 0;
    end = length;
    if (given >= 1) {
        const double b = vm.ToNumber(args[0]);
        // A NaN bound cancels the whole call.
        if (std::isnan(b)) return false;
        begin = size_t(std::clamp(b, 0.0, double(length)));
        // One index names one character, [b, b+1), clamped. With length 5, an index of 7 gives the
        // empty range [5, 5).
        end = std::min(length, begin + 1);
    }
    if (given >= 2) {
        const double e = vm.ToNumber(args[1]);
        if (std::isnan(e)) return false;
        // The end is clamped to at least begin, so (3, 1) gives the empty range [3, 3), never an
        // inverted one.
        end = size_t(std::clamp(e, double(begin), double(length)));
    }
    return true;
}

// Applies a change to the characters in [begin, end) (paragraph breaks count one each).
void ApplyRange(std::vector<TextParagraph>& paragraphs, size_t begin, size_t end, const FormatChange& change)
{
    // pos follows the plain-text offset. Each run in the range is split into before, inside
    // (changed) and after. Pieces with the previous piece's format merge, and empty ones drop. Run
    // "hello" at 0 with range [1,3) gives "h", "el" changed, and "lo".
    size_t pos = 0;
    for (TextParagraph& p : paragraphs) {
        const size_t start = pos;
        std::vector<TextRun> out;
        auto add = [&](TextRun r) {
            if (r.text.empty())
                return;
            if (!out.empty() && out.back().format == r.format)
                out.back().text += r.text;
            else
                out.push_back(std::move(r));
        };
        for (const TextRun& r : p.runs) {
            const size_t rs = pos, re = pos + r.text.size();
            const size_t a = std::clamp(begin, rs, re), z = std::clamp(end, rs, re);
            if (a >= z) {
                add(r);
            } else {
                add({r.text.substr(0, a - rs), r.format});
                TextRun mid{r.text.substr(a - rs, z - a), r.format};
                change.Apply(mid.format);
                add(std::move(mid));
                add({r.text.substr(z - rs), r.format});
            }
            pos = re;
        }
        p.runs = std::move(out);
        // A paragraph takes the new align when the range touches any part of it, its break
        // included.
        if (change.align && begin <= pos && end > start)
            p.align = *change.align;
        // Each paragraph break counts one, matching the "\r" PlainText puts between paragraphs.
        pos += 1;
    }
}

void SetObjectFormat(Vm& vm, Object* o, const TextFormat& f, const EditTextCharacter& e,
                     std::optional<TextParagraph::Align> align)
{
    // An empty face reports "Times New Roman". Sizes and margins are twips divided by 20.
    // blockIndent, bullet, url and target are always fixed values.
    vm.SetProperty(o, "font", Value(f.face.empty() ? std::string("Times New Roman") : f.face));
    vm.SetProperty(o, "size", Value(f.size / 20.0));
    vm.SetProperty(o, "color", Value(ColorNumber(f.color)));
    vm.SetProperty(o, "bold", Value(f.bold));
    vm.SetProperty(o, "italic", Value(f.italic));
    vm.SetProperty(o, "underline", Value(f.underline));
    vm.SetProperty(o, "align", align ? Value(AlignNames[int(*align) & 3]) : Value::Null());
    vm.SetProperty(o, "leftMargin", Value(e.leftMargin / 20.0));
    vm.SetProperty(o, "rightMargin", Value(e.rightMargin / 20.0));
    vm.SetProperty(o, "indent", Value(e.indent / 20.0));
    vm.SetProperty(o, "leading", Value(e.leading / 20.0));
    vm.SetProperty(o, "blockIndent", Value(0));
    vm.SetProperty(o, "bullet", Value(false));
    vm.SetProperty(o, "url", Value(""));
    vm.SetProperty(o, "target", Value(""));
}

Object* EmptyFormat(Vm& vm)
{
    Object* o = vm.New(Object::Kind::Plain, vm.textFormatProto);
    Args none;
    MakeFormat(vm, o, none);
    return o;
}

// getTextFormat([begin[, end]]): what the characters share; a property they differ in is null.
Value GetFormat(Vm& vm, Object* self, Args& args)
{
    const EditTextCharacter* e = Definition(vm.FieldOf(self));
    Object* o = EmptyFormat(vm);
    if (!e)
        return Value(o);
    const std::vector<TextParagraph> paragraphs = Paragraphs(*e);
    const size_t length = PlainText(*e).size();
    size_t begin = 0, end = 0;
    if (!Range(vm, args, std::min<size_t>(args.size(), 2), length, begin, end))
        return Value(o);
    std::vector<const TextFormat*> formats;
    std::vector<TextParagraph::Align> aligns;
    size_t pos = 0;
    for (const TextParagraph& p : paragraphs) {
        const size_t start = pos;
        for (const TextRun& r : p.runs) {
            const size_t rs = pos, re = pos + r.text.size();
            // A run counts when it overlaps the range; an empty range picks the run that holds its
            // position.
            if (std::max(begin, rs) < std::min(end, re) || (begin == end && begin >= rs && begin < re))
                formats.push_back(&r.format);
            pos = re;
        }
        if (begin <= pos && (end > start || begin == start))
            aligns.push_back(p.align);
        pos += 1;
    }
    const TextFormat base = BaseFormat(*e);
    // With no run chosen, as for empty text, the field's base format answers.
    if (formats.empty())
        formats.push_back(&base);
    SetObjectFormat(vm, o, *formats.front(), *e,
                    aligns.empty() ? std::optional(static_cast<TextParagraph::Align>(e->align)) : std::optional(aligns.front()));
    // Checks one member across every chosen run; any mismatch makes that property null.
    auto differs = [&](auto member) {
        for (const TextFormat* f : formats)
            if (!(f->*member == formats.front()->*member))
                return true;
        return false;
    };
    if (differs(&TextFormat::face)) vm.SetProperty(o, "font", Value::Null());
    if (differs(&TextFormat::size)) vm.SetProperty(o, "size", Value::Null());
    if (differs(&TextFormat::color)) vm.SetProperty(o, "color", Value::Null());
    if (differs(&TextFormat::bold)) vm.SetProperty(o, "bold", Value::Null());
    if (differs(&TextFormat::italic)) vm.SetProperty(o, "italic", Value::Null());
    if (differs(&TextFormat::underline)) vm.SetProperty(o, "underline", Value::Null());
    for (TextParagraph::Align a : aligns)
        if (a != aligns.front())
            vm.SetProperty(o, "align", Value::Null());
    return Value(o);
}

// getNewTextFormat(): the format text set later takes.
Value GetNewFormat(Vm& vm, Object* self, Args&)
{
    const EditTextCharacter* e = Definition(vm.FieldOf(self));
    Object* o = EmptyFormat(vm);
    if (e)
        SetObjectFormat(vm, o, BaseFormat(*e), *e, static_cast<TextParagraph::Align>(e->align));
    return Value(o);
}

// setTextFormat([begin[, end],] format): the characters of the range take the format's non-null
// properties; text set later takes the new text format instead.
Value SetFormat(Vm& vm, Object* self, Args& args)
{
    const FieldRef f = vm.FieldOf(self);
    const EditTextCharacter* old = Definition(f);
    // The format is the first object argument, and up to two arguments before it give the range.
    // setTextFormat(2, 5, fmt) formats [2, 5).
    size_t formatAt = args.size();
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i].IsObject()) {
            formatAt = i;
            break;
        }
    if (!old || formatAt == args.size())
        return Value();
    const FormatChange change = ReadChange(vm, args[formatAt].object);
    Field e = CopyEditText(*old);
    std::vector<TextParagraph> paragraphs = Paragraphs(*e);
    size_t begin = 0, end = 0;
    if (!Range(vm, args, std::min<size_t>(formatAt, 2), PlainText(*e).size(), begin, end))
        return Value();
    ApplyRange(paragraphs, begin, end, change);
    // The text is stored as markup. A non-HTML field is marked formatted so it still reads and
    // shows as plain text while keeping its runs.
    e->initialText = ParagraphsToHtml(paragraphs);
    e->formatted = !e->html;
    // margins belong to the field
    if (change.leftMargin) e->leftMargin = *change.leftMargin;
    if (change.rightMargin) e->rightMargin = *change.rightMargin;
    if (change.indent) e->indent = *change.indent;
    if (change.leftMargin || change.rightMargin || change.indent)
        e->hasLayout = true;
    FitToText(*e);
    *f.character = e;
    return Value();
}

// setNewTextFormat(format): the format of text set later; the text there keeps its look.
Value SetNewFormat(Vm& vm, Object* self, Args& args)
{
    const FieldRef f = vm.FieldOf(self);
    const EditTextCharacter* old = Definition(f);
    if (!old || args.empty() || !args[0].IsObject())
        return Value();
    const FormatChange change = ReadChange(vm, args[0].object);
    Field e = CopyEditText(*old);
    // Text already in a plain field becomes markup first, so it keeps its look when the field-wide
    // format below changes; empty text stays plain.
    if (!e->html && !e->formatted && !PlainText(*e).empty()) {
        e->initialText = ParagraphsToHtml(Paragraphs(*e));
        e->formatted = true;
    }
    if (change.face) {
        ActionTimeline* p = ParentOf(vm, self);
        // A face that names a font the parent knows sets the font id and clears the face;
        // otherwise the face is kept as a name.
        if (uint16_t id = p ? p->FontByName(*change.face) : 0) {
            e->fontId = id;
            e->face.clear();
        } else {
            e->face = *change.face;
        }
    }
    // Twips clamped to 20..60000, which is 1..3000 pixels.
    if (change.size) e->height = uint16_t(std::clamp(*change.size, 20.0, 60000.0));
    if (change.color) e->color = *change.color;
    if (change.bold) e->bold = *change.bold;
    if (change.italic) e->italic = *change.italic;
    if (change.underline) e->underline = *change.underline;
    if (change.align) e->align = static_cast<EditTextCharacter::Align>(*change.align);
    if (change.leftMargin) e->leftMargin = *change.leftMargin;
    if (change.rightMargin) e->rightMargin = *change.rightMargin;
    if (change.indent) e->indent = *change.indent;
    e->hasLayout = e->hasLayout || change.align || change.leftMargin || change.rightMargin || change.indent;
    *f.character = e;
    return Value();
}

Value RemoveField(Vm& vm, Object* self, Args&)
{
    if (ActionTimeline* p = ParentOf(vm, self))
        p->RemoveField(FieldName(self));
    return Value();
}

Value FieldDepth(Vm& vm, Object* self, Args&)
{
    const FieldRef f = vm.FieldOf(self);
    return f ? Value(f.depth) : Value();
}

} // namespace

// createTextField(name, depth, x, y, width, height): returns the field from version 8, as the
// player did; before, undefined.
Value CreateTextField(Vm& vm, Object* self, Args& args)
{
    // Needs six arguments. A non-finite position or size becomes 0, but a non-finite depth creates
    // nothing.
    ActionTimeline* t = vm.TimelineOf(self);
    if (!t || args.size() < 6)
        return Value();
    const std::string name = vm.ToString(args[0]);
    const double depth = vm.ToNumber(args[1]);
    double n[4];
    for (int i = 0; i < 4; ++i) {
        n[i] = vm.ToNumber(args[size_t(i) + 2]);
        if (!std::isfinite(n[i]))
            n[i] = 0;
    }
    if (!std::isfinite(depth))
        return Value();
    // The position goes to the placement (_x, _y); the bounds start at the field's origin.
    Rect r;
    // Negative sizes become 0.
    r.xMax = std::max(0, Twips(n[2]));
    r.yMax = std::max(0, Twips(n[3]));
    // If the timeline refuses the field, the result is undefined.
    if (!t->CreateField(name, int(depth), r))
        return Value();
    if (FieldRef f = t->Field(name, true)) {
        f.matrix->tx = Twips(n[0]);
        f.matrix->ty = Twips(n[1]);
    }
    return vm.version >= 8 ? Value(vm.FieldObject(*t, name)) : Value();
}

std::string FieldPlainText(const EditTextCharacter& field) { return PlainText(field); }

void SetFieldPlainText(EditTextCharacter& field, const std::string& text) { SetPlainText(field, text); }

void InstallTextField(Vm& vm)
{
    vm.textFieldProto = vm.NewObject();
    // The TextField constructor returns the object it was called on.
    Object* ctor = vm.NewNative([](Vm&, Object* self, Args&) { return Value(self); }, vm.textFieldProto);
    Declare(vm, vm.textFieldProto, {
        {"getTextFormat", GetFormat},
        {"getNewTextFormat", GetNewFormat},
        {"setTextFormat", SetFormat},
        {"setNewTextFormat", SetNewFormat},
        {"removeTextField", RemoveField},
        {"getDepth", FieldDepth},
    });
    DeclareListenerMethods(vm, vm.textFieldProto);
    vm.Define(vm.global, "TextField", Value(ctor));
    vm.textFormatProto = vm.NewObject();
    vm.Define(vm.global, "TextFormat", Value(vm.NewNative(MakeFormat, vm.textFormatProto)));
}

} // namespace swf::script
