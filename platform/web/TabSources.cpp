/*
 * Gathers the pages open in browsers from two sources. TDevToolsTabSource finds debugging ports
 * from an environment variable or the DevToolsActivePort file in known profile folders. It then
 * asks each port's /json/list on loopback and keeps the "page" entries with their debugger
 * WebSocket. TFirefoxTabSource reads each profile's recovery session file, unpacks its LZ4 block
 * (an 8-byte magic, a 32-bit little-endian size, then the data) and takes each tab's current
 * history entry. OpenPageAddresses joins the sources' tabs in order, keeping only http and https
 * addresses.
 */
#include "platform/web/TabSources.h"

#include "platform/web/HttpGet.h"
#include "platform/web/MovieUrls.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <lz4.h>

#include <cstring>

std::vector<TBrowserTab> TDevToolsTabSource::ParseList(const QByteArray& json)
{
    std::vector<TBrowserTab> tabs;
    // Malformed JSON, or JSON that is not an array, yields an empty array and so no tabs. Entries
    // of other types are dropped.
    const QJsonArray list = QJsonDocument::fromJson(json).array();
    for (const QJsonValue& v : list) {
        QJsonObject o = v.toObject();
        if (o.value(QLatin1String("type")).toString() == QLatin1String("page"))
            tabs.push_back({o.value(QLatin1String("url")).toString(), o.value(QLatin1String("title")).toString(),
                            o.value(QLatin1String("webSocketDebuggerUrl")).toString()});
    }
    return tabs;
}

QList<int> TDevToolsTabSource::Ports()
{
    QList<int> ports;
    bool ok = false;
    int env = qEnvironmentVariableIntValue("MOVISCOPE_DEVTOOLS_PORT", &ok);
    // A valid port in the variable, 1 to 65535, replaces the file search entirely.
    if (ok && env > 0 && env < 65536)
        return {env};
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const char* profile : {"chromium", "google-chrome", "google-chrome-beta", "microsoft-edge",
                                "BraveSoftware/Brave-Browser", "vivaldi"}) {
        QFile f(config + '/' + QLatin1String(profile) + QLatin1String("/DevToolsActivePort"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // First line: the port; second: the browser's WebSocket path.
        int port = QString::fromLatin1(f.readLine(16)).trimmed().toInt();
        // Repeated ports are kept once, so two profiles naming the same port cause only one query.
        if (port > 0 && port < 65536 && !ports.contains(port))
            ports.append(port);
    }
    return ports;
}

std::vector<TBrowserTab> TDevToolsTabSource::Tabs()
{
    std::vector<TBrowserTab> tabs;
    // A port given to the constructor is the only one queried. Each query has a 2-second connect
    // timeout and a 4 MiB cap; failed ports are skipped, and the results are joined in port order.
    for (int port : FPort > 0 ? QList<int>{FPort} : Ports()) {
        THttpGet get;
        get.MaxBytes = 4 << 20;
        get.ConnectTimeoutSeconds = 2;
        QByteArray json;
        if (get.FetchToMemory(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port), json).Ok) {
            auto found = ParseList(json);
            tabs.insert(tabs.end(), found.begin(), found.end());
        }
    }
    return tabs;
}

QByteArray TFirefoxTabSource::ReadMozLz4(const QByteArray& file)
{
    static const char magic[8] = {'m', 'o', 'z', 'L', 'z', '4', '0', '\0'};
    // Files shorter than the 12-byte header, or with another magic, give an empty result.
    if (file.size() < 12 || memcmp(file.constData(), magic, 8) != 0)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(file.constData()) + 8;
    // The size is little-endian: the bytes 00 10 00 00 give 4096.
    const quint32 size = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    // A zero size, or one over 256 MiB, is refused before anything is allocated.
    if (size == 0 || size > (256u << 20))   // a session is megabytes at most
        return {};
    QByteArray json(qsizetype(size), Qt::Uninitialized);
    // LZ4_decompress_safe writes at most size bytes and returns a negative count on damaged input.
    // The buffer is cut to the bytes actually produced.
    int n = LZ4_decompress_safe(file.constData() + 12, json.data(), int(file.size() - 12), int(size));
    if (n < 0)
        return {};
    json.truncate(n);
    return json;
}

std::vector<TBrowserTab> TFirefoxTabSource::ParseSession(const QByteArray& json)
{
    std::vector<TBrowserTab> tabs;
    const QJsonArray windows = QJsonDocument::fromJson(json).object().value(QLatin1String("windows")).toArray();
    for (const QJsonValue& w : windows) {
        for (const QJsonValue& t : w.toObject().value(QLatin1String("tabs")).toArray()) {
            const QJsonObject tab = t.toObject();
            const QJsonArray entries = tab.value(QLatin1String("entries")).toArray();
            if (entries.isEmpty())
                continue;
            // "index" counts from 1; the last entry when it is missing or out of range.
            int index = tab.value(QLatin1String("index")).toInt(int(entries.size()));
            // With 3 entries, a missing index, 0 or 5 selects entry 3; an index of 2 reads
            // entries[1].
            if (index < 1 || index > entries.size())
                index = int(entries.size());
            const QJsonObject entry = entries.at(index - 1).toObject();
            // No debugger address is given, so DebuggerUrl stays empty.
            tabs.push_back({entry.value(QLatin1String("url")).toString(), entry.value(QLatin1String("title")).toString()});
        }
    }
    return tabs;
}

std::vector<TBrowserTab> TFirefoxTabSource::Tabs()
{
    QString root = FRoot.isEmpty() ? QDir::homePath() + QStringLiteral("/.mozilla/firefox") : FRoot;
    std::vector<TBrowserTab> tabs;
    // Profiles are taken in name order. A file over 64 MiB is skipped unread, and an unreadable
    // session yields no tabs, because the empty JSON parses to nothing.
    for (const QString& profile : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile f(root + '/' + profile + QStringLiteral("/sessionstore-backups/recovery.jsonlz4"));
        if (f.size() > (64 << 20) || !f.open(QIODevice::ReadOnly))
            continue;
        auto found = ParseSession(ReadMozLz4(f.readAll()));
        tabs.insert(tabs.end(), found.begin(), found.end());
    }
    return tabs;
}

QStringList OpenPageAddresses(const std::vector<TTabSource*>& sources)
{
    QStringList addresses;
    for (TTabSource* source : sources)
        for (const TBrowserTab& tab : source->Tabs())
            if (IsWebAddress(tab.Url))
                addresses.append(tab.Url);
    return addresses;
}

std::vector<std::unique_ptr<TTabSource>> SystemTabSources()
{
    std::vector<std::unique_ptr<TTabSource>> sources;
    // The DevTools source comes first, so its pages lead the list.
    sources.push_back(std::make_unique<TDevToolsTabSource>());
    sources.push_back(std::make_unique<TFirefoxTabSource>());
    return sources;
}
