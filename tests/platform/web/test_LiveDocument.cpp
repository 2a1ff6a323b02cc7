// The live-document fetcher: what the browser showed answers first, the network the rest.
#include "platform/web/LiveDocument.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(LiveDocument, FetcherAnswersFromTheBrowserFirstThenFallsBack)
{
    std::vector<TLiveDocument> docs{
        {"http://site/page.html", "", "<title>Now</title>"},
        {"http://site/moved/left.html", "http://site/left.html", "left"},
        {"http://site/right.html", "http://site/right.html", "right"},
    };
    QStringList fallbackAsked;
    TDocumentFetcher fetch = LiveDocumentFetcher(docs, [&](QString& url, QByteArray& html) {
        fallbackAsked << url;
        html = "from the network";
        return true;
    });
    struct Case {
        QString asked, answeredUrl;
        QByteArray html;
    };
    const Case cases[] = {
        {"http://site/page.html?redirected", "http://site/page.html", "<title>Now</title>"},   // the page, as shown
        {"http://site/LEFT.html", "http://site/moved/left.html", "left"},    // a frame by its src, any case
        {"http://site/right.html", "http://site/right.html", "right"},       // a frame by its address
        {"http://other/frame.html", "http://other/frame.html", "from the network"},   // another site's frame
    };
    for (const Case& c : cases) {
        QString url = c.asked;
        QByteArray html;
        EXPECT_TRUE(fetch(url, html)) << c.asked.toStdString();
        EXPECT_EQ(url, c.answeredUrl) << c.asked.toStdString();
        EXPECT_EQ(html, c.html) << c.asked.toStdString();
    }
    EXPECT_EQ(fallbackAsked, QStringList{"http://other/frame.html"});

    // No live documents: everything, the page included, comes from the network.
    fallbackAsked.clear();
    TDocumentFetcher plain = LiveDocumentFetcher({}, [&](QString& url, QByteArray&) {
        fallbackAsked << url;
        return false;
    });
    QString url = "http://site/page.html";
    QByteArray html;
    EXPECT_FALSE(plain(url, html));
    EXPECT_EQ(fallbackAsked, QStringList{"http://site/page.html"});
}

TEST(LiveDocument, OnlyALoopbackDebuggerIsAsked)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    for (const char* address : {"ws://example.com:9222/devtools/page/1", "wss://127.0.0.1:9222/devtools/page/1",
                                "http://127.0.0.1:9222/json", "", "not an address"})
        EXPECT_TRUE(ReadLiveDocuments(address, 200).empty()) << address;
    // Nothing listens on port 1: no answer, no hang.
    EXPECT_TRUE(ReadLiveDocuments("ws://127.0.0.1:1/devtools/page/1", 2000).empty());
    // A tab without a debugger address, or showing another page, is not asked.
    EXPECT_TRUE(LiveDocumentsOf("http://site/a.html", {{"http://site/a.html", "A", ""},
                                                        {"http://site/b.html", "B", "ws://127.0.0.1:1/devtools/page/2"}})
                    .empty());
}

}  // namespace
