// A playhead over a movie definition: display list, sprites, seeking.
#pragma once
#include "engine/display/DisplayList.h"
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
    Rect Stage() const { return FMovie->stage; }
    // Characters as defined so far on the timeline (an id may be freed and defined again).
    const Dictionary& Characters() const { return FDictionary; }
    const Character* FindCharacter(uint16_t id) const
    {
        auto it = FDictionary.find(id);
        return it != FDictionary.end() ? it->second.get() : nullptr;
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

    // What the renderer keeps from one picture to the next; opaque here.
    std::shared_ptr<void>& RenderCache() const { return FRenderCache; }

private:
    void Rebuild(bool scripts = true);
    void StepRoot(bool scripts = true);
    void BindFields(script::ScriptHost& session);
    friend class ScriptSession;
    std::set<const ActionBlock*> FInitDone;
    std::vector<std::string> FTrace;
    std::function<void(const std::string&)> FTraceSink;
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
