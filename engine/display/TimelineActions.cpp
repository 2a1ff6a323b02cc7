// Scripts on the display list: one tick of play (enterFrame handlers, the frame's tags, its queued
// scripts, intervals, loads), text fields bound to variables, and the display-list changes scripts make.
#include "engine/display/ScriptSession.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace swf {

namespace {
bool SameName(const std::string& a, const std::string& b, bool caseSensitive)
{
    if (caseSensitive)
        return a == b;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string InstanceName(const DisplayObject& obj)
{
    return obj.name.empty() ? "instance" + std::to_string(obj.depth) : obj.name;
}

} // namespace

void SpriteInstance::ScriptGoto(int frame, Dictionary& dictionary, PlayBudget& budget, Rgba* background)
{
    frame = std::clamp(frame, 1, std::max(1, TotalFrames()));
    if (frame == FFrame)
        return;
    if (frame < FFrame) {
        size_t gone = Reset();
        if (budget.alive)
            *budget.alive -= std::min(*budget.alive, gone);
    }
    FQuiet = true;
    while (FFrame < frame - 1 && budget.tagsLeft >= 0)
        RunFrame(FFrame + 1, dictionary, budget, background);
    FQuiet = false;
    RunFrame(frame, dictionary, budget, background);
}

std::vector<std::shared_ptr<const ActionBlock>> SpriteInstance::FrameScripts(int frame) const
{
    std::vector<std::shared_ptr<const ActionBlock>> out;
    if (frame < 1 || frame > TotalFrames())
        return out;
    for (const ControlTag& tag : FTimeline->frames[frame - 1].tags)
        if (const auto* a = std::get_if<DoAction>(&tag); a && a->actions)
            out.push_back(a->actions);
    return out;
}

int SpriteInstance::FindLabel(const std::string& label) const
{
    // labels are matched without regard to case, as the player did: the first that matches so, even
    // where a later one matches exactly
    for (size_t i = 0; i < FTimeline->frames.size(); ++i)
        for (const std::string& l : FTimeline->frames[i].labels)
            if (SameName(l, label, false))
                return static_cast<int>(i) + 1;
    return 0;
}

std::shared_ptr<SpriteInstance> SpriteInstance::ChildByName(const std::string& name, bool caseSensitive) const
{
    for (const auto& [depth, obj] : FList)
        if (obj.sprite && SameName(InstanceName(obj), name, caseSensitive))
            return obj.sprite;
    return nullptr;
}

std::string SpriteInstance::NameOf(const SpriteInstance* child) const
{
    for (const auto& [depth, obj] : FList)
        if (obj.sprite.get() == child)
            return InstanceName(obj);
    return {};
}

DisplayObject* SpriteInstance::FindObject(const SpriteInstance* child)
{
    for (auto& [depth, obj] : FList)
        if (obj.sprite.get() == child)
            return &obj;
    return nullptr;
}

SpriteInstance* SpriteInstance::ScriptPlace(std::shared_ptr<const Character> character, const std::string& name,
                                            uint16_t depth, const DisplayObject* copyOf, Dictionary& dictionary,
                                            PlayBudget& budget, Rgba* background)
{
    if (!character)
        return nullptr;
    DisplayObject copy;
    if (copyOf)
        copy = *copyOf; // taken before the list changes under it
    Remove(depth, budget);
    if (budget.alive) {
        if (*budget.alive >= PlayLimits::MaxObjects)
            return nullptr;
        ++*budget.alive;
    }
    DisplayObject& obj = FList[depth];
    if (copyOf) {
        obj.matrix = copy.matrix;
        obj.colorTransform = copy.colorTransform;
        obj.ratio = copy.ratio;
        obj.blendMode = copy.blendMode;
        obj.filters = copy.filters;
        obj.visible = copy.visible;
    }
    obj.depth = depth;
    obj.character = std::move(character);
    obj.name = name;
    obj.sprite = MakeSprite(*obj.character, dictionary, budget, background);
    if (copyOf && copy.sprite && copy.sprite->Drawing() && obj.sprite)
        obj.sprite->MakeDrawing().CopyFrom(*copy.sprite->Drawing());
    return obj.sprite.get();
}

bool SpriteInstance::ScriptRemove(const SpriteInstance* child, PlayBudget& budget)
{
    for (auto& [depth, obj] : FList)
        if (obj.sprite.get() == child) {
            Remove(depth, budget);
            return true;
        }
    return false;
}

void SpriteInstance::ScriptSwap(const SpriteInstance* child, uint16_t depth)
{
    for (auto it = FList.begin(); it != FList.end(); ++it) {
        if (it->second.sprite.get() != child || it->first == depth)
            continue;
        DisplayObject moving = std::move(it->second);
        FList.erase(it);
        auto other = FList.find(depth);
        if (other != FList.end()) {
            DisplayObject back = std::move(other->second);
            back.depth = moving.depth;
            FList[back.depth] = std::move(back);
        }
        moving.depth = depth;
        FList[depth] = std::move(moving);
        return;
    }
}

DisplayObject* SpriteInstance::FieldByName(const std::string& name, bool caseSensitive)
{
    for (auto& [depth, obj] : FList)
        if (obj.character && obj.character->kind == Character::Kind::EditText && SameName(InstanceName(obj), name, caseSensitive))
            return &obj;
    return nullptr;
}

bool SpriteInstance::ScriptPlaceField(std::shared_ptr<const Character> field, const std::string& name, uint16_t depth,
                                      PlayBudget& budget)
{
    Remove(depth, budget);
    if (budget.alive) {
        if (*budget.alive >= PlayLimits::MaxObjects)
            return false;
        ++*budget.alive;
    }
    DisplayObject& obj = FList[depth];
    obj.depth = depth;
    obj.character = std::move(field);
    obj.name = name;
    return true;
}

bool SpriteInstance::ScriptRemoveField(const std::string& name, PlayBudget& budget)
{
    DisplayObject* obj = FieldByName(name, true);
    if (!obj)
        return false;
    Remove(obj->depth, budget);
    return true;
}

namespace {

// Every timeline on stage, parents before children, for the enterFrame handlers.
void ListSprites(SpriteInstance& s, std::vector<std::shared_ptr<SpriteInstance>>& out, int nesting)
{
    if (nesting > PlayLimits::MaxNesting)
        return;
    for (const auto& [depth, obj] : s.List())
        if (obj.sprite) {
            out.push_back(obj.sprite);
            ListSprites(*obj.sprite, out, nesting + 1);
        }
}

} // namespace

void Player::StepRoot(bool scripts)
{
    PlayBudget budget;
    budget.alive = &FAlive;
    std::vector<QueuedActions> queue;
    if (!scripts) {
        FRoot.Step(FDictionary, budget, &FBackground);
        FFrame = FRoot.CurrentFrame();
        return;
    }
    budget.actions = &queue;
    if (FSoundSink)
        budget.sounds = &FSoundSink;
    budget.swfVersion = FMovie->version;
    ++FTicks;
    ScriptSession session(*this, budget);
    script::Vm& vm = *FVm;
    vm.BeginFrame(session);

    // onEnterFrame of the clips already on stage, before the frame moves on.
    std::vector<std::shared_ptr<SpriteInstance>> sprites;
    ListSprites(FRoot, sprites, 0);
    auto enterFrame = [&](SpriteInstance& s) {
        std::vector<std::shared_ptr<const ActionBlock>> blocks;
        s.RunEventsOf(ClipEventHandler::EnterFrame, blocks);
        for (auto& b : blocks)
            vm.Run(b, *session.For(&s));
        if (script::Object* o = s.ScriptObject()) {
            script::Value handler = vm.GetProperty(o, "onEnterFrame");
            if (handler.IsObject() && handler.object->IsCallable())
                vm.CallHandler(handler, script::Value(o), {}, session.For(&s));
        }
    };
    session.Pin(sprites); // a handler may take a clip off the stage before its own turn
    enterFrame(FRoot);
    for (auto& s : sprites)
        enterFrame(*s);
    session.Pin({});

    FRoot.Step(FDictionary, budget, &FBackground);
    BindFields(session); // fields placed by this frame give their text to unset variables

    // A goto queues the scripts of the frame it lands on: the queue grows while it is worked off.
    // The order of one frame: init actions and clip constructions first (in the order of their
    // tags), then frame scripts, load and unload events in turn (a placed clip's load comes before
    // its first frame's scripts).
    auto runEvent = [&](QueuedActions& item) {
        std::shared_ptr<SpriteInstance> clip = item.hold ? item.hold : item.sprite.lock();
        if (!clip)
            return;
        const uint32_t flag = item.event == QueuedActions::Event::Construct ? ClipEventHandler::Construct | ClipEventHandler::Initialize
                              : item.event == QueuedActions::Event::Load   ? ClipEventHandler::Load
                                                                           : ClipEventHandler::Unload;
        std::vector<std::shared_ptr<const ActionBlock>> blocks;
        clip->RunEventsOf(flag, blocks);
        script::ActionTimeline* t = session.For(clip.get());
        for (auto& b : blocks)
            vm.Run(b, *t);
        if (item.event == QueuedActions::Event::Construct)
            return;
        script::Object* o = clip->ScriptObject();
        if (!o && item.event == QueuedActions::Event::Load)
            o = vm.ClipObject(*t); // a registered class's prototype may define onLoad
        if (!o)
            return;
        script::Value handler = vm.GetProperty(o, item.event == QueuedActions::Event::Load ? "onLoad" : "onUnload");
        if (handler.IsObject() && handler.object->IsCallable())
            vm.CallHandler(handler, script::Value(o), {}, t);
    };
    auto early = [](const QueuedActions& q) {
        return q.init || q.event == QueuedActions::Event::Construct;
    };
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < queue.size() && vm.InstructionsLeft() > 0; ++i) {
            QueuedActions item = queue[i];
            if ((!item.actions && item.event == QueuedActions::Event::None) || early(item) != (pass == 0))
                continue;
            if (item.event != QueuedActions::Event::None) {
                queue[i] = QueuedActions{};
                runEvent(item);
                continue;
            }
            if (item.init && !FInitDone.insert(item.actions.get()).second)
                continue;
            SpriteInstance* sprite = &FRoot;
            std::shared_ptr<SpriteInstance> keep;
            const std::weak_ptr<SpriteInstance> none;
            const bool root = !item.sprite.owner_before(none) && !none.owner_before(item.sprite);
            if (!root) {
                keep = item.sprite.lock();
                if (!keep)
                    continue; // removed by an earlier script of this frame
                sprite = keep.get();
            }
            queue[i].actions = nullptr; // done
            vm.Run(item.actions, *session.For(sprite));
            if (pass == 0)
                continue;
            // init actions and constructions queued by a goto of this script run before the scripts after it
            for (size_t k = i + 1; k < queue.size(); ++k)
                if (early(queue[k]) && (queue[k].actions || queue[k].event != QueuedActions::Event::None)) {
                    QueuedActions more = queue[k];
                    queue[k] = QueuedActions{};
                    if (more.event != QueuedActions::Event::None) {
                        runEvent(more);
                        continue;
                    }
                    if (!FInitDone.insert(more.actions.get()).second)
                        continue;
                    std::shared_ptr<SpriteInstance> holder = more.sprite.lock();
                    vm.Run(more.actions, *session.For(holder ? holder.get() : &FRoot));
                }
        }
    vm.RunIntervals(session.TimeMs());
    // variables loaded into a clip: its onClipEvent(data), then its onData
    for (script::Object* o : vm.RunLoads()) {
        script::ActionTimeline* t = vm.TimelineOf(o);
        if (!t)
            continue; // an earlier handler took it off the stage
        auto* sprite = static_cast<SpriteInstance*>(t->Key());
        std::shared_ptr<SpriteInstance> keep = sprite == &FRoot ? nullptr : sprite->shared_from_this();
        std::vector<std::shared_ptr<const ActionBlock>> blocks;
        sprite->RunEventsOf(ClipEventHandler::Data, blocks);
        for (auto& b : blocks)
            vm.Run(b, *t);
        script::Value handler = vm.GetProperty(o, "onData");
        if (handler.IsObject() && handler.object->IsCallable())
            vm.CallHandler(handler, script::Value(o), {}, t);
    }
    script::SoundCompletions(vm);
    BindFields(session);
    if (vm.AllocatedSinceCollect() > 10000)
        vm.Collect();
    vm.EndFrame();
    FFrame = FRoot.CurrentFrame();
}

