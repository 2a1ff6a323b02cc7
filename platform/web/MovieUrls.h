// String routines on web addresses: making a page's movie addresses absolute, the site folder
// and file names a download is stored under. "http://" and "https://" are both understood; an
// address without a scheme is taken as it stands.
#pragma once

#include <QString>
#include <QStringList>

// Length of the "http://" or "https://" at the start of the address, 0 without one.
int UrlSchemeLength(const QString& url);
bool IsWebAddress(const QString& url);   // starts with http:// or https://, any case

QString UrlBaseDir(const QString& pageUrl);
QString UrlParentDir(const QString& base);
QString UrlRoot(const QString& base);
QString ResolveMovieUrl(const QString& base, const QString& parent, const QString& root,
                        const QString& address);
void ResolveMovieUrls(const QString& pageUrl, QStringList& list);

// The page address with "www." put before a host that has at most one dot.
QString SiteUrl(const QString& pageUrl);
// The caption of a movie row: the last path part without its extension.
QString MovieCaption(const QString& movieUrl);

struct TUrlParts {
    QString Host, Port, Object;
    bool Secure = false;
};
TUrlParts SplitUrl(const QString& url);

// One folder or file name made safe: no separators, no "." or "..", no characters that
// common file systems refuse, never empty.
QString SafeFileName(const QString& name);
// downloadPath + day + "/" + the site's path parts, each made safe, ending in "/".
QString SiteFolder(const QString& downloadPath, const QString& dateText, const QString& siteUrl);
// The movie's file name as the address spells it (up to and including ".swf"), made safe;
// empty when the address is not a web address or names no ".swf".
QString MovieFileName(const QString& movieUrl);
