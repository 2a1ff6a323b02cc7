/*
 * Plays a movie in a Qt widget. setMovie decodes the movie and its sounds on a pool thread;
 * Loaded, queued back to the GUI thread, builds the player, wires its sound sinks and starts the
 * frame timer. Tick advances frames, holding or skipping them so the picture follows the stream
 * sound being heard, and passes URL and FSCommand requests to the host as signals. Input events
 * become stage points and key codes for the player, and each is followed by AfterInput. A
 * generation counter drops loads that a later setMovie or Unload overtook, and a shared guard
 * keeps a worker from reaching a destroyed control.
 */
#include "platform/flash/ShockwaveFlash.h"

#include "engine/swf/Movie.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <mutex>

// A movie set to exactly this text, after trimming, counts as no movie: setMovie unloads and loads
// nothing.
const QString MoviePlaceholder = QStringLiteral("http://");

namespace {

// Frame rates outside this range are clamped: no rate at all gives the common default, and
// very high rates would only starve the event loop.
constexpr double kDefaultFrameRate = 12.0;
// UpdateTimer caps the rate here; at 120 frames a second the interval rounds to 8 ms.
constexpr double kMaxFrameRate = 120.0;
// Frames a tick may skip to catch the picture up with its stream sound.
constexpr int kMaxCatchUpFrames = 8;
constexpr int kMixRate = 44100;

// Compares the quality text without regard to case. Any text not listed, including empty text,
// gives High.
swf::Quality QualityFromText(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("low")) return swf::Quality::Low;
    if (t == QLatin1String("medium")) return swf::Quality::Medium;
    if (t == QLatin1String("best")) return swf::Quality::Best;
    if (t == QLatin1String("autolow")) return swf::Quality::AutoLow;
    if (t == QLatin1String("autohigh")) return swf::Quality::AutoHigh;
    return swf::Quality::High;
}

} // namespace

// Lets a decoding worker hand its result back only while the control still exists.
struct TShockwaveFlash::LoadGuard {
    // A worker holds this while it checks the control and queues its result, and the destructor
    // holds it while clearing the pointer, so the two cannot interleave.
    std::mutex mutex;
    // The destructor clears this under the mutex; a worker that finds it null drops its result.
    QPointer<TShockwaveFlash> control;
};

TShockwaveFlash::TShockwaveFlash(QWidget* parent)
    : QWidget(parent), FGuard(std::make_shared<LoadGuard>()),
      FMixer(std::make_unique<audio::Mixer>(kMixRate))
{
    // The guard is shared with every decoding worker and may outlive the control.
    FGuard->control = this;
    setObjectName(QStringLiteral("ShockwaveFlash1"));
    setAccessibleName(tr("Movie preview"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);            // rollovers need moves without a button held
    setFocusPolicy(Qt::ClickFocus);    // keys reach the movie once the user clicked into it
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TShockwaveFlash::Tick);
    FCaretTimer.setInterval(500);
    // Blinks the caret every 500 ms, and stops itself once no editable field is shown or the
    // widget has lost focus.
    connect(&FCaretTimer, &QTimer::timeout, this, [this] {
        if (!FPlayer || !FPlayer->TextEditable() || !hasFocus()) {
            FCaretTimer.stop();
            return;
        }
        FCaretOn = !FCaretOn;
        FPlayer->SetCaretShown(FCaretOn);
        update();
    });
}

TShockwaveFlash::~TShockwaveFlash()
{
    // Taking the lock waits out a worker that is queuing its result at this moment; later workers
    // find the control null.
    std::lock_guard lock(FGuard->mutex);
    FGuard->control = nullptr;
}

