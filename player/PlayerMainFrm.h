// Reelstage's main window: one player control that plays one movie, sized to the movie's stage.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QList>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class TShockwaveFlash;

extern const QString PlayerTitle;        // "Reelstage 1.0.0"
extern const QString OpenDialogFilter;   // the Open dialog's filter

class TReelstage_Main : public QMainWindow {
    Q_OBJECT
public:
    // arguments as the command line gives them, the program's name first.
    explicit TReelstage_Main(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TReelstage_Main() override;

    // The action of a menu item by its component name; nullptr when none.
    QAction* Action(const QString& name) const;

    // Sizes the client area below the menu bar to the movie's stage, scaled down to fit the
    // screen's available area when larger; a file that does not read as a movie, or a stage
    // side of 0, leaves that side as it is. The window is then kept on the screen.
    void FitWindowToMovie(const QString& path);
    // Moves the window as little as needs be for all of it to be on the screen.
    void KeepOnScreen();
    // The client area below the menu bar.
    QSize ClientSize() const;
    void SetClientSize(int width, int height);

    // How Open asks for a file; tests replace it. Empty: cancelled.
    std::function<QString(QWidget* owner)> OpenDialog1;

    // --- Handlers
    void Open1Click();
    void Close1Click();
    void Print1Click();
    void Exit2Click();
    void OrigalSize1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void FullScreen1Click(QAction* clicked);
    void QualityClick(const QString& quality);
    void Paly1Click();
    void Rewind1Click();
    void StepForward1Click();
    void StepBack1Click();
    void Loop1Click();
    void AboutReelstage1Click();
    void FlashRightButtonDown(const QPoint& globalPos);

    // --- Components
    QMenuBar* MainMenu1 = nullptr;
    QMenu* FlashMenu = nullptr;
    QWidget* Panel1 = nullptr;
    TShockwaveFlash* Flash = nullptr;

    bool FullScreen() const { return FFullScreen; }
    QRect FSavedBounds;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void CreateMenus();
    void SetFullScreen(bool on);
    void MovieCommand(const QString& command, const QString& args);
    void MovieURL(const QString& address);

    bool FFullScreen = false;
    bool FShownOnce = false;
    QString FURLMovie;        // the movie whose getURL the user was asked about
    bool FURLAllowed = false; // and the answer
    bool FURLAsking = false;  // the question is open: addresses asked meanwhile wait for its answer
    QList<QUrl> FURLWaiting;
};
