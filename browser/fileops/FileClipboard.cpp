/*
 * Holds the rules that the file commands share: whether a listing entry takes part, the texts of
 * the copy or move folder prompt, and the path a rename produces. Only TakesPart looks at the file
 * system, to check that a folder exists.
 */
#include "browser/fileops/FileClipboard.h"

#include "browser/listing/Listing.h"

#include <QFileInfo>

bool TakesPart(const TShellItem& entry)
{
    if (!entry.IsFolder)
        return true;
    // "/" ends in a slash, so the root is left out even though it is a folder.
    return !entry.Path.endsWith(QLatin1Char('/')) && QFileInfo(entry.Path).isDir();
}

TCopyMoveWords CopyMoveWords(bool move)
{
    if (move)
        return {QStringLiteral("move"), QStringLiteral("Move"), QStringLiteral("Move Items")};
    return {QStringLiteral("copy"), QStringLiteral("Copy"), QStringLiteral("Copy Items")};
}

QString CopyMoveInstruction(bool move, const QStringList& captions)
{
    const TCopyMoveWords words = CopyMoveWords(move);
    // A single item is named in quotes. Two or more are counted instead, for example "these 2
    // items."
    if (captions.size() == 1)
        return QStringLiteral("Select the place where you want to ") + words.Verb + QStringLiteral(" ")
            + QStringLiteral("'") + captions.first() + QStringLiteral("'. ") + QStringLiteral("Then click")
            + QStringLiteral(" ") + words.Button + QStringLiteral(" ") + QStringLiteral("Button.");
    return QStringLiteral("Select the place where you want to ") + words.Verb + QStringLiteral(" these ")
        + QString::number(captions.size()) + QStringLiteral(" items. ") + QStringLiteral("Then Click")
        + QStringLiteral(" ") + words.Button + QStringLiteral(" ") + QStringLiteral("Button.");
}

TRenameTarget RenamedPath(const QString& path, const QString& typed, bool isFolder)
{
    TRenameTarget result;
    // A text of spaces only, such as "  ", is refused as well.
    if (typed.isEmpty() || typed.trimmed().isEmpty()) {
        result.Error = QStringLiteral("You must type a name.");
        return result;
    }
    if (typed.contains(QLatin1Char('/'))) {
        result.Error = QStringLiteral("A name cannot contain the character \"/\".");
        return result;
    }
    if (typed == QLatin1String(".") || typed == QLatin1String("..")) {
        result.Error = QStringLiteral("The name \"%1\" is not valid.").arg(typed);
        return result;
    }
    QString clean = path;
    // Trailing slashes are removed, but a lone "/" is kept.
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    // A path with no slash gives -1 here, so the folder is empty and the whole path becomes the
    // old name.
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    const QString folder = clean.left(slash + 1);
    const QString oldName = clean.mid(slash + 1);
    result.FileName = typed;
    if (!isFolder) {
        // With "intro.swf" and the typed text "outro", the result is "outro.swf"; "outro.SWF" is
        // kept as it is. An old name with no dot gives an empty extension, which every text ends
        // with, so nothing is added.
        const int dot = oldName.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot >= 0 ? oldName.mid(dot) : QString();
        // The captions show extensions here, so a typed name usually has it already.
        if (!typed.endsWith(extension, Qt::CaseInsensitive))
            result.FileName += extension;
    }
    result.Path = folder + result.FileName;
    return result;
}