void TShockwaveFlash::setMovie(const QString& movie)
{
    // Unload bumps the generation and stops the timer and sound before the new text is stored, so
    // nothing of the old movie keeps running.
    Unload();
    FMovie = movie;
    FErrorText.clear();
    const QString trimmed = movie.trimmed();
    // Empty text or the placeholder leaves the control unloaded, and no signal is sent.
    if (trimmed.isEmpty() || trimmed == MoviePlaceholder)
        return;

    QString path = trimmed;
    // A file: URL becomes a local path; any other text is taken as a path as it stands.
    if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(trimmed).toLocalFile();
    // Each load gets its own number, and Loaded ignores any result whose number is no longer
    // current.
    const unsigned generation = ++FGeneration;
    if (trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        // Web addresses come with the download work; until then they fail like a bad file.
        const QString reason = tr("Movies from web addresses cannot be played yet: %1").arg(trimmed);
        // The failure is queued rather than called, so it arrives after setMovie returns, just as
        // a decoding failure would.
        QMetaObject::invokeMethod(this, [this, generation, reason] { Loaded(generation, nullptr, nullptr, reason); },
                                  Qt::QueuedConnection);
        return;
    }

    std::shared_ptr<LoadGuard> guard = FGuard;
    // The path is converted with Qt's file-name encoding, so the worker opens the file the user
    // named.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    // The task captures only the guard, the path and the generation, never the control itself.
    QThreadPool::globalInstance()->start([guard, file, generation] {
        std::shared_ptr<const swf::MovieDefinition> movie;
        std::shared_ptr<const audio::SoundBank> sounds;
        QString error;
        try {
            movie = swf::LoadMovie(file);
            // Sounds decode here too, before the first frame is shown.
            sounds = audio::DecodeMovieSounds(*movie);
        } catch (const std::exception& e) {
            // Any exception becomes the error text passed on to Loaded.
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("Unknown error while reading the movie");
        }
        std::lock_guard lock(guard->mutex);
        // This check runs under the guard's lock, so nothing is queued for a control that has been
        // destroyed.
        if (TShockwaveFlash* control = guard->control.data())
            QMetaObject::invokeMethod(control, [control, generation, movie, sounds, error] {
                control->Loaded(generation, movie, sounds, error);
            }, Qt::QueuedConnection);
    });
}

void TShockwaveFlash::Loaded(unsigned generation, std::shared_ptr<const swf::MovieDefinition> movie,
                             std::shared_ptr<const audio::SoundBank> sounds, const QString& error)
{
    // A load that Unload or a later setMovie superseded arrives with an old generation and is
    // dropped.
    if (generation != FGeneration)
        return;   // a later Movie replaced this one
    if (!movie) {
        // A null movie is a failure; an empty reason is replaced by a generic text.
        FErrorText = error.isEmpty() ? tr("The movie could not be read") : error;
        emit OnLoadFailed(FErrorText);
        return;
    }
    // The movie's sound is in place before the first frame, whose scripts may start sounds.
    if (sounds && (!sounds->sounds.empty() || !sounds->streams.empty())) {
        FSounds = std::move(sounds);
        FMovieSound = std::make_unique<audio::MovieSound>(FSounds, *FMixer);
    }
    try {
        // The player gets the sound host only while sound is enabled; setSound swaps it later.
        FPlayer = std::make_unique<swf::Player>(std::move(movie), FSoundEnabled ? FMovieSound.get() : nullptr);
        // LoadVars and loadVariables read files beside the movie (the engine loads nothing from the web)
        const QString file = FMovie.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                                 ? QUrl(FMovie.trimmed()).toLocalFile() : FMovie.trimmed();
        // Scripts load variables from the folder that holds the movie file.
        FPlayer->Script().loadFolder = QFileInfo(file).absolutePath().toStdString();
    } catch (const std::exception& e) {
        // A failed player leaves no sound behind: the bank and the playing voices are gone before
        // the failure is reported.
        FMovieSound.reset();
        FSounds.reset();
        FMixer->StopAll();
        FErrorText = QString::fromUtf8(e.what());
        emit OnLoadFailed(FErrorText);
        return;
    }
    if (FMovieSound) {
        // Frame sound tags reach MovieSound only while sound is enabled. Button sounds also need
        // the movie to be playing.
        FPlayer->SetSoundSink([this](const swf::UnknownTag& tag, const swf::Timeline* timeline, int frame) {
            if (FSoundEnabled)
                FMovieSound->OnTag(tag, timeline, frame);
        });
        FPlayer->SetButtonSoundSink([this](uint16_t button, int slot) {
            if (FSoundEnabled && FPlaying)
                FMovieSound->OnButton(button, slot);
        });
        // The player ran frame 1 before it had somewhere to send its sounds.
        const swf::Timeline& root = FPlayer->Movie().timeline;
        // Replays frame 1's unknown tags into the sound host, so a stream or sound that starts on
        // the first frame is not missed.
        if (!root.frames.empty() && FSoundEnabled)
            for (const swf::ControlTag& tag : root.frames.front().tags)
                if (const auto* t = std::get_if<swf::UnknownTag>(&tag))
                    FMovieSound->OnTag(*t, &root, 1);
    }
    FZoom = 1.0;
    // OnReadyStateChange reports 4 once a movie is loaded, and Unload sets the state back to 0.
    FReadyState = 4;
    FPlaying = true;   // loading a movie starts it, as the hosts expect
    // Starts the frame timer and, through UpdateSound, the audio output.
    UpdateTimer();
    update();
    emit OnReadyStateChange(4);
}

