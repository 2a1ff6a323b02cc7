// Handing files and addresses to the desktop, and the beep: what is opened, and that
// the replaceable hooks restore the real ones.

#include "platform/shell/ShellExecute.h"
#include "platform/shell/SystemBeep.h"

#include <gtest/gtest.h>

TEST(ShellOpen, TextsBecomeAddresses)
{
    const struct {
        QString text;
        bool internet;
        QUrl url;
    } cases[] = {
        {"/home/u/a movie.swf", false, QUrl::fromLocalFile("/home/u/a movie.swf")},
        {"/tmp/100%.swf", false, QUrl::fromLocalFile("/tmp/100%.swf")},
        {"http://example.com/a.swf", true, QUrl("http://example.com/a.swf")},
        {"HTTPS://example.com/a.swf", true, QUrl("https://example.com/a.swf")},
        {"www.example.com", true, QUrl("http://www.example.com")},
        {"WWW.example.com/x.swf", true, QUrl("http://WWW.example.com/x.swf")},
        {"wwwexample", false, QUrl::fromLocalFile("wwwexample")},
        {"ftp://example.com/a.swf", false, QUrl::fromLocalFile("ftp://example.com/a.swf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(IsInternetAddress(c.text), c.internet);
        EXPECT_EQ(OpenTargetUrl(c.text), c.url);
        EXPECT_EQ(OpenTargetUrl(c.text).isLocalFile(), !c.internet);
    }
}

TEST(ShellOpen, HooksSeeTheCallsAndGiveBackThePreviousOnes)
{
    QList<QUrl> opened;
    int beeps = 0;
    const TShellOpener before = SetShellOpener([&](const QUrl& u) { opened << u; });
    const TBeeper beeperBefore = SetBeeper([&] { ++beeps; });
    ShellExecuteOpen("/tmp/a.swf");
    ShellExecuteOpen("www.example.com");
    SystemBeep();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile("/tmp/a.swf"), QUrl("http://www.example.com")}));
    EXPECT_EQ(beeps, 1);

    // Setting returns the hook in place, so a test can put the old one back.
    const TShellOpener mine = SetShellOpener(before);
    EXPECT_TRUE(bool(mine));
    const TBeeper myBeeper = SetBeeper(beeperBefore);
    EXPECT_TRUE(bool(myBeeper));
    EXPECT_FALSE(bool(SetShellOpener(nullptr))) << "no hook was set before this test";
}
