// TShockwaveFlash: the movie player control that the programs host, drawn by our own engine.
//
// Setting Movie to a file path decodes the movie on a worker thread; once decoded the control
// reports OnReadyStateChange(4) on the user interface thread and starts playing. A movie that
// cannot be decoded never reaches 4: OnLoadFailed and ErrorText() give the reason.
#pragma once

#include "engine/audio/MovieSound.h"
#include "engine/display/Player.h"
#include "platform/audio/AudioOutput.h"
#include "engine/render/Renderer.h"

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class QPainter;

extern const QString MoviePlaceholder;   // "http://": written to Movie to unload

class TShockwaveFlash : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Movie READ Movie WRITE setMovie)
    Q_PROPERTY(int ScaleMode READ ScaleMode WRITE setScaleMode)
    Q_PROPERTY(bool Playing READ Playing WRITE setPlaying)
    Q_PROPERTY(bool Loop READ Loop WRITE setLoop)
    Q_PROPERTY(QString Quality2 READ Quality2 WRITE setQuality2)
    Q_PROPERTY(int BackgroundColor READ BackgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int TotalFrames READ TotalFrames)
    Q_PROPERTY(int ReadyState READ ReadyState)

public:
    explicit TShockwaveFlash(QWidget* parent = nullptr);
    ~TShockwaveFlash() override;

    QString Movie() const { return FMovie; }
    void setMovie(const QString& movie);
    int ScaleMode() const { return FScaleMode; }   // 0 show all, 1 no border, 2 exact fit, 3 no scale
    void setScaleMode(int mode);
    bool Playing() const { return FPlaying; }
    void setPlaying(bool playing);
    bool Loop() const { return FLoop; }
    void setLoop(bool loop) { FLoop = loop; }
    QString Quality2() const { return FQuality2; }  // "Low", "Medium", "High", "Best", "AutoLow", "AutoHigh"
    void setQuality2(const QString& quality);
    // 0xRRGGBB; -1 (the default) uses the movie's own colour. Shown with no movie loaded.
    int BackgroundColor() const;
    void setBackgroundColor(int color);
    int TotalFrames() const;     // 0 with no movie
    int ReadyState() const { return FReadyState; }   // 4 once the movie is decoded
    QString ErrorText() const { return FErrorText; }

    void Zoom(int percent);      // 0 or 100: whole stage; < 100 magnifies by 100/percent; > 100 shrinks back
    double ZoomFactor() const { return FZoom; }
    void Play();
    void Stop();                 // freezes the shown frame
    void Back();                 // one frame back, stopped
    void Forward();              // one frame on, stopped
    void Rewind();               // to frame 1
    void GotoFrame(int frame);   // 1-based, clamped to 1..TotalFrames
    int CurrentFrame() const;    // 1-based; 0 with no movie

    // A point of the widget in stage pixels, through the scale mode, zoom and letterbox.
    QPointF StagePoint(const QPointF& widgetPos) const;
    // The key code and character a movie's scripts see for a key; code 0 for keys they never see.
    static void FlashKey(int qtKey, const QString& text, int& code, int& ascii);

    // Sound: the movie's sounds go to the desktop's sound server through an output opened with
    // the first movie that has sound. Without one the movie plays silently.
    bool SoundOutputAvailable() const { return FOutput && !FSoundFailed; }
    // Off for controls that only show frames (captures, prints): they must not play a second copy.
    bool Sound() const { return FSoundEnabled; }
    void setSound(bool on);
    int Volume() const { return FVolume; }           // 0..100
    void setVolume(int percent);
    const audio::Mixer& SoundMixer() const { return *FMixer; }
    const audio::SoundBank* Sounds() const { return FSounds.get(); }
    // The picture's lag behind its stream sound when it was last measured, in frames (+: behind).
    double StreamDrift() const { return FStreamDrift; }

    // The movie being played, null with none; for what its scripts left (variables, traces).
    const swf::Player* MoviePlayer() const { return FPlayer.get(); }

    // Draws the current frame at the size of `target` into any painter, also while hidden.
    void PaintTo(QPainter& painter, const QRect& target) const;
    void PaintTo(QPainter& painter) const { PaintTo(painter, rect()); }

signals:
    void OnReadyStateChange(int state);
    void OnLoadFailed(const QString& reason);
    // A right-button press, before the control does anything with it; the event itself is
    // left unaccepted so it also travels on to the parent.
    void RightButtonDown(const QPoint& globalPos);
    // The movie's getURL (an address and the window it names) and fscommand, for the host to
    // answer or refuse; the control opens nothing itself.
    void OnURLRequest(const QString& url, const QString& window);
    void OnFSCommand(const QString& command, const QString& args);
    // Sent once per control when a movie has sound and no sound server takes it.
    void SoundUnavailable(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Tab and the editing shortcuts of a focused text field belong to the movie while it has the keys.
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct LoadGuard;
    void Unload();
    void Loaded(unsigned generation, std::shared_ptr<const swf::MovieDefinition> movie,
                std::shared_ptr<const audio::SoundBank> sounds, const QString& error);
    void UpdateSound();       // output running while a movie with sound plays
    void StopSounds();        // at once: pause, seek, unload
    int StepsForSound() const; // frames to advance so the picture follows its stream sound
    void Tick();
    void UpdateTimer();
    swf::RenderOptions Options() const;
    void AfterInput();
    bool TextShortcut(QKeyEvent* event, bool run); // cut, copy, paste, select all, word moves
    void DeliverRequests();   // the movie's getURL and fscommand calls, as signals

    QString FMovie;
    int FScaleMode = 0;
    bool FPlaying = false;
    bool FLoop = true;
    QString FQuality2 = QStringLiteral("High");
    int FBackgroundColor = -1;
    int FReadyState = 0;
    QString FErrorText;
    double FZoom = 1.0;
    std::unique_ptr<swf::Player> FPlayer;
    QTimer FTimer;
    QTimer FCaretTimer;       // the caret of a focused text field blinks
    bool FCaretOn = true;
    unsigned FGeneration = 0;
    std::shared_ptr<LoadGuard> FGuard;
    // Sound: the output pulls from the mixer on its own thread, so it goes first.
    std::unique_ptr<audio::Mixer> FMixer;
    std::shared_ptr<const audio::SoundBank> FSounds;
    std::unique_ptr<audio::MovieSound> FMovieSound;
    int FVolume = 100;
    bool FSoundEnabled = true;
    bool FSoundFailed = false;
    double FStreamDrift = 0;
    std::unique_ptr<TAudioOutput> FOutput;
};