void TShockwaveFlash::Unload()
{
    // Bumping the generation invalidates any load still decoding.
    ++FGeneration;
    FTimer.stop();
    StopSounds();
    // The output is stopped before the sound objects are released, but it is kept for the next
    // movie.
    if (FOutput)
        FOutput->Stop();
    if (FPlayer)
        FPlayer->Script().soundHost = nullptr;
    FMovieSound.reset();
    FSounds.reset();
    FPlayer.reset();
    FPlaying = false;
    FReadyState = 0;
    FZoom = 1.0;
    update();
}

void TShockwaveFlash::setScaleMode(int mode)
{
    // Out-of-range modes clamp to 0..3 and are cast to swf::ScaleMode in Options.
    FScaleMode = std::clamp(mode, 0, 3);
    update();
}

void TShockwaveFlash::setPlaying(bool playing)
{
    FPlaying = playing && FPlayer;
    UpdateTimer();
}

void TShockwaveFlash::setQuality2(const QString& quality)
{
    FQuality2 = quality;
    update();
}

int TShockwaveFlash::BackgroundColor() const
{
    // A colour set on the control wins. Otherwise the movie's own background is used, or white
    // when no movie is loaded.
    if (FBackgroundColor >= 0)
        return FBackgroundColor;
    return FPlayer ? int(FPlayer->BackgroundColor() & 0xFFFFFF) : 0xFFFFFF;
}

void TShockwaveFlash::setBackgroundColor(int color)
{
    // Any negative colour returns to the movie's own. Other colours keep only their low 24 bits,
    // e.g. 0x12345678 is stored as 0x345678.
    FBackgroundColor = color < 0 ? -1 : (color & 0xFFFFFF);
    update();
}

int TShockwaveFlash::TotalFrames() const
{
    return FPlayer ? FPlayer->TotalFrames() : 0;
}

int TShockwaveFlash::CurrentFrame() const
{
    return FPlayer ? FPlayer->CurrentFrame() : 0;
}

void TShockwaveFlash::Zoom(int percent)
{
    // Zero, a negative value or 100 resets to the full view. Other percents divide the zoom
    // factor, e.g. 50 takes 1.0 to 2.0, and the factor never drops below 1.0.
    if (percent <= 0 || percent == 100)
        FZoom = 1.0;
    else
        FZoom = std::max(1.0, FZoom * 100.0 / percent);
    update();
}

void TShockwaveFlash::Play()
{
    setPlaying(true);
}

void TShockwaveFlash::Stop()
{
    setPlaying(false);
}

void TShockwaveFlash::Back()
{
    // Stepping stops playback first, then GotoFrame clamps, so Back on frame 1 stays on frame 1.
    Stop();
    if (FPlayer)
        GotoFrame(FPlayer->CurrentFrame() - 1);
}

void TShockwaveFlash::Forward()
{
    Stop();
    if (FPlayer)
        GotoFrame(FPlayer->CurrentFrame() + 1);
}

void TShockwaveFlash::Rewind()
{
    GotoFrame(1);
}

