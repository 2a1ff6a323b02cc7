// The Firefox tab source against a session store written by firefox-esr itself: a fresh
// profile, headless, two tabs of a local server. Skips with the reason where Firefox cannot start.
#include "platform/web/TabSources.h"
#include "tests/platform/web/LocalHttpServer.h"
#include "tests/platform/web/RealBrowsers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Starts a headless browser on a fresh profile with two pages of a local server. It polls the
// session store for up to 60 seconds until both tabs are listed with their titles, stopping early
// if the browser exits. A browser that cannot start, or that exits before anything was read, skips
// the test. One that stays alive without writing the expected tabs fails it.
TEST(FirefoxSession, TabsOfARunningFirefoxInWindowOrder)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    LocalHttpServer server;
    for (const char* name : {"one", "two"}) {
        const std::string html = std::string("<html><head><title>Page ") + name + "</title></head><body>" + name + "</body></html>";
        server.On(std::string("/") + name + ".html", [html](auto&) { return LocalHttpServer::Ok(html, "text/html"); });
    }
    const QString one = QString::fromStdString(server.Url("/one.html")), two = QString::fromStdString(server.Url("/two.html"));

    realweb::HeadlessFirefox firefox;
    QString why;
    if (!firefox.Start({one, two}, why))
        GTEST_SKIP() << why.toStdString();

    TFirefoxTabSource source(firefox.ProfilesRoot());
    std::vector<TBrowserTab> tabs;
    const bool saved = realweb::WaitUntil(
        [&] {
            tabs = source.Tabs();
            return (tabs.size() == 2 && tabs[0].Title == "Page one" && tabs[1].Title == "Page two") || !firefox.Alive();
        },
        60000);
    if (!firefox.Alive() && tabs.empty())
        GTEST_SKIP() << "firefox-esr ended before saving its session: " << firefox.Output().toStdString();
    ASSERT_TRUE(saved) << firefox.Output().toStdString();
    EXPECT_EQ(tabs[0].Url, one);
    EXPECT_EQ(tabs[1].Url, two);
    EXPECT_EQ(OpenPageAddresses({&source}), (QStringList{one, two}));
}

}  // namespace
