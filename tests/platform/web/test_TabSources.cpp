/*
 * Checks the tab sources that list a browser's open pages. TDevToolsTabSource reads a JSON list
 * from a local debugging port, and TFirefoxTabSource reads a compressed session file under a
 * profiles root. OpenPageAddresses merges the given sources in the order passed. MozLz4 builds
 * such a session file from plain JSON, so the reader is fed both valid and deliberately damaged
 * files. Damaged, missing or unreachable input is expected to give an empty result.
 */
#include "platform/web/TabSources.h"
#include "tests/platform/web/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace {

// Tabs keeps only entries of type "page", five here, with chrome: and file: addresses still
// included. OpenPageAddresses then keeps only http and https addresses, in source order, with
// duplicates and letter case kept. It drops the fake source's folder path.
TEST(TabSources, DevToolsListTakesWebPagesInOrderWithDuplicates)
{
    LocalHttpServer server;
    server.On("/json/list", [](auto&) {
        return LocalHttpServer::Ok(R"([
          {"type":"page","url":"https://host/a.htm","title":"A"},
          {"type":"service_worker","url":"https://host/sw.js","title":""},
          {"type":"page","url":"chrome://newtab/","title":"New Tab"},
          {"type":"page","url":"HTTP://HOST/","title":"Upper"},
          {"type":"page","url":"file:///home/u/m.swf","title":"local"},
          {"type":"page","url":"https://host/a.htm","title":"A again"}])", "application/json");
    });
    TDevToolsTabSource chromium(server.Port());
    std::vector<TBrowserTab> tabs = chromium.Tabs();
    ASSERT_EQ(tabs.size(), 5u);
    EXPECT_EQ(tabs[0].Title, "A");
    TFakeTabSource fake;
    fake.FTabs = {{"http://other/x.htm", "X"}, {"C:/Movies", "folder"}};
    EXPECT_EQ(OpenPageAddresses({&chromium, &fake}),
              (QStringList{"https://host/a.htm", "HTTP://HOST/", "https://host/a.htm", "http://other/x.htm"}));
}

TEST(TabSources, NoBrowserAndDamagedAnswersGiveNothing)
{
    LocalHttpServer server;
    // A truncated JSON array, an object where an array is expected, and a port with no listener
    // each give no tabs.
    server.On("/json/list", [](auto&) { return LocalHttpServer::Ok("[{\"type\":\"page\",\"url\":", "application/json"); });
    EXPECT_TRUE(TDevToolsTabSource(server.Port()).Tabs().empty());
    EXPECT_TRUE(TDevToolsTabSource::ParseList("{\"url\":\"http://x/\"}").empty());
    EXPECT_TRUE(TDevToolsTabSource(1).Tabs().empty());   // nothing listens on port 1
}

}  // namespace

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <lz4.h>

namespace {

// The layout ReadMozLz4 is tested against: an eight-byte magic, the uncompressed size as four
// little-endian bytes, then one raw LZ4 block cut to its compressed length.
QByteArray MozLz4(const QByteArray& json)
{
    QByteArray out("mozLz40", 8);
    const quint32 n = quint32(json.size());
    for (int i = 0; i < 4; ++i)
        out.append(char((n >> (8 * i)) & 0xff));
    QByteArray block(LZ4_compressBound(int(json.size())), '\0');
    int size = LZ4_compress_default(json.constData(), block.data(), int(json.size()), int(block.size()));
    return out + block.left(size);
}

TEST(TabSources, FirefoxSessionStoreInWindowOrder)
{
    const QByteArray session = R"({"windows":[
      {"tabs":[{"entries":[{"url":"http://a/1.htm","title":"one"},{"url":"https://a/2.htm","title":"two"}],"index":2},
               {"entries":[{"url":"about:blank"}],"index":1}]},
      {"tabs":[{"entries":[{"url":"http://b/x.htm","title":"x"}],"index":7},{"entries":[]}]}],
      "_closedWindows":[{"tabs":[{"entries":[{"url":"http://closed/"}],"index":1}]}]})";
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.path() + "/abc.default/sessionstore-backups"));
    QFile f(root.path() + "/abc.default/sessionstore-backups/recovery.jsonlz4");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(MozLz4(session));
    f.close();
    TFirefoxTabSource firefox(root.path());
    EXPECT_EQ(OpenPageAddresses({&firefox}), (QStringList{"https://a/2.htm", "http://b/x.htm"}));
}

TEST(TabSources, DamagedSessionFilesGiveNothing)
{
    QByteArray good = MozLz4(R"({"windows":[]})");
    QByteArray wrongMagic = good;
    wrongMagic[3] = 'X';
    QByteArray hugeSize = good;
    // Byte 11 is the highest byte of the recorded size, so 0x7f declares more than two billion
    // bytes, and the reader must return nothing.
    hugeSize[11] = char(0x7f);
    QByteArray truncated = good.left(good.size() - 3);
    // Garbage keeps the twelve-byte header but follows it with 0xff bytes; the last case is the
    // magic alone, with no size.
    QByteArray garbage = good.left(12) + QByteArray(200, '\xff');
    for (const QByteArray& file : {wrongMagic, hugeSize, truncated, garbage, QByteArray("mozLz40")})
        EXPECT_TRUE(TFirefoxTabSource::ReadMozLz4(file).isEmpty());
    EXPECT_EQ(TFirefoxTabSource::ReadMozLz4(good), R"({"windows":[]})");
    EXPECT_TRUE(TFirefoxTabSource::ParseSession("not json").empty());
    EXPECT_TRUE(TFirefoxTabSource("/nonexistent/profiles").Tabs().empty());
}

}  // namespace
