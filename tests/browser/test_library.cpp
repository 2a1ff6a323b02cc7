// The library tables without a window: favorites, categories and the download history over
// a library database in a temporary folder.
#include "browser/Databases.h"
#include "browser/library/Categories.h"
#include "browser/library/Favorites.h"
#include "browser/library/History.h"
#include "database/Definitions.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failures: texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Each test gets a fresh temporary folder. Members are built in declaration order and destroyed in
// reverse, so the folder outlives the connection and the query, and the query always finds its
// connection already built.
class LibraryTest : public testing::Test {
protected:
    QTemporaryDir dir;
    TADOConnection connection;
    TADOQuery query{connection};

    // The database file lives in the per-test folder, so no test sees rows written by another
    // test.
    void SetUp() override { OpenDatabase(connection, dir.path() + "/mv160.mdb", LibraryDatabaseDefinition()); }

    // Rows of a table as "A|B" texts, in rowid order.
    QStringList Rows(const QString& select)
    {
        // The checks read through the raw Qt database rather than TADOQuery, so what they see does
        // not depend on the query class under test.
        QSqlQuery q(connection.Database());
        EXPECT_TRUE(q.exec(select));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            // Columns are joined with '|', so the row (Other, /m/y.swf) reads "Other|/m/y.swf". A
            // failed select leaves a test failure and an empty list.
            rows << values.join('|');
        }
        return rows;
    }
    void Exec(const QString& statement, const QVariantList& values = {})
    {
        QSqlQuery q(connection.Database());
        // A fatal assertion inside a helper returns only from the helper, so the calling test
        // carries on after a failed statement, with that failure recorded.
        ASSERT_TRUE(q.prepare(statement));
        // Values are bound to the '?' placeholders in list order, so quotes in the texts reach the
        // table unchanged.
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << statement.toStdString();
    }
    void AddPage(const QString& url, const QString& title, const QDate& day, const QString& folder)
    {
        // The day is stored as "yyyy-MM-dd" text, the same form HistoryCutDay returns in the tests
        // below.
        Exec("INSERT INTO WEB_TABLE (URL, TITLE, DATE, FLASH_PATH) VALUES (?, ?, ?, ?)",
             {url, title, day.toString("yyyy-MM-dd"), folder});
    }
};

}  // namespace

TEST(SplitHostTest, HostAndSiteName)
{
    const struct {
        const char* url;
        const char* host;
        const char* site;
    } cases[] = {
        {"http://www.example.com/games/a.html", "www.example.com", "example"},
        {"http://games.example.com/a.html", "games.example.com", "games.example"},
        {"http://example.com/a/b", "example.com", "example."},
        {"http://localhost/page", "localhost", ""},
        {"http://www.example.com", "www.example.com", "example"},          // no path
        {"http://WWW.Example.COM/", "WWW.Example.COM", "Example"},         // "www." in any case
        {"http://www.a.b.c.d/", "www.a.b.c.d", "a"},                       // up to the second dot
        {"http://news.bbc.co.uk/x", "news.bbc.co.uk", "news.bbc"},
        {"http://x.www.com/", "x.www.com", "x.www"},                       // "www" without its dot
        {"http://a", "a", ""},                                             // eight characters
        {"http://", "", ""},                                               // shorter than eight
        {"", "", ""},
        {"http:///path", "", ""},                                          // "/" at the 8th
        {"http://host.com:8080/a", "host.com:8080", "host."},
        {"https://www.example.com/a", "www.example.com", "example"},       // secure pages too
        {"http://a.\"quoted\".com/", "a.\"quoted\".com", "a.\"quoted\""},
    };
    for (const auto& c : cases) {
        // Both outputs start as "stale", so a case where SplitHost leaves an output untouched
        // fails instead of passing by chance.
        QString host = "stale", site = "stale";
        SplitHost(c.url, host, site);
        // Streaming the url names the failing row of the table.
        EXPECT_EQ(host, c.host) << c.url;
        EXPECT_EQ(site, c.site) << c.url;
    }
}

TEST(HistoryCutDayTest, DaysBackAcrossMonthsAndYears)
{
    EXPECT_EQ(HistoryCutDay(0, QDate(2026, 12, 13)), "2026-12-13");
    // Thirty days before 2026-03-01: one day back is 2026-02-28, twenty-eight more reach
    // 2026-02-01, and one more each gives 2026-01-31, then 2026-01-30.
    EXPECT_EQ(HistoryCutDay(30, QDate(2026, 3, 1)), "2026-01-30");
    EXPECT_EQ(HistoryCutDay(1, QDate(2027, 1, 1)), "2026-12-31");
    // 2024 is a leap year, so the day before 1 March is the 29th.
    EXPECT_EQ(HistoryCutDay(1, QDate(2024, 3, 1)), "2024-02-29");
}

