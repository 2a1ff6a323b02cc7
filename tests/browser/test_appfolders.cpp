// Where the program keeps its settings and data: beside itself when it can write there, in
// the user's folders when installed where it cannot.

#include "test_mainwindow_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(AppFolders, BesideTheProgramOnlyWhereItCanWrite)
{
    const struct {
        const char* what;
        bool writable;
        TAppFolders expected;
    } cases[] = {
        {"built or unpacked by its user", true, {"/opt/ms/", ""}},
        {"installed for everyone", false, {"/home/u/.local/share/Moviscope/", "/home/u/.config/Moviscope/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        const TAppFolders got = ChooseAppFolders("/opt/ms", "/home/u/.config", "/home/u/.local/share/",
                                                 [&](const QString& folder) {
                                                     asked << folder;
                                                     return c.writable;
                                                 });
        EXPECT_EQ(got.Data, c.expected.Data);
        EXPECT_EQ(got.Config, c.expected.Config);
        EXPECT_EQ(asked, QStringList{"/opt/ms/"}) << "the program's own folder is the one tried";
    }
}

// The probe tries to make a file, so it is right where permission bits are not the whole
// story (root, read-only mounts), and leaves nothing behind.
TEST(AppFolders, WritabilityIsTriedNotGuessed)
{
    QTemporaryDir dir;
    EXPECT_TRUE(CanWriteIn(dir.path()));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(CanWriteIn(dir.path() + "/missing"));
    QFile file(dir.path() + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(CanWriteIn(file.fileName())) << "a file is no folder";
    if (QFileInfo("/proc/self").isDir()) {
        EXPECT_FALSE(CanWriteIn("/proc/self")) << "a folder nobody can make files in, root included";
    }
}

// A copy whose folder cannot be written: its databases are made in the data folder from the
// shipped definitions, and its settings are kept in the config folder.
TEST_F(MainWindowTest, InstalledCopyKeepsItsDataInTheUsersFolders)
{
    QTemporaryDir home;
    const QString program = home.path() + "/usr/bin";
    ASSERT_TRUE(QDir().mkpath(program));
    const TAppFolders folders = ChooseAppFolders(program, home.path() + "/config", home.path() + "/data",
                                                 [](const QString&) { return false; });
    AppDir = folders.Data;
    ConfigDir = folders.Config;
    ASSERT_TRUE(QDir().mkpath(AppDir));
    ASSERT_TRUE(QDir().mkpath(ConfigDir));
    Create();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/data/Moviscope/Database/Thumb.mdb"));
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/data/Moviscope/Database/mv160.mdb"));
    EXPECT_EQ(Settings.CapturePath, home.path() + "/data/Moviscope/Capture/");
    EXPECT_EQ(Settings.DownloadPath, home.path() + "/data/Moviscope/Download/");
    window->close();
    window.reset();
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/config/Moviscope/Moviscope.Ini"));
    EXPECT_TRUE(QDir(program).isEmpty()) << "nothing beside the program";
}