void TShockwaveFlash::GotoFrame(int frame)
{
    if (!FPlayer)
        return;
    // Sounds of the old position are silenced before the jump.
    StopSounds();
    // The frame is clamped to 1..TotalFrames, e.g. 0 goes to frame 1.
    FPlayer->GotoFrame(std::clamp(frame, 1, FPlayer->TotalFrames()));
    update();
}

void TShockwaveFlash::Tick()
{
    if (!FPlayer || !FPlaying) {
        FTimer.stop();
        return;
    }
    // Usually one frame per tick; while a stream sound plays it may be zero, or up to
    // kMaxCatchUpFrames.
    const int steps = StepsForSound();
    for (int i = 0; i < steps; ++i)
        if (!FPlayer->Advance(FLoop)) {
            FPlaying = false;   // the last frame, without looping
            FTimer.stop();
            // Stops the audio output, since the movie no longer plays.
            UpdateSound();
            break;
        }
    if (steps > 0)
        update();
    // Requests are delivered on every tick, even when no frame advanced.
    DeliverRequests();
}

void TShockwaveFlash::DeliverRequests()
{
    if (!FPlayer)
        return;
    for (const auto& [url, window] : FPlayer->TakeURLRequests()) {
        const QString address = QString::fromStdString(url), target = QString::fromStdString(window);
        // An address with the FSCommand: prefix is sent to OnFSCommand with its first 10
        // characters removed; any other address goes to OnURLRequest.
        if (address.startsWith(QLatin1String("FSCommand:"), Qt::CaseInsensitive))
            emit OnFSCommand(address.mid(10), target);
        else
            emit OnURLRequest(address, target);
        if (!FPlayer)
            return; // the host unloaded the movie in answer
    }
}

void TShockwaveFlash::setVolume(int percent)
{
    // The percent clamps to 0..100 and reaches the mixer as a gain, e.g. 40 gives 0.4.
    FVolume = std::clamp(percent, 0, 100);
    FMixer->SetVolume(FVolume / 100.0);
}

void TShockwaveFlash::setSound(bool on)
{
    FSoundEnabled = on;
    // Scripts keep a sound host only while sound is on.
    if (FPlayer)
        FPlayer->Script().soundHost = on ? FMovieSound.get() : nullptr;
    UpdateSound();
}

void TShockwaveFlash::StopSounds()
{
    FMixer->StopAll();
}

void TShockwaveFlash::UpdateSound()
{
    // The output runs only when a movie plays, has sound, and sound is on. Otherwise the voices
    // stop and any running output is stopped.
    const bool wanted = FPlaying && FPlayer && FMovieSound && FSoundEnabled;
    if (!wanted) {
        StopSounds();
        if (FOutput && FOutput->Running())
            FOutput->Stop();
        return;
    }
    // Once a start has failed, later calls try nothing more.
    if (FSoundFailed)
        return;
    // The output is created when first needed and kept across movies.
    if (!FOutput)
        FOutput = CreateAudioOutput();
    if (!FOutput || FOutput->Running())
        return;
    audio::Mixer* mixer = FMixer.get();
    // The output's thread pulls the mixer directly. Only the raw mixer pointer is captured, not
    // the control.
    if (!FOutput->Start([mixer](int16_t* out, size_t frames) { mixer->Mix(out, frames); })) {
        FSoundFailed = true; // said once; the movie plays on silently
        emit SoundUnavailable(tr("No sound server is running: movies play without sound (%1)")
                                  .arg(QString::fromStdString(FOutput->Error())));
    }
}

