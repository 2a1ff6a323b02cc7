/*
 * Reads a sitemap by scanning its tags with a regular expression instead of a full HTML parser.
 * "ul" tags open and close nesting levels, and an "object" of type text/sitemap holds one entry
 * whose "param" tags set Name and Local. Each entry goes into the innermost open list, and a new
 * list opens inside the children of the last entry of the list around it. AttributeValue unquotes
 * attribute values and decodes their character references.
 */
#include "browser/help/HelpContents.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Deeper lists are kept at this level, so a damaged sitemap cannot build a tree too deep to
// walk or free.
constexpr size_t MaxHelpContentsDepth = 32;

// Matches the name as a whole word followed by "=" and a double-quoted, single-quoted or bare
// value. Only one of the three groups captures, so joining them gives the value, and the first
// match in the attributes wins. For example, name="Local" value='a.htm' gives "Local" for name and
// "a.htm" for value. Because the cache is thread_local, each thread compiles its own patterns
// without locking.
QString AttributeValue(const QString& attributes, const QString& name)
{
    // One compiled pattern per attribute name; the sitemap asks for only a few.
    static thread_local QHash<QString, QRegularExpression> patterns;
    auto re = patterns.constFind(name);
    if (re == patterns.constEnd())
        re = patterns.insert(name, QRegularExpression(
                                       QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
                                       QRegularExpression::CaseInsensitiveOption));
    const QRegularExpressionMatch m = re->match(attributes);
    if (!m.hasMatch())
        return {};
    QString v = m.captured(1) + m.captured(2) + m.captured(3);
    v.replace(QLatin1String("&lt;"), QLatin1String("<"));
    v.replace(QLatin1String("&gt;"), QLatin1String(">"));
    v.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // Numeric references ("&#39;", "&#x27;").
    static const QRegularExpression number(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    // Each reference is replaced in place, and the search resumes at the same offset. For example,
    // "&#x27;" is read in base 16 as 0x27 and becomes "'". A code of 0, one at or above 0x110000,
    // or one that fails to parse is removed rather than kept.
    for (QRegularExpressionMatch n = number.match(v); n.hasMatch(); n = number.match(v, n.capturedStart())) {
        bool ok = false;
        const uint code = n.captured(2).toUInt(&ok, n.captured(1).isEmpty() ? 10 : 16);
        const QString c = ok && code > 0 && code < 0x110000 ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                                                           : QString();
        v.replace(n.capturedStart(), n.capturedLength(), c);
    }
    // "&amp;" is decoded last, so "&amp;lt;" ends as the text "&lt;" rather than "<".
    v.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return v;
}

} // namespace

// Example: <ul> A <ul> B </ul> C </ul>, where each letter is a sitemap object, gives a root of A
// and C, with B as the only child of A.
std::vector<THelpEntry> ParseHelpContents(const QByteArray& sitemap)
{
    std::vector<THelpEntry> root;
    // The lists being filled, outermost first. Only the innermost grows, so the pointers to
    // the outer ones stay valid.
    std::vector<std::vector<THelpEntry>*> open;
    THelpEntry entry;
    bool inObject = false;

    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*([A-Za-z]+)([^>]*)>"));
    const QString text = QString::fromUtf8(sitemap);
    // Only tags made of letters are matched; text and anything else between tags is passed over.
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString attributes = m.captured(3);
        // The first opening "ul" targets the root list, and a nested one targets the children of
        // the last entry added. An extra closing tag with nothing open is ignored.
        if (name == QLatin1String("ul")) {
            if (closing) {
                if (!open.empty())
                    open.pop_back();
            } else if (open.empty()) {
                open.push_back(&root);
            } else if (!open.back()->empty() && open.size() < MaxHelpContentsDepth) {
                open.push_back(&open.back()->back().Children);
            } else {
                // Pushing the same list again keeps the opening and closing tags paired, so the
                // matching close returns to this level instead of one level up.
                open.push_back(open.back());   // too deep, or inside an empty list: same level
            }
        } else if (name == QLatin1String("object")) {
            // Each opening object resets the entry, and only an object typed text/sitemap collects
            // params; params of any other object are ignored.
            if (!closing) {
                inObject = AttributeValue(attributes, QStringLiteral("type")).compare(
                               QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                entry = THelpEntry{};
            } else if (inObject) {
                inObject = false;
                // An object with neither a name nor a topic is dropped. Entries that appear before
                // any "ul" go to the root.
                if (!entry.Name.isEmpty() || !entry.Local.isEmpty())
                    (open.empty() ? root : *open.back()).push_back(std::move(entry));
                entry = THelpEntry{};
            }
        } else if (name == QLatin1String("param") && inObject) {
            const QString key = AttributeValue(attributes, QStringLiteral("name")).toLower();
            if (key == QLatin1String("name"))
                entry.Name = AttributeValue(attributes, QStringLiteral("value"));
            else if (key == QLatin1String("local"))
                entry.Local = AttributeValue(attributes, QStringLiteral("value"));
        }
    }
    return root;
}
