// One HTTP(S) GET on libcurl, into a file or into memory. The body is written to a temporary
// file beside the target and renamed only when the whole answer has arrived with a 2xx status,
// so a failed or cut-off transfer never leaves a file under the movie's name.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

struct TConnectionSettings {
    QString ProxyServer, ProxyPort, UserName, Password;
    bool BypassLocal = false;
};

struct THttpResult {
    bool Ok = false;
    long Status = 0;            // the last answer's status code, 0 without an answer
    QString StatusText;         // "404 Not Found"
    QString Message;            // what went wrong, for the user; empty on success
    QString FileName;           // the file written (on success)
    QString EffectiveUrl;       // the address after redirects
    int64_t ContentLength = 0;  // as announced, 0 when none
    int64_t Received = 0;
};

class THttpGet {
public:
    explicit THttpGet(TConnectionSettings settings = {});

    // Reports, called on the fetching thread.
    std::function<void(int64_t)> OnSize;       // once, the announced length (0 when none)
    std::function<void(int)> OnProgress;       // whole percentage, when it changes
    std::function<void()> OnChunk;             // after every chunk: the pause gate
    std::atomic<bool>* Cancel = nullptr;       // polled between chunks

    int64_t MaxBytes = int64_t(1) << 30;       // bigger answers are refused
    long ConnectTimeoutSeconds = 30;

    // Fetches into folder/fileName. An existing file of that name is replaced only when
    // replaceExisting is set; otherwise the new one gets a number: "m (2).swf".
    THttpResult FetchToFile(const QString& url, const QString& folder, const QString& fileName,
                            bool replaceExisting);
    THttpResult FetchToMemory(const QString& url, QByteArray& body);

private:
    THttpResult Perform(const QString& url, const std::function<bool(const char*, size_t)>& sink);
    TConnectionSettings FSettings;
};

// The name for a new file in folder that takes no existing one: name, "name (2).ext", ...
QString UniqueFileName(const QString& folder, const QString& name);

// The address a file was downloaded from (the freedesktop "user.xdg.origin.url" attribute);
// empty when unknown.
QString FileOriginUrl(const QString& path);
