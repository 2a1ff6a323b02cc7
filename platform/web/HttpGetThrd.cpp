/*
 * Runs one FetchToFile on the worker thread, with this thread's settings, cancel flag and reports
 * wired in.
 */
#include "platform/web/HttpGetThrd.h"

THttpGetThread::THttpGetThread(QString folder, int row, QString url, QString fileName,
                               TConnectionSettings settings)
    : FFolder(std::move(folder)), FURL(std::move(url)), FRow(row), FFileName(std::move(fileName)),
      FSettings(std::move(settings))
{
}

void THttpGetThread::Execute()
{
    THttpGet get(FSettings);
    get.Cancel = &FCancel;
    // Synchronize waits for the call on the user interface thread, so capturing bytes by reference
    // stays valid.
    get.OnSize = [this](int64_t bytes) {
        if (ShowRowSize)
            Synchronize([&] { ShowRowSize(FRow, bytes); });
    };
    get.OnProgress = [this](int percent) {
        if (ShowRowProgress)
            Synchronize([&] { ShowRowProgress(FRow, percent); });
    };
    // The pause gate: a suspended thread stops here between chunks.
    get.OnChunk = [this] { CheckSuspended(); };
    Result = get.FetchToFile(FURL, FFolder, FFileName, ReplaceExisting);
}
