/*
 * Keeps visited folders in a vector with the newest at index 0, found by case-blind text; Back and
 * Go step one position older or newer.
 */
#include "browser/listing/PathHistory.h"

int TPathHistory::IndexOf(const QString& text) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].text.compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TPathHistory::Update(const QString& text, const TItemIdList& pidl, bool* inserted)
{
    const int found = IndexOf(text);
    if (inserted)
        *inserted = found < 0;
    if (found >= 0)
        return found;
    FEntries.insert(FEntries.begin(), TPathEntry{text, pidl});
    return 0;
}

int TPathHistory::BackIndex(const QString& boxText) const
{
    // Unknown text gives -1 + 1 = 0, the newest entry; an empty history gives -1.
    const int i = IndexOf(boxText) + 1;
    return i < Count() ? i : -1;
}

int TPathHistory::ForwardIndex(const QString& boxText) const
{
    const int i = IndexOf(boxText) - 1;
    return i >= 0 ? i : -1;
}
