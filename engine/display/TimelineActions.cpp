// Frame scripts on the display list: the queue of a frame's scripts, the timelines they steer,
// and a script's goto.
#include "engine/display/Player.h"

#include <algorithm>
#include <cctype>
#include <deque>

namespace swf {

namespace {
// Scripts queued by one frame, gotos included; a pair of timelines sending each other back and
// forth would otherwise queue for ever.
constexpr size_t MaxScriptsPerFrame = 10000;
} // namespace

void SpriteInstance::QueueActions(const ActionBlock* actions, bool init, PlayBudget& budget)
{
    if (!budget.actions || FQuiet || !actions || actions->actions.empty())
        return;
    if (budget.actions->size() >= MaxScriptsPerFrame)
        return;
    budget.actions->push_back(QueuedActions{FNesting == 0 ? std::weak_ptr<SpriteInstance>() : weak_from_this(), actions, init});
}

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

int SpriteInstance::FindLabel(const std::string& label) const
{
    for (size_t i = 0; i < FTimeline->frames.size(); ++i)
        for (const std::string& l : FTimeline->frames[i].labels)
            if (l == label)
                return static_cast<int>(i) + 1;
    // labels are matched without regard to case, as the player did
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wanted = lower(label);
    for (size_t i = 0; i < FTimeline->frames.size(); ++i)
        for (const std::string& l : FTimeline->frames[i].labels)
            if (lower(l) == wanted)
                return static_cast<int>(i) + 1;
    return 0;
}

namespace {
std::string InstanceName(const DisplayObject& obj)
{
    return obj.name.empty() ? "instance" + std::to_string(obj.depth) : obj.name;
}
} // namespace

std::shared_ptr<SpriteInstance> SpriteInstance::ChildByName(const std::string& name) const
{
    for (const auto& [depth, obj] : FList)
        if (obj.sprite && InstanceName(obj) == name)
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

ActionVariableMap& SpriteInstance::Variables()
{
    if (!FVariables)
        FVariables = std::make_shared<ActionVariableMap>();
    return *FVariables;
}

namespace {

class Session;

// A timeline as scripts see it; keeps its sprite alive while a script runs, even if a goto
// takes it off the stage.
class SpriteTimeline : public ActionTimeline {
public:
    SpriteTimeline(Session& session, SpriteInstance* sprite, std::shared_ptr<SpriteInstance> keep)
        : FSession(session), FSprite(sprite), FKeep(std::move(keep)) {}
    int CurrentFrame() const override { return std::max(1, FSprite->CurrentFrame()); }
    int TotalFrames() const override { return std::max(1, FSprite->TotalFrames()); }
    int FindLabel(const std::string& label) const override { return FSprite->FindLabel(label); }
    void SetPlaying(bool playing) override { FSprite->SetPlaying(playing); }
    void GotoFrame(int frame) override;
    ActionTimeline* Resolve(const std::string& path) override;
    std::string Path() const override;
    ActionVariableMap& Variables() override { return FSprite->Variables(); }
    SpriteInstance* Sprite() const { return FSprite; }

private:
    ActionTimeline* Parent();
    Session& FSession;
    SpriteInstance* FSprite;
    std::shared_ptr<SpriteInstance> FKeep;
};

class Session {
public:
    Session(SpriteInstance& root, Dictionary& dictionary, PlayBudget& budget, Rgba* background)
        : FRoot(root), FDictionary(dictionary), FBudget(budget), FBackground(background) {}

    ActionTimeline* For(SpriteInstance* sprite)
    {
        if (!sprite)
            return nullptr;
        for (auto& t : FTimelines)
            if (t.Sprite() == sprite)
                return &t;
        std::shared_ptr<SpriteInstance> keep = sprite == &FRoot ? nullptr : sprite->shared_from_this();
        return &FTimelines.emplace_back(*this, sprite, std::move(keep));
    }
    SpriteInstance& Root() { return FRoot; }
    void Goto(SpriteInstance& sprite, int frame) { sprite.ScriptGoto(frame, FDictionary, FBudget, FBackground); }

private:
    SpriteInstance& FRoot;
    Dictionary& FDictionary;
    PlayBudget& FBudget;
    Rgba* FBackground;
    std::deque<SpriteTimeline> FTimelines; // stable addresses
};

void SpriteTimeline::GotoFrame(int frame) { FSession.Goto(*FSprite, frame); }

ActionTimeline* SpriteTimeline::Parent()
{
    if (FSprite == &FSession.Root())
        return nullptr;
    if (FSprite->Nesting() == 1)
        return FSession.For(&FSession.Root());
    return FSession.For(FSprite->ParentSprite().get());
}

ActionTimeline* SpriteTimeline::Resolve(const std::string& path)
{
    ActionTimeline* t = this;
    std::string rest = path;
    if (!rest.empty() && rest[0] == '/') {
        t = FSession.For(&FSession.Root());
        rest.erase(0, 1);
    } else if (rest.rfind("_root", 0) == 0 || rest.rfind("_level0", 0) == 0) {
        const size_t n = rest[1] == 'r' ? 5 : 7;
        if (rest.size() == n || rest[n] == '.' || rest[n] == '/') {
            t = FSession.For(&FSession.Root());
            rest.erase(0, std::min(rest.size(), n + 1));
        }
    }
    // Slash paths ("../a", "a/b") and dot paths ("_parent.a", "a.b") are both in use.
    const char separator = rest.find('/') != std::string::npos || rest.rfind("..", 0) == 0 ? '/' : '.';
    size_t pos = 0;
    while (t && pos <= rest.size()) {
        size_t end = rest.find(separator, pos);
        if (end == std::string::npos)
            end = rest.size();
        const std::string part = rest.substr(pos, end - pos);
        if (part == ".." || part == "_parent")
            t = static_cast<SpriteTimeline*>(t)->Parent();
        else if (!part.empty() && part != "this" && part != ".")
            t = FSession.For(static_cast<SpriteTimeline*>(t)->Sprite()->ChildByName(part).get());
        pos = end + 1;
    }
    return t;
}

std::string SpriteTimeline::Path() const
{
    std::string path;
    const SpriteInstance* s = FSprite;
    for (int guard = 0; s != &FSession.Root() && guard <= PlayLimits::MaxNesting; ++guard) {
        std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
        const SpriteInstance* p = s->Nesting() == 1 ? &FSession.Root() : parent.get();
        if (!p)
            return path.empty() ? "/" : path; // off the stage
        path = "/" + p->NameOf(s) + path;
        s = p;
    }
    return path.empty() ? "/" : path;
}

} // namespace

void Player::RunScripts(std::vector<QueuedActions>& queue, PlayBudget& budget)
{
    Session session(FRoot, FDictionary, budget, &FBackground);
    ActionEnvironment env;
    env.swfVersion = FMovie->version;
    env.instructionsLeft = ActionLimits::MaxInstructionsPerFrame;
    env.trace = &FTrace;
    env.random = FRandom;
    ++FTicks;
    env.timeMs = FMovie->frameRate > 0 ? FTicks * 1000.0 / FMovie->frameRate : FTicks * 1000.0 / 12;
    // A goto queues the scripts of the frame it lands on: the queue grows while it is worked off.
    for (size_t i = 0; i < queue.size() && env.instructionsLeft > 0; ++i) {
        QueuedActions item = queue[i];
        if (item.init && !FInitDone.insert(item.actions).second)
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
        RunActions(*item.actions, *session.For(sprite), env);
    }
    FRandom = env.random;
}

std::string Player::Variable(const std::string& name) const
{
    const ActionVariableMap* vars = FRoot.FindVariables();
    auto it = vars ? vars->find(name) : ActionVariableMap::const_iterator();
    return vars && it != vars->end() ? ToString(it->second, FMovie->version) : std::string();
}

} // namespace swf
