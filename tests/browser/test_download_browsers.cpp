// The Download Flash dialog end to end against real programs: a headless Chromium showing
// pages of a local server, read live over DevTools, and the movies fetched through tinyproxy
// with basic authentication. Skips with the reason where Chromium or tinyproxy cannot start.
#include "browser/Databases.h"
#include "browser/options/Settings.h"
#include "browser/web/DownloadDlg.h"
#include "database/Definitions.h"
#include "platform/db/ADOQuery.h"
#include "platform/web/LiveDocument.h"
#include "platform/web/TabSources.h"
#include "tests/platform/web/LocalHttpServer.h"
#include "tests/platform/web/RealBrowsers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <mutex>

namespace {

const std::string FlashObject = "<object classid='clsid:D27CDB6E-AE6D-11CF-96B8-444553540000'>";

// A page with an object, the same movie again as an embed in other case, another embed, and
// one embed its script adds (only the live document has that one).
const std::string GamesPage = "<html><head><title>Games</title></head><body>" + FlashObject +
                              "<param name='movie' value='intro.swf'></object>"
                              "<embed src='Intro.swf'><embed src='game.swf'>"
                              "<script>var e = document.createElement('embed'); e.src = 'added.swf';"
                              "document.body.appendChild(e);</script></body></html>";
const std::string FramesPage = "<html><head><title>Frames</title></head>"
                               "<frameset cols='50%,50%'><frame src='left.html'><frame src='right.html'></frameset></html>";
const std::string LeftFrame = "<html><body><embed src='left.swf'></body></html>";
const std::string RightFrame = "<html><body>" + FlashObject +
                               "<param name='movie' value='right.swf'></object>"
                               "<script>var e = document.createElement('embed'); e.src = 'late.swf';"
                               "document.body.appendChild(e);</script></body></html>";

struct MovieRequest {
    std::string Path, Headers;
};

class DownloadFromBrowsers : public testing::Test {
protected:
    LocalHttpServer server;
    QTemporaryDir dir;
    TADOConnection connection;
    std::mutex mutex;
    std::vector<MovieRequest> movieRequests;   // those that came with the right credentials

    void SetUp() override
    {
        OpenDatabase(connection, dir.path() + "/mv160.mdb", LibraryDatabaseDefinition());
        auto page = [](const std::string& html) { return [html](auto&) { return LocalHttpServer::Ok(html, "text/html"); }; };
        server.On("/site/games.html", page(GamesPage));
        server.On("/site/frames.html", page(FramesPage));
        server.On("/site/left.html", page(LeftFrame));
        server.On("/site/right.html", page(RightFrame));
        for (const char* name : {"intro", "game", "added", "left", "right", "late"}) {
            const std::string path = std::string("/site/") + name + ".swf";
            const std::string body = "FWS movie " + std::string(name);
            server.On(path, [this, path, body](const LocalHttpServer::Request& r) {
                // "user:secret"
                if (r.Headers.find("Authorization: Basic dXNlcjpzZWNyZXQ=") == std::string::npos)
                    return std::string("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"movies\"\r\n"
                                       "Content-Length: 0\r\nConnection: close\r\n\r\n");
                std::lock_guard<std::mutex> lock(mutex);
                movieRequests.push_back({path, r.Headers});
                return LocalHttpServer::Ok(body);
            });
        }
    }

