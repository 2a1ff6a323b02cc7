// Editing the focused text field: the caret and the selection, typing, deleting, restrict and
// maxChars, and what a change tells the movie (the field's variable, onChanged).
#include "engine/display/HitTest.h"
#include "engine/display/Player.h"
#include "engine/swf/HtmlText.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// Set through SetTextIndexFunction and SetTextLineFunction and shared by every Player. Until they
// are set, FieldIndexAt gives 0 and ScrollToCaret does nothing.
Player::TextIndexFunction gTextIndex = nullptr;
Player::TextLineFunction gTextLine = nullptr;

// Code points, so that the caret and selection indices count characters rather than UTF-8 bytes.
std::u32string Decode(const std::string& s)
{
    return CodePoints(s);
}

std::string Encode(const std::u32string& s)
{
    std::string out;
    for (char32_t c : s)
        out += Utf8(uint32_t(c));
    return out;
}

// An unnamed placement at depth 5 is "instance5". This is the name under which the field's script
// object is looked up in ReplaceSelection and in the events below.
std::string InstanceName(const DisplayObject& obj)
{
    return obj.name.empty() ? "instance" + std::to_string(obj.depth) : obj.name;
}

// ASCII letters, digits and underscore, and every code point from 0xC0 up; this decides where
// double-click and word moves stop.
bool IsWordChar(char32_t c) { return c == U'_' || (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c >= 0xC0; }

} // namespace

namespace {

// Whether `restrict` lets a character in: ranges "a-z", "^" excluding what follows (and including
// again after another), "\" escaping.
bool RestrictAllows(const std::u32string& restrict, char32_t c)
{
    // An empty restrict lets everything in.
    if (restrict.empty())
        return true;
    // With "a-z^q", 'b' is included and not excluded, so it is allowed. 'q' is included but is
    // also excluded after the '^'. '1' is never included while an include part exists. A string
    // such as "^0-9" has no include part, so everything except digits passes.
    bool excluding = false, anyIncluded = false, included = false, excluded = false;
    for (size_t i = 0; i < restrict.size(); ++i) {
        char32_t from = restrict[i];
        if (from == U'^') {
            excluding = !excluding;
            continue;
        }
        // A backslash makes the next character literal, so "^", "-" and "\" can be allowed
        // themselves.
        if (from == U'\\' && i + 1 < restrict.size())
            from = restrict[++i];
        char32_t to = from;
        // A range needs a character after the '-'; a trailing '-' is taken as itself.
        if (i + 2 < restrict.size() && restrict[i + 1] == U'-') {
            i += 2;
            to = restrict[i];
            if (to == U'\\' && i + 1 < restrict.size())
                to = restrict[++i];
        }
        const bool in = c >= from && c <= to;
        if (excluding) {
            excluded = excluded || in;
        } else {
            anyIncluded = true;
            included = included || in;
        }
    }
    return (!anyIncluded || included) && !excluded;
}

} // namespace

void Player::SetTextIndexFunction(TextIndexFunction f) { gTextIndex = f; }
void Player::SetTextLineFunction(TextLineFunction f) { gTextLine = f; }

