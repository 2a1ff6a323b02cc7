// The scripts and clip events a frame queues, and the clip event handlers of a placement.
#include "engine/display/Player.h"

#include <algorithm>

namespace swf {

namespace {
// Scripts queued by one frame, gotos included; a pair of timelines sending each other back and
// forth would otherwise queue for ever.
constexpr size_t MaxScriptsPerFrame = 10000;
} // namespace

void SpriteInstance::QueueActions(const std::shared_ptr<const ActionBlock>& actions, bool init, PlayBudget& budget)
{
    if (!budget.actions || FQuiet || !actions || actions->actions.empty())
        return;
    if (budget.actions->size() >= MaxScriptsPerFrame)
        return;
    QueuedActions queued;
    queued.sprite = FNesting == 0 ? std::weak_ptr<SpriteInstance>() : weak_from_this();
    queued.actions = actions;
    queued.init = init;
    budget.actions->push_back(std::move(queued));
}

void SpriteInstance::QueueEvent(const std::shared_ptr<SpriteInstance>& clip, QueuedActions::Event event, PlayBudget& budget)
{
    // events are bounded by the placements and removals a frame may make, not by the script cap
    // a goto passing frames still constructs, loads and unloads the clips of those frames
    if (!budget.actions || !clip || budget.actions->size() >= MaxScriptsPerFrame + PlayLimits::MaxObjects)
        return;
    QueuedActions q;
    q.sprite = clip;
    q.event = event;
    if (event == QueuedActions::Event::Unload)
        q.hold = clip;
    budget.actions->push_back(std::move(q));
}

void SpriteInstance::RunEventsOf(uint32_t event, std::vector<std::shared_ptr<const ActionBlock>>& out) const
{
    if (FEvents)
        for (const ClipEventHandler& h : *FEvents)
            if ((h.events & event) && h.actions)
                out.push_back(h.actions);
}

std::shared_ptr<const ClipEvents> ParseClipEvents(const std::vector<uint8_t>& raw, int swfVersion)
{
    auto out = std::make_shared<ClipEvents>();
    const size_t flagBytes = swfVersion >= 6 ? 4 : 2;
    try {
        Reader r(raw.data(), raw.size());
        r.U16(); // reserved
        flagBytes == 4 ? r.U32() : r.U16(); // every event used, again in each record
        while (r.Remaining() >= flagBytes) {
            const uint32_t events = flagBytes == 4 ? r.U32() : r.U16();
            if (events == 0)
                break;
            const uint32_t size = r.U32();
            if (size > r.Remaining())
                break;
            size_t start = r.Position();
            size_t length = size;
            int keyCode = 0;
            if ((events & ClipEventHandler::KeyPress) && length > 0) { // a key press handler names its key first
                keyCode = raw[start];
                ++start;
                --length;
            }
            Reader body(raw.data() + start, length);
            out->push_back(ClipEventHandler{events, std::make_shared<const ActionBlock>(ReadActionBlock(body, swfVersion)), keyCode});
            r.Skip(size);
        }
    } catch (const std::exception&) {
        // damaged: the handlers read so far stay
    }
    return out->empty() ? nullptr : out;
}

} // namespace swf
