// TflashForm: the hidden renderer of one thumbnail pass over ThumbQueue.
//
// Phases, in order:
//   1. creation takes the queue's length and starts the pass;
//   2. movies are rendered ahead on a small pool of worker threads (decode, seek to the
//      thumbnail frame, paint 80 x 80), a few queue entries at a time;
//   3. on the user interface thread the results are taken strictly in queue order: each
//      picture goes into the cache and its list entry the moment it is taken, and the next
//      entry follows at once when its result is already there (Timer1 only backs this up);
//   4. an entry whose result has not come within the time-out of the pass reaching it gets no
//      picture; a movie that fails to decode gives up at once;
//   5. past the last entry, or when aborted, FinishPass stores what was captured, empties the
//      queue, restores the cursor and closes the form, which frees itself.
// Results of a pass that ended are dropped, so they never touch a later listing.
#pragma once

#include "browser/thumbs/ThumbCache.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class THourglass;

// The result of rendering one movie off screen.
struct TThumbShot {
    bool Loaded = false;       // decoded and painted
    QImage Picture;            // 80 x 80
    int32_t ModiTime = -1;     // the file's stamp, read before the file
    QString Error;
};

// Renders one movie; called on worker threads, so it must touch no widget or database.
using TThumbRenderer = std::function<TThumbShot(const QString& path)>;

// The frame a thumbnail shows: TotalFrames x 0.618 rounded, at least 1.
int ThumbFrame(int totalFrames);

// The engine's renderer: frame ThumbFrame of the movie, shown whole ("show all") in 80 x 80.
TThumbShot RenderThumbShot(const QString& path);

class TflashForm : public QWidget {
    Q_OBJECT
public:
    // What the pass tells its owner.
    struct TEvents {
        std::function<void(int listIndex, int recordNo)> SetEntryThumb;
        std::function<void(int listIndex)> EntryUnreadable;   // marked in the cache already
        std::function<void()> StoreThumbs;   // errors in it are reported, the pass still closes
        std::function<void()> Finished;      // after the form has closed
    };

    // Starts the pass over cache.ThumbQueue at once; the hourglass shows until it ends.
    TflashForm(QWidget* owner, TThumbCache& cache, TEvents events,
               TThumbRenderer renderer = RenderThumbShot);
    ~TflashForm() override;

    // Ends a running pass now: pending renders are dropped, what was captured is stored.
    void Abort();

    bool Active() const { return FActive; }
    bool Busy() const { return FBusy; }
    int Current() const { return FCurrent; }
    int QueueLen() const { return FQueueLen; }
    const QString& Done() const { return FDone; }

    // The load time-out per movie (ms): 5000.
    void SetTimeOut(int ms) { FTimeOut = ms; }

private:
    struct TShared;
    void FormCreate();
    void Timer1Timer();
    void Timer2Timer();
    void LoadMovie(int i);
    void ShotReady(int i, TThumbShot shot);
    void TakeShot(int i);
    void CaptureFrame(int i, const TThumbShot& shot);
    void FinishPass();

    TThumbCache& FCache;
    TEvents FEvents;
    TThumbRenderer FRenderer;
    QTimer Timer1, Timer2;
    bool FActive = false;
    bool FBusy = false;
    bool FFinished = false;
    int FCurrent = -1;
    int FQueueLen = 0;
    QString FDone;
    int FTimeOut = 5000;
    int FSubmitted = 0;                          // queue entries handed to the pool
    std::vector<std::optional<TThumbShot>> FShots;
    std::shared_ptr<TShared> FShared;
    std::unique_ptr<THourglass> FHourglass;
};
