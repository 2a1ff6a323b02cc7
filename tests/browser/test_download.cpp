// The Download Flash dialog against a local web server, and what it leaves in the library.
#include "browser/Databases.h"
#include "browser/options/Settings.h"
#include "browser/web/DownloadDlg.h"
#include "browser/web/DownloadHistory.h"
#include "database/Definitions.h"
#include "platform/db/ADOQuery.h"
#include "tests/platform/web/LocalHttpServer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "platform/vcl/StatusBar.h"
#include "text_fits.h"

#include <memory>

namespace {

// Reads WEB_TABLE in insertion order (rowid), each row as "URL|TITLE|DATE|FLASH_PATH".
QStringList HistoryRows(TADOConnection& c)
{
    QSqlQuery q(c.Database());
    EXPECT_TRUE(q.exec("SELECT URL, TITLE, DATE, FLASH_PATH FROM WEB_TABLE ORDER BY rowid"));
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join('|');
    return rows;
}

// AddDownloadHistory adds a row only for a new page-and-day pair and returns whether it did. The
// second call is refused, and its title and folder are not stored; the next day adds a row.
TEST(DownloadHistory, OneRowPerPageAndDay)
{
    QTemporaryDir dir;
    TADOConnection connection;
    OpenDatabase(connection, dir.path() + "/mv160.mdb", LibraryDatabaseDefinition());
    TADOQuery query(connection);
    const QString quoted = "http://www.h.tld/a\"b.htm";   // a quote is a plain character
    EXPECT_TRUE(AddDownloadHistory(query, quoted, "T", "2004-11-24", "/dl/2004-11-24/www.h.tld/"));
    EXPECT_FALSE(AddDownloadHistory(query, quoted, "T2", "2004-11-24", "/dl/x/"));
    EXPECT_TRUE(AddDownloadHistory(query, quoted, "T", "2004-11-25", "/dl/2004-11-25/www.h.tld/"));
    EXPECT_EQ(HistoryRows(connection), (QStringList{quoted + "|T|2004-11-24|/dl/2004-11-24/www.h.tld/",
                                                    quoted + "|T|2004-11-25|/dl/2004-11-25/www.h.tld/"}));
}

// Bytes become KB with halves rounded to even. 512 → 0, 513 → 1, 1536 (1.5) → 2, 2560 (2.5) → 2,
// 3584 (3.5) → 4, and 50 << 20 = 52428800 → 51200.
TEST(DownloadHistory, SizeText)
{
    struct Case {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 KB"}, {512, "0 KB"}, {513, "1 KB"}, {1536, "2 KB"}, {2560, "2 KB"}, {3584, "4 KB"},
                 {50LL << 20, "51200 KB"}};
    for (const Case& c : cases)
        EXPECT_EQ(SizeText(c.bytes).toStdString(), c.text) << c.bytes;
    EXPECT_EQ(DateText(QDate(2004, 11, 24)), "2004-11-24");
}

class DownloadDialogTest : public testing::Test {
protected:
    LocalHttpServer server;
    QTemporaryDir dir;
    TADOConnection connection;
    TDndDialog* dialog = nullptr;
    QStringList opened;

