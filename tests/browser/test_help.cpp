// The help file, the help viewer, the Help menu with the tool bar's Home and Help, and the
// About box.
#include "test_mainwindow_fixture.h"

#include "browser/help/AboutDlg.h"
#include "browser/help/ChmFile.h"
#include "browser/help/HelpContents.h"
#include "browser/help/HelpViewer.h"
#include "browser/help/HtmlHlp.h"
#include "platform/shell/ShellExecute.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <set>

namespace {

// Adjacent literals join at compile time, so the macro must expand to a string literal; every test
// here reads the help file the build produced rather than one found at run time.
const QString BuiltHelpFile = QStringLiteral(MOVISCOPE_BIN_DIR "/MVhelp.chm");

// Read gives empty bytes for an object the file lacks (as 245 expects), so a missing topic comes
// back as an empty string, which the link test treats as a failure.
QString ReadText(const TChmFile& chm, const QString& path)
{
    return QString::fromUtf8(chm.Read(path));
}

// Runs fn on the modal widget that the next modal loop shows, then closes it.
void OnNextModal(std::function<void(QWidget*)> fn)
{
    // A zero-delay timer runs only once events are processed, which happens inside the modal
    // dialog's own loop. That is why callers arm this before the action that opens the dialog. If
    // no modal widget is active when it fires, fn is skipped. Closing the widget ends that loop,
    // so the triggering call returns.
    QTimer::singleShot(0, [fn = std::move(fn)] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        fn(w);
        w->close();
    });
}

} // namespace

// --- The help file itself

TEST(HelpFile, BuildsWithContentsDefaultTopicAndKeyboardTopic)
{
    TChmFile chm;
    ASSERT_TRUE(chm.Open(BuiltHelpFile)) << BuiltHelpFile.toStdString();
    EXPECT_EQ(chm.Title(), "Moviscope Help");
    EXPECT_EQ(chm.ContentsFile(), "/MVhelp.hhc");
    EXPECT_EQ(chm.DefaultTopic(), "/index.htm");
    EXPECT_TRUE(chm.Contains("/A3.htm"));
    EXPECT_TRUE(chm.Contains("a3.HTM")) << "lookups ignore case, as the format does";
    EXPECT_TRUE(ReadText(chm, "/A3.htm").contains("Keyboard shortcuts"));
    EXPECT_FALSE(chm.Contains("/nothing.htm"));
    // A missing object reads as empty bytes, not as an error.
    EXPECT_TRUE(chm.Read("/nothing.htm").isEmpty());
}

