/*
 * Runs the Download Flash dialog. A lister thread fills the address box, and a scan thread lists
 * the movies of the chosen page as checkable rows. The current row is previewed from a temporary
 * copy. Checked rows are fetched one at a time into a folder per site and date, then one history
 * row is written to the library. Each worker reports back through its OnTerminate handler. The
 * lister, scan and preview handlers check a QPointer, because the dialog deletes itself on close.
 * The batch handler instead relies on closeEvent refusing to close while FFetcher is set.
 */
#include "browser/web/DownloadDlg.h"

#include "browser/options/Settings.h"
#include "browser/web/DownloadHistory.h"
#include "platform/db/ADOQuery.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/vcl/DrawTransparent.h"
#include "platform/vcl/FormScale.h"
#include "platform/vcl/StatusBar.h"
#include "platform/web/HttpGetThrd.h"
#include "platform/web/MovieListTrd.h"
#include "platform/web/MovieUrls.h"
#include "platform/web/WebListTrd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum { ColFlash, ColUrl, ColSize, ColCompleted };
// These are the status bar panel indices, in the order the constructor adds them: 3 and 4 are
// narrow spacers and 7 is unnamed. The preview panel is the only one added with a third argument
// and the only one OnDrawPanel paints.
enum { PanelAll = 0, PanelSelected = 1, PanelDownloaded = 2, PanelFrames = 5, PanelPreview = 6 };

// The settings are read anew at each call, so every thread gets the proxy settings in force when
// it starts.
TConnectionSettings ConnectionSettings()
{
    TConnectionSettings s;
    s.ProxyServer = Settings.ProxyServer;
    s.ProxyPort = Settings.ProxyPort;
    s.UserName = Settings.UserName;
    s.Password = Settings.Password;
    s.BypassLocal = Settings.BypassLocal;
    return s;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, QRect place)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(place);
    return b;
}

}  // namespace