// A caret below the field's last line shown scrolls the field down, one above its first up; the
// field's scroll changes as a script's would, and onScroller tells the movie.
void Player::ScrollToCaret()
{
    // Does nothing without a focused field, a live parent, or the line hook.
    DisplayObject* obj = FocusedField();
    std::shared_ptr<SpriteInstance> parent = FFocus.sprite.lock();
    if (!obj || !parent || !gTextLine)
        return;
    const auto& e = static_cast<const EditTextCharacter&>(*obj->character);
    const double fieldTop = e.bounds.yMin, fieldBottom = e.bounds.yMax;
    const std::string text = script::FieldPlainText(e);
    // Scroll counts lines from 1, and a stored 0 is read as 1.
    uint32_t scroll = std::max<uint32_t>(e.scroll, 1);
    const uint32_t was = scroll;
    // Every trial layout is made on this copy; it replaces the field's character only if the
    // scroll changes.
    auto copy = CopyEditText(e);
    // no field has more lines than characters and breaks
    const uint32_t most = uint32_t(std::min<size_t>(text.size() + 1, 1u << 30));
    // The caret's line moves up as the field scrolls down: a search over the scroll finds the
    // nearest that shows it, in a few layouts however long the text.
    double caretX = 0, textRight = 0;
    // True when the caret's line is laid out, with its top and bottom in field twips; caretX and
    // textRight are filled by the same call.
    const auto place = [&](uint32_t s, double& top, double& bottom) {
        copy->scroll = s;
        return gTextLine(*copy, *FMovie, FSelCaret, top, bottom, caretX, textRight);
    };
    const auto above = [&](uint32_t s) {
        double top = 0, bottom = 0;
        return place(s, top, bottom) && top < fieldTop;
    };
    // below the field, unless its line is the first shown and too tall for it
    const auto below = [&](uint32_t s) {
        double top = 0, bottom = 0;
        const bool shown = place(s, top, bottom);
        // A line counts as below when it is not laid out at all, or when it ends past the bottom
        // and starts more than 41 twips under the field's top.
        return !shown || (bottom > fieldBottom && top > fieldTop + 41);
    };
    if (scroll > 1 && above(scroll)) {
        uint32_t lo = 1, hi = scroll; // lo shows it (the first line always does), hi does not
        while (hi - lo > 1) {
            const uint32_t mid = lo + (hi - lo) / 2;
            (above(mid) ? hi : lo) = mid;
        }
        scroll = lo;
    } else if (scroll < most && below(scroll)) {
        uint32_t lo = scroll, hi = most; // lo leaves it below
        if (below(hi)) {
            scroll = hi;
        } else {
            while (hi - lo > 1) {
                const uint32_t mid = lo + (hi - lo) / 2;
                (below(mid) ? lo : hi) = mid;
            }
            scroll = hi;
        }
    }
    // A field that does not wrap moves its lines sideways, by whole pixels, until the caret shows;
    // never further than its widest line's end needs.
    uint32_t hscroll = e.hscroll;
    // Laid out again with hscroll 0, so caretX and textRight are measured before any sideways
    // shift.
    if (!e.wordWrap) {
        copy->scroll = scroll;
        copy->hscroll = 0;
        double top = 0, bottom = 0;
        if (gTextLine(*copy, *FMovie, FSelCaret, top, bottom, caretX, textRight)) {
            constexpr double gutter = 40; // twips between the field's edge and its text
            const double leftEdge = e.bounds.xMin + gutter + e.leftMargin;
            const double rightEdge = std::max(leftEdge, e.bounds.xMax - gutter - double(e.rightMargin));
            const double most = double(1u << 24);
            // The shift is first cut so it never passes the widest line's end. It is then raised
            // if the caret lies past the right edge, and lowered if it lies before the left. With
            // rightEdge 2000 and caretX 2450, hscroll becomes ceil(450 / 20) = 23 pixels.
            hscroll = std::min(hscroll, uint32_t(std::clamp(std::ceil((textRight - rightEdge) / 20), 0.0, most)));
            if (caretX - 20.0 * hscroll > rightEdge)
                hscroll = uint32_t(std::min(std::ceil((caretX - rightEdge) / 20), most));
            if (caretX - 20.0 * hscroll < leftEdge)
                hscroll = uint32_t(std::clamp(std::floor((caretX - leftEdge) / 20), 0.0, most));
        }
    }
    // No change, no event.
    if (scroll == was && hscroll == e.hscroll)
        return;
    copy->scroll = scroll;
    copy->hscroll = hscroll;
    obj->character = std::move(copy);
    const std::string name = InstanceName(*obj);
    EventCall call;
    // Runs later inside the script machine. The captured parent keeps the timeline alive. The
    // field object is found again by name, and onScroller runs on it and then on its listeners,
    // each getting the field.
    call.run = [parent, name](script::Vm& vm, script::ScriptHost& host) {
        script::ActionTimeline* t = host.Find(parent.get());
        if (!t)
            return;
        script::Object* field = vm.FieldObject(*t, name);
        std::vector<script::Object*> targets{field};
        for (script::Object* l : script::Listeners(vm, field))
            targets.push_back(l);
        for (script::Object* o : targets) {
            script::Value handler = vm.GetProperty(o, "onScroller");
            if (handler.IsObject() && handler.object->IsCallable())
                vm.CallHandler(handler, script::Value(o), {script::Value(field)});
        }
    };
    RunEvents({call});
}

