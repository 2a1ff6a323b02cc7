// Statements of the library pages on the library database's query. Every value reaches the
// engine as a bound parameter, so quotes or SQL inside a name or a path are plain characters.
#pragma once

#include "platform/db/ADOQuery.h"

#include <QSqlError>
#include <QSqlQuery>

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

using TBoundValue = std::pair<const char*, QVariant>;

// Closes the query, sets the statement's lines and binds the values by name.
inline void SetStatement(TADOQuery& query, std::initializer_list<const char*> lines,
                         std::initializer_list<TBoundValue> values = {})
{
    query.Close();
    query.SQL.Clear();
    for (const char* line : lines)
        query.SQL.Add(QString::fromLatin1(line));
    for (const TBoundValue& v : values)
        query.Parameters.ParamByName(QString::fromLatin1(v.first)).Value = v.second;
}

// Runs a statement without rows and closes the query; returns the rows it touched.
inline int RunStatement(TADOQuery& query, std::initializer_list<const char*> lines,
                        std::initializer_list<TBoundValue> values = {})
{
    SetStatement(query, lines, values);
    const int rows = query.ExecSQL();
    query.Close();
    return rows;
}

// Whether a SELECT yields a row; the query is closed afterwards.
inline bool HasRow(TADOQuery& query, std::initializer_list<const char*> lines,
                   std::initializer_list<TBoundValue> values = {})
{
    SetStatement(query, lines, values);
    query.Open();
    const bool found = !query.IsEmpty();
    query.Close();
    return found;
}

// Several statements as one change: all of them or none.
class TLibraryTransaction {
public:
    explicit TLibraryTransaction(TADOQuery& query) : FConnection(query.Connection()) { FConnection.BeginTrans(); }
    ~TLibraryTransaction()
    {
        if (!FDone) {
            try {
                FConnection.RollbackTrans();
            } catch (...) {
            }
        }
    }
    void Commit()
    {
        FConnection.CommitTrans();
        FDone = true;
    }

private:
    TADOConnection& FConnection;
    bool FDone = false;
};

// Walks the rows of a statement without parameters, keeping none of them: the pages read
// whole tables of many thousands of rows at start, where the query object's kept and
// editable rows would cost more than the reading. fn gets each row's values in column order.
template <typename Fn>
void ForEachRow(TADOQuery& query, const char* statement, Fn fn)
{
    query.Close();
    QSqlQuery rows(query.Connection().Database());
    rows.setForwardOnly(true);
    if (!rows.exec(QString::fromLatin1(statement)))
        throw EDatabaseError(EngineErrorText(rows.lastError()));
    while (rows.next())
        fn(rows);
    const QSqlError error = rows.lastError();
    rows.finish();   // an unfinished statement would block compaction
    if (error.isValid() && error.type() != QSqlError::NoError)
        throw EDatabaseError(EngineErrorText(error));
}