    // Clears the proxy and login settings and puts downloads under the temporary folder. The page
    // names intro.swf twice (param and embed, differing in case), game.swf with a query string,
    // gone.swf (no route) and a gif. The tests expect three rows: intro once, game, gone.
    void SetUp() override
    {
        OpenDatabase(connection, dir.path() + "/mv160.mdb", LibraryDatabaseDefinition());
        Settings.DownloadPath = dir.path() + "/Download/";
        Settings.ProxyServer.clear();
        Settings.ProxyPort.clear();
        Settings.UserName.clear();
        Settings.Password.clear();
        server.On("/site/index.htm", [](auto&) {
            return LocalHttpServer::Ok("<title>Games</title><object classid='clsid:D27CDB6E-AE6D-11CF-96B8-444553540000'>"
                                       "<param name='movie' value='intro.swf'></object>"
                                       "<embed src='Intro.swf'><embed src='/top/game.swf?v=2'><embed src='gone.swf'>"
                                       "<embed src='banner.gif'>",
                                       "text/html");
        });
        server.On("/site/intro.swf", [](auto&) { return LocalHttpServer::Ok(std::string(3000, 'i')); });
        server.On("/top/game.swf", [](auto&) { return LocalHttpServer::Ok(std::string(70000, 'g')); });
        dialog = new TDndDialog(nullptr, &connection);
        // A fixed day keeps folder names and history dates equal on every run.
        dialog->Today = QDate(2004, 11, 24);
        dialog->OnOpenFolder = [this](const QString& f) { opened << f; };
        QString page = Url("/site/index.htm");
        // The lister offers an unrelated address and the local page.
        dialog->WebLister = [page] { return QStringList{"http://elsewhere/a.htm", page}; };
    }
    // Deletes a dialog the test still owns. Tests that close their dialog set the pointer to null
    // and leave the deletion to the flush below.
    void TearDown() override
    {
        if (dialog)
            delete dialog;
        // a dialog closed by the test goes at the next turn of the event loop, with its preview folder
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString Url(const std::string& path) const { return QString::fromStdString(server.Url(path)); }
    QTreeWidget* List() { return dialog->findChild<QTreeWidget*>("ListView1"); }
    QString Panel(int i) { return dialog->findChild<TStatusBar*>("StatusBar1")->PanelText(i); }
    QPushButton* Button(const char* name) { return dialog->findChild<QPushButton*>(name); }
    void ListAndScan()
    {
        // Waits up to 5 s for listing, then up to 10 s for the scan started by Go.
        QSignalSpy listed(dialog, &TDndDialog::ListerFinished);
        dialog->StartLister();
        ASSERT_TRUE(listed.wait(5000));
        QSignalSpy scanned(dialog, &TDndDialog::ScanFinished);
        dialog->Go();
        ASSERT_TRUE(scanned.wait(10000));
    }
};

TEST_F(DownloadDialogTest, ListsScansAndDownloadsTheCheckedMovies)
{
    ListAndScan();
    EXPECT_EQ(dialog->windowTitle(), "Download - Games");
    QTreeWidget* list = List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "intro");
    EXPECT_EQ(list->topLevelItem(0)->text(1), Url("/site/intro.swf"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), Url("/top/game.swf?v=2"));
    EXPECT_EQ(list->topLevelItem(2)->text(1), Url("/site/gone.swf"));
    // gone.swf is listed although the server has no route for it.
    EXPECT_EQ(Panel(0), "  All: 3");
    // 127.0.0.1 has three dots: no "www." is put before it
    EXPECT_EQ(dialog->Folder(), dir.path() + "/Download/2004-11-24/127.0.0.1_" + QString::number(server.Port()) + "/site/");

    // With nothing checked no batch starts.
    dialog->Download();   // nothing checked
    EXPECT_FALSE(dialog->Busy());

    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(Panel(1), "  Selected: 2");
    // Button3 clears every check and Button4 checks every row, as the Selected counts show.
    Button("Button3")->click();
    EXPECT_EQ(Panel(1), "  Selected: 0");
    Button("Button4")->click();
    EXPECT_EQ(Panel(1), "  Selected: 3");

    QSignalSpy done(dialog, &TDndDialog::BatchFinished);
    dialog->Download();
    EXPECT_TRUE(dialog->Busy());
    // While busy, Button5 (pause) is enabled and Button1 is disabled.
    EXPECT_TRUE(Button("Button5")->isEnabled());
    EXPECT_FALSE(Button("Button1")->isEnabled());
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(list->topLevelItem(0)->text(2), "3 KB");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "100%");
    // 3000 bytes shows as 3 KB and 70000 as 68 KB, the rounded value of 68.36.
    EXPECT_EQ(list->topLevelItem(1)->text(2), "68 KB");
    EXPECT_EQ(list->topLevelItem(2)->text(3), "404 Not Found");
    // The count includes the 404 row, yet only two files are written.
    EXPECT_EQ(Panel(2), "  Downloaded: 3");
    EXPECT_EQ(QDir(dialog->Folder()).entryList(QDir::Files | QDir::Hidden), (QStringList{"game.swf", "intro.swf"}));
    EXPECT_EQ(QFile(dialog->Folder() + "game.swf").size(), 70000);
    EXPECT_TRUE(Button("Button1")->isEnabled());

