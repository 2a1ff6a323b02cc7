#pragma once
// The path box's history: one entry per folder visited in this run, newest first.
// Entries are never removed or reordered; visiting a folder that is already listed
// only makes its entry current, so Back and Go walk the entries by position.
// Text lookups ignore case.

#include "platform/shell/ItemIdList.h"

#include <QString>
#include <vector>

struct TPathEntry {
    QString text;        // readable path (FriendlyPath of the parsing name)
    TItemIdList pidl;    // absolute list of the folder
};

class TPathHistory {
public:
    int Count() const { return int(FEntries.size()); }
    const TPathEntry& At(int index) const { return FEntries[size_t(index)]; }

    // Position of the entry with this text, ignoring case; -1 when none.
    int IndexOf(const QString& text) const;

    // A folder just listed: a new text is added at position 0; a known one keeps its
    // place and its list. Returns the entry's position; inserted tells which.
    int Update(const QString& text, const TItemIdList& pidl, bool* inserted = nullptr);

    // The entry Back or Go lists when the box shows boxText; -1 when there is none
    // (the caller beeps). A text that is not in the history goes back to the newest
    // entry and has nothing newer.
    int BackIndex(const QString& boxText) const;
    int ForwardIndex(const QString& boxText) const;

private:
    std::vector<TPathEntry> FEntries;
};
