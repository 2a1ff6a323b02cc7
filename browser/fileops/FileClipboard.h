#pragma once
// The program's own clipboard and the rules the file commands share: which selected entries
// take part, the texts of the folder prompt, and the path a rename gives. No widgets here.

#include <QString>
#include <QStringList>

struct TShellItem;

// A file entry always takes part; a folder entry only when its path names an existing folder
// and does not end in "/", which leaves out the file-system root and the virtual folders
// (My Computer and the like).
bool TakesPart(const TShellItem& entry);

// Full paths with a cut-or-copy flag. Not the system clipboard: other programs neither see
// nor fill it. Paste leaves it as it is.
class TFileClipboard {
public:
    QStringList FClipboardPaths;
    bool FClipboardIsCut = false;

    void Set(const QStringList& paths, bool cut)
    {
        FClipboardPaths = paths;
        FClipboardIsCut = cut;
    }
    bool IsEmpty() const { return FClipboardPaths.isEmpty(); }
};

// The words of Copy to Folder and Move to Folder: verb, button word and prompt caption.
struct TCopyMoveWords {
    QString Verb;
    QString Button;
    QString Caption;
};
TCopyMoveWords CopyMoveWords(bool move);

// The folder prompt's instruction for the captions of all selected rows.
QString CopyMoveInstruction(bool move, const QStringList& captions);

// Where a rename of path to the typed text leads: a folder takes the text as its whole name;
// a file keeps its extension (from the last "." on), unless the text already ends in it.
// Error is set, and Path empty, for a text that is empty or holds a "/".
struct TRenameTarget {
    QString Path;
    QString FileName;
    QString Error;
};
TRenameTarget RenamedPath(const QString& path, const QString& typed, bool isFolder);
