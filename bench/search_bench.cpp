// A search of a tree of 100,000 files in 5,000 folders (1,000 of them movies) through the main
// window's Search page, until every result is listed, against `find DIR -iname '*.swf'` on the
// same tree in the same run; also the longest time the user interface thread went without
// running its event loop during the search (a 1 ms timer's largest gap, which on a loaded
// machine includes time the thread was not scheduled), and the longest single event it handled
// (the work itself: a hand-over of results, a repaint, Start's own work).
// Usage: search_bench [ROUNDS] [TREE]   (TREE is made when missing and kept for the next run)
#include "browser/Globals.h"
#include "browser/MainFrm.h"
#include "browser/options/Settings.h"
#include "platform/shell/ShellFolder.h"
#include "platform/vcl/ErrorReport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

extern char** environ;

namespace {

constexpr int Folders = 5000, FilesPerFolder = 20, MovieEvery = 100;

void MakeTree(const QString& root)
{
    if (QFile::exists(root + "/.complete"))
        return;
    QDir().mkpath(root);
    int n = 0;
    for (int d = 0; d < Folders; ++d) {
        const QString folder = QString("%1/group%2/folder%3").arg(root).arg(d / 100, 2, 10, QLatin1Char('0')).arg(d, 4, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int f = 0; f < FilesPerFolder; ++f, ++n) {
            const bool movie = n % MovieEvery == 0;
            QFile file(folder + QString(movie ? "/Movie%1.SWF" : "/file%1.dat").arg(n, 6, 10, QLatin1Char('0')));
            file.open(QIODevice::WriteOnly);
            if (movie)
                file.write(QByteArray(n % 5000, 'x'));
        }
    }
    QFile(root + "/.complete").open(QIODevice::WriteOnly);
}

double FindMs(const QString& root)
{
    const QByteArray dir = QFile::encodeName(root);
    const char* argv[] = {"find", dir.constData(), "-iname", "*.swf", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid;
    if (posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = t.nsecsElapsed() / 1e6;
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

// Times every event the user interface thread handles: the longest one during a search is the
// longest piece of work the search put on that thread (a result hand-over, a repaint).
class TTimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!FTiming)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const double cpuBefore = ThreadCpuMs();
        const int type = event->type();
        const bool result = QApplication::notify(receiver, event);
        const double ms = t.nsecsElapsed() / 1e6;
        LongestCpuMs = std::max(LongestCpuMs, ThreadCpuMs() - cpuBefore);
        if (Verbose && ms > 10)
            std::printf("  %.1f ms after Start: event %d to %s %s took %.1f ms\n", Since.nsecsElapsed() / 1e6 - ms, type,
                        receiver->metaObject()->className(), qPrintable(receiver->objectName()), ms);
        if (ms > LongestMs) {
            LongestMs = ms;
            LongestType = type;
            LongestReceiver = QString("%1 %2").arg(receiver->metaObject()->className(), receiver->objectName());
        }
        return result;
    }
    void Begin()
    {
        Since.start();
        FTiming = true;
        LongestMs = 0;
        LongestCpuMs = 0;
        LongestType = 0;
    }
    // Processor time of the calling thread: what an event costs when the machine is not shared.
    static double ThreadCpuMs()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
    void End() { FTiming = false; }
    double LongestMs = 0;
    double LongestCpuMs = 0;
    int LongestType = 0;
    QString LongestReceiver;
    bool Verbose = qEnvironmentVariableIsSet("SEARCH_BENCH_VERBOSE");   // every event over 10 ms
    QElapsedTimer Since;

private:
    bool FTiming = false;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimingApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString root = QDir::cleanPath(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath() + "/search_bench_tree");
    std::printf("tree %s: %d folders, %d files, %d movies\n", qPrintable(root), Folders, Folders * FilesPerFolder,
                Folders * FilesPerFolder / MovieEvery);
    std::fflush(stdout);
    MakeTree(root);

    QTemporaryDir programDir;
    AppDir = programDir.path() + "/";
    Settings = TSettings{};
    SetErrorSink([](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
    TMoviscope_Main window;
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    window.ComboBoxEx1->addItem(root, QVariant::fromValue(IdListOfPath(root)));
    window.ComboBoxEx1->setCurrentIndex(window.ComboBoxEx1->count() - 1);

    std::vector<double> findMs, searchMs, ratios, stalls, events, cpus;
    for (int r = 0; r < rounds + 1; ++r) {   // the first round warms the caches and is not counted
        const double f = FindMs(root);

        QEventLoop loop;
        QElapsedTimer total, gap;
        double longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed() / 1e6);
            gap.restart();
            if (!window.FSearching)
                loop.quit();
        });
        total.start();
        gap.start();
        app.Begin();
        window.Button1->click();
        // The click's own work (switching to the Details view, emptying the list) counts too.
        const double click = gap.nsecsElapsed() / 1e6;
        longest = std::max(longest, click);
        gap.restart();
        ticker.start();
        loop.exec();
        app.End();
        const double s = total.nsecsElapsed() / 1e6;
        const int listed = window.FListing.ShownCount();
        if (listed != Folders * FilesPerFolder / MovieEvery)
            std::fprintf(stderr, "round %d: %d results listed\n", r, listed);
        std::printf("round %d%s: find %.1f ms, search %.1f ms (%d listed), ratio %.2f, longest stall %.1f ms (Start itself %.1f ms), "
                    "longest event %.1f ms (type %d to %s; "
                    "most processor time of one event %.1f ms)\n",
                    r, r == 0 ? " (warm-up)" : "", f, s, listed, s / f, longest, click, app.LongestMs, app.LongestType,
                    qPrintable(app.LongestReceiver), app.LongestCpuMs);
        std::fflush(stdout);
        if (r == 0)
            continue;
        findMs.push_back(f);
        searchMs.push_back(s);
        ratios.push_back(s / f);
        stalls.push_back(longest);
        events.push_back(std::max(app.LongestMs, click));
        cpus.push_back(app.LongestCpuMs);
    }
    std::printf("median: find %.1f ms, search %.1f ms, ratio search/find %.2f; longest stall median %.1f ms, max %.1f ms;"
                " longest single event median %.1f ms, max %.1f ms (most processor time of one event: median %.1f ms, max %.1f ms)\n",
                Median(findMs), Median(searchMs), Median(ratios), Median(stalls),
                *std::max_element(stalls.begin(), stalls.end()), Median(events),
                *std::max_element(events.begin(), events.end()), Median(cpus), *std::max_element(cpus.begin(), cpus.end()));
    return 0;
}
