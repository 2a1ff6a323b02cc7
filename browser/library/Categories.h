// The categories of the library database: their names (CAT_NAME_TABLE) and their member
// movies (CAT_TABLE). No widgets here; the Categories page shows what LoadCategories read and
// calls these to change the tables.
#pragma once

#include <QString>
#include <vector>

class TADOQuery;

struct TCatNmItem {
    QString CatName;
};

struct TCatItem {
    QString CatName;
    QString FileName;
};

class TCategories {
public:
    std::vector<TCatNmItem> FCatNames;   // sorted by name, ignoring case
    std::vector<TCatItem> FCatItems;     // the members read so far, database order
    int FNewCatCount = 0;                // numbers the default names of this run

    // Reads the names. Members are read per category, when its node first opens: a library
    // may file a hundred thousand movies, and the page shows one category open at start.
    void LoadCategories(TADOQuery& query);
    // The files of one category name (exact match), in database order; also kept in
    // FCatItems. Members of a name with no CAT_NAME_TABLE row are never asked for.
    std::vector<QString> LoadMembers(TADOQuery& query, const QString& name);
    void Clear();

    // "Category" + FNewCatCount, which then grows by one.
    QString NextCategoryName();

    static bool CategoryExists(TADOQuery& query, const QString& name);
    // Stores a new name; false (nothing written) when the name is stored already.
    static bool AddCategory(TADOQuery& query, const QString& name);
    // Files a movie; false (nothing written) when it is filed there already.
    static bool AddMember(TADOQuery& query, const QString& category, const QString& fileName);
    // The name and its members, in one change.
    static void DeleteCategory(TADOQuery& query, const QString& name);
    static void DeleteMember(TADOQuery& query, const QString& category, const QString& fileName);
    // Gives the category and its members the new name, in one change. When newName is a
    // category already the two become one: the members move over (each file once) and the old
    // name goes. The caller asks the user before that.
    static void RenameCategory(TADOQuery& query, const QString& oldName, const QString& newName);
};
