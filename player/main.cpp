// Reelstage: the standalone movie player. The first argument, if any, is the movie to play.
#include "player/PlayerMainFrm.h"
#include "platform/vcl/ErrorReport.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reelstage"));
    QApplication::setApplicationDisplayName(PlayerTitle);   // the task bar text
    QApplication::setDesktopFileName(QStringLiteral("reelstage"));
    auto* window = new TReelstage_Main(QApplication::arguments());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return app.exec();
}
