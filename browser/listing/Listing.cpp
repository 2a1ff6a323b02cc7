/*
 * Builds and keeps the entry lists of one shell folder, plus free helpers that turn raw names,
 * sizes and times into the listing's text. Browse binds the folder and hands it to BrowseBound.
 * BrowseBound enumerates it through EnumerateFolder and only then records the folder's parsing
 * path. Enumeration fills only cheap fields; LoadItemDetails and PrepareItems fill size, type and
 * date later, for rows about to be shown. Shown entries are copies of FAllItems entries, so
 * details loaded on a shown entry do not reach FAllItems, and RefilterItems rebuilds the copies
 * from the originals.
 */
#include "browser/listing/Listing.h"

#include "browser/listing/Sorting.h"

#include "platform/vcl/Hourglass.h"

#include <algorithm>
#include <ctime>
#include <numeric>

namespace {

// The shell's type-name buffer holds 80 characters.
constexpr int MaxTypeName = 80;

// Only the last four characters are compared, after lower-casing: "A.SWF" matches ".swf", and
// names shorter than four characters never match.
bool EndsWithLower(const QString& name, QLatin1String suffix)
{
    return name.size() >= 4 && name.right(4).toLower() == suffix;
}

}  // namespace

bool IsSwfName(const QString& name)
{
    return EndsWithLower(name, QLatin1String(".swf"));
}

bool IsExeName(const QString& name)
{
    return EndsWithLower(name, QLatin1String(".exe"));
}

int SizeInKBOf(uint64_t size)
{
    const uint32_t low = uint32_t(size);
    // Rounds up to whole KB over the low 32 bits: 1 byte gives 1, and 1536 gives 2559 >> 10 = 2. A
    // size of 0 gives 1023 >> 10 = 0, which is raised to 1.
    const uint32_t kb = uint32_t(low + 1023u) >> 10;
    return kb == 0 ? 1 : int(kb);
}

QString DateTextOf(int64_t msecsSinceEpoch)
{
    if (msecsSinceEpoch == 0)
        return QString();
    // Floor division, so times before 1970 fall into the right second.
    int64_t secs = msecsSinceEpoch / 1000;
    // For example, -1500 ms: -1500 / 1000 truncates to -1, the remainder -500 is negative, so secs
    // becomes -2.
    if (msecsSinceEpoch % 1000 < 0)
        --secs;
    const time_t t = time_t(secs);
    struct tm local;
    // A time localtime_r cannot convert gives an empty text.
    if (!localtime_r(&t, &local))
        return QString();
    const int year = local.tm_year + 1900;
    // The range a Windows system time can hold.
    if (year < 1601 || year > 30827)
        return QString();
    return QString::asprintf("%02d/%02d/%04d %02d:%02d", local.tm_mon + 1, local.tm_mday, year, local.tm_hour,
                             local.tm_min);
}

TListing::TListing() : FDesktopFolder(DesktopFolder()) {}

bool TListing::PassesFilters(const QString& path, bool isFolder, bool isHidden) const
{
    bool kindShown;
    // A folder is judged only by FShowFolders, before the name tests, so a folder named x.swf
    // still counts as a folder. A hidden entry of any kind also needs FShowHidden.
    if (isFolder)
        kindShown = FShowFolders;
    else if (IsSwfName(path))
        kindShown = FShowMovies;
    else if (IsExeName(path))
        kindShown = FShowApplications;
    else
        kindShown = FShowOthers;
    return isHidden ? kindShown && FShowHidden : kindShown;
}

void TListing::Browse(const TItemIdList& pidl)
{
    const ShellFolderPtr folder = FDesktopFolder->BindToObject(pidl);
    BrowseBound(pidl, folder);
}

void TListing::BrowseBound(const TItemIdList& pidl, const ShellFolderPtr& folder)
{
    // FCurrentPIDL must name the new folder during enumeration, because each child's FullPIDL is
    // built from it.
    const TItemIdList previous = FCurrentPIDL;
    FCurrentPIDL = pidl;
    try {
        EnumerateFolder(folder);
    } catch (...) {
        // The old entries stay listed, so the folder they came from stays current.
        FCurrentPIDL = previous;
        throw;
    }
    // Reached only after a successful enumeration has set FCurrentFolder. The path gets one
    // trailing '/': "C:/a" becomes "C:/a/", while a path already ending in '/' is kept as it is.
    const QString parsing = CurrentParsingName();
    FFolderPath = parsing.endsWith(QLatin1Char('/')) ? parsing : parsing + QLatin1Char('/');
    FResultFolders = QStringList{FFolderPath};
}

QString TListing::CurrentParsingName() const
{
    if (!FCurrentFolder)
        return QString();
    return DisplayNameOf(*FDesktopFolder, FCurrentPIDL, true);
}

