// The Download Flash dialog: pick a page open in a web browser, list its movies, preview one,
// download the checked ones, one at a time, into the day's folder of the page's site, and
// record the page in the download history.
#pragma once

#include "platform/web/HttpGetThrd.h"
#include "platform/web/PageScanner.h"

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>
#include <vector>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TADOConnection;
class TShockwaveFlash;
class TStatusBar;

struct TFlashItem {
    QString URL;
    int Index = 0;
};

class TDndDialog : public QDialog {
    Q_OBJECT
public:
    // library: the library database (may be null); the rest are the dialog's ways out.
    TDndDialog(QWidget* parent, TADOConnection* library);
    ~TDndDialog() override;

    // Stand-ins for tests: where the open pages and the documents come from.
    std::function<QStringList()> WebLister;
    TDocumentFetcher DocumentFetcher;
    // Run when the dialog closes after a download, with its folder.
    std::function<void(const QString&)> OnOpenFolder;
    QDate Today;   // the day of the folders and the history; today when null

    void ShowRowSize(int row, qint64 bytes);
    void ShowRowProgress(int row, int percent);

    // For tests and the main window.
    bool Busy() const { return FFetcher != nullptr; }
    QString Folder() const { return FFolder; }
    QString SiteUrl() const { return FSiteURL; }

    void StartLister();         // as on activation and "&URL:"
    void Go();                  // "&Go"
    void Download();            // "&Download"
    void SelectAll(bool checked);

signals:
    void ScanFinished();
    void BatchFinished();
    void ListerFinished();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FillUrlList(const QStringList& addresses);
    void ShowMovies(const QString& title, const QString& location, QStringList movies);
    void StartFetcher();
    void NextDownload();
    void PauseClick();
    void UpdateSelectedCount();
    void Preview(const QString& url);
    void SetBatchButtons(bool running);

    TADOConnection* FLibrary;
    QComboBox* ComboBoxEx1;
    QPushButton *BitBtn1, *BitBtn2, *Button1, *Button2, *Button3, *Button4, *Button5;
    QTreeWidget* ListView1;
    TShockwaveFlash* flash1;
    TStatusBar* StatusBar1;

    int FAllCount = 0, FSelectedCount = 0, FCurrent = 0;
    QString FPageURL, FSiteURL, FTitle, FDateText, FFolder;
    QString FPreviewName = QStringLiteral("Unknown");
    bool FDownloaded = false;
    bool FCloseAfterBatch = false;
    std::vector<TFlashItem> FBatch;
    QPointer<THttpGetThread> FFetcher;
    bool FActivatedOnce = false;
    QTemporaryDir FPreviewDir;   // movies fetched for the preview
    int FPreviewCount = 0;
    QString FPreviewUrl;
};
