/*
 * Orders listing entries by turning each into a text key or a number, with case folded for ASCII
 * letters only. SortText and SortNumber build keys whose folder prefix or folder number keeps
 * folders in front in either direction. SortsBefore compares two entries directly. SortShellItems
 * builds every key once, stable-sorts an index vector, then moves the entries into the new order.
 */
#include "browser/listing/Sorting.h"

#include "browser/listing/Listing.h"

#include <algorithm>
#include <numeric>

namespace {

// Folds only a to z: 'q' (0x71) becomes 'Q' (0x51); accented letters and every other unit stay as
// they are.
inline char16_t FoldUnit(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// Folders get a number no file reaches going backward, so they stay in front.
constexpr long long BackwardFolderNumber = 1000000000;

// Returns a reference into the entry, so no text is built here; the name serves SortByName and any
// other key.
const QString& KeyText(const TShellItem& item, int key)
{
    switch (key) {
    case SortByType: return item.TypeName;
    case SortByDate: return item.DateText;
    default: return item.DisplayName;
    }
}

}  // namespace

int CompareFoldedText(const QString& a, const QString& b)
{
    // Works on UTF-16 code units, so a character outside the basic plane compares as its two
    // surrogate units.
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = FoldUnit(pa[i]);
        const char16_t cb = FoldUnit(pb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When the common part is equal, the shorter text comes first, so "AB" sorts before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithFolded(const QString& text, const QString& prefix)
{
    if (text.size() < prefix.size())
        return false;
    const char16_t* pt = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* pp = reinterpret_cast<const char16_t*>(prefix.constData());
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (FoldUnit(pt[i]) != FoldUnit(pp[i]))
            return false;
    return true;
}

QString FoldAsciiUpper(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded)
        c = QChar(FoldUnit(c.unicode()));
    return folded;
}

QString SortText(const TShellItem& item, int key, bool forward)
{
    // Forward, a folder gets "A" and a file "B"; backward, the folder gets "B", which the
    // descending comparison puts first.
    const bool aPrefix = item.IsFolder == forward;
    return QLatin1Char(aPrefix ? 'A' : 'B') + KeyText(item, key);
}

long long SortNumber(const TShellItem& item, bool forward)
{
    // Forward, folders get 0 and come before files in ascending order; backward they get
    // 1000000000, ahead of any file under that many KB.
    if (item.IsFolder)
        return forward ? 0 : BackwardFolderNumber;
    return item.SizeInKB;
}

bool SortsBefore(const TShellItem& a, const TShellItem& b, int key, bool forward)
{
    if (key == SortBySize) {
        const long long na = SortNumber(a, forward), nb = SortNumber(b, forward);
        return forward ? na < nb : nb < na;
    }
    const int c = CompareFoldedText(SortText(a, key, forward), SortText(b, key, forward));
    return forward ? c < 0 : c > 0;
}

void SortShellItems(std::vector<TShellItem>& items, int key, bool forward)
{
    if (items.size() < 2)
        return;
    if (key < SortByName || key > SortByDate)
        key = SortByName;
    // The keys are made once per entry, not once per comparison, and the entries are
    // moved once at the end.
    const size_t n = items.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    if (key == SortBySize) {
        std::vector<long long> numbers(n);
        for (size_t i = 0; i < n; ++i)
            numbers[i] = SortNumber(items[i], forward);
        // stable_sort keeps entries with equal keys, such as two files of the same size, in their
        // previous relative order.
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
            return forward ? numbers[x] < numbers[y] : numbers[y] < numbers[x];
        });
    } else {
        std::vector<QString> texts(n);
        for (size_t i = 0; i < n; ++i)
            texts[i] = SortText(items[i], key, forward);
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
            const int c = CompareFoldedText(texts[x], texts[y]);
            return forward ? c < 0 : c > 0;
        });
    }
    std::vector<TShellItem> sorted;
    sorted.reserve(n);
    // order holds each source index exactly once, so each entry is moved out once and none twice.
    for (size_t i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

int SortKeyOfCaption(const QString& caption)
{
    // Captions match exactly and with case, so "size" gives the name key.
    if (caption == QLatin1String("Size"))
        return SortBySize;
    if (caption == QLatin1String("Type"))
        return SortByType;
    if (caption == QLatin1String("Date"))
        return SortByDate;
    return SortByName;
}