int TShockwaveFlash::StepsForSound() const
{
    // Falls back to one frame per tick when there is no running output, no stream on the root
    // timeline, or no position for its voice.
    if (!FMovieSound || !FOutput || !FOutput->Running())
        return 1;
    const swf::Timeline* root = &FPlayer->Movie().timeline;
    const int voice = FMovieSound->StreamVoice(root);
    auto it = FSounds->streams.find(root);
    if (!voice || it == FSounds->streams.end())
        return 1;
    const auto position = FMixer->VoicePosition(voice);
    if (!position)
        return 1;
    // What is heard now lags what was mixed by the output's queue.
    const double heard = *position - double(FOutput->LatencyFrames()) * it->second.pcm->rate / FMixer->OutputRate();
    const int soundFrame = it->second.FrameAt(heard) + 1;
    // A sound frame below 1 does not line up with any movie frame yet, so the tick steps once.
    if (soundFrame < 1)
        return 1;
    // For example, sound at frame 12 while frame 9 is shown gives 3 steps; showing 14 gives 0 and
    // the picture waits; 20 frames behind is capped at 8.
    const int behind = soundFrame - FPlayer->CurrentFrame();
    const_cast<TShockwaveFlash*>(this)->FStreamDrift = behind;
    // Ahead: wait for the sound; behind: skip frames to catch up.
    return std::clamp(behind, 0, kMaxCatchUpFrames);
}

void TShockwaveFlash::UpdateTimer()
{
    UpdateSound();
    if (!FPlaying || !FPlayer) {
        FTimer.stop();
        return;
    }
    double rate = FPlayer->Movie().frameRate;
    // A zero, negative or NaN frame rate falls back to the default.
    if (!(rate > 0))
        rate = kDefaultFrameRate;
    rate = std::min(rate, kMaxFrameRate);
    // The interval rounds to whole milliseconds, with a minimum of 1: 12 fps gives 83 ms and 24
    // fps gives 42 ms.
    FTimer.start(std::max(1, int(1000.0 / rate + 0.5)));
}

swf::RenderOptions TShockwaveFlash::Options() const
{
    swf::RenderOptions options;
    // The scale mode, the quality text and the zoom are read fresh for every paint and every hit
    // test.
    options.scale = static_cast<swf::ScaleMode>(FScaleMode);
    options.quality = QualityFromText(FQuality2);
    options.zoom = FZoom;
    return options;
}

void TShockwaveFlash::PaintTo(QPainter& painter, const QRect& target) const
{
    if (!FPlayer) {
        // With no movie the widget is filled with the background colour, as it is marked to paint
        // opaquely.
        painter.fillRect(target, QColor(QRgb(BackgroundColor())));
        return;
    }
    // Save and restore keep the renderer's painter state from leaking to the caller.
    painter.save();
    swf::RenderFrame(*FPlayer, painter, QRectF(target), Options());
    painter.restore();
}

void TShockwaveFlash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTo(painter, rect());
}

QPointF TShockwaveFlash::StagePoint(const QPointF& widgetPos) const
{
    if (!FPlayer)
        return {};
    const swf::Rect stage = FPlayer->Stage();
    bool invertible = false;
    // The same transform that draws the stage, inverted, maps widget pixels back to stage twips.
    const QTransform toStage = swf::StageTransform(stage, QRectF(rect()), Options()).inverted(&invertible);
    if (!invertible)
        return {};
    const QPointF twips = toStage.map(widgetPos);
    // Dividing by 20 turns twips into pixels: a point 200 twips right of the stage's left edge
    // lands at x = 10.
    return {(twips.x() - stage.xMin) / 20.0, (twips.y() - stage.yMin) / 20.0};
}

