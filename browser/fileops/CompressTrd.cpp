/*
 * Runs CompressSWF on the stored file name and header when the thread executes, keeping the
 * result.
 */
#include "browser/fileops/CompressTrd.h"

#include <QFile>

TCompressThread::TCompressThread(const QString& fileName, const TSWFHeader& header)
    : FFileName(fileName), FHeader(header)
{
}

void TCompressThread::Execute()
{
    FResult = CompressSWF(QFile::encodeName(FFileName).toStdString(), FHeader);
}
