/*
 * Parses HTML with gumbo into a title, a base href, frame sources and candidate movie addresses,
 * and scans a page with them. ScanPage fetches the page through the caller's fetcher, which may
 * rewrite the address after redirects. It records the title and the final location, adds the
 * page's movies once each, then hands the page to TScan to walk its frames depth first. TScan
 * holds the fetcher and the result by reference, plus a set of lowercase addresses already taken
 * and a count of frame documents, both shared across the whole recursion. Trees are walked with
 * explicit stacks, with children pushed in reverse so they pop in document order.
 */
#include "platform/web/PageScanner.h"

#include "platform/web/MovieUrls.h"

#include <gumbo.h>

#include <QSet>

namespace {

// Hostile pages nest frames without end or in circles.
constexpr int MaxFrameDepth = 8;
// A cap on frame documents for one scan, counted over all depths together.
constexpr int MaxFrameDocuments = 64;

// Compared with the classid after upper-casing, so the attribute matches in any letter case.
const char FlashClassId[] = "CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000";

QString Attribute(const GumboElement& e, const char* name)
{
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
    // A missing attribute and an empty one both give an empty string; values are trimmed.
    return a ? QString::fromUtf8(a->value).trimmed() : QString();
}

QString TextOf(const GumboNode* node)
{
    // Only the element's direct text and whitespace children are joined; text inside nested
    // elements is left out, and simplified() collapses runs of whitespace.
    QString text;
    if (node->type != GUMBO_NODE_ELEMENT)
        return text;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
            text += QString::fromUtf8(child->v.text.text);
    }
    return text.simplified();
}

// The movie of a Flash object: its "movie" (or "src") parameter, else its data attribute.
QString ObjectMovie(const GumboNode* object)
{
    std::vector<const GumboNode*> stack{object};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT)
            continue;
        const GumboElement& e = n->v.element;
        // Skipping before the children are pushed keeps the nested object's whole subtree, its
        // params included, out of the search.
        if (n != object && e.tag == GUMBO_TAG_OBJECT)
            continue;   // a nested object has its own movie
        if (e.tag == GUMBO_TAG_PARAM) {
            QString name = Attribute(e, "name").toLower();
            if (name == QLatin1String("movie") || name == QLatin1String("src")) {
                QString value = Attribute(e, "value");
                if (!value.isEmpty())
                    return value;
            }
        }
        // Pushed last child first, so the first child pops next and the first matching param in
        // document order wins.
        for (unsigned i = e.children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(e.children.data[i - 1]));
    }
    return Attribute(object->v.element, "data");
}

bool IsFlashObject(const GumboElement& e)
{
    // Any one of three signs marks a Flash object: the classid, the MIME type, or a data attribute
    // naming ".swf".
    if (Attribute(e, "classid").toUpper() == QLatin1String(FlashClassId))
        return true;
    if (Attribute(e, "type").toLower() == QLatin1String("application/x-shockwave-flash"))
        return true;
    return Attribute(e, "data").toLower().contains(QLatin1String(".swf"));
}

}  // namespace

void AddMovieOnce(QStringList& list, const QString& address)
{
    // Empty addresses are never added. Each call scans the whole list, ignoring case.
    if (!address.isEmpty() && !list.contains(address, Qt::CaseInsensitive))
        list.append(address);
}

