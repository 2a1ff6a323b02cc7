#pragma once
// "Open" of a file or an internet address by the desktop's default application.
// The opener is replaceable so that tests see what would be opened and no program
// starts.

#include <QString>
#include <QUrl>
#include <functional>

// Whether a text is an internet address rather than a file: it begins, in any mix of
// case, with "http://", "https://" or "www.".
bool IsInternetAddress(const QString& text);

// The address a text stands for: internet addresses as typed (a "www." text gets
// "http://"), anything else as a local file.
QUrl OpenTargetUrl(const QString& text);

// Hands the text to the desktop (QDesktopServices::openUrl by default). A failure is
// not reported: the desktop shows its own message, if any.
void ShellExecuteOpen(const QString& text);

// Returns the previous opener; an empty function restores the desktop's.
using TShellOpener = std::function<void(const QUrl&)>;
TShellOpener SetShellOpener(TShellOpener opener);
