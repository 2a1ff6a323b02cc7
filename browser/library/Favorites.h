// The favorites of the library database (FAV_TABLE): movie files and folders kept at hand.
// No widgets here; the Favorites page shows FFavItems and calls these to change the table.
#pragma once

#include <QString>
#include <vector>

class TADOQuery;

struct TFavITem {
    QString FileName;   // FILE_NAME
    int Att = 0;        // ATT: 0 a movie file, 1 a folder
};

class TFavorites {
public:
    std::vector<TFavITem> FFavItems;   // sorted by FileName, ignoring case

    // Reads FAV_TABLE into FFavItems.
    void LoadFavorites(TADOQuery& query);
    void Clear() { FFavItems.clear(); }

    // Stores path unless it is a favorite already; true when a row was written.
    static bool AddFavorite(TADOQuery& query, const QString& path, bool isFolder);
    // Removes every row of fileName; returns how many went.
    static int DeleteFavorite(TADOQuery& query, const QString& fileName);
};