TPageDocument ParseHtmlDocument(const QByteArray& html)
{
    TPageDocument doc;
    // The walk reads gumbo's strings in place, so the tree is destroyed only after the loop.
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    QStringList objects, embeds, links;
    // Document order without recursion: hostile nesting is deep.
    std::vector<const GumboNode*> stack{output->root};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT)
            continue;
        const GumboElement& e = n->v.element;
        switch (e.tag) {
        // Only the first title and the first base href are kept.
        case GUMBO_TAG_TITLE:
            if (doc.Title.isEmpty())
                doc.Title = TextOf(n);
            break;
        case GUMBO_TAG_BASE:
            if (doc.BaseHref.isEmpty())
                doc.BaseHref = Attribute(e, "href");
            break;
        case GUMBO_TAG_OBJECT:
            if (IsFlashObject(e))
                objects.append(ObjectMovie(n));
            break;
        case GUMBO_TAG_EMBED: {
            QString src = Attribute(e, "src");
            if (src.toLower().contains(QLatin1String(".swf")))
                embeds.append(src);
            break;
        }
        case GUMBO_TAG_A: {
            QString href = Attribute(e, "href");
            if (href.toLower().contains(QLatin1String(".swf")))
                links.append(href);
            break;
        }
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_IFRAME:
            // A frame without src still adds an empty entry, and it counts toward the
            // more-than-one test in TScan::Frames.
            doc.Frames.append(Attribute(e, "src"));
            break;
        default:
            break;
        }
        for (unsigned i = e.children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(e.children.data[i - 1]));
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    // Objects, then embeds, then links, whatever their place in the document. Empty entries are
    // dropped; duplicates stay.
    for (const QString& m : objects + embeds + links)
        if (!m.isEmpty())
            doc.Movies.append(m);
    return doc;
}

namespace {

struct TScan {
    const TDocumentFetcher& Fetch;
    TScanResult& Result;
    QSet<QString> Seen;
    int Documents = 0;

    // The address that relative ones in a document at url are resolved against.
    static QString BaseOf(const QString& url, const TPageDocument& doc)
    {
        if (doc.BaseHref.isEmpty())
            return url;
        QStringList base{doc.BaseHref};
        ResolveMovieUrls(url, base);
        return base.first();
    }

    void Frames(const QString& url, const TPageDocument& doc, int depth)
    {
        // A single frame or inline frame is not looked into.
        if (doc.Frames.size() <= 1 || depth >= MaxFrameDepth)
            return;
        QStringList frames = doc.Frames;
        ResolveMovieUrls(BaseOf(url, doc), frames);
        for (QString frameUrl : frames) {
            // Skipped are addresses that are not web addresses after resolution, those already
            // seen, and any past the 64th counted frame. Documents is incremented only after the
            // first two tests pass.
            if (!IsWebAddress(frameUrl) || Seen.contains(frameUrl.toLower()) || ++Documents > MaxFrameDocuments)
                continue;
            // Marked before fetching, so a frame that fails is not tried again.
            Seen.insert(frameUrl.toLower());
            QByteArray html;
            // fetch may rewrite frameUrl after a redirect. The rewritten address serves as the
            // base and for recursion, while Seen keeps the one it had before.
            if (!Fetch(frameUrl, html))
                continue;
            TPageDocument frame = ParseHtmlDocument(html);
            QStringList movies = frame.Movies;
            // A frame's movies are always made absolute, against its base href or its own address.
            ResolveMovieUrls(BaseOf(frameUrl, frame), movies);
            for (const QString& m : movies)
                AddMovieOnce(Result.Movies, m);
            Frames(frameUrl, frame, depth + 1);
        }
    }
};

}  // namespace

TScanResult ScanPage(const QString& pageUrl, const TDocumentFetcher& fetch)
{
    TScanResult result;
    QString url = pageUrl;
    QByteArray html;
    // A non-web address or a failed fetch gives an empty result, with no title and no location.
    if (!IsWebAddress(url) || !fetch(url, html))
        return result;
    TPageDocument doc = ParseHtmlDocument(html);
    result.Title = doc.Title;
    // The location is the address after fetch, which may follow a redirect.
    result.Location = url;
    QStringList movies = doc.Movies;
    // The page's movies stay as written unless a base href sets another base.
    if (!doc.BaseHref.isEmpty())
        ResolveMovieUrls(TScan::BaseOf(url, doc), movies);
    for (const QString& m : movies)
        AddMovieOnce(result.Movies, m);
    // The page's lowercase address seeds Seen, so a frame pointing back at the page is not fetched
    // again.
    TScan scan{fetch, result, {url.toLower()}};
    scan.Frames(url, doc, 0);
    return result;
}
