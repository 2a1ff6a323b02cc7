/*
 * Tests THttpGet against a LocalHttpServer that each test gets fresh on a loopback port, next to a
 * fresh temporary folder. Each test registers path handlers that return raw HTTP answers, then
 * calls FetchToFile or FetchToMemory. It checks the THttpResult fields, the callbacks that fired
 * and the files left in the folder. Together the tests cover saving, size and progress reports,
 * failed and cut transfers, cancelling, redirects, name numbering, a missing folder, basic
 * authentication and the choice between proxy and direct connection.
 */
#include "platform/web/HttpGet.h"
#include "tests/platform/web/LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList FilesIn(const QString& dir)
{
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // still fail the checks that the folder is empty.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class HttpGetTest : public testing::Test {
protected:
    // The server is a member, so its port and thread live exactly as long as one test; Folder()
    // ends in a slash because FetchToFile takes the folder and the file name apart.
    LocalHttpServer server;
    QTemporaryDir dir;
    QString Folder() const { return dir.path() + '/'; }
    QString Url(const std::string& path) const { return QString::fromStdString(server.Url(path)); }
};

TEST_F(HttpGetTest, SavesTheBodyAndReportsSizeAndProgress)
{
    std::string body(100000, 'x');
    server.On("/a/m.swf", [&](auto&) { return LocalHttpServer::Ok(body); });
    THttpGet get;
    std::vector<int64_t> sizes;
    std::vector<int> percents;
    get.OnSize = [&](int64_t n) { sizes.push_back(n); };
    get.OnProgress = [&](int p) { percents.push_back(p); };
    // The query does not stop the server matching the handler for "/a/m.swf", and the saved name
    // comes from the third argument, not from the address.
    THttpResult r = get.FetchToFile(Url("/a/m.swf?v=2"), Folder(), "m.swf", false);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(r.FileName, Folder() + "m.swf");
    EXPECT_EQ(Read(r.FileName), QByteArray::fromStdString(body));
    // The Content-Length of 100000 is reported once through OnSize; progress must end at exactly
    // 100 and never go down on the way there.
    EXPECT_EQ(sizes, std::vector<int64_t>{100000});
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"m.swf"});
    EXPECT_NE(server.LastHeaders().find("Accept: */*"), std::string::npos);
}

