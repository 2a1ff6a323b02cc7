// Send to: desktop links, mail, a copy in the documents folder, and "Open with Flash Player".
#include "browser/MainFrm.h"

#include "browser/fileops/FileClipboard.h"
#include "browser/fileops/ShortCut.h"
#include "platform/shell/FileOperation.h"
#include "platform/shell/ShellExecute.h"
#include "platform/vcl/Hourglass.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <exception>

void TMoviscope_Main::SendToDesktop(bool fileMenu)
{
    if (!fileMenu) {
        // The item menu's variant: the first selected entry, its errors reported.
        const QList<int> rows = SelectedRows();
        if (const TShellItem* entry = rows.isEmpty() ? nullptr : ShownItem(rows.first()))
            CreateShortcut(entry->Path, slDesktop);
        return;
    }
    for (const QString& path : TakingPartPaths()) {
        try {
            CreateShortcut(path, slDesktop);
        } catch (const std::exception&) {
            // One entry that cannot be linked does not stop the others.
        }
    }
}

void TMoviscope_Main::SendByMail()
{
    QStringList files;
    for (int row : SelectedRows())
        if (const TShellItem* entry = ShownItem(row); entry && !entry->IsFolder)
            files << entry->Path;
    if (files.isEmpty())
        return;
    // No mail program, or one the user closes: nothing to report.
    SendMail(ComposeMail(files));
}

void TMoviscope_Main::CopyToMyDocuments(bool fileMenu)
{
    QStringList paths;
    if (fileMenu) {
        paths = TakingPartPaths();
    } else {
        for (int row : SelectedRows())
            if (const TShellItem* entry = ShownItem(row))
                paths << entry->Path;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (paths.isEmpty() || documents.isEmpty() || !QFileInfo(documents).isDir())
        return;
    THourglass busy(true);
    ShellFileOperation({TFileOpKind::Copy, paths, documents});
}

void TMoviscope_Main::OpenWithFlashPlayer()
{
    const QList<int> rows = SelectedRows();
    const TShellItem* entry = rows.isEmpty() ? nullptr : ShownItem(rows.first());
    if (!entry || entry->IsFolder || !IsSwfName(entry->Path))
        return;
    ShellExecuteOpen(entry->Path);
}
