// Compression in place and sound export, acting on entries of the listing and the header
// that was read when the movie was selected.
#include "browser/MainFrm.h"

#include "browser/BrowseFolder.h"
#include "browser/fileops/Conversion.h"
#include "browser/fileops/ExportFrm.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/vcl/StatusBar.h"

#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>

#include <algorithm>
#include <cstring>

namespace {

// The selected entry with the lowest index; -1 with none.
int FirstSelectedRow(const QItemSelectionModel* selection)
{
    int first = -1;
    for (const QModelIndex& index : selection->selectedIndexes())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void ConvertSelected(TMoviscope_Main& w, bool compress)
{
    const int row = FirstSelectedRow(w.ListView->selectionModel());
    TShellItem* entry = w.ShownItem(row);
    if (!entry)
        return;
    // The cached header decides, not the file as it is now.
    const std::filesystem::path file = QFile::encodeName(entry->Path).toStdString();
    const QString name = QFileInfo(entry->Path).fileName();
    if (const QString refusal = ConversionRefusal(name, entry->Header, compress); !refusal.isEmpty()) {
        w.ShowStatusMessage(refusal);
        return;
    }
    const bool done = compress ? CompressSWF(file, entry->Header) : DecompressSWF(file, entry->Header);
    if (!done) {
        w.ShowStatusMessage(QStringLiteral("%1 no longer exists").arg(name));
        return;
    }
    std::memcpy(entry->Header.Signature, compress ? "CWS" : "FWS", 3);
    entry->Header.Compressed = compress ? 1 : 0;
    entry->SizeInKB = FileSizeKB(file);
    if (w.FViewMode == ModeDetails) {
        const int last = std::max(0, w.FListModel->columnCount() - 1);
        emit w.FListModel->dataChanged(w.FListModel->index(row, 0), w.FListModel->index(row, last));
    }
    w.StatusBar1->SetPanelText(4, compress ? QStringLiteral("C:Yes") : QStringLiteral("C:No"));
    w.ShowStatusMessage(ConversionDone(name, compress, entry->SizeInKB));
}

} // namespace

void TMoviscope_Main::CompressSelected()
{
    ConvertSelected(*this, true);
}

void TMoviscope_Main::DecompressSelected()
{
    ConvertSelected(*this, false);
}

void TMoviscope_Main::ExportMovieSounds()
{
    const QString movie = Flash1->Movie().trimmed();
    if (movie.isEmpty() || movie == MoviePlaceholder)
        return;
    QString folder = BrowseForFolder(this, QStringLiteral("Browse For Folder"),
                                     QStringLiteral("Choose directory to export sound"), true,
                                     QStringLiteral("OK"));
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    // FPlayingIndex is an index into the shown list, which a new listing refills: only the
    // entry whose movie is still the one in the preview, with its header read, is exported.
    // Any other entry would be walked with a header that is not its own.
    TShellItem* entry = ShownItem(FPlayingIndex);
    if (!entry || entry->HeaderPending || entry->Path != movie)
        return;

    // The coordinator shows the hourglass until it closes, and frees itself.
    auto* form = new TExportForm(this, entry->Header, entry->Path, folder);
    connect(form, &TExportForm::Exported, this, [this](const QString& summary) { ShowStatusMessage(summary); });
    form->StartExport();
}