// The x and y passed in go unused. The point is the mouse in the parent's pixels, turned into
// twips and then into the field's space. If the field's matrix cannot be inverted, index stays 0.
void Player::FieldIndexAt(double x, double y, int& index) const
{
    index = 0;
    DisplayObject* obj = FocusedField();
    std::shared_ptr<SpriteInstance> parent = FFocus.sprite.lock();
    if (!obj || !parent || !gTextIndex)
        return;
    double lx, ly;
    MouseIn(parent.get(), lx, ly);
    (void)x;
    (void)y;
    double fx, fy;
    if (!hit::Inverse(obj->matrix, lx * 20, ly * 20, fx, fy))
        return;
    index = gTextIndex(static_cast<const EditTextCharacter&>(*obj->character), *FMovie, fx, fy);
}

// The press is handled first as a single click. FSelecting tells whether it put the caret in a
// field.
void Player::MouseDoubleClick(double x, double y)
{
    MouseDown(x, y);
    DisplayObject* obj = FocusedField();
    if (!obj || !FSelecting)
        return; // the press went to no field
    FSelecting = false; // a drag after it does not undo the word
    const std::u32string text = Decode(script::FieldPlainText(static_cast<const EditTextCharacter&>(*obj->character)));
    const int length = int(text.size());
    const int at = std::clamp(FSelCaret, 0, length);
    // the word the caret touches (the one it follows if it touches two sides), else the one
    // character after the caret
    int from = at, to = at;
    // In "foo bar" with the caret at 3, only before holds, and the selection becomes 0..3, "foo".
    // Between two spaces just the next character is selected. At a line break or the end the
    // selection stays empty.
    const bool after = at < length && IsWordChar(text[size_t(at)]);
    const bool before = at > 0 && IsWordChar(text[size_t(at - 1)]);
    if (after || before) {
        while (from > 0 && IsWordChar(text[size_t(from - 1)]))
            --from;
        while (to < length && IsWordChar(text[size_t(to)]))
            ++to;
    } else if (at < length && text[size_t(at)] != U'\r') {
        to = at + 1;
    }
    FSelAnchor = from;
    FSelCaret = to;
    SyncFieldState();
}

std::string Player::SelectedText() const
{
    DisplayObject* obj = FocusedField();
    if (!obj)
        return {};
    const auto& e = static_cast<const EditTextCharacter&>(*obj->character);
    // A password field never gives its text out as a selection.
    if (e.password)
        return {};
    const std::u32string text = Decode(script::FieldPlainText(e));
    // Clamped because the text can be shorter than the stored selection after a script has changed
    // it.
    const size_t b = size_t(std::clamp(std::min(FSelAnchor, FSelCaret), 0, int(text.size())));
    const size_t end = size_t(std::clamp(std::max(FSelAnchor, FSelCaret), 0, int(text.size())));
    return Encode(text.substr(b, end - b));
}

