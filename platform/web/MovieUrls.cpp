#include "platform/web/MovieUrls.h"

namespace {

// Where the path ends: before the query or the fragment.
int PathEnd(const QString& url)
{
    // Starts at the full length and keeps the smaller index of the first '?' and the first '#', so
    // "a/b#x?y" ends at 3.
    int n = url.size();
    for (QChar c : {QChar('?'), QChar('#')}) {
        int i = url.indexOf(c);
        if (i >= 0 && i < n)
            n = i;
    }
    return n;
}

}  // namespace

int UrlSchemeLength(const QString& url)
{
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return 7;
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return 8;
    return 0;
}

bool IsWebAddress(const QString& url) { return UrlSchemeLength(url) > 0; }

QString UrlBaseDir(const QString& pageUrl)
{
    int n = PathEnd(pageUrl);
    int s = pageUrl.lastIndexOf('/', n - 1);
    if (n == 0 || s < UrlSchemeLength(pageUrl))   // no path after the host
        return pageUrl.left(n) + '/';
    return pageUrl.left(s + 1);
}

QString UrlParentDir(const QString& base)
{
    if (base.size() < 2)
        return base;
    int s = base.lastIndexOf('/', base.size() - 2);
    if (s < UrlSchemeLength(base))
        return base;
    return base.left(s + 1);
}

QString UrlRoot(const QString& base)
{
    int s = base.indexOf('/', UrlSchemeLength(base));
    return s < 0 ? base : base.left(s + 1);
}

QString ResolveMovieUrl(const QString& base, const QString& parent, const QString& root,
                        const QString& address)
{
    // An address that holds a scheme anywhere, in any case, is kept as written.
    const QString lower = address.toLower();
    if (lower.contains(QLatin1String("http://")) || lower.contains(QLatin1String("https://")))
        return address;
    if (address.startsWith(QLatin1String("//"))) {   // same scheme as the page
        int n = UrlSchemeLength(base);
        return (n > 0 ? base.left(n - 2) : QStringLiteral("http:")) + address;
    }
    if (address.contains(QLatin1String("../")))
        return parent + address.mid(3);
    if (address.contains(QLatin1String("./")))
        return base + address.mid(2);
    if (address.startsWith('/'))
        return root + address.mid(1);
    return base + address;
}

void ResolveMovieUrls(const QString& pageUrl, QStringList& list)
{
    // The three bases are computed once for the whole list, not once per entry.
    const QString base = UrlBaseDir(pageUrl);
    const QString parent = UrlParentDir(base);
    const QString root = UrlRoot(base);
    for (QString& entry : list)
        entry = ResolveMovieUrl(base, parent, root, entry);
}

QString SiteUrl(const QString& pageUrl)
{
    int s = UrlSchemeLength(pageUrl);
    if (s == 0)
        return pageUrl;
    int end = pageUrl.indexOf('/', s);
    if (end < 0)
        end = pageUrl.size();
    if (pageUrl.mid(s, end - s).count('.') > 1)
        return pageUrl;
    return pageUrl.left(s) + QStringLiteral("www.") + pageUrl.mid(s);
}

QString MovieCaption(const QString& movieUrl)
{
    int n = PathEnd(movieUrl);
    int s = movieUrl.lastIndexOf('/', n - 1);
    QString name = movieUrl.mid(s + 1, n - s - 1);
    name.chop(4);
    return name;
}

TUrlParts SplitUrl(const QString& url)
{
    TUrlParts parts;
    int s = UrlSchemeLength(url);
    parts.Secure = s == 8;
    QString rest = url.mid(s);
    int slash = rest.indexOf('/');
    // A query right after the host ("http://host?x") still starts the object.
    int query = rest.indexOf('?');
    if (query >= 0 && (slash < 0 || query < slash))
        slash = query;
    QString host = slash < 0 ? rest : rest.left(slash);
    parts.Object = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    if (!parts.Object.startsWith('/'))
        parts.Object.prepend('/');
    // User info ends at the last '@'. A port is split off only when the last ':' follows the last
    // ']', so "[::1]" keeps its colons and "[::1]:8080" gives port "8080".
    int at = host.lastIndexOf('@');
    if (at >= 0)
        host = host.mid(at + 1);
    int colon = host.lastIndexOf(':');
    int bracket = host.lastIndexOf(']');
    if (colon >= 0 && colon > bracket) {
        parts.Port = host.mid(colon + 1);
        host = host.left(colon);
    }
    parts.Host = host;
    return parts;
}

QString SafeFileName(const QString& name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c)) ? QChar('_') : c;
    out = out.trimmed();
    // Names of dots alone walk the tree; trailing dots vanish on some file systems.
    while (out.endsWith('.'))
        out.chop(1);
    // "", "  " and ".." all come out as "_" after trimming and dot stripping.
    if (out.isEmpty())
        out = QStringLiteral("_");
    // Over 120 characters, the first and last 60 are kept, so the end of the name, with its
    // extension, survives.
    if (out.size() > 120)
        out = out.left(60) + out.right(60);
    return out;
}

QString SiteFolder(const QString& downloadPath, const QString& dateText, const QString& siteUrl)
{
    int scheme = UrlSchemeLength(siteUrl);
    int n = PathEnd(siteUrl);
    int s = siteUrl.lastIndexOf('/', n - 1);
    QString site = s < scheme ? siteUrl.mid(scheme, n - scheme) : siteUrl.mid(scheme, s - scheme);
    QString folder = downloadPath;
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    // With downloadPath "/d", dateText "day" and site "h.com/a", the result is "/d/day/h.com/a/".
    // A ':' in a part such as "h.com:81" becomes '_'.
    folder += SafeFileName(dateText) + '/';
    for (const QString& part : site.split('/', Qt::SkipEmptyParts))
        folder += SafeFileName(part) + '/';
    return folder;
}

QString MovieFileName(const QString& movieUrl)
{
    int scheme = UrlSchemeLength(movieUrl);
    if (scheme == 0)
        return {};
    int q = movieUrl.indexOf(QLatin1String(".swf"), scheme, Qt::CaseInsensitive);
    if (q < 0)
        return {};
    int end = q + 4;
    int slash = movieUrl.lastIndexOf('/', q);
    if (slash < 0 || end - slash > 1024)
        return {};
    QString name = movieUrl.mid(slash + 1, end - slash - 1);
    if (name.size() <= 4)   // ".swf" alone
        return {};
    QString safe = SafeFileName(name);
    if (!safe.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive))
        safe += name.right(4);
    return safe;
}
