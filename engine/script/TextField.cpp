// TextField and TextFormat: a text field on stage as an object. Reading a property reads the
// field's definition; writing one puts a changed copy in its place, so the field draws anew.
#include "engine/script/Frame.h"
#include "engine/swf/HtmlText.h"

#include <algorithm>
#include <cmath>

namespace swf::script {

namespace {

using Field = std::shared_ptr<EditTextCharacter>;

const EditTextCharacter* Definition(const FieldRef& f)
{
    return f && *f.character && (*f.character)->kind == Character::Kind::EditText
               ? static_cast<const EditTextCharacter*>(f.character->get())
               : nullptr;
}

// The field's text without markup: paragraphs joined by "\r", as the player returns it.
std::string PlainText(const EditTextCharacter& e)
{
    const std::string raw = e.initialText.value_or(std::string());
    if (!e.html)
        return raw;
    std::string out;
    for (const TextParagraph& p : HtmlTextParagraphs(raw, TextFormat{}, TextParagraph::Align::Left)) {
        if (!out.empty())
            out += '\r';
        for (const TextRun& r : p.runs)
            out += r.text;
    }
    return out;
}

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
    if (!e.html || !e.initialText) {
        e.initialText = text;
        return;
    }
    const std::string& html = *e.initialText;
    size_t first = std::string::npos;
    bool inTag = false;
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
    for (size_t i = html.find('<', first); i != std::string::npos; i = html.find('<', i + 1)) {
        const size_t end = html.find('>', i);
        if (end == std::string::npos)
            break;
        if (html.compare(i, 2, "</") == 0)
            tail += html.substr(i, end + 1 - i);
    }
    e.initialText = html.substr(0, first) + Escape(text) + tail;
}

double ColorNumber(const Rgba& c) { return double((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b); }

Rgba NumberColor(Vm& vm, const Value& v)
{
    const uint32_t n = ToUint32(vm.ToNumber(v));
    return Rgba{uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 255};
}

double Pixels(int32_t twips) { return twips / 20.0; }
int32_t Twips(double pixels) { return int32_t(std::lround(std::clamp(pixels * 20, -1e9, 1e9))); }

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

std::string FieldName(Object* o) { return o->internals.empty() ? std::string() : o->internals[0].string; }

// The field's text and its bound variable agree after a script writes either.
void TextChanged(Vm& vm, Object* o, const EditTextCharacter& e)
{
    if (e.variableName.empty())
        return;
    if (ActionTimeline* parent = ParentOf(vm, o))
        vm.SetVariablePath(parent, e.variableName, Value(PlainText(e)));
}

Value GetFormat(Vm& vm, Object* self, Args&);
Value SetFormat(Vm& vm, Object* self, Args& args);

} // namespace

Object* Vm::FieldObject(ActionTimeline& parent, const std::string& name)
{
    const auto key = std::make_pair(parent.Key(), name);
    auto it = fieldObjects.find(key);
    if (it != fieldObjects.end() && !(it->second->clipAlive.expired() && !it->second->clipRoot))
        return it->second;
    Object* o = New(Object::Kind::Text, textFieldProto);
    o->clipKey = parent.Key();
    o->clipAlive = parent.Lifetime();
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

void Vm::SetVariablePath(ActionTimeline* from, const std::string& path, Value v)
{
    size_t split = path.rfind(':');
    if (split == std::string::npos)
        split = path.rfind('.');
    ActionTimeline* t = split == std::string::npos ? from : ResolvePath(from, path.substr(0, split));
    if (t)
        SetProperty(ClipObject(*t), split == std::string::npos ? path : path.substr(split + 1), std::move(v));
}

bool FieldGet(Vm& vm, Object* o, const std::string& name, Value& out)
{
    const FieldRef f = vm.FieldOf(o);
    const EditTextCharacter* e = Definition(f);
    if (!e)
        return false;
    const std::string k = vm.Key(name);
    const std::string n = vm.caseSensitive ? name : k;
    auto is = [&](const char* want) { return vm.caseSensitive ? name == want : k == vm.Key(want); };
    if (is("text")) out = Value(PlainText(*e));
    else if (is("htmlText")) out = Value(e->html ? e->initialText.value_or(std::string()) : PlainText(*e));
    else if (is("html")) out = Value(e->html);
    else if (is("length")) out = Value(double(PlainText(*e).size()));
    else if (is("variable")) out = e->variableName.empty() ? Value::Null() : Value(e->variableName);
    else if (is("border")) out = Value(e->border);
    else if (is("background")) out = Value(e->background.value_or(e->border));
    else if (is("borderColor")) out = Value(ColorNumber(e->borderColor));
    else if (is("backgroundColor")) out = Value(ColorNumber(e->backgroundColor));
    else if (is("textColor")) out = Value(ColorNumber(e->color.value_or(Rgba{0, 0, 0, 255})));
    else if (is("autoSize")) out = Value(e->autoSize ? "left" : "none");
    else if (is("wordWrap")) out = Value(e->wordWrap);
    else if (is("multiline")) out = Value(e->multiline);
    else if (is("embedFonts")) out = Value(e->useOutlines);
    else if (is("password")) out = Value(e->password);
    else if (is("selectable")) out = Value(!e->noSelect);
    else if (is("type")) out = Value(e->readOnly ? "dynamic" : "input");
    else if (is("maxChars")) out = e->maxLength ? Value(double(*e->maxLength)) : Value::Null();
    // Scrolling: one page; a field scrolls only by input, which does not move it yet.
    else if (is("scroll") || is("maxscroll") || is("hscroll") || is("maxhscroll"))
        out = Value(is("hscroll") || is("maxhscroll") ? 0 : 1);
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
        out = Value((path == "/" ? "" : path) + "/" + FieldName(o));
    } else
        return false;
    (void)n;
    return true;
}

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
    if (is("_alpha")) { f.color->aMul = int16_t(std::clamp(vm.ToNumber(v) * 256 / 100, -32768.0, 32767.0)); return true; }
    if (is("_xscale") || is("_yscale")) {
        const double s = vm.ToNumber(v) / 100;
        if (std::isfinite(s)) {
            double& p = is("_xscale") ? f.matrix->a : f.matrix->d;
            p = std::clamp(s, -1e6, 1e6);
        }
        return true;
    }
    if (is("_name")) return true; // the instance keeps its name: the object is found by it
    Field e = CopyEditText(*old);
    bool text = false;
    if (is("text")) { SetPlainText(*e, vm.ToString(v)); text = true; }
    else if (is("htmlText")) {
        e->initialText = vm.ToString(v);
        text = true;
        // a field that is not HTML shows the markup as it is
    } else if (is("html")) e->html = vm.ToBoolean(v);
    else if (is("variable")) e->variableName = v.IsNullish() ? std::string() : vm.ToString(v);
    else if (is("border")) {
        e->background = e->background.value_or(e->border); // the tag's flag set both; a script one
        e->border = vm.ToBoolean(v);
    }
    else if (is("background")) e->background = vm.ToBoolean(v);
    else if (is("borderColor")) e->borderColor = NumberColor(vm, v);
    else if (is("backgroundColor")) e->backgroundColor = NumberColor(vm, v);
    else if (is("textColor")) e->color = NumberColor(vm, v);
    else if (is("autoSize")) {
        const std::string s = v.type == Value::Type::Boolean ? (v.boolean ? "left" : "none") : vm.ToString(v);
        e->autoSize = s == "left" || s == "right" || s == "center" || s == "true";
    } else if (is("wordWrap")) e->wordWrap = vm.ToBoolean(v);
    else if (is("multiline")) e->multiline = vm.ToBoolean(v);
    else if (is("embedFonts")) e->useOutlines = vm.ToBoolean(v);
    else if (is("password")) e->password = vm.ToBoolean(v);
    else if (is("selectable")) e->noSelect = !vm.ToBoolean(v);
    else if (is("type")) e->readOnly = vm.ToString(v) != "input";
    else if (is("maxChars")) {
        const double n = vm.ToNumber(v);
        if (n > 0 && n < 65536) e->maxLength = uint16_t(n); else e->maxLength.reset();
    }
    // A field's size is its bounds, not a scale of its placement.
    else if (is("_width")) e->bounds.xMax = e->bounds.xMin + std::max(0, Twips(vm.ToNumber(v)));
    else if (is("_height")) e->bounds.yMax = e->bounds.yMin + std::max(0, Twips(vm.ToNumber(v)));
    else if (is("scroll") || is("hscroll")) return true; // one page: nothing to scroll
    else if (is("length") || is("maxscroll") || is("maxhscroll") || is("_target") || is("_parent")) return true; // read-only
    else
        return false;
    *f.character = e;
    if (text)
        TextChanged(vm, o, *e);
    return true;
}