TDndDialog::TDndDialog(QWidget* parent, TADOConnection* library) : QDialog(parent), FLibrary(library)
{
    setObjectName(QStringLiteral("DndDialog"));
    setWindowTitle(QStringLiteral("Download Flash"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The design's places at its font, scaled to the font in use so every caption fits; the
    // status bar below grows a row when its panels need one, and the dialog grows with it.
    const TDesignScale scale(this);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("Body"));
    body->setFixedSize(scale.Size({490, 418 - 23}));

    auto* Panel1 = new QWidget(body);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(scale.Rect({0, 0, 490, 32}));
    BitBtn1 = Button(Panel1, "BitBtn1", QStringLiteral("&URL:"), scale.Rect({6, 7, 70, 22}));
    BitBtn1->setIcon(QIcon(QStringLiteral(":/icons/download-18.png")));
    ComboBoxEx1 = new QComboBox(Panel1);
    ComboBoxEx1->setObjectName(QStringLiteral("ComboBoxEx1"));
    ComboBoxEx1->setAccessibleName(QStringLiteral("Page address"));
    ComboBoxEx1->setEditable(true);
    ComboBoxEx1->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxEx1->setGeometry(scale.Rect({80, 7, 321, 22}));
    BitBtn2 = Button(Panel1, "BitBtn2", QStringLiteral("&Go"), scale.Rect({408, 7, 70, 22}));

    ListView1 = new QTreeWidget(body);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Movies of the page"));
    ListView1->setGeometry(scale.Rect({8, 37, 473, 160}));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("Flash"), QStringLiteral("URL"), QStringLiteral("Size"),
                                QStringLiteral("Completed")});
    const int widths[] = {80, 240, 60, 70};
    for (int c = 0; c < 4; ++c)
        ListView1->setColumnWidth(c, scale.X(widths[c]));
    ListView1->headerItem()->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    ListView1->headerItem()->setTextAlignment(ColCompleted, Qt::AlignRight | Qt::AlignVCenter);

    Button4 = Button(body, "Button4", QStringLiteral("&Select All"), scale.Rect({10, 202, 83, 23}));
    Button3 = Button(body, "Button3", QStringLiteral("Select &None "), scale.Rect({97, 202, 83, 23}));
    Button2 = Button(body, "Button2", QStringLiteral("&Download"), scale.Rect({185, 202, 83, 23}));
    Button5 = Button(body, "Button5", QStringLiteral("&Pause"), scale.Rect({273, 202, 83, 23}));
    Button5->setEnabled(false);
    Button1 = Button(body, "Button1", QStringLiteral("&Close"), scale.Rect({395, 202, 83, 23}));

    auto* Panel3 = new QFrame(body);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel3->setGeometry(scale.Rect({8, 230, 473, 160}));
    flash1 = new TShockwaveFlash(Panel3);
    flash1->setObjectName(QStringLiteral("flash1"));
    flash1->setAccessibleName(QStringLiteral("Movie preview"));
    // The player fills Panel3 less a 2-pixel border for its sunken frame, which needs Panel3's
    // scaled geometry to be set first.
    flash1->setGeometry(2, 2, Panel3->width() - 4, Panel3->height() - 4);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Its width is the dialog's, whatever its panels would like.
    StatusBar1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The body has a fixed scaled size, and SetFixedSize makes the dialog exactly body plus status
    // bar, so a status bar that gains a row makes the dialog taller.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(body);
    layout->addWidget(StatusBar1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    StatusBar1->AddPanel(55, QStringLiteral("  All: 0"));
    StatusBar1->AddPanel(85, QStringLiteral("  Selected: 0 "));
    StatusBar1->AddPanel(95, QStringLiteral("  Downloaded: 0"));
    StatusBar1->AddPanel(7);
    StatusBar1->AddPanel(7);
    StatusBar1->AddPanel(85, QStringLiteral("  Frames: 0"));
    StatusBar1->AddPanel(160, QString(), true);
    StatusBar1->AddPanel(50);
    // The hook paints only the preview panel: an icon with side height - 4, then the name. A
    // 20-pixel panel gets a 16-pixel icon at x + 5 and text from x + 28.
    StatusBar1->OnDrawPanel = [this](TStatusBar*, QPainter& painter, int panel, const QRect& rect) {
        if (panel != PanelPreview)
            return;
        const int side = rect.height() - 4;
        QPixmap icon(QStringLiteral(":/icons/download-18.png"));
        painter.drawPixmap(QRect(rect.left() + 5, rect.top() + 2, side, side), icon);
        painter.drawText(QRect(rect.left() + rect.height() + 8, rect.top() + 2, rect.width(), rect.height() - 2),
                         Qt::AlignLeft | Qt::AlignVCenter, FPreviewName);
    };
    StatusBar1->SetPanelText(PanelPreview, FPreviewName);

    connect(BitBtn1, &QPushButton::clicked, this, &TDndDialog::StartLister);
    connect(BitBtn2, &QPushButton::clicked, this, &TDndDialog::Go);
    connect(ComboBoxEx1->lineEdit(), &QLineEdit::returnPressed, this, &TDndDialog::Go);
    connect(Button4, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(Button3, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(Button2, &QPushButton::clicked, this, &TDndDialog::Download);
    connect(Button5, &QPushButton::clicked, this, &TDndDialog::PauseClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    // Only check changes in the Flash column trigger a recount; the size and progress texts
    // written to other columns during a download do not.
    connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (column == ColFlash)
            UpdateSelectedCount();
    });
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Rows without an address are not previewed.
        if (!item || item->text(ColUrl).isEmpty())
            return;
        Preview(item->text(ColUrl));
        FPreviewName = item->text(ColFlash);
        StatusBar1->SetPanelText(PanelPreview, FPreviewName);
        StatusBar1->update();
    });
    connect(flash1, &TShockwaveFlash::OnReadyStateChange, this, [this](int state) {
        // The frame count is shown only when the player reports ready state 4.
        if (state == 4)
            StatusBar1->SetPanelText(PanelFrames, QStringLiteral("  Frames: %1").arg(flash1->TotalFrames()));
    });
}

TDndDialog::~TDndDialog() = default;

void TDndDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Each activation refreshes the address list.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        StartLister();
}

