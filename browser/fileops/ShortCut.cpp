/*
 * Writes desktop-entry links that open a target with xdg-open, and composes and sends mail with
 * attachments. CreateShortcut picks the folder, takes the file name from ShortcutFileName and the
 * text from DesktopEntryText, writes the file through QSaveFile and marks it executable. SendMail
 * uses a sender kept in a function-local static and replaced through SetMailSender, and calls
 * xdg-email when that sender is empty.
 */
#include "browser/fileops/ShortCut.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace {

QString StripSlashes(QString path)
{
    // The size check keeps a lone "/" root intact.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// One argument of an Exec line: quoted, with the characters desktop entries reserve inside
// quotes escaped.
QString ExecArgument(const QString& text)
{
    QString quoted;
    for (const QChar c : text) {
        // For example, a"b becomes "a\"b". Each % is then doubled, since % begins a field code in
        // an Exec line: 100% becomes 100%%.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A value of a desktop entry: backslashes and line breaks escaped.
QString EntryValue(QString text)
{
    // Backslashes are doubled first, so the backslashes added by the later replacements are not
    // doubled again.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text;
}

QString LocationFolder(TShortcutLocation location, const QString& given)
{
    switch (location) {
    case slDesktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case slStartMenu:
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    case slGivenFolder:
        return given;
    case slQuickLaunch:
    // These two locations have no folder here. The empty result makes CreateShortcut return an
    // empty path without writing anything.
    case slSendTo:
        break;
    }
    return QString();
}

TMailSender& Sender()
{
    // Built on first use and shared by SendMail and SetMailSender.
    static TMailSender sender;
    return sender;
}

bool XdgEmail(const TMailMessage& message)
{
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.Subject,
                     QStringLiteral("--body"), message.Body};
    for (const QString& file : message.Attachments)
        args << QStringLiteral("--attach") << file;
    // True means xdg-email was started, not that any mail was sent.
    return QProcess::startDetached(QStringLiteral("xdg-email"), args);
}

}  // namespace

QString ShortcutFileName(const QString& target)
{
    const QString clean = StripSlashes(target);
    // "/m/intro.swf" gives "intro.desktop", "/m/clips/" gives "clips.desktop", and "/m/a.b.swf"
    // gives "a.b.desktop".
    QString name = clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name + QStringLiteral(".desktop");
}

QString DesktopEntryText(const QString& target, const QString& description, const QString& arguments,
                         const QString& workingDir)
{
    const QString clean = StripSlashes(target);
    const QString name = clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
    QString exec = QStringLiteral("xdg-open ") + ExecArgument(clean);
    if (!arguments.isEmpty())
        exec += QLatin1Char(' ') + arguments;
    // The icon name comes from the MIME type that QMimeDatabase finds for the target.
    const QString icon = QMimeDatabase().mimeTypeForFile(clean).iconName();
    QString text = QStringLiteral("[Desktop Entry]\nVersion=1.0\nType=Application\n");
    text += QStringLiteral("Name=") + EntryValue(name) + QLatin1Char('\n');
    if (!description.isEmpty())
        text += QStringLiteral("Comment=") + EntryValue(description) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + EntryValue(exec) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + EntryValue(workingDir) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + EntryValue(icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text;
}

QString CreateShortcut(const QString& target, TShortcutLocation location, const QString& subFolder,
                       const QString& description, const QString& arguments, const QString& workingDir)
{
    const QString folder = LocationFolder(location, subFolder);
    if (folder.isEmpty())
        return QString();
    QString path = folder;
    // For slGivenFolder the subFolder already is the folder, so it is not appended a second time.
    if (!subFolder.isEmpty() && location != slGivenFolder)
        path += QLatin1Char('/') + subFolder;
    // Creates any missing folders on the way to the link.
    QDir().mkpath(path);
    path += QLatin1Char('/') + ShortcutFileName(target);

    QString work = workingDir;
    if (work.isEmpty()) {
        const QString clean = StripSlashes(target);
        // The default working folder is the target's folder with its trailing slash:
        // "/m/intro.swf" gives "/m/".
        work = clean.left(clean.lastIndexOf(QLatin1Char('/')) + 1);
    }
    QSaveFile file(path);
    // QSaveFile replaces the file only on commit, so a failed write leaves any earlier link in
    // place, and the failure is thrown as a runtime_error naming the path.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(DesktopEntryText(target, description, arguments, work).toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write the link %1: %2").arg(path, file.errorString()).toStdString());
    // Desktops start only links that are marked executable.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

TMailMessage ComposeMail(const QStringList& paths)
{
    QStringList names;
    // Only the first four names are listed: six paths give "a,b,c,d..." while all six are still
    // attached.
    for (int i = 0; i < paths.size() && i < 4; ++i) {
        const QString clean = StripSlashes(paths[i]);
        names << clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
    }
    QString nameText = names.join(QLatin1Char(','));
    if (paths.size() > 4)
        nameText += QStringLiteral("...");
    TMailMessage message;
    message.Subject = QStringLiteral("Emailing:") + nameText;
    message.Body = QStringLiteral("The message is ready to be sent with the following file or link attachments:")
        + QStringLiteral("\r\n") + nameText
        + QStringLiteral("\r\n\r\n\r\nNote: To protect against computer ")
        + QStringLiteral("viruses, e-mail programs may prevent sending or receiving certain types ")
        + QStringLiteral("of  file attachments.  Check your e-mail security settings to determine how attachments are handled.");
    message.Attachments = paths;
    return message;
}

bool SendMail(const TMailMessage& message)
{
    // A sender that tests false falls through to xdg-email.
    if (const TMailSender& sender = Sender())
        return sender(message);
    return XdgEmail(message);
}

TMailSender SetMailSender(TMailSender sender)
{
    // The previous sender is returned so the caller can restore it later.
    TMailSender old = std::move(Sender());
    Sender() = std::move(sender);
    return old;
}
