/*
 * Checks the page scanner on two levels. ParseHtmlDocument turns one HTML document into its movie
 * references, title, base href and frame sources. ScanPage then walks a page and its frames
 * through a TDocumentFetcher, resolves the references and merges them. Pages builds an in-memory
 * fetcher from an address map and can log each address asked, so tests check both the results and
 * the number and order of fetches. The last test runs the same scan against a local HTTP server
 * through HttpDocumentFetcher.
 */
#include "platform/web/PageScanner.h"
#include "platform/web/MovieListTrd.h"
#include "tests/platform/web/LocalHttpServer.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// The class id that ParseHtmlDocument accepts on an object; an object carrying a different class
// id is left out.
const char Flash[] = "clsid:d27cdb6e-ae6d-11cf-96b8-444553540000";

// Within one document, objects come first, then embeds, then links to movies, each group in
// document order. Duplicates that differ only in case are kept here and merged later by ScanPage.
// An embed with a .gif source is dropped, while an object's movie parameter is taken whatever its
// extension. An embed nested in an object follows that object's own movie. In the malformed case
// only x.swf is expected.
TEST(PageScanner, MoviesOfOneDocument)
{
    struct Case {
        const char* name;
        std::string html;
        QStringList movies;
    } cases[] = {
        {"object and embed equal without regard to case",
         std::string("<object classid='") + Flash + "'><param name='movie' value='intro.swf'></object>"
                                                    "<embed src='Intro.swf'>",
         {"intro.swf", "Intro.swf"}},   // de-duplicated by the scan, not here
        {"gif embed left out, flash object taken whatever its name",
         std::string("<embed src='banner.gif'><object classid='") + Flash +
             "'><param name='Movie' value='play.php?id=3'></object>",
         {"play.php?id=3"}},
        {"objects before embeds before links",
         "<a href='c.swf'>c</a><embed src='b.SWF'><object type='application/x-shockwave-flash' data='a.swf'></object>",
         {"a.swf", "b.SWF", "c.swf"}},
        {"object of another class left out",
         "<object classid='clsid:00000000-0000-0000-0000-000000000000'><param name='movie' value='x.swf'></object>",
         {}},
        {"src parameter and nested embed",
         std::string("<object classid='") + Flash + "'><param name='src' value='s.swf'><embed src='e.swf'></object>",
         {"s.swf", "e.swf"}},
        {"unclosed tags and junk", "<object data='x.swf'<embed src='<y.swf'><a href='z.swf", {"x.swf"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPageDocument doc = ParseHtmlDocument(QByteArray::fromStdString(c.html));
        EXPECT_EQ(doc.Movies, c.movies) << doc.Movies.join(",").toStdString();
    }
    // The title has its inner whitespace collapsed and its ends trimmed, while base href and frame
    // sources come back exactly as written, unresolved.
    TPageDocument doc = ParseHtmlDocument("<html><head><title> My  page </title><base href='/m/'></head>"
                                          "<frameset><frame src='a.htm'><frame src='b.htm'></frameset></html>");
    EXPECT_EQ(doc.Title, "My page");
    EXPECT_EQ(doc.BaseHref, "/m/");
    EXPECT_EQ(doc.Frames, (QStringList{"a.htm", "b.htm"}));
}

// Fake web: address -> document.
TDocumentFetcher Pages(QMap<QString, QByteArray> pages, QStringList* fetched = nullptr)
{
    // The map and log pointer are captured by value, so the fetcher outlives the caller's map. The
    // url argument is never changed, so no redirect is simulated, and an address missing from the
    // map makes the fetch fail.
    return [pages, fetched](QString& url, QByteArray& html) {
        if (fetched)
            fetched->append(url);
        if (!pages.contains(url))
            return false;
        html = pages[url];
        return true;
    };
}

TEST(PageScanner, ScanOrderFramesAndDeduplication)
{
    // An HTML5 parser drops a frameset that follows body content, as browsers do.
    QMap<QString, QByteArray> web{
        {"http://h/p/index.htm",
         "<title>Games</title><frameset><frame src='left.htm'><frame src='/right.htm'></frameset>"},
        {"http://h/p/left.htm", "<frameset><frame src='deep.htm'><frame src='x.htm'><frame src='deep2.htm'></frameset>"},
        {"http://h/p/deep.htm", "<embed src='d.swf'><embed src='D.SWF'>"},
        {"http://h/p/deep2.htm", "<embed src='http://h/p/d.swf'><embed src='e.swf'>"},
        {"http://h/right.htm", "<object data='sub/r.swf'></object><embed src='sub/R.swf'>"},
    };
    // Tracing the scan: index.htm's frames are left.htm under /p/ and /right.htm at the root.
    // left.htm lists deep, x and deep2. x.htm is absent, so its fetch fails and the walk goes on.
    // D.SWF, and the absolute address of d.swf in deep2, both match d.swf, and R.swf matches
    // r.swf.
    TScanResult r = ScanPage("http://h/p/index.htm", Pages(web));
    EXPECT_EQ(r.Title, "Games");
    EXPECT_EQ(r.Location, "http://h/p/index.htm");
    // depth first: left's frames before right; each address once, without regard to case
    EXPECT_EQ(r.Movies, (QStringList{"http://h/p/d.swf", "http://h/p/e.swf", "http://h/sub/r.swf"}));

    // For a single page the spelling found first is kept. Movies of the top page itself, without a
    // base href, stay as written rather than resolved.
    r = ScanPage("http://h/o.htm", Pages({{"http://h/o.htm", std::string("<object classid='") .append(Flash)
                                                                 .append("'><param name=movie value='intro.swf'></object><embed src='Intro.swf'>").c_str()}}));
    EXPECT_EQ(r.Movies, QStringList{"intro.swf"});
}

// An iframe is not followed: only the top page is fetched, and its frame's movie is not reported.
TEST(PageScanner, SingleFrameIsNotLookedInto)
{
    QStringList fetched;
    TScanResult r = ScanPage("https://h/a.htm",
                             Pages({{"https://h/a.htm", "<embed src='own.swf'><iframe src='f.htm'></iframe>"},
                                    {"https://h/f.htm", "<embed src='f.swf'>"}},
                                   &fetched));
    EXPECT_EQ(r.Movies, QStringList{"own.swf"});
    EXPECT_EQ(fetched, QStringList{"https://h/a.htm"});
}

TEST(PageScanner, BaseHrefAndMissingPages)
{
    // A base href, when present, replaces the page address as the base for its movies, and a page
    // without a title reports an empty one.
    TScanResult r = ScanPage("http://h/a/p.htm", Pages({{"http://h/a/p.htm", "<base href='http://cdn/m/'><embed src='x.swf'>"}}));
    EXPECT_EQ(r.Movies, QStringList{"http://cdn/m/x.swf"});
    EXPECT_TRUE(r.Title.isEmpty());

    // A page that cannot be fetched leaves Location empty along with the movies, so Location
    // reflects a successful fetch.
    r = ScanPage("http://h/none.htm", Pages({}));
    EXPECT_TRUE(r.Movies.isEmpty());
    EXPECT_TRUE(r.Location.isEmpty());
    // A file: address yields no movies even though this fetcher would answer it.
    r = ScanPage("file:///etc/passwd", Pages({{"file:///etc/passwd", "<embed src='x.swf'>"}}));
    EXPECT_TRUE(r.Movies.isEmpty());
}

// Frames that hold themselves, or one another, end.
TEST(PageScanner, CircularFramesEnd)
{
    QStringList fetched;
    // Each address is fetched at most once. a.htm's frame back to itself, and b.htm's frames back
    // to a.htm and to itself, are skipped as already seen, so exactly two fetches happen.
    TScanResult r = ScanPage("http://h/a.htm",
                             Pages({{"http://h/a.htm", "<frameset><frame src='a.htm'><frame src='b.htm'></frameset>"},
                                    {"http://h/b.htm", "<embed src='b.swf'><frameset><frame src='a.htm'><frame src='b.htm'></frameset>"}},
                                   &fetched));
    EXPECT_EQ(r.Movies, QStringList{"http://h/b.swf"});
    EXPECT_EQ(fetched, (QStringList{"http://h/a.htm", "http://h/b.htm"}));
}

// Five thousand nested, unclosed objects must each still be found, and 70000 bytes of arbitrary
// binary data must parse without a fatal failure.
TEST(PageScanner, HostileDocumentsDoNotCrash)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<div><object data='a.swf'>";
    TPageDocument doc = ParseHtmlDocument(QByteArray::fromStdString(deep));
    EXPECT_EQ(doc.Movies.size(), 5000);
    QByteArray binary(70000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7919);
    EXPECT_NO_FATAL_FAILURE(ParseHtmlDocument(binary));
}

// Frame sources resolve against the server's /p/ directory and "../two.swf" against its parent, so
// the expected addresses are built with server.Url and carry the server's port.
TEST(PageScanner, WorkerFetchesOverHttp)
{
    LocalHttpServer server;
    server.On("/p/index.htm", [](auto&) {
        return LocalHttpServer::Ok("<title>T</title><frameset><frame src='f1.htm'><frame src='f2.htm'></frameset>", "text/html");
    });
    server.On("/p/f1.htm", [](auto&) { return LocalHttpServer::Ok("<embed src='one.swf'>", "text/html"); });
    server.On("/p/f2.htm", [](auto&) { return LocalHttpServer::Ok("<embed src='../two.swf'>", "text/html"); });
    QString url = QString::fromStdString(server.Url("/p/index.htm"));
    TScanResult r = ScanPage(url, HttpDocumentFetcher({}));
    EXPECT_EQ(r.Title, "T");
    EXPECT_EQ(r.Movies, (QStringList{QString::fromStdString(server.Url("/p/one.swf")),
                                     QString::fromStdString(server.Url("/two.swf"))}));
}

}  // namespace