// Without a window manager a window is never activated: list the pages when first shown too.
void TDndDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show starts a lister from here; later refreshes come from activation.
    if (!FActivatedOnce) {
        FActivatedOnce = true;
        StartLister();
    }
}

void TDndDialog::StartLister()
{
    // The URL button stays disabled until FillUrlList runs from the thread's end handler. The
    // QPointer drops the result if the dialog was deleted meanwhile.
    auto* lister = new TGetWebListThread(WebLister);
    QPointer<TDndDialog> self(this);
    BitBtn1->setEnabled(false);
    lister->OnTerminate = [self](TThread* t) {
        if (self)
            self->FillUrlList(static_cast<TGetWebListThread*>(t)->FAddresses);
    };
    lister->Start();
}

void TDndDialog::FillUrlList(const QStringList& addresses)
{
    // An empty result keeps the earlier addresses. Otherwise the last address is chosen, and its
    // text is selected so that typing replaces it.
    if (!addresses.isEmpty()) {
        ComboBoxEx1->clear();
        QIcon icon(QStringLiteral(":/icons/download-18.png"));
        for (const QString& a : addresses)
            ComboBoxEx1->addItem(icon, a);
        ComboBoxEx1->setCurrentIndex(int(addresses.size()) - 1);
    }
    ComboBoxEx1->setFocus();
    ComboBoxEx1->lineEdit()->selectAll();
    BitBtn1->setEnabled(true);
    emit ListerFinished();
}

void TDndDialog::Go()
{
    const QString page = ComboBoxEx1->currentText().trimmed();
    // A disabled Go button means a scan is running, which also stops Return in the address box
    // from starting a second one.
    if (page.isEmpty() || !BitBtn2->isEnabled())
        return;
    // Site, date and folder are fixed when the scan starts and are used later by Download and the
    // history row; a non-null Today takes the place of the current date.
    FPageURL = page;
    FSiteURL = ::SiteUrl(page);
    FDateText = DateText(Today.isNull() ? QDate::currentDate() : Today);
    QString downloadPath = Settings.DownloadPath;
    FFolder = SiteFolder(downloadPath, FDateText, FSiteURL);
    auto* scanner = new TGetMovieListThread(page, ConnectionSettings(), DocumentFetcher);
    QPointer<TDndDialog> self(this);
    scanner->OnTerminate = [self](TThread* t) {
        auto* s = static_cast<TGetMovieListThread*>(t);
        if (self)
            self->ShowMovies(s->FTitle, s->FLocation, s->FMovies);
    };
    // The wait cursor and the disabled Go button stay until ShowMovies restores them.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BitBtn2->setEnabled(false);
    scanner->Start();
}

void TDndDialog::ShowMovies(const QString& title, const QString& location, QStringList movies)
{
    FTitle = title.isEmpty() ? QStringLiteral("UnTitled") : title;
    setWindowTitle(QStringLiteral("Download - ") + FTitle);
    ResolveMovieUrls(location, movies);
    // An empty movie list keeps the previous rows and their selected count, though the All panel
    // drops to 0.
    if (!movies.isEmpty()) {
        // Signals are blocked so that checking each new row does not trigger a recount; the count
        // is reset by hand below.
        QSignalBlocker block(ListView1);
        ListView1->clear();
        QIcon icon(QStringLiteral(":/icons/download-18.png"));
        for (const QString& m : movies) {
            auto* item = new QTreeWidgetItem(ListView1);
            item->setIcon(ColFlash, icon);
            item->setText(ColFlash, MovieCaption(m));
            item->setText(ColUrl, m);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(ColFlash, Qt::Unchecked);
            item->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
            item->setTextAlignment(ColCompleted, Qt::AlignRight | Qt::AlignVCenter);
        }
        FSelectedCount = 0;
        StatusBar1->SetPanelText(PanelSelected, QStringLiteral("  Selected: 0"));
    }
    FAllCount = int(movies.size());
    StatusBar1->SetPanelText(PanelAll, QStringLiteral("  All: %1").arg(FAllCount));
    QApplication::restoreOverrideCursor();
    BitBtn2->setEnabled(true);
    emit ScanFinished();
}