// Every link and picture of every topic, and every entry of the contents, is in the file;
// every topic can be reached from the contents.
TEST(HelpFile, EveryLinkOfEveryTopicResolvesInsideTheFile)
{
    TChmFile chm;
    ASSERT_TRUE(chm.Open(BuiltHelpFile));
    // Objects lists every path stored in the file, and the topics are those ending in .htm in any
    // case.
    const QStringList objects = chm.Objects();
    QStringList topics;
    for (const QString& path : objects)
        if (path.endsWith(".htm", Qt::CaseInsensitive))
            topics << path;
    // The floor keeps a nearly empty build from passing this test with nothing to check.
    ASSERT_GE(topics.size(), 20);

    // Only double-quoted href and src values are captured, so single-quoted or unquoted attributes
    // are not checked. The expression is static, so it is compiled once.
    static const QRegularExpression attribute(
        R"re((?:href|src)\s*=\s*"([^"]*)")re", QRegularExpression::CaseInsensitiveOption);
    int links = 0;
    for (const QString& topic : topics) {
        const QString html = ReadText(chm, topic);
        ASSERT_FALSE(html.isEmpty()) << topic.toStdString();
        for (auto it = attribute.globalMatch(html); it.hasNext();) {
            const QString link = it.next().captured(1);
            if (link.startsWith("http://") || link.startsWith("https://"))
                continue;   // web pages leave the file on purpose
            ++links;
            // Any other scheme or drive-like prefix, such as a mailto: link, could not resolve
            // inside the file and fails here.
            ASSERT_FALSE(link.contains(':')) << topic.toStdString() << ": " << link.toStdString();
            const QString base = QFileInfo(topic).path();
            // A link that is only an anchor targets its own topic. Other links are joined to the
            // topic's folder, and ChmObjectPath folds "." and ".." and drops the "#" part, as the
            // path test expects. So "../x.htm#k" from a topic in "/sub" is checked as "/x.htm".
            const QString target = link.startsWith('#') ? topic : ChmObjectPath(base + '/' + link);
            EXPECT_TRUE(chm.Contains(target)) << topic.toStdString() << " links to missing " << link.toStdString();
            const int hash = link.indexOf('#');
            if (hash >= 0) {
                const QString anchor = link.mid(hash + 1);
                const QString text = ReadText(chm, target);
                // The anchor must appear literally as a double-quoted name or id attribute in the
                // target's text.
                EXPECT_TRUE(text.contains("name=\"" + anchor + "\"") || text.contains("id=\"" + anchor + "\""))
                    << topic.toStdString() << " links to missing anchor " << link.toStdString();
            }
        }
    }
    // More links than topics means the topics do point at one another, not just one link each.
    EXPECT_GT(links, int(topics.size())) << "the topics link to each other";

    // Paths are lowered on both sides, at 292 and 298, so contents entries and stored objects
    // match regardless of case.
    std::set<QString> listed;
    // The walker is a std::function so the lambda can call itself by name through the reference
    // capture.
    const std::function<void(const std::vector<THelpEntry>&)> walk = [&](const std::vector<THelpEntry>& entries) {
        for (const THelpEntry& e : entries) {
            EXPECT_FALSE(e.Name.isEmpty());
            EXPECT_TRUE(chm.Contains(e.Local)) << "contents entry " << e.Local.toStdString();
            // Local may be relative or carry an anchor, as in "d.htm#x", so it is normalised
            // before comparing.
            listed.insert(ChmObjectPath(e.Local).toLower());
            walk(e.Children);
        }
    };
    walk(ParseHelpContents(chm.Read(chm.ContentsFile())));
    for (const QString& topic : topics)
        EXPECT_TRUE(listed.count(topic.toLower())) << topic.toStdString() << " is not in the contents";
}

TEST(HelpContents, ReadsNestedListsAndSkipsWhatIsNotAnEntry)
{
    // The first OBJECT has another type and must be skipped. Entities must be decoded. The last
    // entry uses lower-case tags, single quotes and unquoted values, all of which must still be
    // read.
    const QByteArray sitemap = R"(<HTML><BODY><OBJECT type="text/site properties"><param name="X" value="y"></OBJECT>
<UL>
 <LI><OBJECT type="text/sitemap"><param name="Name" value="Top &amp; more"><param name="Local" value="a.htm"></OBJECT>
 <UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="It&#39;s b"><param name="Local" value="sub/b.htm"></OBJECT>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="C"><param name="Local" value="c.htm"></OBJECT>
 </UL>
 <LI><object TYPE='text/sitemap'><param name=Name value=D><param name="Local" value="d.htm#x"></object>
</UL></BODY></HTML>)";
    // The nested UL attaches to the LI before it, so it adds children to the first entry, not new
    // top-level entries.
    const std::vector<THelpEntry> top = ParseHelpContents(sitemap);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].Name, "Top & more");
    ASSERT_EQ(top[0].Children.size(), 2u);
    EXPECT_EQ(top[0].Children[0].Name, "It's b");
    EXPECT_EQ(top[0].Children[0].Local, "sub/b.htm");
    EXPECT_EQ(top[1].Name, "D");
    EXPECT_EQ(top[1].Local, "d.htm#x");

    // Damaged sitemaps give what could be read, and never crash.
    EXPECT_TRUE(ParseHelpContents("").empty());
    // Only closing tags and empty lists give no entries.
    EXPECT_TRUE(ParseHelpContents("</UL></UL><UL><UL></OBJECT>").empty());
    // Stray closing ULs below the top level must not drop entries read before or after them.
    EXPECT_EQ(ParseHelpContents(R"(<LI><OBJECT type="text/sitemap"><param name="Name" value="lone">)"
                                R"(</OBJECT></UL></UL><LI><OBJECT type="text/sitemap"><param name="Name" value="2"></OBJECT>)")
                  .size(), 2u);

    // A sitemap nested far too deep keeps a tree of bounded depth.
    QByteArray deep;
    // 5000 levels would recurse far past any reasonable tree if the parser followed every one of
    // them.
    for (int i = 0; i < 5000; ++i)
        deep += R"(<UL><LI><OBJECT type="text/sitemap"><param name="Name" value="n"></OBJECT>)";
    std::vector<THelpEntry> level = ParseHelpContents(deep);
    int depth = 0;
    while (!level.empty()) {
        ++depth;
        // The children are moved out first, because assigning level from its own element would
        // destroy the source while it is being moved.
        std::vector<THelpEntry> next = std::move(level.back().Children);
        level = std::move(next);
    }
    EXPECT_GT(depth, 2);
    // The depth must be real (more than two levels) yet capped (at most 32).
    EXPECT_LE(depth, 32);
}

