#include "platform/web/TabSources.h"
#include "tests/platform/web/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace {

TEST(TabSources, DevToolsListTakesWebPagesInOrderWithDuplicates)
{
    LocalHttpServer server;
    server.On("/json/list", [](auto&) {
        return LocalHttpServer::Ok(R"([
          {"type":"page","url":"https://host/a.htm","title":"A"},
          {"type":"service_worker","url":"https://host/sw.js","title":""},
          {"type":"page","url":"chrome://newtab/","title":"New Tab"},
          {"type":"page","url":"HTTP://HOST/","title":"Upper"},
          {"type":"page","url":"file:///home/u/m.swf","title":"local"},
          {"type":"page","url":"https://host/a.htm","title":"A again"}])", "application/json");
    });
    TDevToolsTabSource chromium(server.Port());
    std::vector<TBrowserTab> tabs = chromium.Tabs();
    ASSERT_EQ(tabs.size(), 5u);
    EXPECT_EQ(tabs[0].Title, "A");
    TFakeTabSource fake;
    fake.FTabs = {{"http://other/x.htm", "X"}, {"C:/Movies", "folder"}};
    EXPECT_EQ(OpenPageAddresses({&chromium, &fake}),
              (QStringList{"https://host/a.htm", "HTTP://HOST/", "https://host/a.htm", "http://other/x.htm"}));
}

TEST(TabSources, NoBrowserAndDamagedAnswersGiveNothing)
{
    LocalHttpServer server;
    server.On("/json/list", [](auto&) { return LocalHttpServer::Ok("[{\"type\":\"page\",\"url\":", "application/json"); });
    EXPECT_TRUE(TDevToolsTabSource(server.Port()).Tabs().empty());
    EXPECT_TRUE(TDevToolsTabSource::ParseList("{\"url\":\"http://x/\"}").empty());
    EXPECT_TRUE(TDevToolsTabSource(1).Tabs().empty());   // nothing listens on port 1
}

}  // namespace
