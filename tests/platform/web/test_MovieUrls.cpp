/*
 * Table-driven checks of the URL helpers that place a movie relative to its page. They cover a
 * page's base directory, parent and root; resolving movie references against a page; the site
 * address and download folder derived from it; a movie's caption and local file name; and
 * splitting an address into host, port, object and scheme. Helpers are chained as a caller would
 * chain them: parent and root are computed from the base, and the folder from SiteUrl's result.
 * SCOPED_TRACE labels each failure with its input.
 */
#include "platform/web/MovieUrls.h"

#include <gtest/gtest.h>

namespace {

TEST(MovieUrls, BaseParentAndRoot)
{
    struct Case {
        QString page, base, parent, root;
    } cases[] = {
        {"http://host/dir/page.htm?x=1", "http://host/dir/", "http://host/", "http://host/"},
        {"http://host", "http://host/", "http://host/", "http://host/"},
        {"http://host/", "http://host/", "http://host/", "http://host/"},
        {"http://host/a/b/", "http://host/a/b/", "http://host/a/", "http://host/"},
        {"http://host/a/p.php?id=3/x/y", "http://host/a/", "http://host/", "http://host/"},
        {"http://host?x=/a/b", "http://host/", "http://host/", "http://host/"},
        {"https://host/games/index.htm", "https://host/games/", "https://host/", "https://host/"},
        {"https://host", "https://host/", "https://host/", "https://host/"},
        {"HTTPS://Host:8443/a/b.htm#x/y", "HTTPS://Host:8443/a/", "HTTPS://Host:8443/", "HTTPS://Host:8443/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        QString base = UrlBaseDir(c.page);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(UrlParentDir(base), c.parent);
        EXPECT_EQ(UrlRoot(base), c.root);
    }
    // An empty input gives an empty result, and UrlRoot returns an address without a trailing
    // slash unchanged, so only bases ending in '/' yield a root with one.
    EXPECT_EQ(UrlParentDir(""), "");
    EXPECT_EQ(UrlRoot("http://host"), "http://host");
}

// Relative names join the page's base, a leading '/' joins the root, '//' takes the page's scheme,
// and any written scheme, in any case, leaves the address as it is. Only one leading '../' is
// taken off, so ../../m.swf on /a/b/ becomes /a/../m.swf with the second step left in. A query on
// the movie survives resolution.
TEST(MovieUrls, ResolveMovieUrls)
{
    struct Case {
        QString page, movie, resolved;
    } cases[] = {
        {"http://host/games/index.htm", "m.swf", "http://host/games/m.swf"},
        {"http://host/games/index.htm", "/m.swf", "http://host/m.swf"},
        {"http://host/games/index.htm", "../m.swf", "http://host/m.swf"},
        {"http://host/games/index.htm", "./m.swf", "http://host/games/m.swf"},
        {"http://host/games/index.htm", "http://other/m.swf", "http://other/m.swf"},
        {"http://host/games/index.htm", "HTTPS://other/m.swf", "HTTPS://other/m.swf"},
        {"http://host/a/b/index.htm", "../../m.swf", "http://host/a/../m.swf"},   // one step only
        {"http://host", "m.swf", "http://host/m.swf"},
        {"http://host/a/p.php?id=3", "m.swf", "http://host/a/m.swf"},
        {"https://host/games/", "m.swf", "https://host/games/m.swf"},
        {"https://host/games/", "//cdn.host/m.swf", "https://cdn.host/m.swf"},
        {"https://host/games/", "/m.swf?v=1", "https://host/m.swf?v=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.page + " " + c.movie).toStdString());
        QStringList list{c.movie};
        ResolveMovieUrls(c.page, list);
        EXPECT_EQ(list, QStringList{c.resolved});
    }
    // The list is resolved in place and keeps its order, each entry resolved by its own form.
    QStringList order{"a.swf", "/b.swf", "http://x/c.swf"};
    ResolveMovieUrls("http://h/d/p.htm", order);
    EXPECT_EQ(order, (QStringList{"http://h/d/a.swf", "http://h/b.swf", "http://x/c.swf"}));
}

TEST(MovieUrls, SiteRuleAndFolder)
{
    struct Case {
        QString page, site, folder;
    } cases[] = {
        {"http://site.tld/games/p.htm", "http://www.site.tld/games/p.htm", "/dl/2004-11-24/www.site.tld/games/"},
        {"http://a.site.tld/p.htm", "http://a.site.tld/p.htm", "/dl/2004-11-24/a.site.tld/"},
        {"http://site.tld", "http://www.site.tld", "/dl/2004-11-24/www.site.tld/"},
        {"http://sub.site.tld/a/b/", "http://sub.site.tld/a/b/", "/dl/2004-11-24/sub.site.tld/a/b/"},
        {"https://site.tld/x/y.htm?q=/z", "https://www.site.tld/x/y.htm?q=/z", "/dl/2004-11-24/www.site.tld/x/"},
        {"http://127.0.0.1:8080/p/q.htm", "http://127.0.0.1:8080/p/q.htm", "/dl/2004-11-24/127.0.0.1_8080/p/"},
        // hostile paths stay inside the day's folder
        {"http://a.b.c/../../etc/p.htm", "http://a.b.c/../../etc/p.htm", "/dl/2004-11-24/a.b.c/_/_/etc/"},
        {"http://a.b.c/x/..%2f/.../p", "http://a.b.c/x/..%2f/.../p", "/dl/2004-11-24/a.b.c/x/..%2f/_/"},
        {"http://a.b.c//\\evil/p", "http://a.b.c//\\evil/p", "/dl/2004-11-24/a.b.c/_evil/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        EXPECT_EQ(SiteUrl(c.page), c.site);
        EXPECT_EQ(SiteFolder("/dl", "2004-11-24", SiteUrl(c.page)), c.folder);
    }
    // A trailing slash on the root is not doubled.
    EXPECT_EQ(SiteFolder("/dl/", "2004-11-24", "http://www.h.tld/"), "/dl/2004-11-24/www.h.tld/");
}

// The caption is the last path segment with its query, fragment and final ".swf" removed. Only
// that last extension goes, so a.b.swf gives a.b. A segment without ".swf", or an empty one, gives
// an empty caption.
TEST(MovieUrls, MovieCaption)
{
    struct Case {
        QString url, caption;
    } cases[] = {
        {"http://host/x/intro.swf?v=2", "intro"},
        {"http://host/x/intro.swf", "intro"},
        {"http://host/x/a.b.swf#f", "a.b"},
        {"http://host/x/", ""},
        {"http://host/x/ab", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MovieCaption(c.url), c.caption) << c.url.toStdString();
}

// Object is the path with its query, or "/" when the path is empty, as in "/?x=1". User
// information before '@' is dropped. An IPv6 host keeps its brackets. Port stays empty when none
// is written, and Secure is set only for https.
TEST(MovieUrls, SplitUrl)
{
    struct Case {
        QString url, host, port, object;
        bool secure;
    } cases[] = {
        {"http://host:8080/a/m.swf?v=2", "host", "8080", "/a/m.swf?v=2", false},
        {"http://host/m.swf", "host", "", "/m.swf", false},
        {"https://host/m.swf", "host", "", "/m.swf", true},
        {"http://host", "host", "", "/", false},
        {"http://host?x=1", "host", "", "/?x=1", false},
        {"http://user:pw@host:81/m.swf", "host", "81", "/m.swf", false},
        {"http://[::1]:8080/m.swf", "[::1]", "8080", "/m.swf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        TUrlParts p = SplitUrl(c.url);
        EXPECT_EQ(p.Host, c.host);
        EXPECT_EQ(p.Port, c.port);
        EXPECT_EQ(p.Object, c.object);
        EXPECT_EQ(p.Secure, c.secure);
    }
}

// Only http and https addresses give a name, and it must end in ".swf" in any case, with text
// before it. When the path ends in .swf, the query is dropped. Otherwise the text after the last
// slash of the whole address, query included, is taken, with ?, \, :, *, | and control characters
// turned to '_'. Percent escapes stay undecoded. A 300-character stem is cut to 116, so the name
// with ".swf" is 120 long.
TEST(MovieUrls, LocalFileName)
{
    struct Case {
        QString url, name;
    } cases[] = {
        {"http://host/a/Intro.SWF?v=2", "Intro.SWF"},
        {"http://host/dir/movie.swf?x=1", "movie.swf"},
        {"https://host/dir/movie.swf", "movie.swf"},
        {"http://host/dir/movie.gif", ""},
        {"ftp://host/dir/movie.swf", ""},
        {"/local/movie.swf", ""},
        {"http://host/.swf", ""},
        {"http://host/get.php?file=../../etc/m.swf", "m.swf"},
        {"http://host/get.php?file=..\\..\\m.swf", "get.php_file=.._.._m.swf"},
        {"http://host/get.php?f=a:b*c|d.swf", "get.php_f=a_b_c_d.swf"},
        {"http://host/x/%2e%2e.swf", "%2e%2e.swf"},
        {"http://host/x/\x01name.swf", "_name.swf"},
        {"http://host/" + QString(300, 'n') + ".swf", QString(60, 'n') + QString(56, 'n') + ".swf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        QString name = MovieFileName(c.url);
        EXPECT_EQ(name, c.name);
        // Every case is also checked to hold no slash, so the name stays one file inside its
        // folder.
        EXPECT_FALSE(name.contains('/'));
    }
    // Names made only of dots, empty names and dots padded with spaces all become "_".
    for (const QString& hostile : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral(""), QStringLiteral(" .. ")})
        EXPECT_EQ(SafeFileName(hostile), "_");
}

}  // namespace
