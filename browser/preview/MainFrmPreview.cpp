// The preview pane: what selecting an entry writes into the status bar and plays in Flash1,
// the playback commands of the "&Play" menu and of FlashMenu, previous and next, full screen.
#include "browser/MainFrm.h"

#include "browser/options/Settings.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/shell/ShellIcons.h"
#include "platform/vcl/CoolBar.h"
#include "platform/vcl/Hourglass.h"
#include "platform/vcl/Splitter.h"
#include "platform/vcl/StatusBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

int TextWidth(const TStatusBar* bar, const QString& text)
{
    return QFontMetrics(bar->font()).horizontalAdvance(text);
}

// The entry's last-write time; folders and virtual entries have none.
QString FileTimeText(const TShellItem& entry)
{
    if (entry.IsFolder)
        return QString();
    const QFileInfo info(entry.Path);
    if (!info.exists() || info.isDir())
        return QString();
    return DateTextOf(info.lastModified().toMSecsSinceEpoch());
}

// Each pause item keeps its own caption, so the two can disagree.
void TogglePause(QAction* item, TShockwaveFlash* flash)
{
    if (item->text().contains(QLatin1String("Play"))) {
        item->setText(QStringLiteral("&Pause"));
        flash->Play();
    } else {
        item->setText(QStringLiteral("&Play"));
        flash->Stop();
    }
}

} // namespace

void TMoviscope_Main::ListViewSelectItem(int index, bool selected)
{
    if (!selected || index < 0 || index > FListing.ShownCount() - 1)
        return;
    TShellItem* entry = ShownItem(index);
    if (!entry)
        return;
    FSelectedIndex = index;

    FStatusIcon = TShellIcons::Instance().Pixmap(entry->IconIndex, false);
    FStatusName = entry->DisplayName;
    StatusBar1->SetPanelWidth(1, TextWidth(StatusBar1, FStatusName) + 45);
    StatusBar1->SetPanelText(1, FStatusName);   // what a screen reader reads
    StatusBar1->update();

    const QString date = FileTimeText(*entry);
    StatusBar1->SetPanelText(2, date);
    StatusBar1->SetPanelWidth(2, TextWidth(StatusBar1, date) + 12);
    for (int panel = 3; panel <= 5; ++panel) {
        StatusBar1->SetPanelText(panel, QString());
        StatusBar1->SetPanelWidth(panel, 12);
    }

    // A rename in the Thumbnails view ends with a new selection.
    if (FViewMode == ModeThumbnails && FEditing)
        OnListViewEditDone();

    // Any other entry leaves the preview alone: the last movie keeps playing.
    if (!IsSwfName(entry->Path))
        return;

    Action(QStringLiteral("PlayPause1"))->setText(QStringLiteral("&Pause"));
    FPlayingIndex = FSelectedIndex;
    const QString path = entry->Path;
    Flash1->setMovie(MoviePlaceholder);
    Flash1->setScaleMode(0);
    Flash1->setMovie(path);   // loading starts playback

    if (entry->HeaderPending) {
        TSWFHeader header{};
        {
            // A read error passes on to the default report with the cursor back and the
            // entry still pending.
            THourglass hourglass;
            const std::filesystem::path file(QFile::encodeName(path).toStdString());
            try {
                ReadSWFHeader(file, header);
            } catch (const std::exception& e) {
                // The reader's own words ("Error") tell the user nothing; say which movie
                // and what is wrong with it.
                const std::string problem = MovieProblem(file);
                throw std::runtime_error(problem.empty() ? e.what() : problem);
            }
        }
        entry->Header = header;
        entry->HeaderPending = false;
    }
    const TSWFHeader& h = entry->Header;
    FMovieWidth = MovieWidth(h);
    FMovieHeight = MovieHeight(h);

    const QString version = QString::fromStdString(HeaderVersionText(h));
    const QString compression = QString::fromStdString(HeaderCompressionText(h));
    const QString size = QString::fromStdString(HeaderSizeText(h));
    StatusBar1->SetPanelText(3, version);
    StatusBar1->SetPanelWidth(3, TextWidth(StatusBar1, version) + 12);
    StatusBar1->SetPanelText(4, compression);
    StatusBar1->SetPanelWidth(4, TextWidth(StatusBar1, compression) + 10);
    StatusBar1->SetPanelText(5, size);
    StatusBar1->SetPanelWidth(5, TextWidth(StatusBar1, size) + 12);
}

void TMoviscope_Main::PlayPause1Click()
{
    TogglePause(Action(QStringLiteral("PlayPause1")), Flash1);
}

void TMoviscope_Main::Pause1Click()
{
    TogglePause(Action(QStringLiteral("Pause1")), Flash1);
}