TEST_F(LibraryTest, HistoryKeepsTheLastDaysAndGroupsThemByDay)
{
    const QDate today(2026, 12, 13);
    AddPage("http://www.a.com/1", "A today", today, "/dl/a1");
    AddPage("http://www.b.com/1", "B yesterday", today.addDays(-1), "/dl/b1");
    AddPage("http://www.a.com/2", "A yesterday", today.addDays(-1), "/dl/a2");
    AddPage("http://www.a.com/3", "A six days", today.addDays(-6), "/dl/a3");
    AddPage("http://www.c.com/1", "C seven days", today.addDays(-7), "/dl/c1");
    AddPage("http://www.c.com/2", "C future", today.addDays(3), "/dl/c2");
    AddPage("http://www.d.com/1", "D thirty days", today.addDays(-30), "/dl/d1");
    AddPage("http://www.d.com/2", "D 29 days", today.addDays(-29), "/dl/d2");

    THistory history;
    // Keeping 30 days drops the row 30 days old and keeps the row 29 days old and the row dated in
    // the future.
    history.LoadHistory(query, 30, today);
    // LoadHistory leaves the shared query closed, so later calls can reuse it.
    EXPECT_FALSE(query.Active());
    // Eight rows inserted, less the one 30 days old, leaves seven.
    ASSERT_EQ(history.FHistPages.size(), 7u);   // not the row of 30 days ago
    // Rows are kept in insertion order, so index 0 is the first page added.
    EXPECT_EQ(history.FHistPages[0].Host, "www.a.com");
    EXPECT_EQ(history.FHistPages[0].SiteName, "a");
    EXPECT_EQ(history.FHistPages[0].FlashPath, "/dl/a1");
    EXPECT_EQ(history.FHistPages[0].Day, "2026-12-13");

    // By day: the eight groups always, the future row in none of them.
    const auto groups = history.Groups(today);
    const QStringList names = {"Today", "Yesterday", "2 days ago", "3 days ago", "4 days ago",
                               "5 days ago", "6 days ago", "Older than 6 days"};
    ASSERT_EQ(groups.size(), 8u);
    QStringList shown;
    for (size_t i = 0; i < groups.size(); ++i) {
        // The names are indexed by int, hence the cast.
        EXPECT_EQ(groups[i].Text, names[int(i)]);
        for (const auto& h : groups[i].Hosts)
            for (const auto& p : h.Pages)
                shown << groups[i].Text + ": " + h.Host.Host + " " + p.Title;
    }
    EXPECT_EQ(shown, QStringList({"Today: www.a.com A today", "Yesterday: www.b.com B yesterday",
                                  "Yesterday: www.a.com A yesterday", "6 days ago: www.a.com A six days",
                                  "Older than 6 days: www.c.com C seven days",
                                  "Older than 6 days: www.d.com D 29 days"}));

    // By host: every kept row, hosts in order of first appearance, one node per host.
    history.FHistoryView = THistory::ByHost;
    const auto byHost = history.Groups(today);
    ASSERT_EQ(byHost.size(), 1u);
    QStringList hosts;
    for (const auto& h : byHost[0].Hosts)
        hosts << h.Host.SiteName + ":" + QString::number(h.Pages.size());
    EXPECT_EQ(hosts, QStringList({"a:3", "b:1", "c:2", "d:1"}));

    // Keep Days 1: today's rows (and the future one) only.
    history.LoadHistory(query, 1, today);
    QStringList titles;
    for (const auto& p : history.FHistPages)
        titles << p.Title;
    EXPECT_EQ(titles, QStringList({"A today", "C future"}));
}

TEST_F(LibraryTest, FavoritesStoreEachPathOnceAndLoadSortedIgnoringCase)
{
    const QString quoted = "/movies/the \"best\" one.swf";
    EXPECT_TRUE(TFavorites::AddFavorite(query, quoted, false));
    // The same path again is refused with false, so each path is stored once.
    EXPECT_FALSE(TFavorites::AddFavorite(query, quoted, false));
    // The flag marks a folder and comes back as Att 1.
    EXPECT_TRUE(TFavorites::AddFavorite(query, "/Movies", true));
    // A path holding a quote and SQL text is stored and read back verbatim, and FAV_TABLE is still
    // there afterwards.
    EXPECT_TRUE(TFavorites::AddFavorite(query, "/a'; DROP TABLE FAV_TABLE; --", false));
    EXPECT_TRUE(TFavorites::AddFavorite(query, "/movies/B.swf", false));

    TFavorites favorites;
    favorites.LoadFavorites(query);
    QStringList names;
    for (const TFavITem& f : favorites.FFavItems)
        names << f.FileName + "|" + QString::number(f.Att);
    // Sorting ignores case, so "/a'" comes before "/Movies", and "/Movies" comes before
    // "/movies/…", a shorter prefix first.
    EXPECT_EQ(names, QStringList({"/a'; DROP TABLE FAV_TABLE; --|0", "/Movies|1", "/movies/B.swf|0",
                                  "/movies/the \"best\" one.swf|0"}));

    // DeleteFavorite returns how many rows it removed: 1 the first time, then 0.
    EXPECT_EQ(TFavorites::DeleteFavorite(query, quoted), 1);
    EXPECT_EQ(TFavorites::DeleteFavorite(query, quoted), 0);
    // Four rows stored, less one deleted, leaves three.
    EXPECT_EQ(Rows("SELECT FILE_NAME FROM FAV_TABLE").size(), 3);
}

