// Search results as list entries: each found path becomes a TShellItem with its Location, appended
// to both lists of the listing in the order the walk found it (no filters, no sorting).
// User interface thread only.
#pragma once

#include "browser/listing/Listing.h"

#include <QHash>
#include <QString>

class TSearchResults {
public:
    explicit TSearchResults(TListing& listing) : FListing(listing) {}

    // A new search from this folder (a full path ending in "/"): folders bound before are forgotten.
    void Begin(const QString& startFolder);

    // The entry of one found file. Throws TShellError when the shell cannot resolve it (the file
    // went away, or its folder cannot be bound).
    TShellItem MakeResult(const QString& path);
    // The folder into FResultFolders (once), the entry into both lists.
    void Append(TShellItem item);

private:
    TListing& FListing;
    // The folder object of a result's folder. Each folder is bound once, from its parent's object:
    // naming a path from scratch asks the system for its mounted volumes every time.
    ShellFolderPtr FolderOf(const QString& folderPath);

    QString FStartFolder;
    QHash<QString, ShellFolderPtr> FFolders;   // by path with a trailing "/"
};
