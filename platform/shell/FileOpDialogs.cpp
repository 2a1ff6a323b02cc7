// The Qt dialogs of the file operations: the delete confirmation, the question for an
// existing target, error boxes and the progress dialog of a copy or move.
#include "platform/shell/FileOperation.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A progress dialog for work that ends quickly would only flash.
constexpr int ShowProgressAfterMs = 400;

// Trailing slashes are dropped before the last component is taken, so "/home/a/docs/" gives
// "docs".
QString EntryName(const QString& path)
{
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

QString SizeText(int64_t bytes)
{
    // One decimal place, in the traditional units that count 1024 bytes to the kilobyte.
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString FileFacts(const QString& path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1, modified %2")
        .arg(SizeText(info.size()), QLocale::system().toString(info.lastModified(), QLocale::ShortFormat));
}

// Milliseconds are rounded up to whole seconds, and from a minute on rounded up to whole minutes.
// 61000 ms gives 61 s, then (61+59)/60 = 2 minutes. A negative value means no estimate yet.
QString TimeLeftText(int64_t ms)
{
    if (ms < 0)
        return QStringLiteral("Calculating the time left...");
    const int64_t seconds = (ms + 999) / 1000;
    if (seconds < 60)
        return QStringLiteral("About %1 second(s) left").arg(seconds);
    return QStringLiteral("About %1 minute(s) left").arg((seconds + 59) / 60);
}

// The dialog never closes itself: Cancel, Escape and the close button only set Cancelled. The
// operation reads that flag through CancelRequested, and EndProgress deletes the dialog.
class TProgressDialog : public QDialog {
public:
    TProgressDialog(const QString& title, QWidget* owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("FileOpProgress"));
        setWindowTitle(title);
        // Application modal, so the rest of the program cannot start other work while the event
        // loop stays live during the operation.
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        Current = new QLabel(this);
        Current->setObjectName(QStringLiteral("lblCurrent"));
        Bar = new QProgressBar(this);
        Bar->setObjectName(QStringLiteral("ProgressBar"));
        Bar->setAccessibleName(QStringLiteral("Progress"));
        // The bar runs in thousandths of the total bytes, which keeps its value within int for any
        // file size.
        Bar->setRange(0, 1000);
        Counts = new QLabel(this);
        Counts->setObjectName(QStringLiteral("lblCounts"));
        TimeLeft = new QLabel(this);
        TimeLeft->setObjectName(QStringLiteral("lblTimeLeft"));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        layout->addWidget(Current);
        layout->addWidget(Bar);
        layout->addWidget(Counts);
        layout->addWidget(TimeLeft);
        layout->addWidget(cancel, 0, Qt::AlignRight);
        connect(cancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
        setMinimumWidth(380);
    }
    // Overriding reject keeps Escape and the window's close button from hiding the dialog while
    // the work goes on.
    void reject() override { Cancelled = true; }

    QLabel* Current;
    QProgressBar* Bar;
    QLabel* Counts;
    QLabel* TimeLeft;
    bool Cancelled = false;
};

// The arrow over a question, while the caller shows the hourglass.
class TArrowCursor {
public:
    // Pushes the arrow onto Qt's override cursor stack and pops it on destruction, so the caller's
    // cursor returns however the question ends.
    TArrowCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~TArrowCursor() { QApplication::restoreOverrideCursor(); }
    TArrowCursor(const TArrowCursor&) = delete;
    TArrowCursor& operator=(const TArrowCursor&) = delete;
};

class TQtFileOpDialogs : public TFileOpDialogs {
public:
    bool ConfirmDelete(const QStringList& paths) override
    {
        TArrowCursor arrow;
        const QString text = paths.size() == 1
            ? QStringLiteral("Are you sure you want to move '%1' to the Trash?").arg(EntryName(paths.first()))
            : QStringLiteral("Are you sure you want to move these %1 items to the Trash?").arg(paths.size());
        // Yes is the default button.
        return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Confirm Delete"), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes;
    }

    TOverwriteAnswer AskOverwrite(const QString& existing, const QString& source) override
    {
        TArrowCursor arrow;
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm File Replace"),
                        QStringLiteral("This folder already contains a file named '%1'.\n\n"
                                       "Would you like to replace the existing file\n    %2\n\nwith this one?\n    %3")
                            .arg(EntryName(existing), FileFacts(existing), FileFacts(source)),
                        QMessageBox::NoButton, QApplication::activeWindow());
        box.setObjectName(QStringLiteral("ConfirmReplace"));
        QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::YesRole);
        QPushButton* replaceAll = box.addButton(QStringLiteral("Replace All"), QMessageBox::YesRole);
        QPushButton* skip = box.addButton(QStringLiteral("Skip"), QMessageBox::NoRole);
        QPushButton* skipAll = box.addButton(QStringLiteral("Skip All"), QMessageBox::NoRole);
        // The Cancel button, Escape and closing the box all fall through to
        // TOverwriteAnswer::Cancel, because clickedButton is then none of the four named buttons.
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(replace);
        box.exec();
        const QAbstractButton* clicked = box.clickedButton();
        if (clicked == replace)
            return TOverwriteAnswer::Replace;
        if (clicked == replaceAll)
            return TOverwriteAnswer::ReplaceAll;
        if (clicked == skip)
            return TOverwriteAnswer::Skip;
        if (clicked == skipAll)
            return TOverwriteAnswer::SkipAll;
        return TOverwriteAnswer::Cancel;
    }

    void ShowError(const QString& title, const QString& text) override
    {
        TArrowCursor arrow;
        QMessageBox::critical(QApplication::activeWindow(), title, text);
    }

    // Only notes the title and starts the clock; no dialog exists yet.
    void BeginProgress(const QString& title) override
    {
        FTitle = title;
        FClock.start();
        FDialog = nullptr;
    }

    // The dialog is created lazily on the first update that comes ShowProgressAfterMs or more
    // after BeginProgress. Earlier updates are dropped, so a quick operation never shows it.
    // Example bar value: 250 of 1000 bytes gives 250; with no bytes at all it stays 0.
    void UpdateProgress(const TFileOpProgress& p) override
    {
        if (!FDialog) {
            if (FClock.elapsed() < ShowProgressAfterMs)
                return;
            FDialog = new TProgressDialog(FTitle, QApplication::activeWindow());
            FDialog->show();
        }
        FDialog->Current->setText(p.Current);
        FDialog->Bar->setValue(p.BytesTotal > 0 ? int(1000 * p.BytesDone / p.BytesTotal) : 0);
        FDialog->Counts->setText(QStringLiteral("%1 of %2, %3 of %4 file(s)")
                                     .arg(SizeText(p.BytesDone), SizeText(p.BytesTotal))
                                     .arg(p.FilesDone)
                                     .arg(p.FilesTotal));
        FDialog->TimeLeft->setText(TimeLeftText(p.MsLeft));
    }

    // Always false before the dialog has been shown, so an operation cannot be cancelled during
    // its first 400 ms.
    bool CancelRequested() override { return FDialog && FDialog->Cancelled; }

    void EndProgress() override
    {
        // FDialog is a QPointer: if the dialog was already destroyed with its owner window it
        // reads as null, and deleting null does nothing.
        delete FDialog.data();
        FDialog = nullptr;
    }

private:
    QString FTitle;
    QElapsedTimer FClock;
    QPointer<TProgressDialog> FDialog;
};

}  // namespace

// Each call makes a new, independent set of dialogs with no progress dialog open.
std::shared_ptr<TFileOpDialogs> CreateQtFileOpDialogs()
{
    return std::make_shared<TQtFileOpDialogs>();
}
