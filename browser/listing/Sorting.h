#pragma once
// The user's sort orders of the shown list: by name, size, type or date, forward or
// backward, folders first both ways. Texts compare byte by byte with only a to z
// folded, as the original program's comparison did; dates compare as their
// "mm/dd/yyyy hh:mm" text, so January of any year sorts before December of any year.

#include <QString>
#include <vector>

struct TShellItem;

enum TSortKey { SortByName = 0, SortBySize = 1, SortByType = 2, SortByDate = 3 };

// Negative, 0 or positive; only the letters a to z are folded (to A to Z), every other
// character compares by its code, and a prefix comes before the longer text.
int CompareFoldedText(const QString& a, const QString& b);
// Whether text begins with prefix, letters a to z compared without case.
bool StartsWithFolded(const QString& text, const QString& prefix);
// Upper case of the letters a to z only.
QString FoldAsciiUpper(const QString& text);

// The sort text of an entry for keys 0, 2 and 3: "A" or "B" before the key text, the
// folder letter chosen so that folders come first in both directions.
QString SortText(const TShellItem& item, int key, bool forward);
// The sort number of an entry for key 1.
long long SortNumber(const TShellItem& item, bool forward);

// Whether a sorts before b.
bool SortsBefore(const TShellItem& a, const TShellItem& b, int key, bool forward);

// Reorders items by key and direction; details must be loaded. An unknown key sorts by name.
void SortShellItems(std::vector<TShellItem>& items, int key, bool forward);

// The sort key of a Details column caption: "Name" 0, "Size" 1, "Type" 2, "Date" 3,
// anything else 0.
int SortKeyOfCaption(const QString& caption);