TEST_F(HttpGetTest, AnswerWithoutLengthIsSavedWithSizeZero)
{
    server.On("/m.swf", [](auto&) { return std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nFWS-body"); });
    THttpGet get;
    int64_t size = -1;
    get.OnSize = [&](int64_t n) { size = n; };
    THttpResult r = get.FetchToFile(Url("/m.swf"), Folder(), "m.swf", false);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    // With no Content-Length the reported size is 0, and everything up to the server closing the
    // connection is still saved as the body.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(Read(r.FileName), "FWS-body");
}

// Whatever goes wrong, nothing is left under the movie's name, nor a temporary file.
TEST_F(HttpGetTest, FailedTransfersLeaveNoFile)
{
    server.On("/cut.swf", [](auto&) {
        // The header promises 5000 bytes but only 1200 arrive before the close, so the transfer
        // must fail even though the status was 200.
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n") + std::string(1200, 'y');
    });
    server.On("/big.swf", [](auto&) { return LocalHttpServer::Ok(std::string(5000, 'z')); });
    server.On("/error.swf", [](auto&) {
        return std::string("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops");
    });
    // An empty message only requires some non-empty text, as for the cut transfer whose exact
    // wording is not checked.
    struct Case {
        const char* path;
        int64_t maxBytes;
        QString message;
    } cases[] = {
        {"/missing.swf", 1 << 20, "404 Not Found"},
        {"/error.swf", 1 << 20, "500 Internal Server Error"},
        {"/cut.swf", 1 << 20, ""},
        {"/big.swf", 1000, "The file is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        THttpGet get;
        // A limit of 1000 against the 5000-byte body gives "The file is too large"; 1 << 20, which
        // is 1048576, keeps the other cases under the limit.
        get.MaxBytes = c.maxBytes;
        THttpResult r = get.FetchToFile(Url(c.path), Folder(), "m.swf", false);
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(r.Message, c.message);
        }
        // The folder is checked after every case, so what one case leaves behind cannot hide in a
        // later one.
        EXPECT_TRUE(FilesIn(dir.path()).isEmpty()) << FilesIn(dir.path()).join(",").toStdString();
    }
    THttpResult r = THttpGet().FetchToFile(Url("/missing.swf"), Folder(), "m.swf", false);
    // An unregistered path gets the server's built-in 404, and Status carries that number.
    EXPECT_EQ(r.Status, 404);
}

TEST_F(HttpGetTest, CancelStopsAndLeavesNoFile)
{
    // The body is 4 << 20 = 4194304 bytes; the flag is set at the first chunk, so the transfer
    // must stop with fewer bytes received than that.
    server.On("/m.swf", [](auto&) { return LocalHttpServer::Ok(std::string(4 << 20, 'c')); });
    THttpGet get;
    std::atomic<bool> cancel{false};
    // Cancel points to a flag the test owns; OnChunk raises it from inside the transfer.
    get.Cancel = &cancel;
    get.OnChunk = [&] { cancel = true; };
    THttpResult r = get.FetchToFile(Url("/m.swf"), Folder(), "m.swf", false);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "Stopped");
    EXPECT_LT(r.Received, int64_t(4 << 20));
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST_F(HttpGetTest, FollowsRedirects)
{
    server.On("/old.swf", [&](auto&) {
        // The Location is a full address on the same server; the file is still saved as old.swf,
        // holding the body of the redirect's target.
        return "HTTP/1.1 302 Found\r\nLocation: " + server.Url("/new.swf") + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    });
    server.On("/new.swf", [](auto&) { return LocalHttpServer::Ok("moved"); });
    THttpResult r = THttpGet().FetchToFile(Url("/old.swf"), Folder(), "old.swf", false);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Read(Folder() + "old.swf"), "moved");
}

TEST_F(HttpGetTest, ExistingFileIsNumberedUnlessReplacing)
{
    server.On("/m.swf", [](auto&) { return LocalHttpServer::Ok("new"); });
    QFile old(Folder() + "m.swf");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    THttpResult r = THttpGet().FetchToFile(Url("/m.swf"), Folder(), "m.swf", false);
    ASSERT_TRUE(r.Ok);
    // The existing m.swf is kept unchanged, and the new body goes to the first free numbered name,
    // "m (2).swf".
    EXPECT_EQ(r.FileName, Folder() + "m (2).swf");
    EXPECT_EQ(Read(Folder() + "m.swf"), "old");
    EXPECT_EQ(Read(Folder() + "m (2).swf"), "new");
    // With replace set to true, the existing m.swf is overwritten instead of a numbered name being
    // chosen.
    r = THttpGet().FetchToFile(Url("/m.swf"), Folder(), "m.swf", true);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(Read(Folder() + "m.swf"), "new");
    // With m.swf and "m (2).swf" both present, the next free name is "m (3).swf"; UniqueFileName
    // returns the bare name without the folder.
    EXPECT_EQ(UniqueFileName(Folder(), "m.swf"), "m (3).swf");
}

TEST_F(HttpGetTest, MissingFolderWritesNothing)
{
    server.On("/m.swf", [](auto&) { return LocalHttpServer::Ok("x"); });
    // The folder is checked before any connection is made: the server counts no request at all.
    THttpResult r = THttpGet().FetchToFile(Url("/m.swf"), Folder() + "no/such/", "m.swf", false);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(HttpGetTest, BasicAuthentication)
{
    server.On("/m.swf", [](const LocalHttpServer::Request& q) {
        // "user:secret" in base 64
        if (q.Headers.find("Authorization: Basic dXNlcjpzZWNyZXQ=") != std::string::npos)
            return LocalHttpServer::Ok("private");
        return std::string("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"t\"\r\n"
                           "Content-Length: 0\r\nConnection: close\r\n\r\n");
    });
    TConnectionSettings good;
    good.UserName = "user";
    good.Password = "secret";
    // With the right user name and password the server answers 200 with the body; the wrong
    // password gets a fixed message of its own rather than the status text.
    THttpResult r = THttpGet(good).FetchToFile(Url("/m.swf"), Folder(), "m.swf", false);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Read(r.FileName), "private");

    TConnectionSettings bad = good;
    bad.Password = "wrong";
    r = THttpGet(bad).FetchToFile(Url("/m.swf"), Folder(), "n.swf", false);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, " Invalid username or filename, access denied");
    // With no credentials the 401 comes back only as its status text.
    r = THttpGet().FetchToFile(Url("/m.swf"), Folder(), "n.swf", false);
    EXPECT_EQ(r.Message, "401 Unauthorized");
    // Neither refused attempt left n.swf behind.
    EXPECT_FALSE(QFile::exists(Folder() + "n.swf"));
}

// The test server stands in for the proxy: a proxied request names the whole address.
TEST_F(HttpGetTest, ProxyWhenBothFieldsAreSetAndLocalBypass)
{
    // The .invalid domain never resolves, so this body can only arrive through the proxy at the
    // test server's port.
    server.On("http://movies.invalid/m.swf", [](auto&) { return LocalHttpServer::Ok("via proxy"); });
    server.On("/local.swf", [](auto&) { return LocalHttpServer::Ok("direct"); });
    TConnectionSettings s;
    s.ProxyServer = "127.0.0.1";
    s.ProxyPort = QString::number(server.Port());
    THttpResult r = THttpGet(s).FetchToFile("http://movies.invalid/m.swf", Folder(), "m.swf", false);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(Read(r.FileName), "via proxy");

    s.BypassLocal = true;
    s.ProxyPort = "1";   // nothing listens there: only a bypassed address can arrive
    r = THttpGet(s).FetchToFile(Url("/local.swf"), Folder(), "local.swf", false);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    r = THttpGet(s).FetchToFile("http://movies.invalid/m.swf", Folder(), "x.swf", false);
    // A non-local address still goes to the proxy at port 1, where the connection fails with this
    // message.
    EXPECT_EQ(r.Message, "Can not connect to server, please check proxy settings and try it again.");

    s.ProxyPort.clear();   // one field alone means no proxy
    r = THttpGet(s).FetchToFile(Url("/local.swf"), Folder(), "local2.swf", false);
    EXPECT_TRUE(r.Ok) << r.Message.toStdString();
}

TEST_F(HttpGetTest, FetchToMemory)
{
    server.On("/page.htm", [](auto&) { return LocalHttpServer::Ok("<html></html>", "text/html"); });
    QByteArray body;
    THttpResult r = THttpGet().FetchToMemory(Url("/page.htm"), body);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(body, "<html></html>");
    // A file: address is refused, and the body filled by the call before it is empty afterwards.
    r = THttpGet().FetchToMemory("file:///etc/passwd", body);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(body.isEmpty());
}

}  // namespace
