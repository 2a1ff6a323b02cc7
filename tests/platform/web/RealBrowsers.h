// Real components for end-to-end tests: headless Chromium with its DevTools endpoint, headless
// Firefox with a fresh profile, and tinyproxy, each on loopback and stopped with the test.
// Start() says why when the program is missing or cannot start here, for the test to skip.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace realweb {

inline int FreeLoopbackPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// Polls until done() or the time is up; the caller's event loop is not needed.
inline bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        QThread::msleep(100);
    }
    return done();
}

class Program {
public:
    ~Program() { Stop(); }
    void Stop()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(5000)) {
                FProcess.kill();
                FProcess.waitForFinished(5000);
            }
        }
    }
    // The end of what the program said on its error output.
    QString Output()
    {
        QFile log(FDir.path() + "/stderr.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()).right(2000) : QString();
    }

protected:
    bool Launch(const QString& name, const QStringList& args, QString& why)
    {
        const QString exe = QStandardPaths::findExecutable(name);
        if (exe.isEmpty()) {
            why = name + " is not installed";
            return false;
        }
        FProcess.setProgram(exe);
        FProcess.setArguments(args);
        // Files, not pipes: a chatty program must never block on a full pipe nobody reads.
        FProcess.setStandardOutputFile(QProcess::nullDevice());
        FProcess.setStandardErrorFile(FDir.path() + "/stderr.log");
        // its scratch files (a browser's singleton socket outlives a terminate) go with the folder
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", FDir.path());
        FProcess.setProcessEnvironment(env);
        FProcess.start();
        if (!FProcess.waitForStarted(10000)) {
            why = name + " did not start: " + FProcess.errorString();
            return false;
        }
        return true;
    }
    bool Running() { return FProcess.state() == QProcess::Running; }

    QProcess FProcess;
    QTemporaryDir FDir;
};

// Chromium showing urls, one tab each, its DevTools endpoint on a loopback port of its choice.
class HeadlessChromium : public Program {
public:
    int Port = 0;
    bool Start(const QStringList& urls, QString& why)
    {
        QStringList args{"--headless=new", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                         "--remote-debugging-port=0", "--user-data-dir=" + FDir.path()};
        if (geteuid() == 0)
            args << "--no-sandbox";   // the sandbox refuses to run as root
        if (!Launch("chromium", args + urls.mid(0, 1), why))
            return false;
        const QString portFile = FDir.path() + "/DevToolsActivePort";
        if (!WaitUntil([&] { return QFile(portFile).size() > 0 || !Running(); }, 30000) || !Running()) {
            why = "chromium did not open its DevTools endpoint: " + Output();
            return false;
        }
        QFile f(portFile);
        f.open(QIODevice::ReadOnly);
        Port = QString::fromLatin1(f.readLine()).trimmed().toInt();
        if (Port <= 0)
            return false;
        // Headless mode takes one address on its command line; the rest open as new tabs.
        for (qsizetype i = 1; i < urls.size(); ++i)
            if (!OpenTab(urls[i])) {
                why = "chromium did not open a second tab";
                return false;
            }
        return true;
    }

    bool OpenTab(const QString& url)
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(Port));
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(s);
            return false;
        }
        const QByteArray request = "PUT /json/new?" + QUrl::toPercentEncoding(url) +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        bool ok = send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
        char answer[64] = {};
        ok = ok && recv(s, answer, sizeof answer - 1, 0) > 0 && QByteArray(answer).contains(" 200 ");
        close(s);
        return ok;
    }
};

// Firefox with a fresh profile showing urls, saving its session every half second.
class HeadlessFirefox : public Program {
public:
    QString Profile() const { return FDir.path() + "/profile"; }
    QString ProfilesRoot() const { return FDir.path(); }
    bool Start(const QStringList& urls, QString& why)
    {
        QDir().mkpath(Profile());
        QFile prefs(Profile() + "/user.js");
        prefs.open(QIODevice::WriteOnly);
        prefs.write("user_pref(\"browser.sessionstore.interval\", 500);\n"
                    "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n");
        prefs.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", FDir.path());
        env.insert("MOZ_HEADLESS", "1");
        FProcess.setProcessEnvironment(env);
        return Launch("firefox-esr", QStringList{"--headless", "--no-remote", "--profile", Profile()} + urls, why);
    }
    bool Alive() { return Running(); }
};

// tinyproxy on a free loopback port, in the foreground.
class TinyProxy : public Program {
public:
    int Port = 0;
    bool Start(QString& why)
    {
        Port = FreeLoopbackPort();
        QFile conf(FDir.path() + "/tinyproxy.conf");
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 20\n")
                       .arg(Port)
                       .toLatin1());
        conf.close();
        if (!Launch("tinyproxy", {"-d", "-c", conf.fileName()}, why))
            return false;
        const bool listening = WaitUntil(
            [&] {
                int s = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(quint16(Port));
                bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
                close(s);
                return ok || !Running();
            },
            10000);
        if (!listening || !Running()) {
            why = "tinyproxy did not start: " + Output();
            return false;
        }
        return true;
    }
};

}  // namespace realweb
