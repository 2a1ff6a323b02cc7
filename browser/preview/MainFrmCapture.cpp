// Frame capture commands of the main window: "Capture Screen" and "Browse Capture Folder".
#include "browser/MainFrm.h"

#include "browser/options/Settings.h"
#include "browser/preview/SnapFrm.h"
#include "platform/flash/ShockwaveFlash.h"

#include <QDesktopServices>
#include <QUrl>

void TMoviscope_Main::CaptureScreen1Click()
{
    // If Flash1 is not a TShockwaveFlash control, the command does nothing.
    auto* preview = qobject_cast<TShockwaveFlash*>(Flash1);
    if (!preview)
        return;
    // Without a loaded movie no form comes back; otherwise the form's Saved signal puts the file
    // name in the status bar.
    if (TSnapForm* form = StartCapture(this, *preview, QSize(FMovieWidth, FMovieHeight)))
        connect(form, &TSnapForm::Saved, this,
                [this](const QString& fileName) { ShowStatusMessage(QStringLiteral("Frame saved as %1").arg(fileName)); });
}

void TMoviscope_Main::BrowseCaptureFolder1Click()
{
    // StartCapture creates this folder, so before the first capture it may not exist yet.
    QDesktopServices::openUrl(QUrl::fromLocalFile(Settings.CapturePath));
}