void TShockwaveFlash::FlashKey(int qtKey, const QString& text, int& code, int& ascii)
{
    code = 0;
    // the character typed, any of Unicode's, as text fields take it
    const QList<uint> chars = text.toUcs4();
    // ascii holds the single character typed, any printable code point. It is 0 for control
    // characters, DEL, or several characters at once.
    ascii = chars.size() == 1 && chars[0] >= 32 && chars[0] != 0x7f ? int(chars[0]) : 0;
    // Letters give uppercase codes whatever case was typed, e.g. Key_A gives 'A'. Digits give
    // '0'..'9', and F1..F15 give 112..126.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        code = 'A' + (qtKey - Qt::Key_A);
    } else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        code = '0' + (qtKey - Qt::Key_0);
    } else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F15) {
        code = 112 + (qtKey - Qt::Key_F1);
    } else {
        // Other keys come from this table, where an ascii of -1 keeps the typed character, e.g.
        // Shift+Semicolon keeps ':'. Keys not listed leave code at 0, and the key handlers ignore
        // them.
        static const struct { int qt, code, ascii; } keys[] = {
            {Qt::Key_Backspace, 8, 8}, {Qt::Key_Tab, 9, 9}, {Qt::Key_Backtab, 9, 9}, {Qt::Key_Return, 13, 13}, {Qt::Key_Enter, 13, 13},
            {Qt::Key_Shift, 16, 0}, {Qt::Key_Control, 17, 0}, {Qt::Key_Alt, 18, 0}, {Qt::Key_CapsLock, 20, 0},
            {Qt::Key_Escape, 27, 27}, {Qt::Key_Space, 32, 32}, {Qt::Key_PageUp, 33, 0}, {Qt::Key_PageDown, 34, 0},
            {Qt::Key_End, 35, 0}, {Qt::Key_Home, 36, 0}, {Qt::Key_Left, 37, 0}, {Qt::Key_Up, 38, 0},
            {Qt::Key_Right, 39, 0}, {Qt::Key_Down, 40, 0}, {Qt::Key_Insert, 45, 0}, {Qt::Key_Delete, 46, 127},
            {Qt::Key_Semicolon, 186, -1}, {Qt::Key_Equal, 187, -1}, {Qt::Key_Comma, 188, -1},
            {Qt::Key_Minus, 189, -1}, {Qt::Key_Period, 190, -1}, {Qt::Key_Slash, 191, -1},
            {Qt::Key_QuoteLeft, 192, -1}, {Qt::Key_BracketLeft, 219, -1}, {Qt::Key_Backslash, 220, -1},
            {Qt::Key_BracketRight, 221, -1}, {Qt::Key_Apostrophe, 222, -1}};
        for (const auto& k : keys)
            if (k.qt == qtKey) {
                code = k.code;
                if (k.ascii >= 0)
                    ascii = k.ascii;
                break;
            }
    }
}

// The pointer shows what the movie says about the place under it; a text field with the focus
// shows its caret, blinking.
void TShockwaveFlash::AfterInput()
{
    // A focused editable field restarts the blink with the caret shown, so typing never leaves the
    // caret hidden.
    if (FPlayer && FPlayer->TextEditable() && hasFocus()) {
        FCaretOn = true;
        FPlayer->SetCaretShown(true);
        FCaretTimer.start();
    }
    DeliverRequests();
    // The cursor follows the player: hidden, a pointing hand, or the widget's default.
    if (FPlayer && FPlayer->MouseHidden())
        setCursor(Qt::BlankCursor);
    else if (FPlayer && FPlayer->HandCursor())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

void TShockwaveFlash::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // A right click goes to the host as a global point; contextMenuEvent is ignored as well.
        emit RightButtonDown(event->globalPosition().toPoint());
        event->ignore();   // the control has no menu of its own: the host decides
        return;
    }
    if (event->button() != Qt::LeftButton || !FPlayer) {
        event->ignore();
        return;
    }
    // A click takes keyboard focus before the press reaches the player.
    setFocus(Qt::MouseFocusReason);
    const QPointF p = StagePoint(event->position());
    FPlayer->MouseDown(p.x(), p.y());
    AfterInput();
    event->accept();
}

void TShockwaveFlash::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FPlayer) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF p = StagePoint(event->position());
    FPlayer->MouseDoubleClick(p.x(), p.y());
    AfterInput();
    event->accept();
}

void TShockwaveFlash::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FPlayer) {
        event->ignore();
        return;
    }
    const QPointF p = StagePoint(event->position());
    FPlayer->MouseUp(p.x(), p.y());
    AfterInput();
    event->accept();
}

void TShockwaveFlash::mouseMoveEvent(QMouseEvent* event)
{
    if (!FPlayer) {
        event->ignore();
        return;
    }
    // Moves are forwarded even with no button held, since mouse tracking is on.
    const QPointF p = StagePoint(event->position());
    FPlayer->MouseMove(p.x(), p.y());
    AfterInput();
}