TEST(HelpFile, ObjectPathsAndTheFileBesideTheProgram)
{
    // Each pair is an input and its expected object path: a leading slash is added, the anchor
    // dropped, "." and ".." folded, and backslashes turned into slashes.
    const std::pair<QString, QString> paths[] = {
        {"A3.htm", "/A3.htm"}, {"/A3.htm#keys", "/A3.htm"}, {"sub/../x.htm", "/x.htm"},
        {"./sub/x.htm", "/sub/x.htm"}, {"sub\\x.htm", "/sub/x.htm"},
    };
    for (const auto& [in, out] : paths)
        EXPECT_EQ(ChmObjectPath(in), out) << in.toStdString();
    // A program in the root folder gives no doubled slash.
    EXPECT_EQ(HelpFileIn("/"), "/MVhelp.chm");
    // A trailing slash or none gives the same result.
    EXPECT_EQ(HelpFileIn("/opt/mv"), "/opt/mv/MVhelp.chm");
    EXPECT_EQ(HelpFileIn("/opt/mv/"), "/opt/mv/MVhelp.chm");
}

TEST(HelpFile, DamagedOrMissingFilesAreRefused)
{
    QTemporaryDir dir;
    TChmFile chm;
    EXPECT_FALSE(chm.Open(dir.path() + "/none.chm"));
    // A folder must be refused just like a missing file.
    EXPECT_FALSE(chm.Open(dir.path()));
    // The cases are empty, a bare signature, a signature followed by 0xff bytes, and a long run of
    // one letter.
    const QByteArray garbage[] = {QByteArray(), QByteArray("ITSF"), QByteArray("ITSF") + QByteArray(4000, '\xff'),
                                  QByteArray(100000, 'x')};
    for (const QByteArray& bytes : garbage) {
        QFile f(dir.path() + "/bad.chm");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // Open may accept some of these; the test only requires that listing and reading
        // afterwards do not crash.
        if (chm.Open(f.fileName())) {
            // Whatever chmlib makes of it, reading must stay safe.
            chm.Objects();
            chm.Read("/index.htm");
        }
        // The same TChmFile is reused across cases, so this also requires that a refused Open
        // leaves nothing earlier readable.
        EXPECT_FALSE(chm.Contains("/A3.htm"));
    }
    // A truncated copy of the real file.
    QFile real(BuiltHelpFile);
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray bytes = real.readAll();
    // The casts give the initializer list a single element type. The cuts fall inside the header,
    // just past it, and halfway through.
    for (qsizetype cut : {qsizetype(40), qsizetype(200), bytes.size() / 2}) {
        QFile f(dir.path() + "/cut.chm");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.left(cut));
        f.close();
        if (chm.Open(f.fileName())) {
            for (const QString& path : chm.Objects())
                chm.Read(path);
            chm.Read("/A3.htm");
        }
    }
}

