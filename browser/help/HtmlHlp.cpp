/*
 * Finds and shows the program's help in one help viewer per THtmlHelp. CallHtmlHelp creates the
 * viewer on its first call and never again, even if the QPointer later goes null. Each call splits
 * the request into a file and a topic, opens that file, and shows either its contents or the
 * topic. It then brings the viewer window to the front.
 */
#include "browser/help/HtmlHlp.h"

#include "browser/help/HelpViewer.h"
#include "platform/vcl/ErrorReport.h"

#include <QDir>

const QString HelpFileName = QStringLiteral("MVhelp.chm");

QString HelpFileIn(const QString& folder)
{
    // "C:/App" and "C:/App/" both give "C:/App/MVhelp.chm".
    return folder.endsWith(QLatin1Char('/')) ? folder + HelpFileName : folder + QLatin1Char('/') + HelpFileName;
}

THelpViewer* THtmlHelp::Viewer() const
{
    return FViewer.data();
}

THtmlHelp::~THtmlHelp()
{
    // A viewer that was already destroyed leaves the QPointer null, and deleting null does
    // nothing.
    delete FViewer.data();
}

void THtmlHelp::LoadHtmlHelp()
{
    FLoadAttempted = true;
    FViewer = new THelpViewer;
}

quintptr THtmlHelp::CallHtmlHelp(QWidget* caller, const QString& file, int command, quintptr data)
{
    Q_UNUSED(data);
    // Closing help that was never opened must not load the viewer.
    if (command == HH_CLOSE_ALL && !FLoadAttempted)
        return 0;
    if (!FLoadAttempted)
        LoadHtmlHelp();
    // Load is tried only once, so a viewer that is gone is not created again; the call then shows
    // nothing.
    if (!FViewer)
        return 0;

    if (command == HH_CLOSE_ALL) {
        FViewer->close();
        return 0;
    }
    if (command != HH_DISPLAY_TOPIC && command != HH_DISPLAY_TOC)
        return 0;

    // The last "::" splits the request: "x.chm::/A3.htm" gives the file "x.chm" and the topic
    // "/A3.htm". Without "::" the topic is empty.
    const int split = file.lastIndexOf(QLatin1String("::"));
    const QString path = split >= 0 ? file.left(split) : file;
    const QString topic = split >= 0 ? file.mid(split + 2) : QString();
    if (!FViewer->OpenFile(path)) {
        ShowDefaultError(QStringLiteral("Cannot open the help file \"%1\".").arg(QDir::toNativeSeparators(path)));
        return 0;
    }
    // A contents request ignores any topic given with the file.
    if (command == HH_DISPLAY_TOC || topic.isEmpty())
        FViewer->ShowContents();
    else
        FViewer->ShowTopic(topic);

    // Only a hidden viewer is moved, so a window the user placed keeps its place.
    if (!FViewer->isVisible() && caller) {
        // First shown beside the window that asked.
        const QWidget* top = caller->window();
        FViewer->move(top->geometry().topLeft() + QPoint(40, 40));
    }
    // These run on every call, so an open viewer behind other windows comes to the front.
    FViewer->show();
    FViewer->raise();
    FViewer->activateWindow();
    return quintptr(FViewer->winId());
}
