#pragma once
// The readable names of the shell's special folders, as the path box shows them.

#include <QString>
#include <QStringList>

// The table in its fixed order: parsing names ("::{...}") and readable names.
void FillSpecialFolders(QStringList& ids, QStringList& names);

// A parsing name with every special folder's class id replaced by its readable
// name, e.g. "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}" -> "My Computer".
QString FriendlyPath(const QString& parsingName, const QStringList& ids, const QStringList& names);