    // the same page again: the same addresses replace their files, one history row for the day
    dialog->Download();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(QDir(dialog->Folder()).entryList(QDir::Files), (QStringList{"game.swf", "intro.swf"}));
    EXPECT_EQ(HistoryRows(connection), QStringList{dialog->SiteUrl() + "|Games|2004-11-24|" + dialog->Folder()});

    QString folder = dialog->Folder();
    dialog->close();
    dialog = nullptr;   // deletes itself on close
    // Closing hands the download folder to OnOpenFolder once.
    EXPECT_EQ(opened, QStringList{folder});
}

// A 17-byte file from elsewhere already holds the name. The download goes to "intro (2).swf" and
// the existing file is kept.
TEST_F(DownloadDialogTest, AnotherAddressOfTheSameNameIsNumbered)
{
    ListAndScan();
    QDir().mkpath(dialog->Folder());
    QFile other(dialog->Folder() + "intro.swf");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("from another page");
    other.close();
    List()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    QSignalSpy done(dialog, &TDndDialog::BatchFinished);
    dialog->Download();
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(QFile(dialog->Folder() + "intro.swf").size(), 17);
    EXPECT_EQ(QFile(dialog->Folder() + "intro (2).swf").size(), 3000);
}

TEST_F(DownloadDialogTest, EveryCaptionAndStatusPanelShowsWholeAtLargerFonts)
{
    // The fixture's dialog is dropped. Each font size, default, 12 and 16 points, gets a fresh
    // dialog with no connection, owned by unique_ptr since delete-on-close is off. A long count in
    // panel 2 tests the widest text.
    delete dialog;
    dialog = nullptr;
    for (int points : {0, 12, 16}) {
        SCOPED_TRACE(points);
        // Declared before dlg, so the font setting outlives the dialog of each iteration.
        std::unique_ptr<TAppFontSize> font;
        if (points)
            font = std::make_unique<TAppFontSize>(points);
        auto dlg = std::make_unique<TDndDialog>(nullptr, nullptr);
        dlg->WebLister = [] { return QStringList{}; };
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        dlg->show();
        auto* bar = dlg->findChild<TStatusBar*>("StatusBar1");
        bar->SetPanelText(2, "  Downloaded: 12345");
        QApplication::processEvents();
        EXPECT_TRUE(TextsThatDoNotFit(dlg.get()).isEmpty()) << TextsThatDoNotFit(dlg.get()).join("; ").toStdString();
        // The bar lies inside the dialog, under everything else, and every panel inside the bar.
        EXPECT_TRUE(dlg->rect().contains(bar->geometry()));
        EXPECT_GE(bar->y(), dlg->findChild<QWidget*>("Panel3")->geometry().bottom());
        for (int i = 0; i < bar->PanelCount(); ++i)
            EXPECT_TRUE(bar->rect().contains(bar->PanelRect(i))) << "panel " << i;
        dlg->hide();
    }
}

// Answers the next message box with the given button once it shows.
void AnswerNextMessageBox(QMessageBox::StandardButton answer, QString* text)
{
    // Retries every 50 ms until a QMessageBox is the active modal widget, then copies its text and
    // clicks the answer. The modal loop of close() runs these timers.
    QTimer::singleShot(50, [answer, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            AnswerNextMessageBox(answer, text);
            return;
        }
        *text = box->text();
        box->button(answer)->click();
    });
}

