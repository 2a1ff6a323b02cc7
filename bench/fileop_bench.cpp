// Copying a folder of 2,000 movies (200 MB) with the shell file operation, against `cp -r` of
// the same folder in the same run, taking turns at going first, REPEATS times each (medians printed). The file
// operation runs as the window runs it: a worker with the progress dialog updated from the
// user interface thread, whose largest gap between progress updates and between ticks of a
// 10 ms timer (how long the window could not paint) are printed too.
//   fileop_bench [FILES] [BYTES_PER_FILE] [REPEATS] [FOLDER]
#include "platform/shell/FileOperation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Answers nothing, counts the gaps between progress updates.
class TimingDialogs : public TFileOpDialogs {
public:
    QElapsedTimer clock;
    int64_t last = 0, maxGap = 0;
    int updates = 0;
    bool ConfirmDelete(const QStringList&) override { return true; }
    TOverwriteAnswer AskOverwrite(const QString&, const QString&) override { return TOverwriteAnswer::Cancel; }
    void ShowError(const QString&, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void BeginProgress(const QString&) override
    {
        clock.start();
        last = 0;
    }
    void UpdateProgress(const TFileOpProgress&) override
    {
        const int64_t now = clock.elapsed();
        maxGap = std::max(maxGap, now - last);
        last = now;
        ++updates;
    }
    bool CancelRequested() override { return false; }
    void EndProgress() override {}
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int size = argc > 2 ? std::atoi(argv[2]) : 100 * 1024;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    QTemporaryDir dir(argc > 4 ? QString::fromLocal8Bit(argv[4]) + "/fileop-bench-XXXXXX" : QDir::tempPath() + "/fileop-bench-XXXXXX");
    const QString source = dir.path() + "/Movies";
    QDir().mkpath(source);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 997);
    for (int i = 0; i < files; ++i) {
        QFile f(QStringLiteral("%1/movie%2.swf").arg(source).arg(i, 4, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        bytes[0] = char(i);
        f.write(bytes);
    }
    std::printf("%d files of %d bytes (%.0f MB) in %s\n", files, size, double(files) * size / 1e6, qPrintable(source));

    std::vector<double> cpTimes, opTimes;
    int64_t worstProgressGap = 0, worstTick = 0;
    for (int r = 0; r < repeats; ++r) {
        const QString cpTarget = dir.path() + QStringLiteral("/cp%1").arg(r);
        const QString opTarget = dir.path() + QStringLiteral("/op%1").arg(r);
        QDir().mkpath(opTarget);
        TimingDialogs dialogs;
        QElapsedTimer tick;
        int64_t lastTick = 0, maxTick = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const int64_t now = tick.elapsed();
            maxTick = std::max(maxTick, now - lastTick);
            lastTick = now;
        });
        TFileOpResult result = TFileOpResult::Done;
        const auto runCp = [&] {
            QElapsedTimer t;
            t.start();
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), source, cpTarget});
            cpTimes.push_back(t.nsecsElapsed() / 1e6);
        };
        const auto runOp = [&] {
            ticker.start(10);
            tick.start();
            QElapsedTimer t;
            t.start();
            result = ShellFileOperation({TFileOpKind::Copy, {source}, opTarget}, dialogs);
            opTimes.push_back(t.nsecsElapsed() / 1e6);
            ticker.stop();
        };
        // Each goes first every other run: the second of a pair writes behind the first's
        // dirty pages.
        if (r % 2 == 0) {
            runCp();
            runOp();
        } else {
            runOp();
            runCp();
        }
        if (result != TFileOpResult::Done)
            std::printf("copy failed\n");
        worstProgressGap = std::max(worstProgressGap, dialogs.maxGap);
        worstTick = std::max(worstTick, maxTick);
        std::printf("run %d: cp -r %.0f ms, file operation %.0f ms, %d progress updates, largest gap %lld ms, "
                    "largest UI tick gap %lld ms\n",
                    r + 1, cpTimes.back(), opTimes.back(), dialogs.updates, (long long)dialogs.maxGap, (long long)maxTick);
        QDir(cpTarget).removeRecursively();
        QDir(opTarget).removeRecursively();
    }
    const double cp = Median(cpTimes), op = Median(opTimes);
    std::printf("median: cp -r %.0f ms, file operation %.0f ms: %.0f %% of cp's speed; "
                "largest progress gap %lld ms, largest UI tick gap %lld ms\n",
                cp, op, 100.0 * cp / op, (long long)worstProgressGap, (long long)worstTick);
    return 0;
}
