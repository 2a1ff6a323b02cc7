#include "player/PlayerMainFrm.h"

#include "common/PrnFrm.h"
#include "common/SWFFile.h"
#include "platform/flash/ShockwaveFlash.h"

#include <QStatusBar>
#include "platform/vcl/AccessibleNames.h"
#include "platform/vcl/ErrorReport.h"
#include "player/PlayerAboutDlg.h"

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QStatusBar>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <cstdint>
#include <vector>

const QString PlayerTitle = QStringLiteral("Reelstage 1.0.0");
const QString OpenDialogFilter = QStringLiteral("ShockwaveFlash Movie (*.SWF)");

// The tables leave trailing fields to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// One menu item of the command tables below.
struct TItem {
    const char* name;
    const char* caption;      // "-" is a separator
    const char* key = "";
    int check = -1;           // -1 plain, 0 unchecked, 1 checked
    std::vector<TItem> items; // a sub-menu
};

TItem Sep(const char* name) { return {name, "-"}; }

const std::vector<TItem>& MainMenuTable()
{
    static const std::vector<TItem> table = {
        {"Exit1", "&File", "", -1, {
            {"Open1", "&Open", "Ctrl+O"},
            Sep("N2"),
            {"Close1", "&Close", "Ctrl+W"},
            {"Print1", "&Print..."},
            Sep("N1"),
            {"Exit2", "E&xit", "Ctrl+Q"},
        }},
        {"View1", "&View", "", -1, {
            {"OrigalSize1", "100%"},
            Sep("N3"),
            {"ZoomIn1", "Zoom &In"},
            {"ZoomOut1", "Zoom &Out"},
            Sep("N4"),
            {"FullScreen1", "&Full Screen", "Ctrl+F", 0},
            Sep("N5"),
            {"Quality1", "&Quality", "", -1, {
                {"Small1", "Low", "", 0},
                {"Medium1", "Medium", "", 0},
                {"High1", "High", "", 1},
            }},
        }},
        {"Control1", "&Control", "", -1, {
            {"Paly1", "&Play", "Ctrl+P"},
            {"Rewind1", "&Rewind", "Ctrl+R"},
            Sep("N6"),
            {"StepForward1", "Step &Forward"},
            {"StepBack1", "Step &Back"},
            Sep("N7"),
            {"Loop1", "&Loop", "", 1},
        }},
        {"Help1", "&Help", "", -1, {
            {"AboutReelstage1", "&About  Reelstage"},
        }},
    };
    return table;
}

const std::vector<TItem>& FlashMenuTable()
{
    static const std::vector<TItem> table = {
        {"Play1", "&Play", "Ctrl+P"},
        {"Rewind2", "&Rewind", "Ctrl+R"},
        Sep("N8"),
        {"StepForward2", "Step &Forward"},
        {"StepBackward1", "Step &Backward"},
        Sep("N9"),
        {"Zoomin2", "Zoom &In"},
        {"ZoomOut2", "Zoom &Out"},
        Sep("N10"),
        {"OrigalSize2", "100%"},
        {"FullScreen2", "Full &Screen", "Ctrl+F", 0},
    };
    return table;
}

void BuildMenu(QObject* owner, QMenu* menu, const std::vector<TItem>& items)
{
    for (const TItem& item : items) {
        QAction* action;
        if (!item.items.empty()) {
            auto* sub = new QMenu(QString::fromUtf8(item.caption), menu);
            sub->setObjectName(QString::fromUtf8(item.name));
            BuildMenu(owner, sub, item.items);
            action = menu->addMenu(sub);
        } else if (qstrcmp(item.caption, "-") == 0) {
            action = menu->addSeparator();
        } else {
            action = new QAction(QString::fromUtf8(item.caption), owner);
            menu->addAction(action);
        }
        action->setObjectName(QString::fromUtf8(item.name));
        if (*item.key)
            action->setShortcut(QKeySequence(QString::fromUtf8(item.key)));
        if (item.check >= 0) {
            action->setCheckable(true);
            action->setChecked(item.check == 1);
        }
    }
}

QString DefaultOpenDialog(QWidget* owner)
{
    return QFileDialog::getOpenFileName(owner, QString(), QString(), OpenDialogFilter);
}

QString MovieProblemText(const QString& path)
{
    return QString::fromStdString(MovieProblem(std::filesystem::path(QFile::encodeName(path).toStdString())));
}

