// Process-wide values fixed at start.
#pragma once

#include <QString>
#include <functional>

extern QString AppDir;         // folder of the program's data (Database/, Download/, Capture/), ending in "/"
extern QString ConfigDir;      // folder of Moviscope.Ini when apart from AppDir, ending in "/"; empty: AppDir
extern QString ThumbDbPath;    // AppDir + "Database/Thumb.mdb"
extern QString LibraryDbPath;  // AppDir + "Database/mv160.mdb"
extern const QString VersionText;       // "1.6.0", the window caption's version
extern const QString ApplicationTitle;  // "Moviscope 1.6", the task bar text

// Where the program keeps its settings and data.
struct TAppFolders {
    QString Data;     // AppDir
    QString Config;   // ConfigDir
};
using TWritableProbe = std::function<bool(const QString& folder)>;

// True when a file can be made in the folder: tried, not judged from permission bits (which
// root passes regardless, and which say nothing of a read-only file system).
bool CanWriteIn(const QString& folder);
// The program's own folder when it can write there (a copy built or unpacked by its user);
// otherwise, for a copy installed where its user cannot write, the user's folders:
// "Moviscope/" in the data folder and, for the settings, in the config folder.
TAppFolders ChooseAppFolders(const QString& programDir, const QString& configHome, const QString& dataHome,
                             const TWritableProbe& canWrite = CanWriteIn);
// AppDir and ConfigDir from the running program's folder and the user's XDG folders (made
// when missing).
void InitAppDir();
// The settings file: ConfigDir, or AppDir without one, + "Moviscope.Ini".
QString SettingsPath();
// A folder with "/" appended unless it already ends in one (the root stays "/").
QString WithTrailingSlash(const QString& folder);
