/*
 * Loads the download history of the kept days into FHistPages, adding to each page the host and
 * site name taken from its address. Groups then builds the History tree's groups from those pages,
 * calling AddHistoryGroup once per group. Each such call refills FHistFiltered, FHostList and
 * FHostPages. Afterwards those three hold only the last group's data, and the returned vectors
 * carry copies.
 */
#include "browser/library/History.h"

#include "browser/library/LibraryQuery.h"

namespace {

const char* const DayFormat = "yyyy-MM-dd";

}  // namespace

void SplitHost(const QString& url, QString& host, QString& siteName)
{
    // Addresses are "http://" ones; a secure page's host starts one character later.
    const int start = url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ? 8 : 7;
    host.clear();
    // An address no longer than the skipped part gives an empty host and site name.
    if (url.size() > start) {
        const int slash = url.indexOf(QLatin1Char('/'), start);
        host = url.mid(start, slash < 0 ? -1 : slash - start);
    }
    // Up to the second dot, or through the only one: "sub.name.com" -> "sub.name",
    // "name.com" -> "name.", "localhost" -> "".
    int cut = 0;
    const int first = host.indexOf(QLatin1Char('.'));
    if (first >= 0) {
        cut = first + 1;
        const int second = host.indexOf(QLatin1Char('.'), first + 1);
        if (second >= 0)
            cut = second;
    }
    siteName = host.left(cut);
    if (siteName.toLower().contains(QLatin1String("www.")))
        siteName.remove(0, 4);
}

QString HistoryCutDay(int days, const QDate& today)
{
    // 0 gives today and 6 gives the day six days before, both as "yyyy-MM-dd".
    return today.addDays(-qint64(days)).toString(QLatin1String(DayFormat));
}

void THistory::LoadHistory(TADOQuery& query, int keepDays, const QDate& today)
{
    FHistPages.clear();
    // In the order the rows were written, whatever index the engine walks.
    SetStatement(query, {"SELECT URL, TITLE, DATE, FLASH_PATH FROM WEB_TABLE", "WHERE DATE>:Cut", "ORDER BY rowid"},
                 {{"Cut", HistoryCutDay(keepDays, today)}});
    query.Open();
    TField url = query.FieldByName(QStringLiteral("URL"));
    TField title = query.FieldByName(QStringLiteral("TITLE"));
    TField date = query.FieldByName(QStringLiteral("DATE"));
    TField flashPath = query.FieldByName(QStringLiteral("FLASH_PATH"));
    for (; !query.Eof(); query.Next()) {
        TPageItem page;
        page.Url = url.AsString();
        page.Title = title.AsString();
        page.Day = date.AsString();
        page.FlashPath = flashPath.AsString();
        SplitHost(page.Url, page.Host, page.SiteName);
        FHistPages.push_back(std::move(page));
    }
    query.Close();
}

void THistory::Clear()
{
    FHistPages.clear();
    FHistFiltered.clear();
    FHostList.clear();
    FHostPages.clear();
}

std::vector<THistory::THostGroup> THistory::AddHistoryGroup(TFilter filter, const QString& day)
{
    FHistFiltered.clear();
    for (const TPageItem& page : FHistPages) {
        // Days are compared as text, which orders "yyyy-mm-dd" by date.
        const bool passes = filter == TFilter::All || (filter == TFilter::Day && page.Day == day) ||
                            (filter == TFilter::Before && page.Day < day);
        if (passes)
            FHistFiltered.push_back(page);
    }
    FHostList.clear();
    for (const TPageItem& page : FHistFiltered) {
        bool seen = false;
        // Hosts keep the order in which they first appear among the filtered pages.
        for (const THostItem& h : FHostList)
            seen = seen || h.Host == page.Host;
        if (!seen)
            FHostList.push_back({page.Host, page.SiteName});
    }
    std::vector<THostGroup> hosts;
    for (const THostItem& h : FHostList) {
        // Refilled for each host and copied into its group, so it ends holding only the last
        // host's pages.
        FHostPages.clear();
        for (const TPageItem& page : FHistFiltered)
            if (page.Host == h.Host)
                FHostPages.push_back(page);
        hosts.push_back({h, FHostPages});
    }
    return hosts;
}

std::vector<THistory::TGroup> THistory::Groups(const QDate& today)
{
    std::vector<TGroup> groups;
    if (FHistoryView == ByHost) {
        // By host there is one group with empty text, holding every loaded page.
        groups.push_back({QString(), AddHistoryGroup(TFilter::All, QString())});
        return groups;
    }
    const auto day = [&](int n) { return HistoryCutDay(n, today); };
    groups.push_back({QStringLiteral("Today"), AddHistoryGroup(TFilter::Day, day(0))});
    groups.push_back({QStringLiteral("Yesterday"), AddHistoryGroup(TFilter::Day, day(1))});
    // Labels "2 days ago" to "6 days ago", each one exact day.
    for (int n = 2; n <= 6; ++n)
        groups.push_back({QString::number(n) + QStringLiteral(" days ago"), AddHistoryGroup(TFilter::Day, day(n))});
    groups.push_back({QStringLiteral("Older than 6 days"), AddHistoryGroup(TFilter::Before, day(6))});
    return groups;
}