// A damaged movie whose header still reads plays as far as it goes; one without a header
// leaves nothing to play.
bool Playable(const QString& problem, const QString& path)
{
    if (problem.isEmpty())
        return true;
    TSWFHeader header{};
    try {
        return ReadSWFHeader(std::filesystem::path(QFile::encodeName(path).toStdString()), header);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TReelstage_Main::TReelstage_Main(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), OpenDialog1(DefaultOpenDialog)
{
    InstallAccessibleDescriptions(qApp);
    setObjectName(QStringLiteral("Reelstage_Main"));
    setWindowTitle(PlayerTitle);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Flash = new TShockwaveFlash(Panel1);
    Flash->setObjectName(QStringLiteral("Flash"));
    Flash->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(Flash);
    setCentralWidget(Panel1);
    // Reelstage shows no status bar of its own: one appears for the message that movies play
    // without sound (sent once), and goes once the message has been read.
    connect(Flash, &TShockwaveFlash::SoundUnavailable, this, [this](const QString& reason) {
        QStatusBar* bar = statusBar();
        bar->setObjectName(QStringLiteral("StatusBar1"));
        connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& text) {
            if (text.isEmpty())
                bar->hide();
        });
        bar->show();
        bar->showMessage(reason, 15000);
    });
    Panel1->installEventFilter(this);

    CreateMenus();
    resize(487, 416);
    FormCreate(arguments);
}

TReelstage_Main::~TReelstage_Main() = default;

void TReelstage_Main::CreateMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setAccessibleName(QStringLiteral("Main menu"));
    for (const TItem& top : MainMenuTable()) {
        auto* menu = new QMenu(QString::fromUtf8(top.caption), MainMenu1);
        menu->setObjectName(QString::fromUtf8(top.name));
        BuildMenu(this, menu, top.items);
        MainMenu1->addMenu(menu)->setObjectName(QString::fromUtf8(top.name));
    }
    FlashMenu = new QMenu(this);
    FlashMenu->setObjectName(QStringLiteral("FlashMenu"));
    BuildMenu(this, FlashMenu, FlashMenuTable());
    // The pop-up menu repeats keys of the main menu; two live copies of a key would cancel
    // each other out, so the pop-up's only show theirs while it is open.
    for (QAction* action : FlashMenu->actions())
        action->setShortcutContext(Qt::WidgetShortcut);

    auto* quality = new QActionGroup(this);
    quality->setObjectName(QStringLiteral("Quality1Group"));
    for (const char* name : {"Small1", "Medium1", "High1"})
        quality->addAction(Action(QString::fromLatin1(name)));

    const std::vector<std::pair<const char*, std::function<void()>>> handlers = {
        {"Open1", [this] { Open1Click(); }},
        {"Close1", [this] { Close1Click(); }},
        {"Print1", [this] { Print1Click(); }},
        {"Exit2", [this] { Exit2Click(); }},
        {"OrigalSize1", [this] { OrigalSize1Click(); }},
        {"OrigalSize2", [this] { OrigalSize1Click(); }},
        {"ZoomIn1", [this] { ZoomIn1Click(); }},
        {"Zoomin2", [this] { ZoomIn1Click(); }},
        {"ZoomOut1", [this] { ZoomOut1Click(); }},
        {"ZoomOut2", [this] { ZoomOut1Click(); }},
        {"FullScreen1", [this] { FullScreen1Click(Action(QStringLiteral("FullScreen1"))); }},
        {"FullScreen2", [this] { FullScreen1Click(Action(QStringLiteral("FullScreen2"))); }},
        {"Small1", [this] { QualityClick(QStringLiteral("Low")); }},
        {"Medium1", [this] { QualityClick(QStringLiteral("Medium")); }},
        {"High1", [this] { QualityClick(QStringLiteral("High")); }},
        {"Paly1", [this] { Paly1Click(); }},
        {"Play1", [this] { Paly1Click(); }},
        {"Rewind1", [this] { Rewind1Click(); }},
        {"Rewind2", [this] { Rewind1Click(); }},
        {"StepForward1", [this] { StepForward1Click(); }},
        {"StepForward2", [this] { StepForward1Click(); }},
        {"StepBack1", [this] { StepBack1Click(); }},
        {"StepBackward1", [this] { StepBack1Click(); }},
        {"Loop1", [this] { Loop1Click(); }},
        {"AboutReelstage1", [this] { AboutReelstage1Click(); }},
    };
    for (const auto& [name, handler] : handlers)
        if (QAction* action = Action(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, Reported(handler));

    connect(Flash, &TShockwaveFlash::RightButtonDown, this,
            [this](const QPoint& pos) { FlashRightButtonDown(pos); });
    // queued: a command may close the window, which must not happen inside the control's tick
    connect(Flash, &TShockwaveFlash::OnFSCommand, this,
            [this](const QString& command, const QString& args) { MovieCommand(command, args); }, Qt::QueuedConnection);
    connect(Flash, &TShockwaveFlash::OnURLRequest, this, [this](const QString& url, const QString&) { MovieURL(url); },
            Qt::QueuedConnection);
}