TEST_F(LibraryTest, CategoriesTreeShowsNamesSortedWithTheirMembersInDatabaseOrder)
{
    Exec("INSERT INTO CAT_NAME_TABLE VALUES ('beta')");
    Exec("INSERT INTO CAT_NAME_TABLE VALUES ('Alpha')");
    // Names are not unique in CAT_NAME_TABLE, and each stored copy becomes its own entry.
    Exec("INSERT INTO CAT_NAME_TABLE VALUES ('beta')");   // stored twice: shown twice
    // "orphan" has no name row, so it never shows up. "Beta" does not match "beta", so /B.swf is
    // left out.
    for (const char* row : {"beta|/b2.swf", "Alpha|/a1.swf", "orphan|/o.swf", "beta|/b1.swf", "Beta|/B.swf"}) {
        const QStringList v = QString(row).split('|');
        Exec("INSERT INTO CAT_TABLE (CAT_NAME, FILE_NAME) VALUES (?, ?)", {v[0], v[1]});
    }
    TCategories categories;
    categories.LoadCategories(query);
    QStringList tree;
    for (const TCatNmItem& c : categories.FCatNames) {
        const std::vector<QString> members = categories.LoadMembers(query, c.CatName);
        tree << c.CatName + ": " + QStringList(members.begin(), members.end()).join(' ');
    }
    // Names are sorted ignoring case ("Alpha" before "beta"), while members keep insertion order
    // (/b2 before /b1).
    EXPECT_EQ(tree, QStringList({"Alpha: /a1.swf", "beta: /b2.swf /b1.swf", "beta: /b2.swf /b1.swf"}));
    EXPECT_FALSE(query.Active());
}

TEST_F(LibraryTest, CategoryChangesBindNamesHoldingQuotes)
{
    const QString name = "Ed's \"best\"";
    EXPECT_TRUE(TCategories::AddCategory(query, name));
    // Adding an existing name, or an existing name and file pair, returns false. The same file
    // under another category is allowed.
    EXPECT_FALSE(TCategories::AddCategory(query, name));
    EXPECT_TRUE(TCategories::AddMember(query, name, "/m/\"x\".swf"));
    EXPECT_FALSE(TCategories::AddMember(query, name, "/m/\"x\".swf"));
    EXPECT_TRUE(TCategories::AddMember(query, name, "/m/y.swf"));
    EXPECT_TRUE(TCategories::AddCategory(query, "Other"));
    EXPECT_TRUE(TCategories::AddMember(query, "Other", "/m/y.swf"));

    // Only the pair under that name goes; "Other" keeps /m/y.swf.
    TCategories::DeleteMember(query, name, "/m/y.swf");
    EXPECT_EQ(Rows("SELECT CAT_NAME, FILE_NAME FROM CAT_TABLE"),
              QStringList({name + "|/m/\"x\".swf", "Other|/m/y.swf"}));

    // The rename rewrites the name in both tables and keeps the row's position.
    TCategories::RenameCategory(query, name, "Renamed \"one\"");
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Renamed \"one\"", "Other"}));
    EXPECT_EQ(Rows("SELECT CAT_NAME, FILE_NAME FROM CAT_TABLE"),
              QStringList({"Renamed \"one\"|/m/\"x\".swf", "Other|/m/y.swf"}));

    // Deleting a category takes its members with it, and only its own.
    TCategories::DeleteCategory(query, "Renamed \"one\"");
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Other"}));
    EXPECT_EQ(Rows("SELECT CAT_NAME, FILE_NAME FROM CAT_TABLE"), QStringList({"Other|/m/y.swf"}));
}

TEST_F(LibraryTest, RenamingOntoAnExistingCategoryJoinsThemWithEachFileOnce)
{
    for (const char* n : {"Games", "Toons"})
        ASSERT_TRUE(TCategories::AddCategory(query, n));
    for (const char* f : {"/1.swf", "/2.swf"})
        ASSERT_TRUE(TCategories::AddMember(query, "Games", f));
    for (const char* f : {"/2.swf", "/3.swf"})
        ASSERT_TRUE(TCategories::AddMember(query, "Toons", f));

    // Renaming onto an existing name merges the two, and /2.swf, which both held, is left once.
    TCategories::RenameCategory(query, "Toons", "Games");
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Games"}));
    // ORDER BY makes the check independent of the order of the merged rows.
    EXPECT_EQ(Rows("SELECT CAT_NAME, FILE_NAME FROM CAT_TABLE ORDER BY FILE_NAME"),
              QStringList({"Games|/1.swf", "Games|/2.swf", "Games|/3.swf"}));
}

// The counter belongs to each TCategories object and starts at 0, so a new object repeats
// "Category0".
TEST(NewCategoryNameTest, CountsFromZeroInEachRun)
{
    TCategories run;
    EXPECT_EQ(run.NextCategoryName(), "Category0");
    EXPECT_EQ(run.NextCategoryName(), "Category1");
    TCategories nextRun;
    EXPECT_EQ(nextRun.NextCategoryName(), "Category0");
}
