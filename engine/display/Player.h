// A playhead over a movie definition: display list, sprites, seeking.
#pragma once
#include "engine/display/DisplayList.h"
#include "engine/script/DrawingApi.h"
#include "engine/script/InputClasses.h"
#include "engine/script/Vm.h"
#include "engine/swf/Movie.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace swf {

class Player {
public:
    explicit Player(std::shared_ptr<const MovieDefinition> movie);
    // With the Sound object's way to the movie's sound in place before the first frame's scripts run.
    Player(std::shared_ptr<const MovieDefinition> movie, script::SoundHost* sounds);
    ~Player();

    const MovieDefinition& Movie() const { return *FMovie; }
    std::shared_ptr<const MovieDefinition> MoviePtr() const { return FMovie; }
    int TotalFrames() const;                // >= 1
    int CurrentFrame() const;               // 1-based
    void GotoFrame(int frame);              // clamps to 1..TotalFrames; backwards rebuilds from frame 1
    bool Advance(bool loop);                // one frame of playback; false when it stayed on the last frame
    uint32_t BackgroundColor() const;       // 0xRRGGBB, white when the movie sets none

    // For the renderer
    const DisplayList& Root() const { return FRoot.List(); }
    const DrawnShape* RootDrawing() const { return FRoot.Drawing(); } // the root's drawing methods' shape
    Rect Stage() const { return FMovie->stage; }
    // Characters as defined so far on the timeline (an id may be freed and defined again).
    const Dictionary& Characters() const { return FDictionary; }
    // ... and the bitmaps scripts made.
    const Character* FindCharacter(uint16_t id) const
    {
        auto it = FDictionary.find(id);
        return it != FDictionary.end() ? it->second.get() : script::ScriptBitmap(*FVm, id);
    }

    // Timeline scripts (TimelineActions.cpp). A script's stop() stops the root: Advance then moves
    // only the sprites on it until Play().
    bool Playing() const { return FRoot.Playing(); }
    void Play() { FRoot.SetPlaying(true); }
    void Stop() { FRoot.SetPlaying(false); }
    const std::vector<std::string>& TraceOutput() const { return FTrace; } // what trace() wrote
    std::string Variable(const std::string& name) const; // a root variable as text, "" when unset
    // Frames played since the start, at the movie's rate, whether or not the root moved.
    int Ticks() const { return FTicks; }
    script::Vm& Script() const { return *FVm; }
    // Something to call with each trace line as it is written (besides TraceOutput).
    void SetTraceSink(std::function<void(const std::string&)> sink) { FTraceSink = std::move(sink); }
    // Something to call with each StartSound, StartSound2 and SoundStreamBlock that playback
    // meets (a seek meets none), with the timeline and 1-based frame holding it.
    using SoundSink = std::function<void(const UnknownTag&, const Timeline*, int)>;
    void SetSoundSink(SoundSink sink) { FSoundSink = std::move(sink); }
    // Something to call when a button changes state the way DefineButtonSound gives sounds for:
    // the button's character id and the slot (0 over to up, 1 up to over, 2 over to down, 3 down to over).
    using ButtonSoundSink = std::function<void(uint16_t button, int slot)>;
    void SetButtonSoundSink(ButtonSoundSink sink) { FButtonSoundSink = std::move(sink); }

    // Input (Input.cpp), in stage pixels from the stage's top left corner. Buttons change state and
    // run their actions; clips and the Key and Mouse listeners get their handlers called.
    void MouseMove(double x, double y);
    void MouseDown(double x, double y);
    void MouseUp(double x, double y);
    // The second press of a double click: a press, and in a text field the word under the pointer selected.
    void MouseDoubleClick(double x, double y);
    // `code`: the key code scripts see (Key.getCode); `ascii`: the character typed, 0 for none.
    void KeyDown(int code, int ascii);
    void KeyUp(int code, int ascii);
    void MouseWheel(int delta);     // lines, positive away from the user
    double MouseX() const { return FMouseX; }
    double MouseY() const { return FMouseY; }
    bool HandCursor() const;        // the pointer is over a button that shows the hand
    bool MouseHidden() const;       // Mouse.hide()
    // The mouse in a timeline's own coordinates, in pixels.
    void MouseIn(const SpriteInstance* sprite, double& x, double& y) const;

    // Keyboard focus (Focus.cpp): Tab and shift+Tab move it between buttons, clips and input text
    // fields as a player does, a click gives it to what is under the pointer, Selection sets it.
    // The yellow frame around the focused button or clip, in stage twips; false when none shows.
    bool FocusRect(Rect& out) const;
    bool TextFocused() const;       // a text field has the focus: keys go to it
    // Whether Tab has anything to move between; when not, the host's own focus order takes Tab.
    bool HasTabStops();
    bool TextEditable() const;      // ... and it is an input field
    // Editing the focused text field (TextInput.cpp). KeyDown types characters and moves the
    // caret; these are what the host's own shortcuts and clipboard add.
    enum class TextCommand { Left, Right, Home, End, SelectLeft, SelectRight, SelectHome, SelectEnd, WordLeft,
                             WordRight, SelectAll, Backspace, Delete, Enter };
    void TextControl(TextCommand command);
    std::string SelectedText() const;         // UTF-8; the password field's gives nothing
    void ReplaceSelection(const std::string& utf8); // typing or pasting: restrict and maxChars apply
    // The caret blinks: the host turns it on and off; a key or click shows it again.
    void SetCaretShown(bool shown);
    // What the movie's getURL and fscommand asked of the host since the last call, in order:
    // the address ("FSCommand:" and the command for fscommand) and the window (its arguments).
    std::vector<std::pair<std::string, std::string>> TakeURLRequests();
    // Text layout belongs to the renderer, which tells the player where a point (twips in the
    // field's space) falls between the characters of a field's text.
    using TextIndexFunction = int (*)(const EditTextCharacter& field, const MovieDefinition& movie, double x, double y);
    static void SetTextIndexFunction(TextIndexFunction f);
    // ... and the top and bottom (twips, the field's space) of the line holding a character as the
    // field is scrolled now, the character's left side and the right end of the widest line; false
    // when that line lies below what the field shows.
    using TextLineFunction = bool (*)(const EditTextCharacter& field, const MovieDefinition& movie, int index,
                                      double& top, double& bottom, double& x, double& textRight);
    static void SetTextLineFunction(TextLineFunction f);