// The one way the text is edited: typing, Backspace, Delete and Enter all end up here. A read-only
// field ignores all of them.
void Player::ReplaceSelection(const std::string& utf8)
{
    DisplayObject* obj = FocusedField();
    if (!obj)
        return;
    const auto& e = static_cast<const EditTextCharacter&>(*obj->character);
    if (e.readOnly)
        return;
    std::u32string text = Decode(script::FieldPlainText(e));
    const int length = int(text.size());
    const int b = std::clamp(std::min(FSelAnchor, FSelCaret), 0, length);
    const int end = std::clamp(std::max(FSelAnchor, FSelCaret), 0, length);
    // what the field lets in: restrict, one line unless multiline, up to maxChars
    std::u32string restrict;
    if (std::shared_ptr<SpriteInstance> parent = FFocus.sprite.lock()) {
        // restrict is read each time from the field's script object, so a script can change it
        // between keys.
        auto it = FVm->fieldObjects.find(std::make_pair(static_cast<void*>(parent.get()), InstanceName(*obj)));
        if (it != FVm->fieldObjects.end()) {
            script::Value r = FVm->GetProperty(it->second, "restrict");
            if (!r.IsNullish())
                restrict = Decode(FVm->ToString(r));
        }
    }
    std::u32string in;
    for (char32_t c : Decode(utf8)) {
        // Line feeds become carriage returns, the line break the field text uses.
        if (c == U'\n')
            c = U'\r';
        if (c == U'\r' && !e.multiline)
            break; // a single-line field takes the first line of a paste
        // Other control characters and DEL are dropped; tabs and line breaks stay.
        if ((c < U' ' && c != U'\r' && c != U'\t') || c == 0x7F)
            continue;
        // Line breaks pass whatever restrict says.
        if (c != U'\r' && !RestrictAllows(restrict, c))
            continue;
        in += c;
    }
    // a paste of megabytes stops where a script's strings stop
    const int room = std::max(0, int(script::Limits::MaxStringLength / 4) - (length - (end - b)));
    if (int(in.size()) > room)
        in.resize(size_t(room));
    if (e.maxLength && *e.maxLength > 0) {
        // With maxChars 10, an 8-character text and 2 of them selected, room is 10 - 6 = 4
        // characters.
        const int room = std::max(0, int(*e.maxLength) - (length - (end - b)));
        if (int(in.size()) > room)
            in.resize(size_t(room));
    }
    // Nothing to insert and nothing selected: the text stays, and no event fires.
    if (in.empty() && b == end)
        return;
    text = text.substr(0, size_t(b)) + in + text.substr(size_t(end));
    // The caret ends after the inserted text, with nothing selected.
    FSelAnchor = FSelCaret = b + int(in.size());
    auto changed = CopyEditText(e);
    script::SetFieldPlainText(*changed, Encode(text));
    obj->character = std::move(changed);
    FCaretShown = true;
    SyncFieldState();
    // onChanged is queued before any onScroller that the caret's new place causes.
    FieldChanged();
    ScrollToCaret();
}

// The field's variable takes its text, then onChanged runs on the field and its listeners.
void Player::FieldChanged()
{
    // The text, variable and name are copied into the event, so the handler sees this change's
    // text even if more typing follows before it runs. The variable is set before onChanged runs.
    DisplayObject* obj = FocusedField();
    std::shared_ptr<SpriteInstance> parent = FFocus.sprite.lock();
    if (!obj || !parent)
        return;
    const auto& e = static_cast<const EditTextCharacter&>(*obj->character);
    const std::string text = script::FieldPlainText(e);
    const std::string variable = e.variableName;
    const std::string name = InstanceName(*obj);
    EventCall call;
    call.run = [parent, text, variable, name](script::Vm& vm, script::ScriptHost& host) {
        script::ActionTimeline* t = host.Find(parent.get());
        if (!t)
            return;
        if (!variable.empty())
            vm.SetVariablePath(t, variable, script::Value(text));
        script::Object* field = vm.FieldObject(*t, name);
        std::vector<script::Object*> targets{field};
        for (script::Object* l : script::Listeners(vm, field))
            targets.push_back(l);
        for (script::Object* o : targets) {
            script::Value handler = vm.GetProperty(o, "onChanged");
            if (handler.IsObject() && handler.object->IsCallable())
                vm.CallHandler(handler, script::Value(o), {script::Value(field)});
        }
    };
    RunEvents({call});
}

