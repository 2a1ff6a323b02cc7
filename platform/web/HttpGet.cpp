/*
 * Runs one GET through a libcurl easy handle. Perform sets the handle up, points the header, write
 * and progress callbacks at one TTransfer record, and turns libcurl's code and the status into a
 * THttpResult with a message for the user. The header callback tracks each answer's status and
 * announced length. The write callback checks the status, the size limit and the cancel flag
 * before it hands each chunk to the sink, then reports size, percentage and chunk. FetchToMemory
 * and FetchToFile supply the sink; FetchToFile writes into a hidden temporary file, renames it
 * into place only on success, and records the origin address as an extended attribute.
 */
#include "platform/web/HttpGet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <curl/curl.h>
#include <sys/xattr.h>

#include <mutex>

namespace {

// libcurl's global set-up is not thread-safe; do it once.
void GlobalInit()
{
    // call_once makes concurrent first calls from several fetching threads wait for a single
    // initialisation.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Local addresses that go past the proxy; "localhost" alone does not cover the numeric ones.
constexpr const char* LocalAddresses = "localhost,127.0.0.1,::1";

// State shared by the three callbacks of one Perform call; it lives on Perform's stack, so its
// pointers are used only during curl_easy_perform. Refused tells Perform that Message already says
// why the transfer stopped.
struct TTransfer {
    THttpGet* Get;
    const std::function<bool(const char*, size_t)>* Sink;
    THttpResult* Result;
    std::atomic<bool>* Cancel;
    int64_t MaxBytes;
    int LastPercent = -1;
    bool SizeReported = false;
    bool Refused = false;      // stopped by us: not 2xx, too large, cancelled or the sink failed
    CURL* Curl = nullptr;
};

// Called by libcurl once per header line. For "HTTP/1.1 404 Not Found" the first blank is at 8, so
// StatusText is "404 Not Found" and Status 404; the length is reset so that a redirect's
// Content-Length does not count for the final answer.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    size_t n = size * count;
    QByteArray line = QByteArray(data, int(n)).trimmed();
    // Each answer (a redirect, a 401 before the credentials, the proxy's own) starts anew.
    if (line.startsWith("HTTP/")) {
        int sp = line.indexOf(' ');
        t->Result->StatusText = sp < 0 ? QString() : QString::fromLatin1(line.mid(sp + 1)).trimmed();
        t->Result->Status = t->Result->StatusText.left(3).toLong();
        t->Result->ContentLength = 0;
    } else if (line.toLower().startsWith("content-length:")) {
        // "content-length:" is 15 characters; a value that is not a number gives 0 from
        // toLongLong.
        t->Result->ContentLength = line.mid(15).trimmed().toLongLong();
    }
    // Returning anything but n would make libcurl abort the transfer.
    return n;
}

// Returning 0 instead of n makes libcurl stop with a write error; each refusal first sets Refused
// and Message, so Perform keeps that message instead of libcurl's.
size_t WriteCallback(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    size_t n = size * count;
    THttpResult& r = *t->Result;
    // The body of a non-2xx answer, such as an error page, never reaches the sink.
    if (r.Status < 200 || r.Status > 299) {
        t->Refused = true;
        r.Message = r.StatusText.isEmpty() ? QStringLiteral("No answer from the server") : r.StatusText;
        return 0;
    }
    // The first chunk is where the announced length is known; a length over MaxBytes is refused
    // before anything is written.
    if (!t->SizeReported) {
        t->SizeReported = true;
        if (r.ContentLength > t->MaxBytes) {
            t->Refused = true;
            r.Message = QStringLiteral("The file is too large");
            return 0;
        }
        if (t->Get->OnSize)
            t->Get->OnSize(r.ContentLength);
    }
    if (t->Cancel && t->Cancel->load()) {
        t->Refused = true;
        r.Message = QStringLiteral("Stopped");
        return 0;
    }
    // Checked on every chunk as well, since the length may be missing or understated.
    if (r.Received + int64_t(n) > t->MaxBytes) {
        t->Refused = true;
        r.Message = QStringLiteral("The file is too large");
        return 0;
    }
    if (!(*t->Sink)(data, n)) {
        t->Refused = true;
        r.Message = QStringLiteral("The file cannot be written");
        return 0;
    }
    r.Received += int64_t(n);
    if (r.ContentLength > 0 && t->Get->OnProgress) {
        // Rounded to the nearest percent: 2 of 3 bytes gives (200 + 1) / 3 = 67; the min holds it
        // at 100 when more arrives than was announced.
        int percent = int(std::min<int64_t>(100, (r.Received * 100 + r.ContentLength / 2) / r.ContentLength));
        if (percent != t->LastPercent) {
            t->LastPercent = percent;
            t->Get->OnProgress(percent);
        }
    }
    // OnChunk may block as the pause gate, and the transfer waits until it returns.
    if (t->Get->OnChunk)
        t->Get->OnChunk();
    return n;
}

// Lets a cancel reach a transfer that is waiting for the server.
int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<TTransfer*>(user);
    if (t->Cancel && t->Cancel->load()) {
        t->Refused = true;
        t->Result->Message = QStringLiteral("Stopped");
        // A nonzero return makes libcurl abort the transfer.
        return 1;
    }
    return 0;
}

}  // namespace

