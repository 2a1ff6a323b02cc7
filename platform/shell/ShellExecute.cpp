/*
 * Opens a text with the desktop's default application through a replaceable opener kept in one
 * function-local static; an empty opener falls back to QDesktopServices.
 */
#include "platform/shell/ShellExecute.h"

#include <QDesktopServices>

namespace {

TShellOpener& Opener()
{
    static TShellOpener opener;
    return opener;
}

}  // namespace

bool IsInternetAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

QUrl OpenTargetUrl(const QString& text)
{
    if (IsInternetAddress(text))
        return QUrl::fromUserInput(text);
    return QUrl::fromLocalFile(text);
}

void ShellExecuteOpen(const QString& text)
{
    const QUrl url = OpenTargetUrl(text);
    if (const TShellOpener& opener = Opener())
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

TShellOpener SetShellOpener(TShellOpener opener)
{
    // The old opener is moved out before the new one is assigned, so the caller gets it back
    // intact.
    TShellOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}
