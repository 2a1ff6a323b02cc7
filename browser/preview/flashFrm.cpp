#include "browser/preview/flashFrm.h"

#include "common/SWFFile.h"
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "engine/swf/Movie.h"
#include "platform/vcl/ErrorReport.h"
#include "platform/vcl/Hourglass.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>

namespace {

// Movies rendered ahead of the one the pass waits for, per worker: enough to keep every
// worker busy while the user interface thread takes results, few enough that a folder of
// thousands does not hold thousands of pictures in flight.
constexpr int ReadAheadPerWorker = 4;

QThreadPool& RenderPool()
{
    static QThreadPool pool;
    static const bool init = [] {
        // At least two, so one movie stuck in the engine does not stall the whole pass.
        pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        pool.setExpiryTimeout(10000);
        return true;
    }();
    (void)init;
    return pool;
}

}  // namespace

int ThumbFrame(int totalFrames)
{
    const long frame = std::lround(double(totalFrames) * 0.618);
    return frame < 1 ? 1 : int(frame);
}

TThumbShot RenderThumbShot(const QString& path)
{
    TThumbShot shot;
    // The stamp comes first: a file that changes while it renders is then found stale later.
    shot.ModiTime = FileModiTime(path);
    try {
        const std::filesystem::path file(QFile::encodeName(path).toStdString());
        swf::Player player(swf::LoadMovie(file));
        player.GotoFrame(ThumbFrame(player.TotalFrames()));
        swf::RenderOptions options;
        options.scale = swf::ScaleMode::ShowAll;
        options.quality = swf::Quality::High; // anti-aliased, as every player control draws by default
        const QImage image = swf::RenderFrameImage(player, QSize(ThumbPictureSize, ThumbPictureSize), options);
        if (image.isNull()) {
            shot.Error = QStringLiteral("Nothing drawn");
            return shot;
        }
        shot.Picture = image.convertToFormat(QImage::Format_RGB888);
        shot.Loaded = true;
    } catch (const std::exception& e) {
        shot.Error = QString::fromUtf8(e.what());
    } catch (...) {
        shot.Error = QStringLiteral("Unknown error");
    }
    if (!shot.Loaded) {
        // The engine's reason is for developers; the user reads what is wrong with the file.
        const std::string problem = MovieProblem(std::filesystem::path(QFile::encodeName(path).toStdString()));
        if (!problem.empty())
            shot.Error = QString::fromStdString(problem);
    }
    return shot;
}

struct TflashForm::TShared {
    std::atomic<bool> Aborted{false};
    QPointer<TflashForm> Form;   // read on the user interface thread only
};

TflashForm::TflashForm(QWidget* owner, TThumbCache& cache, TEvents events, TThumbRenderer renderer)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      FCache(cache),
      FEvents(std::move(events)),
      FRenderer(std::move(renderer)),
      FShared(std::make_shared<TShared>())
{
    setObjectName(QStringLiteral("flashForm"));
    setAttribute(Qt::WA_DontShowOnScreen);
    setEnabled(false);
    resize(271, 211);
    FShared->Form = this;
    FHourglass = std::make_unique<THourglass>();

    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2.setInterval(FTimeOut);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

    FormCreate();
    Timer1.start();
    // The first movie need not wait for the first tick.
    QTimer::singleShot(0, this, [this] { Timer1Timer(); });
}

TflashForm::~TflashForm()
{
    FShared->Aborted = true;
}

void TflashForm::FormCreate()
{
    FActive = false;
    FBusy = false;
    Timer2.stop();
    FCurrent = -1;
    FQueueLen = int(FCache.ThumbQueue.size());
    FDone = QString(FQueueLen, QLatin1Char('N'));
    FShots.assign(size_t(FQueueLen), std::nullopt);
    FActive = true;
}

void TflashForm::Timer1Timer()
{
    // Entries whose result is already in are taken one after the other without a tick between.
    while (FActive && !FBusy) {
        ++FCurrent;
        if (FCurrent >= FQueueLen) {
            FActive = false;
            FinishPass();
            return;
        }
        FBusy = true;
        Timer2.start(FTimeOut);
        LoadMovie(FCurrent);
        if (FShots[size_t(FCurrent)])
            TakeShot(FCurrent);
    }
}

void TflashForm::Timer2Timer()
{
    // This movie keeps "N" and gets no picture; the pass goes on with the next one.
    FBusy = false;
    Timer2.stop();
    Timer1Timer();
}

void TflashForm::LoadMovie(int i)
{
    FBusy = true;
    const int workers = RenderPool().maxThreadCount();
    const int until = std::min(FQueueLen, i + 1 + workers * ReadAheadPerWorker);
    while (FSubmitted < until) {
        const int n = FSubmitted++;
        const QString path = FCache.ThumbQueue[size_t(n)].Path;
        RenderPool().start([shared = FShared, n, path, renderer = FRenderer] {
            if (shared->Aborted)
                return;
            TThumbShot shot = renderer(path);
            if (shared->Aborted)
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [shared, n, shot] {
                    if (!shared->Aborted && shared->Form)
                        shared->Form->ShotReady(n, shot);
                },
                Qt::QueuedConnection);
        });
    }
}

void TflashForm::ShotReady(int i, TThumbShot shot)
{
    if (!FActive || i < 0 || i >= FQueueLen)
        return;
    // A result for an entry the pass already gave up on is dropped.
    if (i < FCurrent)
        return;
    FShots[size_t(i)] = std::move(shot);
    if (i == FCurrent && FBusy) {
        TakeShot(i);
        Timer1Timer();
    }
}

void TflashForm::TakeShot(int i)
{
    std::optional<TThumbShot> shot = std::move(FShots[size_t(i)]);
    FShots[size_t(i)].reset();
    if (shot && shot->Loaded && FDone[i] == QLatin1Char('N')) {
        FDone[i] = QLatin1Char('Y');
        CaptureFrame(i, *shot);
    } else if (shot && !shot->Loaded) {
        // Marked, so the view tells it from a movie still waiting for its picture.
        const TShellIndexItem& entry = FCache.ThumbQueue[size_t(i)];
        FCache.MarkUnreadable(entry.Path, shot->ModiTime, shot->Error);
        if (FEvents.EntryUnreadable)
            FEvents.EntryUnreadable(entry.ListIndex);
    }
    // A movie that failed to load has nothing more to wait for.
    FBusy = false;
    Timer2.stop();
}

void TflashForm::CaptureFrame(int i, const TThumbShot& shot)
{
    TShellIndexItem& entry = FCache.ThumbQueue[size_t(i)];
    const int recordNo = FCache.AddThumb(entry.Path, shot.ModiTime, shot.Picture);
    entry.RecordNo = recordNo;
    if (FEvents.SetEntryThumb)
        FEvents.SetEntryThumb(entry.ListIndex, recordNo);
    FBusy = false;
}

void TflashForm::Abort()
{
    FinishPass();
}

void TflashForm::FinishPass()
{
    if (FFinished)
        return;
    FFinished = true;
    FActive = false;
    FBusy = false;
    Timer1.stop();
    Timer2.stop();
    FShared->Aborted = true;
    FShots.clear();
    if (FEvents.StoreThumbs)
        RunReported(FEvents.StoreThumbs);
    FCache.ThumbQueue.clear();
    FHourglass.reset();
    close();
    deleteLater();
    if (FEvents.Finished)
        FEvents.Finished();
}