THttpGet::THttpGet(TConnectionSettings settings) : FSettings(std::move(settings)) {}

THttpResult THttpGet::Perform(const QString& url, const std::function<bool(const char*, size_t)>& sink)
{
    GlobalInit();
    THttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.Message = QStringLiteral("Can not start the transfer");
        return result;
    }
    // Aggregate order is Get, Sink, Result, Cancel, MaxBytes; the callback counters start at their
    // defaults.
    TTransfer t{this, &sink, &result, Cancel, MaxBytes};
    t.Curl = curl;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "HTTPGET");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    // A server that stops sending for a minute is given up.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);

    // The proxy is used only when both server and port are given; an empty no-proxy list sends
    // every host through it.
    const bool useProxy = !FSettings.ProxyServer.isEmpty() && !FSettings.ProxyPort.isEmpty();
    QByteArray proxy;
    if (useProxy) {
        proxy = ("http://" + FSettings.ProxyServer + ':' + FSettings.ProxyPort).toUtf8();
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, FSettings.BypassLocal ? LocalAddresses : "");
    } else {
        // Direct: the environment's proxy variables are not ours to follow.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    // Credentials are sent only when both name and password are set; CURLAUTH_ANY lets libcurl
    // pick the method the server asks for.
    const bool credentials = !FSettings.UserName.isEmpty() && !FSettings.Password.isEmpty();
    QByteArray user = FSettings.UserName.toUtf8(), password = FSettings.Password.toUtf8();
    if (credentials) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }

    CURLcode code = curl_easy_perform(curl);
    // libcurl's final response code replaces the one parsed from the headers, and stays 0 when no
    // answer came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.Status);
    char* effective = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        result.EffectiveUrl = QString::fromUtf8(effective);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    // libcurl also reports success for a non-2xx answer with an empty body, which the write
    // callback never saw.
    if (code == CURLE_OK) {
        if (result.Status >= 200 && result.Status <= 299) {
            if (!t.SizeReported && OnSize)   // an empty body
                OnSize(result.ContentLength);
            // When a length was announced, a shorter body fails: 600 of 1000 bytes is "cut off".
            // Without a length, any body counts as whole.
            result.Ok = result.ContentLength == 0 || result.Received == result.ContentLength;
            if (!result.Ok)
                result.Message = QStringLiteral("The transfer was cut off");
        } else {
            result.Message = result.StatusText.isEmpty() ? QStringLiteral("No answer from the server")
                                                         : result.StatusText;
        }
    } else if (!t.Refused) {
        // When a callback refused, its Message stands. Otherwise libcurl's code becomes the
        // message, and connection failures through a proxy point at the proxy settings.
        if (code == CURLE_COULDNT_RESOLVE_PROXY || (useProxy && code == CURLE_COULDNT_CONNECT))
            result.Message = QStringLiteral("Can not connect to server, please check proxy settings and try it again.");
        else
            result.Message = QString::fromUtf8(curl_easy_strerror(code));
    }
    // A 401 after credentials were sent means they were rejected.
    if (!result.Ok && credentials && result.Status == 401)
        result.Message = QStringLiteral(" Invalid username or filename, access denied");
    return result;
}

