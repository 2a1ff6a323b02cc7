// The fetcher of one movie on a worker thread: size and progress reach the user interface
// thread as blocking calls, the pause gate sits between chunks, Stop() ends it early.
#pragma once

#include "platform/vcl/Thread.h"
#include "platform/web/HttpGet.h"

#include <functional>

class THttpGetThread : public TThread {
    Q_OBJECT
public:
    // folder: the target folder; fileName: the name to save under (made by the caller).
    THttpGetThread(QString folder, int row, QString url, QString fileName, TConnectionSettings settings);

    // Run on the user interface thread while the worker waits. Attach before Start().
    std::function<void(int row, int64_t bytes)> ShowRowSize;
    std::function<void(int row, int percent)> ShowRowProgress;
    bool ReplaceExisting = false;

    void Stop() { FCancel = true; Resume(); }

    const QString FFolder, FURL;
    const int FRow;
    const QString FFileName;
    THttpResult Result;   // read in the end handler

protected:
    void Execute() override;

private:
    TConnectionSettings FSettings;
    std::atomic<bool> FCancel{false};
};
