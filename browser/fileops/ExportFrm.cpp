/*
 * Drives one sound export through a chain of steps. StartExport either exports at once or first
 * decompresses the movie on a TDeCompressThread. DoExport writes the sounds and, when the movie
 * had been compressed, starts a TCompressThread. Every branch ends in Close, which releases the
 * hourglass, reports, and schedules the object's deletion. FHeader is updated to match the file
 * after each successful conversion.
 */
#include "browser/fileops/ExportFrm.h"

#include "browser/fileops/CompressTrd.h"
#include "browser/fileops/DeCompressTrd.h"
#include "platform/vcl/ErrorReport.h"
#include "platform/vcl/Hourglass.h"

#include <QFile>

#include <set>

QString ExportSummary(int files, const QString& folder)
{
    // One file gives "1 sound file written to …"; three give "3 sound files written to …".
    return files == 1 ? QStringLiteral("1 sound file written to %1").arg(folder)
                      : QStringLiteral("%1 sound files written to %2").arg(files).arg(folder);
}

TExportForm::TExportForm(QObject* owner, const TSWFHeader& header, const QString& movieFile,
                         const QString& targetFolder)
    : QObject(owner), FHeader(header), FMovieFile(movieFile), FTargetFolder(targetFolder)
{
}

TExportForm::~TExportForm() = default;

void TExportForm::StartExport()
{
    FHourglass = std::make_unique<THourglass>();
    // FWasCompressed is set only here, so a plain header leads straight to DoExport.
    if (FHeader.Compressed)
        FWasCompressed = true;
    if (!FWasCompressed) {
        DoExport();
        return;
    }
    auto* thread = new TDeCompressThread(FMovieFile, FHeader);
    // The terminate callback continues the chain. The object must outlive the thread, and it
    // schedules its own deletion only in Close.
    thread->OnTerminate = [this](TThread* t) { AfterDecompress(t); };
    thread->Start();
}

void TExportForm::AfterDecompress(TThread* thread)
{
    auto* worker = static_cast<TDeCompressThread*>(thread);
    if (!worker->Result()) {
        // Still compressed (or damaged): walking it would find nothing, and compressing it
        // again would deflate the compressed body a second time.
        FError = worker->FatalException().isEmpty()
                     ? QStringLiteral("Unable to decompress \"%1\"").arg(FMovieFile)
                     : worker->FatalException();
        // Nothing was decompressed, so WasCompressed no longer reports the movie as compressed.
        FWasCompressed = false;
        Close();
        return;
    }
    // The header now describes the decompressed file. TCompressThread later receives it with the
    // 'F' signature.
    FHeader.Signature[0] = 'F';
    FHeader.Compressed = 0;
    DoExport();
}

void TExportForm::DoExport()
{
    try {
        const std::filesystem::path movie = QFile::encodeName(FMovieFile).toStdString();
        const std::filesystem::path target = QFile::encodeName(FTargetFolder).toStdString();
        const auto written = ExportSoundFiles(movie, target);
        // The set counts each written path once: a list holding a.wav twice and b.wav once gives
        // 2.
        FSummary = ExportSummary(int(std::set<std::filesystem::path>(written.begin(), written.end()).size()), QFile::decodeName(SoundFolderFor(movie, target).string().c_str()));
    } catch (const std::exception& e) {
        FError = QString::fromLocal8Bit(e.what());
    }
    // After an error too: the movie goes back to the form it had before the export.
    if (!FWasCompressed) {
        Close();
        return;
    }
    auto* thread = new TCompressThread(FMovieFile, FHeader);
    thread->OnTerminate = [this](TThread* t) { AfterCompress(t); };
    thread->Start();
}

void TExportForm::AfterCompress(TThread* thread)
{
    auto* worker = static_cast<TCompressThread*>(thread);
    if (worker->Result()) {
        FHeader.Signature[0] = 'C';
        FHeader.Compressed = 1;
    } else if (!worker->FatalException().isEmpty() && FError.isEmpty()) {
        FError = worker->FatalException();
    } else if (FHeader.Version < 6 && !FSummary.isEmpty()) {
        // Only version 6 and later are compressed: the movie stays plain, and the user is told.
        FSummary += QStringLiteral("; the movie is left uncompressed (version %1, below 6)").arg(FHeader.Version);
    }
    Close();
}

void TExportForm::Close()
{
    // The hourglass goes before the signals are emitted and before any error dialog is shown.
    FHourglass.reset();
    // The error dialog is shown after deleteLater has been called, so it is given a local copy of
    // the text.
    const QString error = FError;
    // Exported is emitted only when no error was recorded and a summary exists. Closed is emitted
    // in every case.
    if (error.isEmpty() && !FSummary.isEmpty())
        emit Exported(FSummary);
    emit Closed();
    deleteLater();
    if (!error.isEmpty())
        ShowDefaultError(error);
}
