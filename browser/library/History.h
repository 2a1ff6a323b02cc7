// The download history of the library database (WEB_TABLE): the pages whose movies were
// downloaded, grouped by host or by day for the History page. No widgets here.
#pragma once

#include <QDate>
#include <QMetaType>
#include <QString>
#include <vector>

class TADOQuery;

struct TPageItem {
    QString Url, Host, SiteName, Title, Day, FlashPath;
};

struct THostItem {
    QString Host, SiteName;
};

// Host and site name of a page address: "http://www.example.com/a" gives "www.example.com"
// and "example".
void SplitHost(const QString& url, QString& host, QString& siteName);
// The day that many days before today, as "yyyy-mm-dd".
QString HistoryCutDay(int days, const QDate& today = QDate::currentDate());

class THistory {
public:
    enum { ByHost = 0, ByDate = 1 };
    int FHistoryView = ByDate;             // not kept between runs

    std::vector<TPageItem> FHistPages;     // as the query returned them
    std::vector<TPageItem> FHistFiltered;  // those of one group
    std::vector<THostItem> FHostList;      // distinct hosts of FHistFiltered, first seen first
    std::vector<TPageItem> FHostPages;     // the pages of one host

    // The rows of the last keepDays days (today included; later days too).
    void LoadHistory(TADOQuery& query, int keepDays, const QDate& today = QDate::currentDate());
    void Clear();

    // One group of the tree: a day group by date (or the whole list by host) with its hosts,
    // each with its pages.
    struct THostGroup {
        THostItem Host;
        std::vector<TPageItem> Pages;
    };
    struct TGroup {
        QString Text;                      // empty by host
        std::vector<THostGroup> Hosts;
    };
    // The groups of the current view over FHistPages: one by host; by date always the eight
    // of "Today" to "Older than 6 days", empty ones too.
    std::vector<TGroup> Groups(const QDate& today = QDate::currentDate());

private:
    enum class TFilter { All, Day, Before };
    std::vector<THostGroup> AddHistoryGroup(TFilter filter, const QString& day);
};

Q_DECLARE_METATYPE(TPageItem)
Q_DECLARE_METATYPE(THostItem)
