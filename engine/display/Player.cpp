#include "engine/display/Player.h"

#include <algorithm>

namespace swf {

Player::Player(std::shared_ptr<const MovieDefinition> movie)
    : FMovie(std::move(movie)), FRoot(&FMovie->timeline, 0)
{
    Rebuild();
}

int Player::TotalFrames() const
{
    return std::max(1, static_cast<int>(FMovie->timeline.frames.size()));
}

int Player::CurrentFrame() const { return std::max(1, FFrame); }

void Player::Rebuild(bool scripts)
{
    FDictionary.clear();
    FRoot.Reset();
    FAlive = 0;
    FFrame = 0;
    FBackground = FMovie->backgroundColor.value_or(Rgba{255, 255, 255, 255});
    StepRoot(scripts);
}

void Player::StepRoot(bool scripts)
{
    PlayBudget budget;
    budget.alive = &FAlive;
    std::vector<QueuedActions> queue;
    if (scripts)
        budget.actions = &queue;
    FRoot.Step(FDictionary, budget, &FBackground);
    if (scripts)
        RunScripts(queue, budget);
    FFrame = FRoot.CurrentFrame();
}

void Player::GotoFrame(int frame)
{
    frame = std::clamp(frame, 1, TotalFrames());
    if (frame == FFrame)
        return;
    // The host's seek runs no scripts, so a stop() or goto on the way cannot keep it from the frame.
    const bool playing = FRoot.Playing();
    FRoot.SetPlaying(true);
    if (frame < FFrame)
        Rebuild(false);
    while (FFrame < frame)
        StepRoot(false);
    FRoot.SetPlaying(playing);
}

bool Player::Advance(bool loop)
{
    if (!FRoot.Playing()) {
        StepRoot(); // the root stays; its sprites and their scripts go on
        return FFrame < TotalFrames();
    }
    if (FFrame < TotalFrames()) {
        StepRoot();
        return true;
    }
    if (loop && TotalFrames() > 1) {
        Rebuild();
        return true;
    }
    // the root stays, but the sprites on it go on playing
    FRoot.SetPlaying(false);
    StepRoot();
    FRoot.SetPlaying(true);
    return false;
}

uint32_t Player::BackgroundColor() const
{
    return uint32_t(FBackground.r) << 16 | uint32_t(FBackground.g) << 8 | FBackground.b;
}

} // namespace swf