namespace {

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

Value GetFormat(Vm& vm, Object* self, Args&)
{
    const EditTextCharacter* e = Definition(vm.FieldOf(self));
    Object* o = vm.New(Object::Kind::Plain, vm.textFormatProto);
    Args none;
    MakeFormat(vm, o, none);
    if (!e)
        return Value(o);
    std::string font = "Times New Roman";
    if (ActionTimeline* p = ParentOf(vm, self); p && e->fontId)
        (void)p; // the font's name is not known to scripts yet beyond what they set
    vm.SetProperty(o, "font", Value(font));
    vm.SetProperty(o, "size", Value(e->height / 20.0));
    vm.SetProperty(o, "color", Value(ColorNumber(e->color.value_or(Rgba{0, 0, 0, 255}))));
    static const char* const aligns[] = {"left", "right", "center", "justify"};
    vm.SetProperty(o, "align", Value(aligns[int(e->align) & 3]));
    vm.SetProperty(o, "leftMargin", Value(e->leftMargin / 20.0));
    vm.SetProperty(o, "rightMargin", Value(e->rightMargin / 20.0));
    vm.SetProperty(o, "indent", Value(e->indent / 20.0));
    vm.SetProperty(o, "leading", Value(e->leading / 20.0));
    vm.SetProperty(o, "bold", Value(false));
    vm.SetProperty(o, "italic", Value(false));
    vm.SetProperty(o, "underline", Value(false));
    return Value(o);
}

// The field's format for all of its text (ranges are not kept apart: the field has one format).
Value SetFormat(Vm& vm, Object* self, Args& args)
{
    const FieldRef f = vm.FieldOf(self);
    const EditTextCharacter* old = Definition(f);
    Value fmt;
    for (const Value& a : args)
        if (a.IsObject())
            fmt = a;
    if (!old || !fmt.IsObject())
        return Value();
    Field e = CopyEditText(*old);
    auto given = [&](const char* name, Value& out) {
        out = vm.GetProperty(fmt.object, name);
        return !out.IsNullish();
    };
    Value v;
    if (given("font", v))
        if (ActionTimeline* p = ParentOf(vm, self))
            if (uint16_t id = p->FontByName(vm.ToString(v)))
                e->fontId = id;
    if (given("size", v)) {
        const double size = vm.ToNumber(v);
        if (size > 0 && size < 3000)
            e->height = uint16_t(std::lround(size * 20));
    }
    if (given("color", v))
        e->color = NumberColor(vm, v);
    if (given("align", v)) {
        const std::string a = vm.ToString(v);
        e->hasLayout = true;
        e->align = a == "right" ? EditTextCharacter::Align::Right
                   : a == "center" ? EditTextCharacter::Align::Center
                   : a == "justify" ? EditTextCharacter::Align::Justify : EditTextCharacter::Align::Left;
    }
    auto margin = [&](const char* name, uint16_t& out) {
        Value m;
        if (given(name, m)) {
            const double px = vm.ToNumber(m);
            if (px >= 0 && px < 3000) {
                out = uint16_t(std::lround(px * 20));
                e->hasLayout = true;
            }
        }
    };
    margin("leftMargin", e->leftMargin);
    margin("rightMargin", e->rightMargin);
    margin("indent", e->indent);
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
    r.xMax = std::max(0, Twips(n[2]));
    r.yMax = std::max(0, Twips(n[3]));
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
    Object* ctor = vm.NewNative([](Vm&, Object* self, Args&) { return Value(self); }, vm.textFieldProto);
    Declare(vm, vm.textFieldProto, {
        {"getTextFormat", GetFormat},
        {"getNewTextFormat", GetFormat},
        {"setTextFormat", SetFormat},
        {"setNewTextFormat", SetFormat},
        {"removeTextField", RemoveField},
        {"getDepth", FieldDepth},
    });
    vm.Define(vm.global, "TextField", Value(ctor));
    vm.textFormatProto = vm.NewObject();
    vm.Define(vm.global, "TextFormat", Value(vm.NewNative(MakeFormat, vm.textFormatProto)));
}

} // namespace swf::script
