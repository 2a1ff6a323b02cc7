/*
 * Reads and changes the category tables through the helpers of LibraryQuery.h. LoadCategories
 * reads all names into FCatNames. LoadMembers reads one category's members into FCatItems when
 * asked. The static calls write only the tables and leave both vectors as they are, so the caller
 * brings its view up to date. Deleting and renaming run several statements inside a
 * TLibraryTransaction, which rolls back when the function leaves before Commit.
 */
#include "browser/library/Categories.h"

#include "browser/library/LibraryQuery.h"

#include <algorithm>

void TCategories::LoadCategories(TADOQuery& query)
{
    // Earlier member lists are dropped too, so categories must be read again through LoadMembers.
    Clear();
    ForEachRow(query, "SELECT CAT_NAME FROM CAT_NAME_TABLE",
               [this](const QSqlQuery& row) { FCatNames.push_back({row.value(0).toString()}); });
    // A stable sort keeps names equal apart from case, such as "Drama" and "drama", in the order
    // they were read.
    std::stable_sort(FCatNames.begin(), FCatNames.end(), [](const TCatNmItem& a, const TCatNmItem& b) {
        return a.CatName.compare(b.CatName, Qt::CaseInsensitive) < 0;
    });
}

std::vector<QString> TCategories::LoadMembers(TADOQuery& query, const QString& name)
{
    std::vector<QString> files;
    SetStatement(query, {"SELECT FILE_NAME FROM CAT_TABLE", "WHERE CAT_NAME=:CatName", "ORDER BY rowid"},
                 {{"CatName", name}});
    query.Open();
    // The field is looked up once; each Next moves it to the current row.
    TField file = query.FieldByName(QStringLiteral("FILE_NAME"));
    for (; !query.Eof(); query.Next())
        files.push_back(file.AsString());
    query.Close();
    // Each call appends to FCatItems; only Clear empties it.
    for (const QString& f : files)
        FCatItems.push_back({name, f});
    return files;
}

void TCategories::Clear()
{
    FCatNames.clear();
    FCatItems.clear();
}

QString TCategories::NextCategoryName()
{
    // The first call gives "Category0", the next "Category1". The database is not consulted.
    return QStringLiteral("Category") + QString::number(FNewCatCount++);
}

bool TCategories::CategoryExists(TADOQuery& query, const QString& name)
{
    return HasRow(query, {"SELECT * FROM CAT_NAME_TABLE", "WHERE CAT_NAME=:CatName"}, {{"CatName", name}});
}

bool TCategories::AddCategory(TADOQuery& query, const QString& name)
{
    if (CategoryExists(query, name))
        return false;
    RunStatement(query, {"INSERT INTO CAT_NAME_TABLE (CAT_NAME) VALUES (:CatName)"}, {{"CatName", name}});
    return true;
}

bool TCategories::AddMember(TADOQuery& query, const QString& category, const QString& fileName)
{
    // Only the exact pair of file and category counts as filed already. The same file in another
    // category is allowed.
    if (HasRow(query, {"SELECT * FROM CAT_TABLE", "WHERE FILE_NAME=:FileName", "AND CAT_NAME=:CatName"},
               {{"FileName", fileName}, {"CatName", category}}))
        return false;
    RunStatement(query, {"INSERT INTO CAT_TABLE (CAT_NAME, FILE_NAME) VALUES (:CatName, :FileName)"},
                 {{"CatName", category}, {"FileName", fileName}});
    return true;
}

void TCategories::DeleteCategory(TADOQuery& query, const QString& name)
{
    TLibraryTransaction change(query);
    // The name row and its member rows go or stay together.
    RunStatement(query, {"DELETE FROM CAT_NAME_TABLE", "WHERE CAT_NAME=:CatName"}, {{"CatName", name}});
    RunStatement(query, {"DELETE FROM CAT_TABLE", "WHERE CAT_NAME=:CatName"}, {{"CatName", name}});
    change.Commit();
}

void TCategories::DeleteMember(TADOQuery& query, const QString& category, const QString& fileName)
{
    RunStatement(query, {"DELETE FROM CAT_TABLE", "WHERE CAT_NAME=:CatName", "AND FILE_NAME=:FileName"},
                 {{"CatName", category}, {"FileName", fileName}});
}

void TCategories::RenameCategory(TADOQuery& query, const QString& oldName, const QString& newName)
{
    // Same name: nothing is written and no transaction is opened.
    if (oldName == newName)
        return;
    TLibraryTransaction change(query);
    // Merge example: old "A" holds f1 and f2, new "B" holds f2. A's f2 row is deleted, then A's
    // name row. The update below then moves f1 to B, so B holds f2 and f1 once each.
    if (CategoryExists(query, newName)) {
        // Files already in the other category would otherwise be there twice.
        RunStatement(query,
                     {"DELETE FROM CAT_TABLE", "WHERE CAT_NAME=:OldName",
                      "AND FILE_NAME IN (SELECT FILE_NAME FROM CAT_TABLE WHERE CAT_NAME=:NewName)"},
                     {{"OldName", oldName}, {"NewName", newName}});
        RunStatement(query, {"DELETE FROM CAT_NAME_TABLE", "WHERE CAT_NAME=:OldName"}, {{"OldName", oldName}});
    } else {
        // No category of that name yet: the name row itself is renamed.
        RunStatement(query, {"UPDATE CAT_NAME_TABLE SET CAT_NAME=:NewName", "WHERE CAT_NAME=:OldName"},
                     {{"NewName", newName}, {"OldName", oldName}});
    }
    // Runs in both branches, moving every remaining member row to the new name.
    RunStatement(query, {"UPDATE CAT_TABLE SET CAT_NAME=:NewName", "WHERE CAT_NAME=:OldName"},
                 {{"NewName", newName}, {"OldName", oldName}});
    change.Commit();
}
