// Download speed of the fetcher thread against `curl -o` on the same address, in the same run:
//   build/bench/download_bench URL [ROUNDS]
// The fetcher runs as the dialog runs it: a worker whose size and progress reports are blocking
// calls on the user interface thread; the longest gap between two turns of that thread's event
// loop shows whether the window stays responsive.
#include "platform/web/HttpGetThrd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: download_bench URL [ROUNDS]\n");
        return 1;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir dir;
    double best = 1e9, bestCurl = 1e9;
    qint64 longestGap = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer curlTimer;
        curlTimer.start();
        QProcess::execute("curl", {"-s", "--noproxy", "*", "-o", dir.path() + "/curl.swf", url});
        const double curlSeconds = curlTimer.elapsed() / 1000.0;
        bestCurl = std::min(bestCurl, curlSeconds);

        auto* fetcher = new THttpGetThread(dir.path() + '/', 0, url, QStringLiteral("m.swf"), {});
        fetcher->ReplaceExisting = true;
        int reports = 0;
        fetcher->ShowRowProgress = [&](int, int) { ++reports; };
        QElapsedTimer timer, tick;
        qint64 gap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            gap = std::max(gap, tick.restart());
        });
        bool ok = false;
        fetcher->OnTerminate = [&](TThread* t) {
            ok = static_cast<THttpGetThread*>(t)->Result.Ok;
            app.quit();
        };
        timer.start();
        tick.start();
        ticker.start(5);
        fetcher->Start();
        app.exec();
        ticker.stop();
        double seconds = timer.elapsed() / 1000.0;
        if (QFileInfo(dir.path() + "/m.swf").size() != QFileInfo(dir.path() + "/curl.swf").size())
            ok = false;
        best = std::min(best, seconds);
        longestGap = std::max(longestGap, gap);
        std::printf("round %d: fetcher %.3f s (%s, %d progress reports), curl %.3f s\n", r + 1, seconds,
                    ok ? "ok" : "FAILED", reports, curlSeconds);
    }
    std::printf("best: fetcher %.3f s, curl -o %.3f s: fetcher at %.0f %% of curl's speed; longest event loop gap %lld ms\n",
                best, bestCurl, 100.0 * bestCurl / best, static_cast<long long>(longestGap));
    return 0;
}
