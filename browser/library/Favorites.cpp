/*
 * Reads FAV_TABLE into FFavItems and writes single rows. The static writers leave FFavItems as it
 * is, so the caller reloads or edits its own list after them.
 */
#include "browser/library/Favorites.h"

#include "browser/library/LibraryQuery.h"

#include <algorithm>

void TFavorites::LoadFavorites(TADOQuery& query)
{
    FFavItems.clear();
    ForEachRow(query, "SELECT FILE_NAME, ATT FROM FAV_TABLE", [this](const QSqlQuery& row) {
        FFavItems.push_back({row.value(0).toString(), row.value(1).toInt()});
    });
    // The sort ignores case, and being stable it keeps paths that differ only in case in the order
    // read.
    std::stable_sort(FFavItems.begin(), FFavItems.end(), [](const TFavITem& a, const TFavITem& b) {
        return a.FileName.compare(b.FileName, Qt::CaseInsensitive) < 0;
    });
}

bool TFavorites::AddFavorite(TADOQuery& query, const QString& path, bool isFolder)
{
    if (HasRow(query, {"SELECT * FROM FAV_TABLE", "WHERE FILE_NAME=:FileName"}, {{"FileName", path}}))
        return false;
    RunStatement(query, {"INSERT INTO FAV_TABLE (FILE_NAME, ATT) VALUES (:FileName, :Att)"},
                 {{"FileName", path}, {"Att", isFolder ? 1 : 0}});
    return true;
}

int TFavorites::DeleteFavorite(TADOQuery& query, const QString& fileName)
{
    // The count is 0 when the path was not a favorite.
    return RunStatement(query, {"DELETE FROM FAV_TABLE", "WHERE FILE_NAME=:FileName"}, {{"FileName", fileName}});
}
