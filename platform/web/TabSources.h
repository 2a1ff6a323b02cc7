// The pages open in the user's web browsers, behind one interface: a Chromium-family browser
// through its DevTools endpoint on loopback, a fake for tests. Only http and https pages are
// taken, in the browser's order, duplicates kept.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TBrowserTab {
    QString Url, Title;
    QString DebuggerUrl{}; // the tab's DevTools WebSocket, where it has one
};

class TTabSource {
public:
    virtual ~TTabSource() = default;
    virtual std::vector<TBrowserTab> Tabs() = 0;   // called on a worker thread
};

// Chromium, Chrome, Edge, Brave... started with --remote-debugging-port: "/json/list" on
// 127.0.0.1. The port comes from MOVISCOPE_DEVTOOLS_PORT, else from the DevToolsActivePort
// file of each known profile folder.
class TDevToolsTabSource : public TTabSource {
public:
    explicit TDevToolsTabSource(int port = 0) : FPort(port) {}
    std::vector<TBrowserTab> Tabs() override;
    static QList<int> Ports();
    // The pages of a /json/list answer.
    static std::vector<TBrowserTab> ParseList(const QByteArray& json);

private:
    int FPort;
};

// Firefox: the session store of each profile (sessionstore-backups/recovery.jsonlz4), its
// windows and their tabs in order, each tab at its current history entry.
class TFirefoxTabSource : public TTabSource {
public:
    // profilesRoot: the folder holding the profiles; ~/.mozilla/firefox when empty.
    explicit TFirefoxTabSource(QString profilesRoot = {}) : FRoot(std::move(profilesRoot)) {}
    std::vector<TBrowserTab> Tabs() override;
    // The JSON of a "mozLz40" file; empty when the file is not one or is damaged.
    static QByteArray ReadMozLz4(const QByteArray& file);
    static std::vector<TBrowserTab> ParseSession(const QByteArray& json);

private:
    QString FRoot;
};

class TFakeTabSource : public TTabSource {
public:
    std::vector<TBrowserTab> FTabs;
    std::vector<TBrowserTab> Tabs() override { return FTabs; }
};

// Every source's pages, in order; web pages only.
QStringList OpenPageAddresses(const std::vector<TTabSource*>& sources);
std::vector<std::unique_ptr<TTabSource>> SystemTabSources();