TEST_F(DownloadDialogTest, PauseHoldsTheTransferAndResumeFinishesIt)
{
    // The 400000-byte movie below arrives in slow pieces, so there is time to pause mid-transfer.
    server.Trickle(16 << 10, 30);   // the movie below takes about 750 ms
    server.On("/top/game.swf", [](auto&) { return LocalHttpServer::Ok(std::string(400000, 'g')); });
    ListAndScan();
    List()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QSignalSpy done(dialog, &TDndDialog::BatchFinished);
    dialog->Download();
    QTreeWidgetItem* row = List()->topLevelItem(1);
    // Pauses only after progress above 0%. The 300 ms wait lets data already on its way land; the
    // percentage must then hold for 700 ms with no BatchFinished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->text(3).endsWith('%') && row->text(3) != "0%"; }, 10000));
    Button("Button5")->click();
    EXPECT_EQ(Button("Button5")->text(), "&Resume");
    QTest::qWait(300);   // what was on its way when the pause came still lands
    const QString held = row->text(3);
    QTest::qWait(700);
    EXPECT_EQ(row->text(3), held);
    EXPECT_NE(held, "100%");
    EXPECT_EQ(done.count(), 0);
    Button("Button5")->click();
    EXPECT_EQ(Button("Button5")->text(), "&Pause");
    ASSERT_TRUE(done.wait(20000));
    EXPECT_EQ(row->text(3), "100%");
    EXPECT_EQ(QFile(dialog->Folder() + "game.swf").size(), 400000);
}

TEST_F(DownloadDialogTest, CloseDuringABatchAsksAndStopsCleanly)
{
    // intro.swf arrives quickly while game.swf trickles, so closing finds the batch running.
    server.Trickle(8 << 10, 40);
    server.On("/top/game.swf", [](auto&) { return LocalHttpServer::Ok(std::string(400000, 'g')); });
    ListAndScan();
    List()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    List()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QPointer<TDndDialog> alive(dialog);
    dialog->Download();
    QTreeWidgetItem* row = List()->topLevelItem(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->text(3).endsWith('%') && row->text(3) != "0%"; }, 10000));

    // "No": the batch goes on.
    QString asked;
    AnswerNextMessageBox(QMessageBox::No, &asked);
    dialog->close();
    EXPECT_EQ(asked, "A download is running. Stop it and close?");
    EXPECT_TRUE(alive);
    EXPECT_TRUE(dialog->Busy());

    // "Yes": the transfer stops, no half file is left, and the dialog goes once the fetcher has ended.
    AnswerNextMessageBox(QMessageBox::Yes, &asked);
    dialog->close();
    // The dialog deletes itself once the fetcher ends; the QPointer turns null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 10000));
    dialog = nullptr;
    const QString folder = dir.path() + "/Download/2004-11-24/127.0.0.1_" + QString::number(server.Port()) + "/site/";
    // The folder is built by hand because the dialog is gone. Only the finished intro.swf remains,
    // with no partial game.swf.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"intro.swf"});
    EXPECT_EQ(opened, QStringList{folder});
}

TEST_F(DownloadDialogTest, EmptyAddressAndEmptyPageChangeNothing)
{
    dialog->WebLister = [] { return QStringList{}; };
    QSignalSpy listed(dialog, &TDndDialog::ListerFinished);
    dialog->StartLister();
    ASSERT_TRUE(listed.wait(5000));
    QSignalSpy scanned(dialog, &TDndDialog::ScanFinished);
    // With no listed pages Go has no address: no ScanFinished comes within 300 ms and the title
    // stays.
    dialog->Go();
    EXPECT_FALSE(scanned.wait(300));
    EXPECT_EQ(dialog->windowTitle(), "Download Flash");

    auto* combo = dialog->findChild<QComboBox*>("ComboBoxEx1");
    combo->setEditText(Url("/no/page.htm"));
    // A typed address the server answers with 404 scans to an empty list titled "UnTitled".
    dialog->Go();
    ASSERT_TRUE(scanned.wait(10000));
    EXPECT_EQ(dialog->windowTitle(), "Download - UnTitled");
    EXPECT_EQ(Panel(0), "  All: 0");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

}  // namespace