// Text fields bound to a variable show its value; a field whose variable is not set yet gives it
// the field's text. Run after the tick's scripts, so the picture shows what they left.
void Player::BindFields(script::ScriptHost& host)
{
    auto& session = static_cast<ScriptSession&>(host);
    script::Vm& vm = *FVm;
    // A button is no timeline of its own: the fields it shows bind to variables of the clip
    // the button is on.
    std::function<void(SpriteInstance&, SpriteInstance&, int)> bind = [&](SpriteInstance& s, SpriteInstance& scope, int nesting) {
        if (nesting > PlayLimits::MaxNesting)
            return;
        for (const auto& [depth, obj] : s.List()) {
            if (obj.sprite) {
                const bool button = obj.character && obj.character->kind == Character::Kind::Button;
                bind(*obj.sprite, button ? scope : *obj.sprite, nesting + 1);
                continue;
            }
            if (!obj.character || obj.character->kind != Character::Kind::EditText || vm.InstructionsLeft() <= 0)
                continue;
            const auto& field = static_cast<const EditTextCharacter&>(*obj.character);
            if (field.variableName.empty())
                continue;
            script::ActionTimeline* t = session.For(&scope);
            script::Value v;
            if (!vm.GetVariablePath(t, field.variableName, v) || v.IsUndefined()) {
                if (field.initialText && !field.initialText->empty())
                    vm.SetVariablePath(t, field.variableName, script::Value(*field.initialText));
                continue;
            }
            std::string text = vm.ToString(v);
            if (text.size() > script::Limits::MaxStringLength)
                text.resize(script::Limits::MaxStringLength);
            if (field.initialText && *field.initialText == text)
                continue;
            auto changed = CopyEditText(field);
            changed->initialText = std::move(text);
            const_cast<DisplayObject&>(obj).character = std::move(changed);
        }
    };
    bind(FRoot, FRoot, 0);
}