void TListing::EnumerateFolder(const ShellFolderPtr& folder)
{
    THourglass hourglass;
    // Enumeration comes before any member is touched, so a throw here leaves both lists and
    // FCurrentFolder as they were.
    std::vector<TEnumItem> children = folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
    FCurrentFolder = folder;
    ClearAllItems();
    ClearShownItems();
    FAllItems.reserve(children.size());

    const ShellFolder& f = *folder;
    for (TEnumItem& child : children) {
        TShellItem item;
        item.RelPIDL = TItemIdList::Of(child.id);
        item.FullPIDL = FCurrentPIDL.Child(child.id);
        item.ParentFolder = folder;
        item.DisplayName = f.ChildDisplayName(child.id, SHGDN_NORMAL);
        item.Path = f.ChildDisplayName(child.id, SHGDN_FORPARSING);
        // The enumeration already knows the folder flag: no second stat per entry.
        item.IconIndex = f.ChildIconIndex(child.id, child.isFolder, false);
        item.Attributes = child.hasFindData ? child.findData.dwFileAttributes : 0;
        item.IsFolder = child.isFolder;
        item.IsHidden = (item.Attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        item.HeaderPending = true;
        item.DetailsPending = true;
        FAllItems.push_back(std::move(item));
        const TShellItem& added = FAllItems.back();
        if (PassesFilters(added.Path, added.IsFolder, added.IsHidden)) {
            // The shown list gets its own copy, whose ThumbIndex starts at -1 so that PrepareItems
            // looks the thumbnail up.
            FShownItems.push_back(added);
            FShownItems.back().ThumbIndex = -1;
        }
    }
    SortShownItems();
}

void TListing::ClearAllItems()
{
    FAllItems.clear();
}

void TListing::ClearShownItems()
{
    FShownItems.clear();
}

void TListing::SortShownItems()
{
    // Fewer than two entries need no ordering, and without a bound folder there is no shell
    // comparison to use.
    if (!FCurrentFolder || FShownItems.size() < 2)
        return;
    const ShellFolder& f = *FCurrentFolder;
    // The folder flags are in the entries, so the order needs no file-system calls.
    std::stable_sort(FShownItems.begin(), FShownItems.end(), [&f](const TShellItem& a, const TShellItem& b) {
        // Entries with an empty relative list sort ahead of the rest and tie among themselves.
        if (a.RelPIDL.IsEmpty() || b.RelPIDL.IsEmpty())
            return !a.RelPIDL.IsEmpty() < !b.RelPIDL.IsEmpty();
        return f.CompareChildren(a.RelPIDL.Last(), a.IsFolder, b.RelPIDL.Last(), b.IsFolder) < 0;
    });
}

TShellItem* TListing::ShownItem(int index)
{
    if (index < 0 || index >= int(FShownItems.size()))
        return nullptr;
    return &FShownItems[size_t(index)];
}

TShellItem* TListing::AllItem(int index)
{
    if (index < 0 || index >= int(FAllItems.size()))
        return nullptr;
    return &FAllItems[size_t(index)];
}

void TListing::LoadItemDetails(int index)
{
    TShellItem* e = ShownItem(index);
    // Loaded entries are skipped, so each shown copy is filled at most once.
    if (!e || !e->DetailsPending)
        return;
    TFindData find;
    QString typeName;
    // Without a parent folder no data is read, and the type name stays empty.
    if (e->ParentFolder) {
        e->ParentFolder->GetDataFromIDList(e->RelPIDL, find);
        if (!e->RelPIDL.IsEmpty())
            typeName = e->ParentFolder->ChildTypeName(e->RelPIDL.Last(), e->IsFolder);
    }
    e->SizeInKB = SizeInKBOf(find.nFileSize);
    e->TypeName = typeName.left(MaxTypeName);
    e->DateText = DateTextOf(find.ftLastWriteTime);
    e->Attributes = find.dwFileAttributes;
    e->DetailsPending = false;
}

void TListing::LoadAllDetails()
{
    THourglass hourglass;
    for (int i = 0; i < int(FShownItems.size()); ++i)
        if (FShownItems[size_t(i)].DetailsPending)
            LoadItemDetails(i);
}

void TListing::PrepareItems(int first, int last, bool thumbnails)
{
    const int count = ShownCount();
    // A span that is reversed or out of range is ignored whole, not clamped.
    if (last < first || first < 0 || last >= count)
        return;
    for (int i = first; i <= last; ++i) {
        TShellItem& e = FShownItems[size_t(i)];
        // Entries already loaded are skipped, and so is their thumbnail lookup. A lookup happens
        // only for ThumbIndex -1 and only when FThumbIndexOf is set.
        if (!e.DetailsPending)
            continue;
        if (thumbnails && e.ThumbIndex == -1 && FThumbIndexOf)
            e.ThumbIndex = FThumbIndexOf(e.Path);
        LoadItemDetails(i);
    }
}

void TListing::RefilterItems()
{
    THourglass hourglass;
    ClearShownItems();
    for (const TShellItem& e : FAllItems) {
        if (!PassesFilters(e.Path, e.IsFolder, e.IsHidden))
            continue;
        FShownItems.push_back(e);
        FShownItems.back().ThumbIndex = -1;
    }
    SortShownItems();
}

void TListing::SortItems(int key, bool forward, bool nameSortOnly)
{
    THourglass hourglass;
    // Details load before the early return, so even a key that is ignored leaves every shown entry
    // loaded.
    LoadAllDetails();
    if (nameSortOnly && key != SortByName)
        return;
    SortShellItems(FShownItems, key, forward);
}

int TListing::FindShownItem(const QString& text, int start, bool wrap) const
{
    const int count = ShownCount();
    if (start < 0 || start >= count)
        return -1;
    // For example, with 8 entries, start 5 and wrap: rows 5 to 7 are tried, then rows 0 to 4.
    const auto matches = [&](int i) { return StartsWithFolded(FShownItems[size_t(i)].DisplayName, text); };
    for (int i = start; i < count; ++i)
        if (matches(i))
            return i;
    if (wrap)
        for (int i = 0; i < start; ++i)
            if (matches(i))
                return i;
    return -1;
}

QString TListing::StatusText() const
{
    // The filtered count is all entries minus shown ones: 12 entries with 9 shown gives " Total 9
    // file(s), 3 filtered".
    return QStringLiteral(" Total %1 file(s), %2 filtered")
        .arg(FShownItems.size())
        .arg(FAllItems.size() - FShownItems.size());
}
