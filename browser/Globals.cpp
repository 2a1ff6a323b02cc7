/*
 * Decides where the program keeps its data and settings: beside the program when a probe file can
 * be made there, otherwise in the user's own folders. InitAppDir fills AppDir and ConfigDir and
 * creates them. SettingsPath reads those globals, so before InitAppDir it gives only the bare file
 * name.
 */
#include "browser/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

QString AppDir;
QString ConfigDir;
QString ThumbDbPath;
QString LibraryDbPath;
const QString VersionText = QStringLiteral("1.6.0");
const QString ApplicationTitle = QStringLiteral("Moviscope 1.6");

QString WithTrailingSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool CanWriteIn(const QString& folder)
{
    QTemporaryFile probe(WithTrailingSlash(folder) + QStringLiteral(".moviscope-write-XXXXXX"));
    // The temporary file is removed when probe goes out of scope, so the check leaves nothing
    // behind.
    return probe.open();
}

TAppFolders ChooseAppFolders(const QString& programDir, const QString& configHome, const QString& dataHome,
                             const TWritableProbe& canWrite)
{
    const QString beside = WithTrailingSlash(programDir);
    if (canWrite(beside))
        return {beside, QString()};
    const QString own = QStringLiteral("Moviscope/");
    // A dataHome of "/home/u/.local/share" gives "/home/u/.local/share/Moviscope/".
    return {WithTrailingSlash(dataHome) + own, WithTrailingSlash(configHome) + own};
}

void InitAppDir()
{
    const TAppFolders folders =
        ChooseAppFolders(QCoreApplication::applicationDirPath(),
                         QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                         QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    AppDir = folders.Data;
    ConfigDir = folders.Config;
    // An empty ConfigDir is skipped; mkpath also makes any missing parent folders.
    for (const QString& folder : {AppDir, ConfigDir})
        if (!folder.isEmpty())
            QDir().mkpath(folder);
}

QString SettingsPath()
{
    return (ConfigDir.isEmpty() ? AppDir : ConfigDir) + QStringLiteral("Moviscope.Ini");
}