// fscommand: "quit" closes the player, "fullscreen" and "allowscale" ("true" or "false") set the
// view; the rest are for web pages and ignored.
void TReelstage_Main::MovieCommand(const QString& command, const QString& args)
{
    const QString c = command.trimmed().toLower();
    const bool on = args.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && args.trimmed() != QLatin1String("0");
    if (c == QLatin1String("quit")) {
        close();
    } else if (c == QLatin1String("fullscreen")) {
        if (on != FFullScreen)
            Action(QStringLiteral("FullScreen1"))->trigger();
    } else if (c == QLatin1String("allowscale")) {
        Flash->setScaleMode(on ? 0 : 3);
    }
}

// getURL: web and mail addresses go to the desktop once the user agreed, asked once per movie;
// other schemes (javascript:, file:, ...) are refused.
void TReelstage_Main::MovieURL(const QString& address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return;
    if (FURLMovie == Flash->Movie()) {
        if (FURLAllowed)
            QDesktopServices::openUrl(url);
        return;
    }
    // The movie plays on while the question is open; what it asks meanwhile follows the answer.
    FURLWaiting << url;
    if (FURLAsking)
        return;
    FURLAsking = true;
    const QPointer<TReelstage_Main> alive(this);
    const QString movie = Flash->Movie();
    const auto answer = QMessageBox::question(
        this, PlayerTitle, tr("This movie wants to open %1.\nLet it open web and mail addresses?").arg(url.toDisplayString()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!alive)
        return;
    FURLAsking = false;
    const QList<QUrl> waiting = std::exchange(FURLWaiting, {});
    if (Flash->Movie() != movie)
        return; // another movie came meanwhile: it is asked about on its own
    FURLMovie = movie;
    FURLAllowed = answer == QMessageBox::Yes;
    if (FURLAllowed)
        for (const QUrl& waited : waiting)
            QDesktopServices::openUrl(waited);
}

void TReelstage_Main::FormCreate(const QStringList& arguments)
{
    // The control's stored settings.
    Flash->setScaleMode(0);
    Flash->setQuality2(QStringLiteral("High"));
    Flash->setLoop(true);
    if (arguments.size() > 1) {
        const QString movie = arguments.at(1);
        // What is wrong with the movie is said once the window is up, so the user sees both.
        const QString problem = MovieProblemText(movie);
        if (!problem.isEmpty())
            QTimer::singleShot(0, this, [problem] { ShowDefaultError(problem); });
        if (Playable(problem, movie)) {
            FitWindowToMovie(movie);
            Flash->setMovie(movie);
            Flash->Play();
        }
    }
    if (QScreen* desktop = screen()) {
        const QRect area = desktop->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    KeepOnScreen();
}

QAction* TReelstage_Main::Action(const QString& name) const
{
    for (QAction* action : findChildren<QAction*>(name))
        return action;
    return nullptr;
}

QSize TReelstage_Main::ClientSize() const
{
    return Panel1->size();
}

void TReelstage_Main::SetClientSize(int width, int height)
{
    // The menu bar may wrap onto more lines at narrow widths; ask it for the width it gets.
    int menuHeight = MainMenu1->heightForWidth(width);
    if (menuHeight < 0)
        menuHeight = MainMenu1->sizeHint().height();
    resize(width, height + menuHeight);
}

void TReelstage_Main::FitWindowToMovie(const QString& path)
{
    TSWFHeader header{};
    try {
        ReadSWFHeader(std::filesystem::path(QFile::encodeName(path).toStdString()), header);
    } catch (...) {
        return;   // not readable as a movie: the window keeps its size
    }
    // 64-bit so that hostile stage values cannot overflow the difference.
    const int64_t w = (int64_t(header.XMax) - header.XMin) / 20;
    const int64_t h = (int64_t(header.YMax) - header.YMin) / 20;
    // A side that comes out negative or beyond any screen is not a stage: keep that side.
    constexpr int64_t kMaxSide = 16384;
    const QSize client = ClientSize();
    QSize fitted((w > 0 && w <= kMaxSide) ? int(w) : client.width(),
                 (h > 0 && h <= kMaxSide) ? int(h) : client.height());
    if (const QScreen* desktop = screen()) {
        // A stage larger than the screen is shown whole, scaled down into what the screen
        // leaves for the window (the movie scales with the control).
        const QRect area = desktop->availableGeometry();
        const QSize frame = frameGeometry().size() - geometry().size();
        for (int pass = 0; pass < 2; ++pass) {   // the menu bar's height depends on the width
            int menuHeight = MainMenu1->heightForWidth(fitted.width());
            if (menuHeight < 0)
                menuHeight = MainMenu1->sizeHint().height();
            const QSize room(area.width() - frame.width(), area.height() - frame.height() - menuHeight);
            if (room.width() > 0 && room.height() > 0 && (fitted.width() > room.width() || fitted.height() > room.height()))
                fitted = fitted.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        }
    }
    if (fitted != client)
        SetClientSize(fitted.width(), fitted.height());
    KeepOnScreen();
}

void TReelstage_Main::KeepOnScreen()
{
    const QScreen* desktop = screen();
    if (!desktop || FFullScreen)
        return;
    const QRect area = desktop->availableGeometry();
    const QRect outer = frameGeometry();
    // The top left corner comes first: the caption and the menu stay reachable.
    const int x = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    if (x != outer.left() || y != outer.top())
        move(x, y);
}

void TReelstage_Main::Open1Click()
{
    const QString file = OpenDialog1 ? OpenDialog1(this) : QString();
    if (file.isEmpty())
        return;
    const QString problem = MovieProblemText(file);
    if (!problem.isEmpty())
        ShowDefaultError(problem);
    if (!Playable(problem, file))
        return;   // the movie playing before goes on
    if (Action(QStringLiteral("OrigalSize1"))->isEnabled())
        FitWindowToMovie(file);
    Flash->setMovie(file);
    Flash->Play();
}

void TReelstage_Main::Close1Click()
{
    Flash->setMovie(MoviePlaceholder);
    Flash->setBackgroundColor(0xFFFFFF);
}

void TReelstage_Main::Print1Click()
{
    PrintMovieFrame(this, *Flash, Flash->size());
}

void TReelstage_Main::Exit2Click()
{
    close();
}

void TReelstage_Main::OrigalSize1Click()
{
    if (!Flash->Movie().isEmpty())
        FitWindowToMovie(Flash->Movie());
}

// The control magnifies for numbers below 100, so Zoom In passes 50 and Zoom Out 200, as in
// the browser.
void TReelstage_Main::ZoomIn1Click()
{
    Flash->Zoom(50);
}

void TReelstage_Main::ZoomOut1Click()
{
    Flash->Zoom(200);
}

void TReelstage_Main::FullScreen1Click(QAction* clicked)
{
    // The clicked item has already turned its own mark over.
    const bool on = clicked->isChecked();
    for (const char* name : {"FullScreen1", "FullScreen2"})
        Action(QString::fromLatin1(name))->setChecked(on);
    SetFullScreen(on);
}

void TReelstage_Main::SetFullScreen(bool on)
{
    if (on == FFullScreen)
        return;
    FFullScreen = on;
    // Escape leaves full screen; it is a key of the window only while full screen lasts.
    auto* escape = findChild<QShortcut*>(QStringLiteral("LeaveFullScreen"));
    if (!escape) {
        escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setObjectName(QStringLiteral("LeaveFullScreen"));
        connect(escape, &QShortcut::activated, this, [this] {
            if (FFullScreen)
                Action(QStringLiteral("FullScreen1"))->trigger();
        });
    }
    escape->setEnabled(on);
    for (const char* name : {"OrigalSize1", "OrigalSize2"})
        Action(QString::fromLatin1(name))->setEnabled(!on);
    const bool wasVisible = isVisible();
    if (on) {
        FSavedBounds = geometry();
        setWindowFlag(Qt::FramelessWindowHint, true);   // no caption, no sizing border
        const QScreen* desktop = screen();
        setGeometry(desktop ? desktop->geometry() : QRect(0, 0, width(), height()));
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        setGeometry(FSavedBounds);
    }
    // Changing the window's flags hides it.
    if (wasVisible)
        show();
}

void TReelstage_Main::QualityClick(const QString& quality)
{
    Flash->setQuality2(quality);
}

void TReelstage_Main::Paly1Click()
{
    Flash->Play();
}

void TReelstage_Main::Rewind1Click()
{
    Flash->Rewind();
}

// A step is for looking at one frame: the movie stays stopped on it.
void TReelstage_Main::StepForward1Click()
{
    Flash->Forward();
}

void TReelstage_Main::StepBack1Click()
{
    Flash->Back();
}

void TReelstage_Main::Loop1Click()
{
    Flash->setLoop(Action(QStringLiteral("Loop1"))->isChecked());
}

void TReelstage_Main::AboutReelstage1Click()
{
    TAboutDialog dialog(this);
    dialog.exec();
}

bool TReelstage_Main::eventFilter(QObject* watched, QEvent* event)
{
    // The control fills the panel through the layout; it takes the keys after every resize.
    if (watched == Panel1 && event->type() == QEvent::Resize)
        Flash->setFocus();
    return QMainWindow::eventFilter(watched, event);
}

void TReelstage_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    // The window's frame is known only once it is on the screen: fit again with it.
    QTimer::singleShot(0, this, [this] {
        if (!FFullScreen && !Flash->Movie().isEmpty())
            FitWindowToMovie(Flash->Movie());
        else
            KeepOnScreen();
    });
}

void TReelstage_Main::FlashRightButtonDown(const QPoint& globalPos)
{
    FlashMenu->popup(globalPos);
}