void Player::TextControl(TextCommand command)
{
    DisplayObject* obj = FocusedField();
    if (!obj)
        return;
    const auto& e = static_cast<const EditTextCharacter&>(*obj->character);
    const std::u32string text = Decode(script::FieldPlainText(e));
    const int length = int(text.size());
    // Clamped first, because a script may have shortened the text under the stored selection.
    FSelAnchor = std::clamp(FSelAnchor, 0, length);
    FSelCaret = std::clamp(FSelCaret, 0, length);
    const int lo = std::min(FSelAnchor, FSelCaret), hi = std::max(FSelAnchor, FSelCaret);
    // the start and end of the line (paragraph) around the caret
    auto lineStart = [&](int at) {
        while (at > 0 && text[size_t(at - 1)] != U'\r')
            --at;
        return at;
    };
    auto lineEnd = [&](int at) {
        while (at < length && text[size_t(at)] != U'\r')
            ++at;
        return at;
    };
    auto wordLeft = [&](int at) {
        while (at > 0 && !IsWordChar(text[size_t(at - 1)]))
            --at;
        while (at > 0 && IsWordChar(text[size_t(at - 1)]))
            --at;
        return at;
    };
    auto wordRight = [&](int at) {
        while (at < length && IsWordChar(text[size_t(at)]))
            ++at;
        while (at < length && !IsWordChar(text[size_t(at)]))
            ++at;
        return at;
    };
    auto moveTo = [&](int at, bool extend) {
        FSelCaret = std::clamp(at, 0, length);
        if (!extend)
            FSelAnchor = FSelCaret;
    };
    FCaretShown = true;
    switch (command) {
    // With a selection, Left collapses it to its start and Right to its end. Otherwise the caret
    // moves by one, and moveTo keeps it within 0..length.
    case TextCommand::Left: moveTo(lo != hi ? lo : FSelCaret - 1, false); break;
    case TextCommand::Right: moveTo(lo != hi ? hi : FSelCaret + 1, false); break;
    case TextCommand::Home: moveTo(lineStart(FSelCaret), false); break;
    case TextCommand::End: moveTo(lineEnd(FSelCaret), false); break;
    case TextCommand::SelectLeft: moveTo(FSelCaret - 1, true); break;
    case TextCommand::SelectRight: moveTo(FSelCaret + 1, true); break;
    case TextCommand::SelectHome: moveTo(lineStart(FSelCaret), true); break;
    case TextCommand::SelectEnd: moveTo(lineEnd(FSelCaret), true); break;
    // Word moves skip the gap first and then the word. Moving left ends at a word's start, and
    // moving right ends past the gap after the word.
    case TextCommand::WordLeft: moveTo(wordLeft(FSelCaret), false); break;
    case TextCommand::WordRight: moveTo(wordRight(FSelCaret), false); break;
    case TextCommand::SelectAll:
        FSelAnchor = 0;
        FSelCaret = length;
        break;
    // With nothing selected, Backspace and Delete first select the one character beside the caret.
    // ReplaceSelection then removes it and does the syncing, scrolling and events itself, hence
    // the early return.
    case TextCommand::Backspace:
        if (lo == hi && lo > 0)
            FSelAnchor = lo - 1;
        ReplaceSelection({});
        return;
    case TextCommand::Delete:
        if (lo == hi && hi < length)
            FSelAnchor = hi + 1;
        ReplaceSelection({});
        return;
    case TextCommand::Enter:
        // A single-line field ignores Enter.
        if (e.multiline)
            ReplaceSelection("\r");
        return;
    }
    SyncFieldState();
    ScrollToCaret();
}

// A key pressed while a field has the focus.
void Player::EditKey(int code, int ascii)
{
    // Shift (16) and Control (17) are read from the script input state's set of keys held down.
    const script::InputState& input = script::Input(*FVm);
    const bool shift = input.down.count(16) > 0;
    const bool control = input.down.count(17) > 0;
    switch (code) {
    case 37: TextControl(control ? TextCommand::WordLeft : shift ? TextCommand::SelectLeft : TextCommand::Left); return;
    case 39: TextControl(control ? TextCommand::WordRight : shift ? TextCommand::SelectRight : TextCommand::Right); return;
    // Up and Down move to the line's start and end, as Home and End do.
    case 36: case 38: TextControl(shift ? TextCommand::SelectHome : TextCommand::Home); return;
    case 35: case 40: TextControl(shift ? TextCommand::SelectEnd : TextCommand::End); return;
    case 8: TextControl(TextCommand::Backspace); return;
    case 46: TextControl(TextCommand::Delete); return;
    case 13: TextControl(TextCommand::Enter); return;
    default: break;
    }
    // Ctrl+A may arrive as the letter or as control character 1.
    if (control && (ascii == 'a' || ascii == 'A' || ascii == 1)) {
        TextControl(TextCommand::SelectAll);
        return;
    }
    // Any other printable code point typed without Control replaces the selection; values beyond
    // 0x10FFFF are not code points and are ignored.
    if (ascii >= 32 && ascii != 127 && !control && ascii <= 0x10FFFF)
        ReplaceSelection(Encode(std::u32string(1, char32_t(ascii))));
}

} // namespace swf
