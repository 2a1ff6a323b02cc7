// The table of contents of a help file: the sitemap lists of its ".hhc" object.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct THelpEntry {
    QString Name;    // the caption in the contents tree
    QString Local;   // the topic inside the file ("A3.htm"); empty for a heading
    std::vector<THelpEntry> Children;
};

// The entries of the sitemap's nested lists; anything else in it is ignored, and a damaged
// sitemap gives what could be read of it.
std::vector<THelpEntry> ParseHelpContents(const QByteArray& sitemap);