    // What the renderer keeps from one picture to the next; opaque here.
    std::shared_ptr<void>& RenderCache() const { return FRenderCache; }

private:
    // Scripts an input event calls: a handler by name on an object (a clip's, when `clip` is set,
    // runs on that clip's timeline), or a button's actions on the timeline of `clip` (null: the root).
    struct EventCall {
        std::shared_ptr<SpriteInstance> clip;
        script::Object* object = nullptr;
        std::string handler;
        std::shared_ptr<const ActionBlock> actions;
        script::Args args = {};
        std::function<void(script::Vm&, script::ScriptHost&)> run = {}; // anything else, with the scripts' host
    };
    void RunEvents(const std::vector<EventCall>& calls); // TimelineActions.cpp
    void SetButtonState(const std::shared_ptr<SpriteInstance>& button, int state);
    void ClipHandlers(const char* name, std::vector<EventCall>& calls);
    void ListenerCalls(script::Object* broadcaster, const char* name, std::vector<EventCall>& calls);
    void HoverChange(std::vector<EventCall>& calls);
    void StartDrag(SpriteInstance* clip, bool lockCenter, const double* bounds);
    void StopDrag();
    void ClipEventCalls(uint32_t event, std::vector<EventCall>& calls);
    void PressFocused();
    void Drag();
    std::weak_ptr<SpriteInstance> FDrag;
    bool FDragBounded = false;
    double FDragBounds[4] = {};
    double FDragOffset[2] = {};
    // What has the keyboard focus: a button or clip, or a text field (by depth) on a timeline.
    struct FocusTarget {
        std::weak_ptr<SpriteInstance> sprite;
        bool field = false;
        uint16_t depth = 0;
        bool Empty() const { return sprite.expired(); }
        bool operator==(const FocusTarget& o) const
        {
            return sprite.lock() == o.sprite.lock() && field == o.field && (!field || depth == o.depth);
        }
    };
    friend class FocusBridge;
    std::shared_ptr<script::FocusHost> FFocusBridge;
    FocusTarget FFocus;
    bool FFocusShown = false;                  // the yellow frame: after Tab or Selection.setFocus
    int FSelAnchor = 0, FSelCaret = 0;          // the focused field's selection, characters
    bool FCaretShown = true;
    bool FSelecting = false;                    // the mouse is dragging a selection
    DisplayObject* FocusedField() const;
    // Moves the focus; the handlers run at once inside a script, else through RunEvents.
    void ChangeFocus(const FocusTarget& to, bool shown, script::Vm* running = nullptr);
    void FocusHandlers(script::Vm& vm, script::ScriptHost& host, const FocusTarget& from, const FocusTarget& to);
    void Tab(bool backwards);
    bool FocusByClick(double x, double y);    // MouseDown: the focus to what is under the pointer
    void SyncFieldState();                    // the focused field's selection onto its definition
    void FieldIndexAt(double x, double y, int& index) const;
    void EditKey(int code, int ascii);
    void FieldChanged();
    void ScrollToCaret();                     // the focused field's lines move so the caret shows
    void InstallFocus();
    std::weak_ptr<SpriteInstance> FHovered, FPressed;
    bool FPressedInside = false;
    bool FMouseIsDown = false;
    double FMouseX = 0, FMouseY = 0;
    void Rebuild(bool scripts = true);
    void StepRoot(bool scripts = true);
    void BindFields(script::ScriptHost& session);
    friend class ScriptSession;
    std::set<const ActionBlock*> FInitDone;
    std::vector<std::string> FTrace;
    std::function<void(const std::string&)> FTraceSink;
    SoundSink FSoundSink;
    ButtonSoundSink FButtonSoundSink;
    void ButtonSound(const std::shared_ptr<SpriteInstance>& button, int slot);
    int FTicks = 0;
    std::shared_ptr<const MovieDefinition> FMovie;
    std::unique_ptr<script::Vm> FVm;
    std::map<std::string, uint16_t> FExports; // ExportAssets: name -> character id
    Dictionary FDictionary;
    std::shared_ptr<SpriteInstance> FRootHolder;
    SpriteInstance& FRoot;
    size_t FAlive = 0;
    int FFrame = 0;
    Rgba FBackground{255, 255, 255, 255};
    mutable std::shared_ptr<void> FRenderCache;
};

} // namespace swf
