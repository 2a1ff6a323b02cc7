// Key, Mouse and Selection: what the player tells the script machine about the keyboard and the
// pointer, and the listener lists it broadcasts input events to.
#pragma once
#include "engine/script/Vm.h"

#include <map>
#include <memory>
#include <set>

namespace swf::script {

// What Selection asks of the player: keyboard focus and the selection in the focused text field.
class FocusHost {
public:
    virtual ~FocusHost() = default;
    // Focus to a clip, button or text field object (null: none); false when it cannot take it.
    virtual bool SetFocus(Vm& vm, Object* target) = 0;
    virtual Value GetFocus(Vm& vm) = 0;        // the focused object's target path, or null
    // Character indexes in the focused field; all -1 when no field has the focus.
    virtual void GetSelection(int& begin, int& end, int& caret) = 0;
    virtual void SetSelection(int begin, int end) = 0;
};

struct InputState {
    std::set<int> down;        // key codes held now
    int lastCode = 0, lastAscii = 0;
    bool mouseHidden = false;
    Object* key = nullptr;     // the Key and Mouse objects (globals, so never collected)
    Object* mouse = nullptr;
    Object* selection = nullptr;
    FocusHost* focus = nullptr; // set by the player
    bool focusRect = true;      // the root's _focusrect: whether the focus shows a yellow frame
    // _focusrect set on a clip or button, by its timeline's key while that timeline lives
    std::map<void*, std::pair<std::weak_ptr<void>, bool>> focusRects;
    // _droptarget of the clip dragged last (by its timeline's key): what it is over, a slash path
    void* dropTargetOf = nullptr;
    std::string dropTarget;
    // getURL and fscommand ("FSCommand:" and the command, with its arguments as the window) for
    // the host to take; a movie asking without end keeps only the first few
    std::vector<std::pair<std::string, std::string>> urlRequests;
};

// A getURL for the host; the engine itself opens nothing.
void RequestURL(Vm& vm, const std::string& url, const std::string& window);

// A text field's text without markup (paragraphs joined by "\r"), and its text set so (an HTML
// field keeps the markup around its first run), for editing by the keyboard (TextField.cpp).
std::string FieldPlainText(const EditTextCharacter& field);
void SetFieldPlainText(EditTextCharacter& field, const std::string& text);

// _focusrect and _droptarget of a timeline (MovieClip's properties 17 and 14).
Value FocusRectProperty(Vm& vm, ActionTimeline& t);
void SetFocusRectProperty(Vm& vm, ActionTimeline& t, const Value& v);
// Whether a clip or button shows the focus frame: its own _focusrect, else the root's.
bool ShowsFocusRect(Vm& vm, void* key);

InputState& Input(Vm& vm);
// addListener and removeListener on an object whose events its listeners hear too (TextField).
void DeclareListenerMethods(Vm& vm, Object* o);
// The listeners added to Key or Mouse, in the order they were added.
std::vector<Object*> Listeners(Vm& vm, Object* broadcaster);

} // namespace swf::script
