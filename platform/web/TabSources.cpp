#include "platform/web/TabSources.h"

#include "platform/web/HttpGet.h"
#include "platform/web/MovieUrls.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

std::vector<TBrowserTab> TDevToolsTabSource::ParseList(const QByteArray& json)
{
    std::vector<TBrowserTab> tabs;
    const QJsonArray list = QJsonDocument::fromJson(json).array();
    for (const QJsonValue& v : list) {
        QJsonObject o = v.toObject();
        if (o.value(QLatin1String("type")).toString() == QLatin1String("page"))
            tabs.push_back({o.value(QLatin1String("url")).toString(), o.value(QLatin1String("title")).toString()});
    }
    return tabs;
}

QList<int> TDevToolsTabSource::Ports()
{
    QList<int> ports;
    bool ok = false;
    int env = qEnvironmentVariableIntValue("MOVISCOPE_DEVTOOLS_PORT", &ok);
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
        if (port > 0 && port < 65536 && !ports.contains(port))
            ports.append(port);
    }
    return ports;
}

std::vector<TBrowserTab> TDevToolsTabSource::Tabs()
{
    std::vector<TBrowserTab> tabs;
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
    sources.push_back(std::make_unique<TDevToolsTabSource>());
    return sources;
}