// --- The help library and the viewer

TEST(HtmlHelp, ClosingAllBeforeAnyHelpLoadsNothing)
{
    THtmlHelp help;
    // Closing before any display returns 0 and must not load the viewer at all.
    EXPECT_EQ(help.CallHtmlHelp(nullptr, BuiltHelpFile, HH_CLOSE_ALL, 0), 0u);
    EXPECT_FALSE(help.LoadAttempted());
    EXPECT_EQ(help.Viewer(), nullptr);

    EXPECT_NE(help.CallHtmlHelp(nullptr, BuiltHelpFile, HH_DISPLAY_TOC, 0), 0u);
    THelpViewer* viewer = help.Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // Closing hides the viewer but keeps it, so the same pointer is expected at 411.
    EXPECT_EQ(help.CallHtmlHelp(nullptr, BuiltHelpFile, HH_CLOSE_ALL, 0), 0u);
    EXPECT_FALSE(viewer->isVisible());
    // Loaded once: the next call shows the same viewer again.
    help.CallHtmlHelp(nullptr, BuiltHelpFile + "::/A3.htm", HH_DISPLAY_TOPIC, 0);
    EXPECT_EQ(help.Viewer(), viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->CurrentTopic(), "/A3.htm");
}

TEST(HtmlHelp, TopicsFollowLinksAndAMissingTopicIsReported)
{
    QList<QUrl> opened;
    // SetShellOpener returns the previous opener, which is put back at 448. Web links are only
    // recorded here, never launched.
    const TShellOpener old = SetShellOpener([&](const QUrl& u) { opened << u; });
    THtmlHelp help;
    help.CallHtmlHelp(nullptr, BuiltHelpFile + "::/menu_help.htm", HH_DISPLAY_TOPIC, 0);
    THelpViewer* viewer = help.Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->CurrentTopic(), "/menu_help.htm");
    // The contents tree follows the shown topic, selecting the entry that names it.
    EXPECT_EQ(viewer->HelpContents->currentItem()->text(0), "Help menu");

    // A link inside the file shows its topic; a web link goes to the desktop's browser.
    emit viewer->HelpTopic->anchorClicked(QUrl("A3.htm"));
    EXPECT_EQ(viewer->CurrentTopic(), "/A3.htm");
    EXPECT_EQ(viewer->HelpContents->currentItem()->text(0), "Keyboard shortcuts");
    emit viewer->HelpTopic->anchorClicked(QUrl("https://example.org/x"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.org/x")});
    // A web link leaves the current topic unchanged.
    EXPECT_EQ(viewer->CurrentTopic(), "/A3.htm");

    // A click in the contents shows that topic.
    QTreeWidgetItem* options = nullptr;
    // The iterator visits items at every depth. If names repeat, the last match is kept.
    for (QTreeWidgetItemIterator it(viewer->HelpContents); *it; ++it)
        if ((*it)->text(0) == "Options")
            options = *it;
    ASSERT_NE(options, nullptr);
    emit viewer->HelpContents->itemClicked(options, 0);
    EXPECT_EQ(viewer->CurrentTopic(), "/options.htm");
    EXPECT_TRUE(viewer->HelpTopic->toPlainText().contains("Connection Settings"));

    help.CallHtmlHelp(nullptr, BuiltHelpFile + "::/missing.htm", HH_DISPLAY_TOPIC, 0);
    EXPECT_TRUE(viewer->HelpTopic->toPlainText().contains("is not in the help file"));
    // A missing topic shows a message in the viewer and records its normalised path.
    EXPECT_EQ(viewer->HelpTopic->MissingTopics, QStringList{"/missing.htm"});
    SetShellOpener(old);
}

// --- The main window's commands

class HelpWindowTest : public MainWindowTest {
protected:
    QList<QUrl> opened;
    TShellOpener oldOpener;
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The opener is installed after the base set-up and restored before the base tear-down,
        // mirroring that order.
        oldOpener = SetShellOpener([this](const QUrl& u) { opened << u; });
    }
    void TearDown() override
    {
        SetShellOpener(oldOpener);
        MainWindowTest::TearDown();
    }
    // Shown, activated, and pointed at the built help file.
    void CreateActive()
    {
        // FHelpFile is set only after activation, because the test at 478 shows activation
        // resetting it to the program's folder.
        Create();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->FHelpFile = BuiltHelpFile;
    }
    // This stays null until some command has loaded the help.
    THelpViewer* Viewer() { return window->FHtmlHelp.Viewer(); }
};

