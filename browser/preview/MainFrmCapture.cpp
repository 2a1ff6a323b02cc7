// Frame capture commands of the main window: "Capture Screen" and "Browse Capture Folder".
#include "browser/MainFrm.h"

#include "browser/options/Settings.h"
#include "browser/preview/SnapFrm.h"
#include "platform/flash/ShockwaveFlash.h"

#include <QDesktopServices>
#include <QUrl>

void TMoviscope_Main::CaptureScreen1Click()
{
    if (auto* preview = qobject_cast<TShockwaveFlash*>(Flash1))
        StartCapture(this, *preview, QSize(FMovieWidth, FMovieHeight));
}

void TMoviscope_Main::BrowseCaptureFolder1Click()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(Settings.CapturePath));
}