    // The dialog the test closed goes at the next turn of the event loop, with its preview folder.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString Url(const std::string& path) const { return QString::fromStdString(server.Url(path)); }
};

TEST_F(DownloadFromBrowsers, ChromiumPagesReadLiveAndFetchedThroughAProxy)
{
    realweb::TinyProxy proxy;
    realweb::HeadlessChromium chromium;
    QString why;
    if (!proxy.Start(why))
        GTEST_SKIP() << why.toStdString();
    const QString games = Url("/site/games.html"), frames = Url("/site/frames.html");
    if (!chromium.Start({games, frames}, why))
        GTEST_SKIP() << why.toStdString();

    // Wait until both pages and both frames have loaded in the browser.
    TDevToolsTabSource devtools(chromium.Port);
    std::vector<TBrowserTab> tabs;
    ASSERT_TRUE(realweb::WaitUntil(
        [&] {
            tabs = devtools.Tabs();
            int loaded = 0;
            for (const TBrowserTab& t : tabs)
                loaded += (t.Title == "Games" || t.Title == "Frames") ? 1 : 0;
            return loaded == 2 && LiveDocumentsOf(frames, tabs, 2000).size() == 3;
        },
        30000))
        << chromium.Output().toStdString();

    // The lister sees the browser's pages (and only them: the test's own HOME has no Firefox).
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("MOVISCOPE_DEVTOOLS_PORT", QByteArray::number(chromium.Port));

    Settings.DownloadPath = dir.path() + "/Download/";
    Settings.ProxyServer = "127.0.0.1";
    Settings.ProxyPort = QString::number(proxy.Port);
    Settings.BypassLocal = false;   // the test server is local, the proxy must still be used
    Settings.UserName = "user";
    Settings.Password = "secret";

    auto* dialog = new TDndDialog(nullptr, &connection);
    dialog->Today = QDate(2004, 11, 24);
    dialog->OnOpenFolder = [](const QString&) {};
    QSignalSpy listed(dialog, &TDndDialog::ListerFinished);
    dialog->StartLister();
    ASSERT_TRUE(listed.wait(15000));
    auto* combo = dialog->findChild<QComboBox*>("ComboBoxEx1");
    QStringList listedPages;
    for (int i = 0; i < combo->count(); ++i)
        listedPages << combo->itemText(i);
    listedPages.sort();
    EXPECT_EQ(listedPages, (QStringList{frames, games}));

    auto* list = dialog->findChild<QTreeWidget*>("ListView1");
    auto scanAndDownload = [&](const QString& page) {
        combo->setEditText(page);
        QSignalSpy scanned(dialog, &TDndDialog::ScanFinished);
        dialog->Go();
        EXPECT_TRUE(scanned.wait(20000));
        QStringList movies;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            movies << list->topLevelItem(i)->text(1);
            list->topLevelItem(i)->setCheckState(0, Qt::Checked);
        }
        QSignalSpy done(dialog, &TDndDialog::BatchFinished);
        dialog->Download();
        EXPECT_TRUE(done.wait(30000));
        return movies;
    };

    // Objects, then embeds, each address once; the embed the page's script added is there.
    EXPECT_EQ(scanAndDownload(games), (QStringList{Url("/site/intro.swf"), Url("/site/game.swf"), Url("/site/added.swf")}));
    const QString folder = dir.path() + "/Download/2004-11-24/127.0.0.1_" + QString::number(server.Port()) + "/site/";
    EXPECT_EQ(dialog->Folder(), folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"added.swf", "game.swf", "intro.swf"}));
    QFile game(folder + "game.swf");
    ASSERT_TRUE(game.open(QIODevice::ReadOnly));
    EXPECT_EQ(game.readAll(), "FWS movie game");

    // The frames, depth first, each read live from the browser.
    EXPECT_EQ(scanAndDownload(frames), (QStringList{Url("/site/left.swf"), Url("/site/right.swf"), Url("/site/late.swf")}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"added.swf", "game.swf", "intro.swf", "late.swf", "left.swf", "right.swf"}));

    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(movieRequests.size(), 6u);
        for (const MovieRequest& r : movieRequests)
            EXPECT_NE(r.Headers.find("tinyproxy"), std::string::npos) << r.Path << " did not come through the proxy";
    }

    // One history row a page and day, in the library database.
    QSqlQuery q(connection.Database());
    ASSERT_TRUE(q.exec("SELECT URL, TITLE, DATE, FLASH_PATH FROM WEB_TABLE ORDER BY rowid"));
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join('|');
    EXPECT_EQ(rows, (QStringList{games + "|Games|2004-11-24|" + folder, frames + "|Frames|2004-11-24|" + folder}))
        << rows.join('\n').toStdString();

    dialog->close();
    qputenv("HOME", oldHome);
    qunsetenv("MOVISCOPE_DEVTOOLS_PORT");
}

}  // namespace
