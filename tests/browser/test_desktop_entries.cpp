// scripts/register-desktop, as ./run and cmake --install call it: the user's desktop entries
// name this copy's programs, and Reelstage becomes the movies' handler unless the user has one
// that is not a web browser.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The script's path is fixed at build time from MOVISCOPE_SOURCE_DIR.
const QString Script = QStringLiteral(MOVISCOPE_SOURCE_DIR "/scripts/register-desktop");
// Both types must end with the same handler; each is checked on its own.
const QStringList MovieTypes = {"application/vnd.adobe.flash.movie", "application/x-shockwave-flash"};

class DesktopEntries : public testing::Test {
protected:
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    // Points HOME and every XDG folder into the temporary home and drops XDG_CURRENT_DESKTOP and
    // DISPLAY. xdg-mime and the script then work in the test's home rather than the user's.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/share");
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_DIRS", home.path() + "/system");
        env.remove("XDG_CURRENT_DESKTOP");
        env.remove("DISPLAY");
    }
    // Waits up to 30 s. A timeout or a nonzero exit fails the test, with stderr in the message;
    // stdout is returned trimmed.
    QString Run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }
    // The entry's Name is its file name; Categories decides whether the script sees a web browser.
    void WriteEntry(const QString& dir, const QString& name, const QString& categories)
    {
        QDir().mkpath(dir);
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/true %u\nCategories=%2\n")
                    .arg(name, categories)
                    .toUtf8());
    }
    // Returns the default entry name xdg-mime reports for the type, e.g. "reelstage.desktop".
    QString Handler(const QString& type) { return Run("xdg-mime", {"query", "default", type}); }
};

}  // namespace

TEST_F(DesktopEntries, ReelstageTakesMoviesUnlessTheUserChoseAnotherPlayer)
{
    const struct {
        const char* what;
        QString before;           // the user's handler before; empty: none
        QString categories;       // of that handler's entry
        QString after;
    } cases[] = {
        {"no handler", "", "", "reelstage.desktop"},
        {"a web browser", "firefox-esr.desktop", "Network;WebBrowser;", "reelstage.desktop"},
        {"another player", "otherplayer.desktop", "AudioVideo;Player;", "otherplayer.desktop"},
        {"registered before", "reelstage.desktop", "AudioVideo;Player;", "reelstage.desktop"},
    };
    // In each case the earlier handler's entry is written under system/applications and made
    // default for both types. Then the script runs with the build's bin folder. No handler, a web
    // browser or an earlier registration ends with reelstage; another player keeps its claim.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the home keeps each case free of the previous one's entries and defaults.
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        if (!c.before.isEmpty()) {
            WriteEntry(home.path() + "/system/applications", c.before, c.categories);
            for (const QString& type : MovieTypes)
                Run("xdg-mime", {"default", c.before, type});
        }
        Run(Script, {MOVISCOPE_BIN_DIR});
        for (const QString& type : MovieTypes)
            EXPECT_EQ(Handler(type), c.after) << type.toStdString();

        // The entries start this copy's programs.
        for (const QString name : {"moviscope", "reelstage"}) {
            QFile entry(home.path() + "/share/applications/" + name + ".desktop");
            ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << name.toStdString();
            const QString text = QString::fromUtf8(entry.readAll());
            const QString exec = QDir(MOVISCOPE_BIN_DIR).absoluteFilePath(name);
            // The newline in front makes the match start a line. The path must be absolute in
            // MOVISCOPE_BIN_DIR.
            EXPECT_TRUE(text.contains("\nExec=" + exec)) << text.toStdString();
            EXPECT_TRUE(text.contains("\nTryExec=" + exec)) << text.toStdString();
        }
    }
}
