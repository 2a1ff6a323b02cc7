// Two pieces of work at once, the second on a helper thread kept for the process: a picture splits
// its work in two many times (bands, samples, layers, filter passes), and starting a thread for
// each costs as much as a small piece of the work.
#pragma once
#include <functional>

namespace swf {

// Runs first on this thread and second on a helper, and returns when both have finished. An
// exception from either is passed on, after both have finished.
void RunBoth(const std::function<void()>& first, const std::function<void()>& second);

} // namespace swf
