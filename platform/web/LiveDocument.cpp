/*
 * Reads the current markup of a page open in the user's browser through the browser's debugging
 * WebSocket, so a scan sees the document as the browser holds it. ReadLiveDocuments sends one
 * Runtime.evaluate call carrying the CollectDocuments script and waits in a local event loop for
 * the answer. LiveDocumentsOf picks the browser tab that shows the page. LiveDocumentFetcher wraps
 * the documents it read as a fetcher that serves the page first, then frames by address, and hands
 * any other request to the fallback.
 */
#include "platform/web/LiveDocument.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace {

// Runs in the page: its document and every frame document it may read (same site), depth first.
// A frame from another site throws on contentDocument and is left to the HTTP fetch.
const char* const CollectDocuments = R"JS((function () {
  var out = [];
  function walk(doc, src, depth) {
    if (!doc || !doc.documentElement || depth > 8) return;
    out.push({url: doc.URL, src: src, html: doc.documentElement.outerHTML});
    var frames = doc.querySelectorAll('frame, iframe');
    for (var i = 0; i < frames.length; i++) {
      var inner = null, s = frames[i].getAttribute('src') || '';
      try { inner = frames[i].contentDocument; } catch (e) {}
      try { s = s ? new URL(s, doc.baseURI).href : ''; } catch (e) {}
      walk(inner, s, depth + 1);
    }
  }
  walk(document, '', 0);
  return JSON.stringify(out);
})())JS";

// A page's markup can be large; a browser's answer beyond this is not a page we scan.
constexpr qint64 MaxAnswerBytes = 32 << 20;

bool IsLoopbackSocket(const QUrl& url)
{
    const QString host = url.host();
    return url.scheme() == QLatin1String("ws") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("[::1]") ||
            host == QLatin1String("::1"));
}

}  // namespace

std::vector<TLiveDocument> ReadLiveDocuments(const QString& debuggerUrl, int timeoutMs)
{
    std::vector<TLiveDocument> docs;
    const QUrl url(debuggerUrl);
    // The debugger is the user's own browser on this machine; anything else is not asked.
    if (!url.isValid() || !IsLoopbackSocket(url))
        return docs;

    QWebSocket socket;
    // 32 << 20 is 33,554,432 bytes; QWebSocket does not deliver a larger incoming message.
    socket.setMaxAllowedIncomingMessageSize(quint64(MaxAnswerBytes));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Whichever comes first ends the wait: the timeout, a disconnect or a socket error.
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &loop, &QEventLoop::quit);
    // The request goes out only once the handshake is done; returnByValue asks for the script's
    // string itself rather than a handle to a remote object.
    QObject::connect(&socket, &QWebSocket::connected, &socket, [&socket] {
        QJsonObject params{{"expression", QString::fromLatin1(CollectDocuments)},
                           {"returnByValue", true},
                           {"awaitPromise", false}};
        QJsonObject call{{"id", 1}, {"method", "Runtime.evaluate"}, {"params", params}};
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
    });
    QString answer;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&](const QString& message) {
        // Events may come before the answer; the answer carries our id.
        const QJsonObject o = QJsonDocument::fromJson(message.toUtf8()).object();
        // Events carry no id, so toInt gives 0 and they are skipped.
        if (o.value(QLatin1String("id")).toInt() != 1)
            return;
        // The evaluate answer nests the value as result.result.value, which holds the JSON text
        // the script built.
        answer = o.value(QLatin1String("result")).toObject().value(QLatin1String("result")).toObject()
                     .value(QLatin1String("value")).toString();
        loop.quit();
    });
    // The timer starts before open, so the timeout also covers connecting.
    timer.start(timeoutMs);
    socket.open(url);
    loop.exec();
    // abort closes the socket at once, whatever ended the loop.
    socket.abort();

    // After a timeout or error the answer is empty; the parse then yields no array, and no
    // documents are returned.
    const QJsonArray list = QJsonDocument::fromJson(answer.toUtf8()).array();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        docs.push_back({o.value(QLatin1String("url")).toString(), o.value(QLatin1String("src")).toString(),
                        o.value(QLatin1String("html")).toString().toUtf8()});
    }
    return docs;
}

std::vector<TLiveDocument> LiveDocumentsOf(const QString& pageUrl, const std::vector<TBrowserTab>& tabs, int timeoutMs)
{
    // Tabs are matched by exact address, and the first tab whose read gives documents wins, so an
    // unreachable debugger falls through to the next tab.
    for (const TBrowserTab& tab : tabs)
        if (!tab.DebuggerUrl.isEmpty() && tab.Url == pageUrl) {
            auto docs = ReadLiveDocuments(tab.DebuggerUrl, timeoutMs);
            if (!docs.empty())
                return docs;
        }
    return {};
}

TDocumentFetcher LiveDocumentFetcher(std::vector<TLiveDocument> documents, TDocumentFetcher fallback)
{
    return [docs = std::move(documents), fallback = std::move(fallback), pageServed = false](QString& url,
                                                                                           QByteArray& html) mutable {
        // The first call asks for the page itself.
        if (!pageServed && !docs.empty()) {
            pageServed = true;
            url = docs.front().Url;
            html = docs.front().Html;
            return true;
        }
        for (size_t i = 1; i < docs.size(); ++i)
            if (docs[i].Url.compare(url, Qt::CaseInsensitive) == 0 || docs[i].FrameSrc.compare(url, Qt::CaseInsensitive) == 0) {
                url = docs[i].Url;
                html = docs[i].Html;
                return true;
            }
        // With no live match, the fallback fetcher answers; without a fallback, the call fails.
        return fallback ? fallback(url, html) : false;
    };
}