void TShockwaveFlash::wheelEvent(QWheelEvent* event)
{
    // Zooming with Ctrl and the wheel stays the host's.
    if (!FPlayer || !hasFocus() || (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // Integer division drops small deltas: a fine-scrolling device sending 30 produces no wheel
    // step, yet AfterInput still runs.
    const int lines = event->angleDelta().y() / 40; // about three lines a notch
    if (lines != 0)
        FPlayer->MouseWheel(lines);
    AfterInput();
    event->accept();
}

// With run false it only reports whether the key is a text shortcut; with run true it also acts.
// It applies only while a text field has the focus.
bool TShockwaveFlash::TextShortcut(QKeyEvent* event, bool run)
{
    if (!FPlayer || !FPlayer->TextFocused())
        return false;
    using C = swf::Player::TextCommand;
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Word moves take exactly Ctrl or Ctrl+Shift; adding Alt means they do not match.
    const bool control = mods == Qt::ControlModifier, controlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        if (run) {
            const std::string selected = FPlayer->SelectedText();
            if (!selected.empty() && clipboard)
                clipboard->setText(QString::fromStdString(selected));
            // Cut is a copy followed by replacing the selection with nothing, and it happens only
            // when something was selected.
            if (event->matches(QKeySequence::Cut) && !selected.empty())
                FPlayer->ReplaceSelection({});
        }
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        // Paste needs an editable field, while copy works from any focused field.
        if (run && clipboard && FPlayer->TextEditable())
            FPlayer->ReplaceSelection(clipboard->text().toStdString());
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        if (run)
            FPlayer->TextControl(C::SelectAll);
        return true;
    }
    if ((control || controlShift) && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        if (run)
            FPlayer->TextControl(event->key() == Qt::Key_Left ? C::WordLeft : C::WordRight);
        return true;
    }
    return false;
}

bool TShockwaveFlash::event(QEvent* event)
{
    // Before the window's shortcuts see a key: the movie claims the editing keys of its text field.
    if (event->type() == QEvent::ShortcutOverride && FPlayer) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Plain means neither Ctrl nor Alt is held; Shift alone still counts as plain.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // For example, Ctrl+C in a focused field copies from the movie instead of triggering the
        // window's Copy.
        if (TextShortcut(key, false) || (FPlayer->TextFocused() && plain && !key->text().isEmpty())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Tab moves the movie's own focus while the movie has buttons or fields: it goes to keyPressEvent.
// A movie with nothing to focus lets Tab move on through the window.
bool TShockwaveFlash::focusNextPrevChild(bool next)
{
    if (FPlayer && FPlayer->HasTabStops())
        return false;
    return QWidget::focusNextPrevChild(next);
}

void TShockwaveFlash::focusOutEvent(QFocusEvent* event)
{
    // Losing focus hides the caret at once and stops the blink.
    FCaretTimer.stop();
    if (FPlayer) {
        FPlayer->SetCaretShown(false);
        update();
    }
    QWidget::focusOutEvent(event);
}

void TShockwaveFlash::focusInEvent(QFocusEvent* event)
{
    AfterInput();
    QWidget::focusInEvent(event);
}

void TShockwaveFlash::keyPressEvent(QKeyEvent* event)
{
    if (TextShortcut(event, true)) {
        AfterInput();
        event->accept();
        return;
    }
    int code = 0, ascii = 0;
    // Keys that get no code are left to the window.
    FlashKey(event->key(), event->text(), code, ascii);
    // Keys with Ctrl or Alt are the host's shortcuts.
    if (!FPlayer || code == 0 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->ignore();
        return;
    }
    FPlayer->KeyDown(code, ascii);
    AfterInput();
    event->accept();
}

void TShockwaveFlash::keyReleaseEvent(QKeyEvent* event)
{
    int code = 0, ascii = 0;
    FlashKey(event->key(), event->text(), code, ascii);
    // Auto-repeat releases are dropped so that a held key sends one KeyUp, while its presses still
    // repeat.
    if (!FPlayer || code == 0 || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    FPlayer->KeyUp(code, ascii);
    AfterInput();
    event->accept();
}

void TShockwaveFlash::contextMenuEvent(QContextMenuEvent* event)
{
    // Ignored so the event goes on to the parent; the right press was already signalled as
    // RightButtonDown.
    event->ignore();
}