void TMoviscope_Main::Stop1Click()
{
    Flash1->Stop();
    Flash1->setMovie(MoviePlaceholder);
}

void TMoviscope_Main::ZoomIn1Click()
{
    Flash1->Zoom(50);
}

void TMoviscope_Main::ZoomOut1Click()
{
    Flash1->Zoom(200);
}

void TMoviscope_Main::OriginalSize2Click()
{
    Flash1->Zoom(100);
}

void TMoviscope_Main::FullScreen1Click()
{
    // The triggered item has already flipped its own check mark.
    const bool on = Action(QStringLiteral("FullScreen1"))->isChecked();
    Action(QStringLiteral("FullScreen2"))->setChecked(on);
    FFullScreen = on;
    SetFullScreen(on);
}

void TMoviscope_Main::FullScreen2Click()
{
    const bool on = Action(QStringLiteral("FullScreen2"))->isChecked();
    Action(QStringLiteral("FullScreen1"))->setChecked(on);
    FFullScreen = on;
    SetFullScreen(on);
}

namespace {

// Moves the selection by one, without wrapping; the end entry is selected again.
void StepSelection(TMoviscope_Main& w, int step)
{
    const int count = w.FListing.ShownCount();
    if (count == 0)
        return;
    QItemSelectionModel* selection = w.ListView->selectionModel();
    selection->select(w.FListModel->index(w.FSelectedIndex, 0),
                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    const int target = std::clamp(w.FSelectedIndex + step, 0, count - 1);
    const QModelIndex index = w.FListModel->index(target, 0);
    // Selecting an entry raises the selection event; one that stays selected must be handled here.
    const bool raises = !selection->isSelected(index);
    w.FSelectedIndex = target;
    selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.ListView->scrollTo(index);
    if (!raises)
        w.ListViewSelectItem(target, true);
}

} // namespace

void TMoviscope_Main::SelectNextEntry()
{
    StepSelection(*this, 1);
}

void TMoviscope_Main::SelectPreviousEntry()
{
    StepSelection(*this, -1);
}

void TMoviscope_Main::SetFullScreen(bool on)
{
    // Escape leaves full screen, the way every full-screen window does; it is a key of
    // the window only while full screen lasts.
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

    ShowListPanel(!on);
    ShowNavigation(!on);

    Action(QStringLiteral("oolBar1"))->setChecked(!on);
    FToolBarVisible = !on;
    CoolBar1->setVisible(!on);

    // Changing the frame hides a top-level window; without a frame the bounds are set once it
    // is shown again, or the old frame's margins would shift them.
    const bool shown = isVisible();
    if (on) {
        Settings.WindowLeft = x();
        Settings.WindowTop = y();
        Settings.WindowWidth = width();
        Settings.WindowHeight = height();
        const QRect area = screen() ? screen()->geometry() : QRect(0, 0, width(), height());
        setWindowFlag(Qt::FramelessWindowHint, true);
        if (shown)
            show();
        setGeometry(area);
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        move(Settings.WindowLeft, Settings.WindowTop);
        resize(Settings.WindowWidth, Settings.WindowHeight);
        if (shown)
            show();
    }
}

void TMoviscope_Main::ShowListPanel(bool visible)
{
    Settings.NavPanelHeight = NavigatePanel->height();
    Settings.SidePanelWidth = Panel1->width();
    auto* body = static_cast<QBoxLayout*>(Panel1->parentWidget()->layout());
    if (!visible) {
        FSavedPanelWidth = Panel1->width();
        Panel2->hide();
        Splitter1->hide();
        Panel1->setMinimumWidth(0);
        Panel1->setMaximumWidth(QWIDGETSIZE_MAX);
        body->setStretchFactor(Panel1, 1);
    } else {
        body->setStretchFactor(Panel1, 0);
        Panel1->setFixedWidth(FSavedPanelWidth);
        Splitter1->show();
        Panel2->show();
    }
}

void TMoviscope_Main::ShowNavigation(bool visible)
{
    if (!visible) {
        FSavedNavHeight = NavigatePanel->height();
        NavigatePanel->hide();
        Splitter2->hide();
    } else {
        Splitter2->show();
        NavigatePanel->setFixedHeight(FSavedNavHeight);
        NavigatePanel->show();
    }
}

bool TMoviscope_Main::ApplicationEvents1Message(QObject* receiver, QEvent* event)
{
    if (receiver != Flash1)
        return false;
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        FlashMenu->popup(QCursor::pos());
        return true;
    }
    // The context-menu event that follows the press would only wander up to the window.
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse)
        return true;
    return false;
}
