#pragma once
// Send to: desktop links and mail messages. A link is a freedesktop desktop entry file in
// place of a shell link; the mail goes to the desktop's mail program through xdg-email.

#include <QString>
#include <QStringList>
#include <functional>

// Where CreateShortcut puts a link. Quick Launch and Send To have no counterpart here: a
// link for them is not written.
enum TShortcutLocation { slDesktop = 0, slQuickLaunch = 1, slSendTo = 2, slStartMenu = 3, slGivenFolder = 4 };

// The link's file name: the target's name with its extension (from the last "." on) replaced
// by ".desktop"; "intro.swf" and the folder "Clips.2004" give "intro.desktop", "Clips.desktop".
QString ShortcutFileName(const QString& target);

// The text of the desktop entry that opens target with the desktop's program for it, in
// workingDir, with the arguments after the target.
QString DesktopEntryText(const QString& target, const QString& description, const QString& arguments,
                         const QString& workingDir);

// Writes the link and returns its path; empty when the location has no folder. For
// slGivenFolder, subFolder is the folder. The working directory defaults to the target's
// folder (with its trailing "/"). An existing link of that name is replaced. Throws
// std::runtime_error when the file cannot be written.
QString CreateShortcut(const QString& target, TShortcutLocation location, const QString& subFolder = QString(),
                       const QString& description = QString(), const QString& arguments = QString(),
                       const QString& workingDir = QString());

struct TMailMessage {
    QString Subject;
    QString Body;
    QStringList Attachments;
};

// The message for the given files: subject "Emailing:" and the first four file names, with
// "..." after them when there are more; every file attached.
TMailMessage ComposeMail(const QStringList& paths);

// Hands the message to the desktop's mail program for the user to address and send; false
// when it could not be started. xdg-email by default; tests may replace the sender.
bool SendMail(const TMailMessage& message);
using TMailSender = std::function<bool(const TMailMessage&)>;
TMailSender SetMailSender(TMailSender sender);
