// Search results as list entries: each found path becomes a TShellItem with its Location, appended
// to both lists of the listing in the order the walk found it (no filters, no sorting).
// User interface thread only.
#pragma once

#include "browser/listing/Listing.h"

#include <QString>

class TSearchResults {
public:
    explicit TSearchResults(TListing& listing) : FListing(listing) {}

    // The entry of one found file. Throws TShellError when the shell cannot resolve it (the file
    // went away, or its folder cannot be bound).
    TShellItem MakeResult(const QString& path);
    // The folder into FResultFolders (once), the entry into both lists.
    void Append(TShellItem item);

private:
    TListing& FListing;
    // Results come folder by folder: the last folder's binding serves the next result too.
    QString FLastFolderPath;
    ShellFolderPtr FLastFolder;
};
