// The main window's web download commands.
#include "browser/MainFrm.h"
#include "browser/options/Settings.h"
#include "browser/web/DownloadDlg.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

void TMoviscope_Main::DownloadFlash1Click()
{
    // Only one download dialog can be open. A second click does nothing while one is still a child
    // of the main window.
    if (findChild<TDndDialog*>())
        return;
    auto* dialog = new TDndDialog(this, &FDatabases.ADOConnection2);
    dialog->setWindowFlag(Qt::Window);
    dialog->OnOpenFolder = [this](const QString& folder) { OpenFolderPath(folder); };
    // The main window comes back only when the dialog object is destroyed. Hiding or closing the
    // dialog without deleting it leaves the main window hidden.
    connect(dialog, &QObject::destroyed, this, [this] { show(); });
    hide();
    dialog->show();
}

void TMoviscope_Main::BrowseDownloadFolder1Click()
{
    // The folder is created first so the desktop always has an existing folder to open.
    QDir().mkpath(Settings.DownloadPath);
    QDesktopServices::openUrl(QUrl::fromLocalFile(Settings.DownloadPath));
}