THttpResult THttpGet::FetchToMemory(const QString& url, QByteArray& body)
{
    // The sink never refuses, so only the status, MaxBytes and Cancel stop it; on failure body
    // holds whatever part of this answer arrived.
    body.clear();
    return Perform(url, [&body](const char* data, size_t n) {
        body.append(data, qsizetype(n));
        return true;
    });
}

THttpResult THttpGet::FetchToFile(const QString& url, const QString& folder, const QString& fileName,
                                  bool replaceExisting)
{
    THttpResult result;
    if (fileName.isEmpty()) {
        result.Message = QStringLiteral("The address names no movie file");
        return result;
    }
    // The folder works with or without its trailing slash.
    QString dir = folder.endsWith('/') ? folder : folder + '/';
    // The body goes into a hidden temporary file beside the target and is renamed when whole.
    QTemporaryFile temp(dir + QStringLiteral(".download-XXXXXX"));
    if (!temp.open()) {
        result.Message = QStringLiteral("The file cannot be written");
        return result;
    }
    result = Perform(url, [&temp](const char* data, size_t n) {
        return temp.write(data, qint64(n)) == qint64(n);
    });
    if (!result.Ok)
        return result;   // the temporary file goes with `temp`
    // Flushing before the rename makes a write failure show up here instead of leaving a short
    // file.
    if (!temp.flush()) {
        result.Ok = false;
        result.Message = QStringLiteral("The file cannot be written");
        return result;
    }
    QString target = dir + fileName;
    // An existing target is removed when replaceExisting is set; otherwise the download takes a
    // numbered name from UniqueFileName.
    if (QFileInfo::exists(target)) {
        if (replaceExisting)
            QFile::remove(target);
        else
            target = dir + UniqueFileName(dir, fileName);
    }
    // Auto-remove is turned off so that closing keeps the file for the rename; if the rename
    // fails, the file is removed by hand.
    temp.setAutoRemove(false);
    temp.close();
    if (!QFile::rename(temp.fileName(), target)) {
        QFile::remove(temp.fileName());
        result.Ok = false;
        result.Message = QStringLiteral("The file cannot be written");
        return result;
    }
    // Owner read-write and everyone else read-only, instead of the temporary file's mode.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray origin = url.toUtf8();
    setxattr(QFile::encodeName(target).constData(), "user.xdg.origin.url", origin.constData(),
             size_t(origin.size()), 0);   // best effort: not every file system keeps attributes
    result.FileName = target;
    return result;
}

// Tries 2, 3 and so on until a name is free: with "m.swf" taken it gives "m (2).swf".
// completeBaseName keeps "a.tar" of "a.tar.gz", giving "a.tar (2).gz".
QString UniqueFileName(const QString& folder, const QString& name)
{
    QString dir = folder.endsWith('/') ? folder : folder + '/';
    if (!QFileInfo::exists(dir + name))
        return name;
    QFileInfo info(name);
    QString stem = info.completeBaseName(), suffix = info.suffix();
    for (int i = 2;; ++i) {
        QString candidate = stem + QStringLiteral(" (%1)").arg(i) + (suffix.isEmpty() ? QString() : '.' + suffix);
        if (!QFileInfo::exists(dir + candidate))
            return candidate;
    }
}

QString FileOriginUrl(const QString& path)
{
    char buffer[8192];
    // getxattr returns the value's length, or -1 when the attribute is missing, longer than the
    // buffer or unsupported; -1 and 0 both give an empty result.
    ssize_t n = getxattr(QFile::encodeName(path).constData(), "user.xdg.origin.url", buffer, sizeof buffer);
    return n > 0 ? QString::fromUtf8(buffer, int(n)) : QString();
}