TEST_F(HelpWindowTest, HelpFileIsSetAtCreationAndAgainFromTheProgramFile)
{
    Create(false);
    // At creation the path is AppDir joined directly to the file name.
    EXPECT_EQ(window->FHelpFile, AppDir + "MVhelp.chm");
    Show();
    QEvent activate(QEvent::WindowActivate);
    // The activate event is sent directly rather than waiting for the window system.
    QApplication::sendEvent(window.get(), &activate);
    // Activation clears FInitHelp and points FHelpFile at the running program's folder, without
    // loading any help.
    EXPECT_FALSE(window->FInitHelp);
    EXPECT_EQ(window->FHelpFile, QCoreApplication::applicationDirPath() + "/MVhelp.chm");
    EXPECT_FALSE(window->FHtmlHelp.LoadAttempted()) << "setting the file up shows no help";
    for (const char* name : {"Contents1", "KeyBorad1", "MoviscopeHomepage1", "CheckforUpdate1", "About1",
                             "ToolButton4", "ToolButton14"})
        EXPECT_TRUE(A(name)->isEnabled()) << name;
}

TEST_F(HelpWindowTest, F1ShowsTheContents)
{
    CreateActive();
    EXPECT_EQ(A("Contents1")->shortcut(), QKeySequence(Qt::Key_F1));
    QTest::keyClick(window.get(), Qt::Key_F1);
    THelpViewer* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "Moviscope Help");
    EXPECT_GE(viewer->HelpContents->topLevelItemCount(), 10);
    EXPECT_EQ(viewer->HelpContents->topLevelItem(0)->text(0), "Welcome to Moviscope");
    EXPECT_EQ(viewer->CurrentTopic(), "/index.htm");
    EXPECT_TRUE(viewer->HelpTopic->toPlainText().contains("Moviscope is a browser"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The tool bar's Help does the same, in the viewer that is already loaded.
    viewer->close();
    A("ToolButton14")->trigger();
    EXPECT_EQ(Viewer(), viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->CurrentTopic(), "/index.htm");
}

TEST_F(HelpWindowTest, KeyboradShowsTheKeyboardTopicWhichListsEveryShortcut)
{
    CreateActive();
    A("KeyBorad1")->trigger();
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_TRUE(Viewer()->isVisible());
    EXPECT_EQ(Viewer()->CurrentTopic(), "/A3.htm");
    const QString text = Viewer()->HelpTopic->toPlainText();
    EXPECT_TRUE(text.contains("Keyboard shortcuts"));
    int shortcuts = 0;
    for (QAction* action : window->findChildren<QAction*>()) {
        // The topic must contain each shortcut exactly as QKeySequence prints it.
        const QString key = action->shortcut().toString();
        if (key.isEmpty())
            continue;
        ++shortcuts;
        EXPECT_TRUE(text.contains(key)) << action->objectName().toStdString() << " " << key.toStdString();
    }
    EXPECT_GE(shortcuts, 20);
}

// Every command of the menus, pop-up menus and tool bars is named in some topic.
TEST_F(HelpWindowTest, TheTopicsNameEveryCommand)
{
    Create(false);
    TChmFile chm;
    ASSERT_TRUE(chm.Open(BuiltHelpFile));
    QString all;
    for (const QString& path : chm.Objects())
        if (path.endsWith(".htm"))
            all += ReadText(chm, path).remove(QRegularExpression("<[^>]*>")) + '\n';
    all = all.simplified();
    int commands = 0;
    for (QAction* action : window->findChildren<QAction*>()) {
        // The mnemonic marker is removed, so "&System Info" is looked for as "System Info".
        const QString caption = action->text().remove('&').simplified();
        if (action->isSeparator() || caption.isEmpty())
            continue;
        ++commands;
        EXPECT_TRUE(all.contains(caption, Qt::CaseInsensitive)) << action->objectName().toStdString() << ": "
                                                                 << caption.toStdString();
    }
    EXPECT_GE(commands, 100);
}

TEST_F(HelpWindowTest, ContextHelpShowsNothingAndTheToolkitsHelpNeverRuns)
{
    CreateActive();
    // Context help for a control returns false and loads nothing.
    EXPECT_FALSE(window->HelpRequest(15, 42));   // a control's context help
    EXPECT_FALSE(window->FHtmlHelp.LoadAttempted());
    // A zero command returns false too, yet it opens the viewer with the contents, as the next
    // lines require.
    EXPECT_FALSE(window->HelpRequest(0, 0));
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_TRUE(Viewer()->isVisible());
}

TEST_F(HelpWindowTest, AMissingOrDamagedHelpFileShowsAMessage)
{
    CreateActive();
    window->FHelpFile = dir.path() + "/MVhelp.chm";
    A("Contents1")->trigger();
    // A missing file gives exactly one message, naming the full path.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Cannot open the help file")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(window->FHelpFile));
    A("KeyBorad1")->trigger();
    EXPECT_EQ(errors.size(), 2);
    ASSERT_NE(Viewer(), nullptr);
    // A failed load still creates the viewer object but leaves it hidden.
    EXPECT_FALSE(Viewer()->isVisible());

    QFile bad(window->FHelpFile);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a help file at all");
    bad.close();
    A("ToolButton14")->trigger();
    // A file that is present but not a help file also gives one message.
    EXPECT_EQ(errors.size(), 3);

    // The file appearing later is read then.
    window->FHelpFile = BuiltHelpFile;
    A("Contents1")->trigger();
    // The file is opened again on each command, so a valid file now loads with no further message.
    EXPECT_EQ(errors.size(), 3);
    EXPECT_TRUE(Viewer()->isVisible());
}

TEST_F(HelpWindowTest, ClosingTheWindowClosesHelpAndLoadsNothingWhenNoneWasShown)
{
    CreateActive();
    window->close();
    // Closing when no help was shown must not load the help library.
    EXPECT_FALSE(window->FHtmlHelp.LoadAttempted());

    // Resetting the pointer destroys the first window, so a fresh one is built for the second
    // half.
    window.reset();
    CreateActive();
    A("Contents1")->trigger();
    ASSERT_NE(Viewer(), nullptr);
    THelpViewer* viewer = Viewer();
    window->close();
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(HelpWindowTest, WebCommandsHandTheMakersPagesToTheDesktop)
{
    CreateActive();
    for (const char* name : {"MoviscopeHomepage1", "ToolButton4", "CheckforUpdate1"})
        A(name)->trigger();
    // The home-page menu item and ToolButton4 give the same address, while the update command
    // gives a different one.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], opened[1]);
    EXPECT_NE(opened[0], opened[2]);
    for (const QUrl& url : opened) {
        // Every web command carries the same query and uses https.
        EXPECT_EQ(url.query(), "MV160") << url.toString().toStdString();
        EXPECT_EQ(url.scheme(), "https");
    }
    EXPECT_EQ(opened[0].toString(), HomePageAddress);
    EXPECT_EQ(opened[2].toString(), ProductPageAddress);
    EXPECT_FALSE(window->FHtmlHelp.LoadAttempted());
}

// --- The About box

TEST_F(HelpWindowTest, AboutOpensTheModalBoxWithItsLayout)
{
    CreateActive();
    bool seen = false;
    // This is armed before the trigger, because exec blocks until the box closes.
    OnNextModal([&](QWidget* w) {
        auto* about = qobject_cast<TAboutDialog*>(w);
        ASSERT_NE(about, nullptr);
        seen = true;
        EXPECT_EQ(about->windowTitle(), "About Moviscope...");
        EXPECT_EQ(about->size(), QSize(450, 302));
        EXPECT_EQ(about->ImagePanel->geometry(), QRect(6, 7, 127, 203));
        EXPECT_EQ(about->ProductName->text(), "Moviscope version 1.6.0");
        EXPECT_TRUE(about->ProductName->font().bold());
        EXPECT_TRUE(about->HomeLink->font().underline());
        EXPECT_EQ(about->HomeLink->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(about->Notice->text().count('\n'), 3) << "a four-line notice";
        EXPECT_GT(about->Bevel1->y(), about->ImagePanel->geometry().bottom());
        EXPECT_GT(about->Warning->y(), about->Bevel1->y());
        const std::pair<QPushButton*, const char*> buttons[] = {
            {about->OKButton, "&OK"}, {about->SystemInfoButton, "&System Info"}, {about->TechSupportButton, "&Tech Support"}};
        int x = 0;
        for (const auto& [b, caption] : buttons) {
            EXPECT_EQ(b->text(), caption);
            EXPECT_EQ(b->size(), QSize(93, 22));
            EXPECT_GT(b->x(), x);
            // QRect::bottom is top plus height minus one, so 293 puts each button's lower edge 8
            // pixels above the 302-pixel box's bottom.
            EXPECT_EQ(b->geometry().bottom(), 302 - 8 - 1);
            x = b->x();
        }
        EXPECT_LE(about->TechSupportButton->geometry().right(), 450);
        // Centred on its owner.
        EXPECT_LE((about->geometry().center() - window->geometry().center()).manhattanLength(), 2);
    });
    A("About1")->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(HelpWindowTest, AboutBoxLinksAndButtons)
{
    CreateActive();
    TAboutDialog about(window.get());
    // The box is shown modelessly, so its controls can be clicked without a nested loop.
    about.show();
    QTest::mouseClick(about.HomeLink, Qt::LeftButton);
    about.TechSupportButton->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toString(), HomePageAddress);
    EXPECT_EQ(opened[1].toString(), SupportPageAddress);
    EXPECT_EQ(opened[1].query(), "MV160");
    about.OKButton->click();
    EXPECT_FALSE(about.isVisible());
    // OK must accept the dialog, not just hide it.
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(HelpWindowTest, SystemInfoRunsTheDesktopsToolOrSaysThereIsNone)
{
    CreateActive();
    const QByteArray oldPath = qgetenv("PATH");
    QTemporaryDir bin;
    // PATH is pointed at an empty folder, so no system information tool can be found.
    qputenv("PATH", bin.path().toLocal8Bit());

    EXPECT_TRUE(FindSystemInfoTool().Program.isEmpty());
    TAboutDialog about(window.get());
    QString message;
    // The message box runs modally from the click, and OnNextModal records its text and closes it.
    OnNextModal([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            message = box->text();
    });
    about.SystemInfoButton->click();
    EXPECT_EQ(message, NoSystemInfoText);

    // An installed tool is started.
    const QString marker = bin.path() + "/ran";
    QFile tool(bin.path() + "/hardinfo");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // The script only writes a marker file, so running it proves the tool was started.
    tool.write(QStringLiteral("#!/bin/sh\necho > '%1'\n").arg(marker).toUtf8());
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(FindSystemInfoTool().Program, bin.path() + "/hardinfo");
    message.clear();
    about.SystemInfoButton->click();
    // The tool runs as a separate process, so this polls for up to 100 times 20 ms, which is 2
    // seconds.
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(QFile::exists(marker));
    // When a tool exists, no message box appears.
    EXPECT_TRUE(message.isEmpty());
    qputenv("PATH", oldPath);
}
