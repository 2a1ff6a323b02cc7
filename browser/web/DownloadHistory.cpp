/*
 * Adds a page to the download history unless its site already has a row for that day, and formats
 * the size and date texts that the download list shows.
 */
#include "browser/web/DownloadHistory.h"

#include "browser/library/LibraryQuery.h"

bool AddDownloadHistory(TADOQuery& query, const QString& siteUrl, const QString& title,
                        const QString& dateText, const QString& folder)
{
    // The site and the date together act as the key, so downloading the same site again on the
    // same day leaves the first row and its folder unchanged.
    SetStatement(query, {"SELECT * FROM WEB_TABLE", "WHERE URL=:Url", "AND DATE=:Day"},
                 {{"Url", siteUrl}, {"Day", dateText}});
    query.Open();
    const bool known = !query.IsEmpty();
    if (!known) {
        query.Append();
        query.FieldByName(QStringLiteral("URL")).SetAsString(siteUrl);
        query.FieldByName(QStringLiteral("TITLE")).SetAsString(title);
        query.FieldByName(QStringLiteral("DATE")).SetAsString(dateText);
        query.FieldByName(QStringLiteral("FLASH_PATH")).SetAsString(folder);
        query.Post();
    }
    query.Close();
    return !known;
}

QString SizeText(qint64 bytes)
{
    qint64 whole = bytes / 1024, rest = bytes % 1024;
    // Halves round to even. For 1536 bytes, whole is 1 and rest is 512; 1 is odd, so the result is
    // "2 KB". For 2560 bytes, whole is 2 and stays 2.
    if (rest > 512 || (rest == 512 && whole % 2 == 1))
        ++whole;
    return QString::number(whole) + QStringLiteral(" KB");
}

QString DateText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }
