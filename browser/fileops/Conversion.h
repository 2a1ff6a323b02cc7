// What the compression commands tell the user: why a movie was left as it was, and what was done.
#pragma once

#include "common/SWFFile.h"

#include <QString>

// Empty when CompressSWF (compress) or DecompressSWF would act on a movie with this cached
// header; otherwise why it will not, naming the file.
QString ConversionRefusal(const QString& fileName, const TSWFHeader& header, bool compress);
// "intro.swf compressed: 12 KB".
QString ConversionDone(const QString& fileName, bool compress, int sizeInKB);
