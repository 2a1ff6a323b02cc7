/*
 * Runs DecompressSWF for one movie path and header on a worker thread, and keeps its outcome in
 * FResult.
 */
#include "browser/fileops/DeCompressTrd.h"

#include <QFile>

TDeCompressThread::TDeCompressThread(const QString& fileName, const TSWFHeader& header)
    : FFileName(fileName), FHeader(header)
{
}

void TDeCompressThread::Execute()
{
    FResult = DecompressSWF(QFile::encodeName(FFileName).toStdString(), FHeader);
}