// The player control plays files: the movie is fetched into a temporary folder first.
void TDndDialog::Preview(const QString& url)
{
    // FPreviewUrl holds the latest request, so a fetch that ends after another row was chosen is
    // not shown. The placeholder plays meanwhile, and nothing is fetched without a temporary
    // folder.
    FPreviewUrl = url;
    flash1->setMovie(MoviePlaceholder);
    if (!FPreviewDir.isValid())
        return;
    // Each fetch gets a fresh file name: preview-1.swf, preview-2.swf and so on.
    const QString name = QStringLiteral("preview-%1.swf").arg(++FPreviewCount);
    auto* fetcher = new THttpGetThread(FPreviewDir.path() + '/', -1, url, name, ConnectionSettings());
    QPointer<TDndDialog> self(this);
    fetcher->OnTerminate = [self, url](TThread* t) {
        auto* f = static_cast<THttpGetThread*>(t);
        if (!self || !f->Result.Ok)
            return;
        if (self->FPreviewUrl == url)
            self->flash1->setMovie(f->Result.FileName);
    };
    fetcher->Start();
}

void TDndDialog::UpdateSelectedCount()
{
    int n = 0;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        n += ListView1->topLevelItem(i)->checkState(ColFlash) == Qt::Checked;
    FSelectedCount = n;
    StatusBar1->SetPanelText(PanelSelected, QStringLiteral("  Selected: %1").arg(n));
}

void TDndDialog::SelectAll(bool checked)
{
    if (Busy())
        return;
    {
        // The rows are recounted once after all of them change, instead of once per row.
        QSignalBlocker block(ListView1);
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
            ListView1->topLevelItem(i)->setCheckState(ColFlash, checked ? Qt::Checked : Qt::Unchecked);
    }
    UpdateSelectedCount();
}

void TDndDialog::Download()
{
    // Nothing happens before Go has set a folder, or when no row is checked.
    if (Busy() || FFolder.isEmpty())
        return;
    FBatch.clear();
    // The batch keeps each checked row's address and row index in list order; later check changes
    // do not alter it.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (item->checkState(ColFlash) == Qt::Checked)
            FBatch.push_back({item->text(ColUrl), i});
    }
    if (FBatch.empty())
        return;
    // FDownloaded makes closing open the folder. mkpath creates the site folder together with any
    // missing parents.
    FDownloaded = true;
    FCurrent = 0;
    QDir().mkpath(FFolder);
    SetBatchButtons(true);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    StartFetcher();
}

void TDndDialog::SetBatchButtons(bool running)
{
    // Pause can be pressed only while a batch runs, and the other buttons only while none does.
    // The list stays enabled either way, so rows can still be chosen for preview.
    Button5->setEnabled(running);
    for (QPushButton* b : {Button4, Button3, Button2, Button1})
        b->setEnabled(!running);
    ListView1->setEnabled(true);
}

void TDndDialog::StartFetcher()
{
    const TFlashItem& item = FBatch[size_t(FCurrent)];
    QTreeWidgetItem* row = ListView1->topLevelItem(item.Index);
    // The row's size and progress cells are cleared before its fetch, so a repeated batch starts
    // from blank cells.
    row->setText(ColSize, QString());
    row->setText(ColCompleted, QString());
    QString name = MovieFileName(item.URL);
    auto* fetcher = new THttpGetThread(FFolder, item.Index, item.URL, name, ConnectionSettings());
    // Downloading the same address again replaces its earlier copy; another address of the
    // same name gets a numbered file.
    if (!name.isEmpty())
        fetcher->ReplaceExisting = FileOriginUrl(FFolder + name) == item.URL;
    fetcher->ShowRowSize = [this](int r, int64_t bytes) { ShowRowSize(r, bytes); };
    fetcher->ShowRowProgress = [this](int r, int percent) { ShowRowProgress(r, percent); };
    // The handler captures the dialog unguarded, which relies on closeEvent keeping the dialog
    // open while FFetcher is set. A failure shows its message in the Completed column, and the
    // tooltip holds the saved file name or the message. FFetcher is cleared before NextDownload so
    // that a close from there goes through.
    fetcher->OnTerminate = [this](TThread* t) {
        auto* f = static_cast<THttpGetThread*>(t);
        if (QTreeWidgetItem* done = ListView1->topLevelItem(f->FRow)) {
            if (!f->Result.Ok)
                done->setText(ColCompleted, f->Result.Message.trimmed());
            done->setToolTip(ColCompleted, f->Result.Ok ? f->Result.FileName : f->Result.Message.trimmed());
        }
        FFetcher = nullptr;
        NextDownload();
    };
    FFetcher = fetcher;
    fetcher->Start();
}

