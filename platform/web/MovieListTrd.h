// The page scanner on a worker thread: reads the page (and its frames), live from the browser
// showing it where a debugger reaches it, else over HTTP, and collects the movies it references. The end handler reads FTitle, FLocation and FMovies.
#pragma once

#include "platform/vcl/Thread.h"
#include "platform/web/HttpGet.h"
#include "platform/web/PageScanner.h"

class TGetMovieListThread : public TThread {
    Q_OBJECT
public:
    TGetMovieListThread(QString url, TConnectionSettings settings, TDocumentFetcher fetch = {});

    const QString FURL;
    QString FTitle, FLocation;
    QStringList FMovies;

protected:
    void Execute() override;

private:
    TConnectionSettings FSettings;
    TDocumentFetcher FFetch;
};

// Fetches a document over HTTP(S), at most a few megabytes.
TDocumentFetcher HttpDocumentFetcher(const TConnectionSettings& settings);
