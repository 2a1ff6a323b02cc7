// What a download leaves in the library database and in the list rows; no widgets here.
#pragma once

#include <QDate>
#include <QString>

class TADOQuery;

// Records the page once per day in WEB_TABLE; returns whether a row was added.
bool AddDownloadHistory(TADOQuery& query, const QString& siteUrl, const QString& title,
                        const QString& dateText, const QString& folder);

// "2 KB": bytes / 1024 rounded to the nearest whole number, halves to even.
QString SizeText(qint64 bytes);
QString DateText(const QDate& day);   // "yyyy-mm-dd"
