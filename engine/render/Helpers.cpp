/*
 * Runs two jobs at once: RunBoth runs the first on the calling thread and hands the second to a
 * Helper taken from a process-wide Pool, then waits and gives the Helper back. Each Helper's
 * thread sleeps until Start stores the job's address, runs it outside the lock, and records any
 * exception for Finish. Start must be followed by Finish while the job object still exists. Pool
 * creates up to MaxHelpers Helpers on demand; when all are busy, RunBoth starts a std::async
 * thread instead.
 */
#include "engine/render/Helpers.h"

#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace swf {

namespace {

// A thread that waits for one job at a time.
class Helper {
public:
    // FThread is declared last, so every other member is initialised before Loop reads them.
    Helper() : FThread([this] { Loop(); }) {}
    ~Helper()
    {
        {
            std::lock_guard lock(FMutex);
            FStop = true;
        }
        FWake.notify_one();
        FThread.join();
    }
    void Start(const std::function<void()>& job)
    {
        {
            std::lock_guard lock(FMutex);
            // Only the address is kept, so the caller's function must outlive the matching Finish.
            FJob = &job;
            // Cleared here so that Finish waits for this job and not for the end of the previous
            // one.
            FDone = false;
            FError = nullptr;
        }
        FWake.notify_one();
    }
    // Waits for the job started last; returns what it threw, if anything.
    std::exception_ptr Finish()
    {
        std::unique_lock lock(FMutex);
        FFinished.wait(lock, [this] { return FDone; });
        return FError;
    }

private:
    void Loop()
    {
        std::unique_lock lock(FMutex);
        for (;;) {
            FWake.wait(lock, [this] { return FStop || FJob; });
            // Stop takes effect only when no job is waiting, so a started job still runs.
            if (!FJob)
                return;
            const std::function<void()>* job = FJob;
            FJob = nullptr;
            // Released while the job runs so that Finish can take the mutex and wait on FFinished.
            lock.unlock();
            std::exception_ptr error;
            try {
                (*job)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            FError = error;
            FDone = true;
            FFinished.notify_one();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake, FFinished;
    const std::function<void()>* FJob = nullptr;
    bool FDone = true, FStop = false;
    std::exception_ptr FError;
    std::thread FThread;
};

// Idle helpers. Work split again inside split work (a layer drawn inside a band) takes another
// helper; past MaxHelpers a plain thread is started, as before there were helpers.
class Pool {
public:
    static constexpr size_t MaxHelpers = 8;
    Helper* Take()
    {
        std::lock_guard lock(FMutex);
        if (!FIdle.empty()) {
            Helper* h = FIdle.back();
            FIdle.pop_back();
            return h;
        }
        // When all eight helpers are busy in nested splits, this returns nullptr and the caller
        // falls back to a plain thread.
        if (FAll.size() >= MaxHelpers)
            return nullptr;
        FAll.push_back(std::make_unique<Helper>());
        return FAll.back().get();
    }
    void Give(Helper* h)
    {
        std::lock_guard lock(FMutex);
        FIdle.push_back(h);
    }

private:
    std::mutex FMutex;
    std::vector<std::unique_ptr<Helper>> FAll;
    std::vector<Helper*> FIdle;
};

Pool& Helpers()
{
    static Pool pool;
    return pool;
}

} // namespace

void RunBoth(const std::function<void()>& first, const std::function<void()>& second)
{
    Helper* helper = Helpers().Take();
    if (!helper) {
        auto other = std::async(std::launch::async, second);
        std::exception_ptr error;
        try {
            first();
        } catch (...) {
            error = std::current_exception();
        }
        std::exception_ptr otherError;
        try {
            other.get();
        } catch (...) {
            otherError = std::current_exception();
        }
        // When both jobs throw, first's exception is rethrown and second's is dropped.
        if (error)
            std::rethrow_exception(error);
        if (otherError)
            std::rethrow_exception(otherError);
        return;
    }
    helper->Start(second);
    std::exception_ptr error;
    try {
        first();
    } catch (...) {
        error = std::current_exception();
    }
    const std::exception_ptr other = helper->Finish();
    // Given back only after Finish, so the next taker never gets a helper that is still running.
    Helpers().Give(helper);
    if (error)
        std::rethrow_exception(error);
    if (other)
        std::rethrow_exception(other);
}

} // namespace swf