std::string Player::Variable(const std::string& name) const
{
    script::Object* root = FRoot.ScriptObject();
    if (!root)
        return {};
    script::Property* p = root->Own(FVm->Key(name));
    return p ? FVm->ToString(p->value) : std::string();
}

void Player::RunEvents(const std::vector<EventCall>& calls)
{
    if (calls.empty())
        return;
    PlayBudget budget;
    budget.alive = &FAlive;
    std::vector<QueuedActions> queue;
    budget.actions = &queue;
    ScriptSession session(*this, budget);
    script::Vm& vm = *FVm;
    vm.BeginFrame(session);
    std::vector<std::shared_ptr<SpriteInstance>> pinned;
    for (const EventCall& call : calls)
        if (call.clip)
            pinned.push_back(call.clip);
    session.Pin(pinned); // an earlier handler may take a later one's clip off the stage
    for (const EventCall& call : calls) {
        if (vm.InstructionsLeft() <= 0)
            break;
        SpriteInstance* sprite = call.clip ? call.clip.get() : &FRoot;
        if (call.run) {
            call.run(vm, session);
        } else if (call.actions) {
            vm.Run(call.actions, *session.For(sprite));
        } else if (call.object) {
            script::Value handler = vm.GetProperty(call.object, call.handler);
            // a handler's own actions (gotoAndPlay and the like) act on the timeline that
            // defined it, not on the clip it was called for
            if (handler.IsObject() && handler.object->IsCallable())
                vm.CallHandler(handler, script::Value(call.object), call.args);
        }
    }
    // The frame scripts of the frames the handlers' gotos landed on.
    for (size_t i = 0; i < queue.size() && vm.InstructionsLeft() > 0; ++i) {
        QueuedActions item = queue[i];
        if (!item.actions || (item.init && !FInitDone.insert(item.actions.get()).second))
            continue;
        std::shared_ptr<SpriteInstance> keep = item.sprite.lock();
        const std::weak_ptr<SpriteInstance> none;
        const bool root = !item.sprite.owner_before(none) && !none.owner_before(item.sprite);
        if (!root && !keep)
            continue;
        vm.Run(item.actions, *session.For(root ? &FRoot : keep.get()));
    }
    session.Pin({});
    vm.EndFrame();
    FFrame = FRoot.CurrentFrame();
}

} // namespace swf