void TDndDialog::ShowRowSize(int row, qint64 bytes)
{
    if (QTreeWidgetItem* item = ListView1->topLevelItem(row))
        item->setText(ColSize, SizeText(bytes));
}

void TDndDialog::ShowRowProgress(int row, int percent)
{
    if (QTreeWidgetItem* item = ListView1->topLevelItem(row))
        item->setText(ColCompleted, QStringLiteral("%1%").arg(percent));
}

void TDndDialog::NextDownload()
{
    // The finished row is scrolled into view before moving on.
    if (QTreeWidgetItem* item = ListView1->topLevelItem(FBatch[size_t(FCurrent)].Index))
        ListView1->scrollToItem(item);
    ++FCurrent;
    // A stop request ends the batch after the current fetch; the history row is still written.
    if (FCurrent < int(FBatch.size()) && !FCloseAfterBatch) {
        StartFetcher();
        return;
    }
    if (FLibrary) {
        try {
            TADOQuery query(*FLibrary);
            AddDownloadHistory(query, FSiteURL, FTitle, FDateText, FFolder);
        } catch (const std::exception& e) {
            QMessageBox::critical(this, QString(), QString::fromUtf8(e.what()));
        }
    }
    // The panel counts the rows of the batch, whatever the result of each.
    StatusBar1->SetPanelText(PanelDownloaded, QStringLiteral("  Downloaded: %1").arg(FBatch.size()));
    QApplication::restoreOverrideCursor();
    // The Pause button returns to its running state even if the batch ended while suspended.
    Button5->setProperty("tag", 0);
    Button5->setText(QStringLiteral("&Pause"));
    SetBatchButtons(false);
    emit BatchFinished();
    // FFetcher is null by now, so this close passes closeEvent.
    if (FCloseAfterBatch)
        close();
}

void TDndDialog::PauseClick()
{
    if (!FFetcher)
        return;
    // The tag property holds the button's state, 0 for running and 1 for suspended, and the thread
    // is suspended or resumed to match.
    if (Button5->property("tag").toInt() == 0) {
        Button5->setProperty("tag", 1);
        Button5->setText(QStringLiteral("&Resume"));
        FFetcher->Suspend();
    } else {
        Button5->setProperty("tag", 0);
        Button5->setText(QStringLiteral("&Pause"));
        FFetcher->Resume();
    }
}

void TDndDialog::closeEvent(QCloseEvent* event)
{
    // The running fetcher and its end handler use this dialog: stop it and close when it ends.
    if (FFetcher) {
        // While a fetch runs the close is refused. A close after Stop was requested waits quietly,
        // and a Yes answer stops the fetcher so that NextDownload closes the dialog when it ends.
        event->ignore();
        if (FCloseAfterBatch)
            return;
        if (QMessageBox::question(this, QStringLiteral("Download Flash"),
                                  QStringLiteral("A download is running. Stop it and close?")) == QMessageBox::Yes) {
            FCloseAfterBatch = true;
            FFetcher->Stop();
        }
        return;
    }
    // The placeholder replaces any preview movie. The folder is opened only if a batch was
    // started, and any exception from the hook is swallowed so the close goes on.
    flash1->setMovie(MoviePlaceholder);
    if (FDownloaded && !FFolder.isEmpty() && OnOpenFolder) {
        try {
            OnOpenFolder(FFolder);
        } catch (...) {
        }
    }
    QDialog::closeEvent(event);
}
