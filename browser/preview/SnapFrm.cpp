/*
 * StartCapture checks the movie and its stage, creates the capture folder, and builds a hidden
 * TSnapForm sized to the stage that holds the preview's movie and current frame. The form's own
 * control loads the movie; ready state 4 leads to SaveSnapshot, which paints that frame and writes
 * the file, and then FormClose frees the form. A load failure or the timeout goes through GiveUp
 * instead. FClosed makes whichever of these ends the form first the only one that acts.
 */
#include "browser/preview/SnapFrm.h"

#include "browser/JpegImage.h"
#include "browser/options/Settings.h"
#include "common/SWFFile.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/vcl/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <climits>
#include <stdexcept>

// The constructor starts the timer, so a change here affects only forms created afterwards.
int TSnapForm::LoadTimeoutMs = 60000;

namespace {

bool IsMovieLoaded(const TShockwaveFlash& control)
{
    // The placeholder is what Stop1Click and FormClose load, so it counts as no movie, as does a
    // blank name.
    const QString movie = control.Movie().trimmed();
    return !movie.isEmpty() && movie != MoviePlaceholder;
}

void WriteFile(const QString& name, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file that commit puts in place, so a failed open, a short
    // write or a failed commit throws and leaves no partial file.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("Unable to write to %1").arg(name).toStdString());
}

} // namespace

QString CaptureExtension(int imageFormat)
{
    switch (imageFormat) {
    case 0: return QStringLiteral(".BMP");
    case 1: return QStringLiteral(".JPG");
    default: return QString();
    }
}

TSnapForm* StartCapture(QWidget* owner, TShockwaveFlash& preview, QSize stage)
{
    // A missing movie returns nullptr quietly, while a bad stage throws.
    if (!IsMovieLoaded(preview))
        return nullptr;
    // A movie whose header gave no stage would be saved as an empty picture.
    if (stage.width() <= 0 || stage.height() <= 0)
        throw std::runtime_error(QStringLiteral("The movie's stage is %1 by %2 pixels, so there is no "
                                                "picture to save.").arg(stage.width()).arg(stage.height())
                                     .toStdString());
    const QString folder = Settings.CapturePath;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("Unable to create the folder %1").arg(folder).toStdString());

    auto* form = new TSnapForm(owner);
    form->SetClientSize(stage);
    // Stopping first holds the frame still while its number is read.
    preview.Stop();
    form->FFrame = preview.CurrentFrame();
    // Plays on also when it was paused before, as the command always did.
    preview.Play();
    // The hidden control loads this movie, and its ready-state events arrive later.
    form->Flash->setMovie(preview.Movie());
    return form;
}

TSnapForm::TSnapForm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("SnapForm"));
    setAttribute(Qt::WA_DontShowOnScreen);
    Flash = new TShockwaveFlash(this);
    Flash->setSound(false);   // a hidden copy of the preview: the preview plays the sound
    Flash->setObjectName(QStringLiteral("Flash"));
    // Errors while saving reach the default error report.
    connect(Flash, &TShockwaveFlash::OnReadyStateChange, this, [this](int state) {
        // If the save throws, CloseAtEnd still closes the form, and the error then reaches
        // RunReported.
        RunReported([this, state] { FlashReadyStateChange(state); });
    });
    connect(Flash, &TShockwaveFlash::OnLoadFailed, this, [this](const QString& reason) {
        GiveUp(tr("The frame could not be captured: %1").arg(reason));
    });
    FTimeout.setSingleShot(true);
    connect(&FTimeout, &QTimer::timeout, this, [this] {
        GiveUp(tr("The movie did not load in time; no frame was captured."));
    });
    // The load time is counted from when the form is created.
    FTimeout.start(LoadTimeoutMs);
}

TSnapForm::~TSnapForm() = default;

void TSnapForm::SetClientSize(const QSize& size)
{
    FClientSize = size;
    resize(size);
    // The control fills the client area exactly, so its painting matches the bitmap size.
    Flash->setGeometry(QRect(QPoint(0, 0), size));
}

QString TSnapForm::NextCaptureName(const QString& folder)
{
    const QString extension = CaptureExtension(Settings.ImageFormat);
    // Only the current extension is checked: with CAP0000.JPG and CAP0001.JPG present and format
    // 1, n = 2 gives CAP0002.JPG, while CAP0000.BMP would not block CAP0000.JPG.
    for (int n = 0; n < INT_MAX; ++n) {
        const QString name = folder + QStringLiteral("CAP") + QString::fromStdString(FourDigits(n)) + extension;
        if (!QFileInfo::exists(name))
            return name;
    }
    throw std::runtime_error("The capture folder has no free name left");
}

void TSnapForm::FlashReadyStateChange(int newState)
{
    // Ready-state events that arrive after the form has closed are ignored.
    if (newState != 4 || FClosed)
        return;
    // Stopped before saving, so the timeout cannot give up in the middle of the save.
    FTimeout.stop();
    // Whatever the save does, the form goes afterwards.
    struct CloseAtEnd {
        TSnapForm* form;
        ~CloseAtEnd() { form->FormClose(); }
    } closeAtEnd{this};
    SaveSnapshot();
}

void TSnapForm::SaveSnapshot()
{
    if (FClientSize.isEmpty())
        throw std::runtime_error("The movie has no area to capture");
    QImage bitmap(FClientSize, QImage::Format_RGB888);
    // Parts of the frame the movie leaves unpainted stay white.
    bitmap.fill(Qt::white);
    Flash->GotoFrame(FFrame);
    {
        // The painter is scoped so that it finishes before the bitmap is saved.
        QPainter canvas(&bitmap);
        Flash->PaintTo(canvas, QRect(QPoint(0, 0), FClientSize));
    }
    const QString name = NextCaptureName(Settings.CapturePath);
    switch (Settings.ImageFormat) {
    case 0:
        // Qt writes 24-bit pixels for an RGB888 image.
        if (!bitmap.save(name, "BMP"))
            throw EFileError(QStringLiteral("Unable to write to %1").arg(name).toStdString());
        break;
    case 1:
        // The ratio is clamped, e.g. 150 becomes 100 and 0 becomes 1.
        WriteFile(name, EncodeJpeg(bitmap, qBound(1, Settings.CompressRatio, 100)));
        break;
    default:
        // Saved is not emitted for an unknown format.
        return;   // no format, no file
    }
    emit Saved(name);
}

void TSnapForm::GiveUp(const QString& reason)
{
    // An already closed form shows no second error.
    if (FClosed)
        return;
    FormClose();
    ShowDefaultError(reason);
}

void TSnapForm::FormClose()
{
    if (FClosed)
        return;
    FClosed = true;
    FTimeout.stop();
    // Loading the placeholder unloads the movie; deleteLater frees the form only once control
    // returns to the event loop, so the running handler can still use it.
    Flash->setMovie(MoviePlaceholder);
    deleteLater();
}
