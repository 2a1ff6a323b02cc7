// The live documents of a page open in a Chromium-family browser: what the page shows now,
// with the objects and embeds its scripts added, read over the DevTools protocol. Pages no
// debugger can reach, and frames from other sites, are fetched over HTTP instead.
#pragma once

#include "platform/web/PageScanner.h"
#include "platform/web/TabSources.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct TLiveDocument {
    QString Url;        // where the document is now
    QString FrameSrc;   // for a frame: its src resolved by the browser; empty for the page
    QByteArray Html;    // the document element's markup
};

// Asks the tab behind debuggerUrl (a "ws://127.0.0.1:..." address of /json/list) for its
// document and the documents of its frames, depth first. Empty when the tab cannot be
// reached or does not answer within timeoutMs.
std::vector<TLiveDocument> ReadLiveDocuments(const QString& debuggerUrl, int timeoutMs = 5000);

// The documents of the open tab showing pageUrl, from the given tabs; empty when none shows it.
std::vector<TLiveDocument> LiveDocumentsOf(const QString& pageUrl, const std::vector<TBrowserTab>& tabs,
                                           int timeoutMs = 5000);

// A fetcher that answers from documents first (the page, then frames by their address) and
// asks fallback for anything else.
TDocumentFetcher LiveDocumentFetcher(std::vector<TLiveDocument> documents, TDocumentFetcher fallback);
