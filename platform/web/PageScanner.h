// Finds the Flash movies a web page references: Flash objects (their movie parameter or data),
// embeds and links naming ".swf", in that order, then the movies of its frames, depth first,
// when the page has more than one frame. Each address is kept once, compared without regard
// to case. The page's own addresses stay as written (resolved later against the page);
// those of a frame, or under a <base href>, are made absolute here, since they are relative
// to another address than the page's.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What one HTML document holds, in document order.
struct TPageDocument {
    QString Title;
    QString BaseHref;
    QStringList Movies;   // objects, then embeds, then links; not yet de-duplicated
    QStringList Frames;   // src of each frame and inline frame
};
TPageDocument ParseHtmlDocument(const QByteArray& html);

struct TScanResult {
    QString Title, Location;
    QStringList Movies;
};

// fetch: loads one document (the page, then its frames); returns false when it cannot.
// fetch may change the address it was given to the one it ended at (after redirects).
using TDocumentFetcher = std::function<bool(QString& url, QByteArray& html)>;
TScanResult ScanPage(const QString& pageUrl, const TDocumentFetcher& fetch);

// Adds address to list unless an equal one (without regard to case) is there.
void AddMovieOnce(QStringList& list, const QString& address);
