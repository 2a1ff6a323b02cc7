#include "platform/web/MovieListTrd.h"

#include "platform/web/LiveDocument.h"

TDocumentFetcher HttpDocumentFetcher(const TConnectionSettings& settings)
{
    return [settings](QString& url, QByteArray& html) {
        THttpGet get(settings);
        get.MaxBytes = 8 << 20;   // a page, not a movie
        get.ConnectTimeoutSeconds = 15;
        THttpResult r = get.FetchToMemory(url, html);
        if (r.Ok && !r.EffectiveUrl.isEmpty())
            url = r.EffectiveUrl;
        return r.Ok;
    };
}

TGetMovieListThread::TGetMovieListThread(QString url, TConnectionSettings settings, TDocumentFetcher fetch)
    : FURL(std::move(url)), FSettings(std::move(settings)), FFetch(std::move(fetch))
{
}

void TGetMovieListThread::Execute()
{
    TDocumentFetcher fetch = FFetch;
    if (!fetch) {
        // A page open in a browser that a debugger can reach is read as it stands there.
        TDevToolsTabSource devtools;
        fetch = LiveDocumentFetcher(LiveDocumentsOf(FURL, devtools.Tabs()), HttpDocumentFetcher(FSettings));
    }
    TScanResult r = ScanPage(FURL, fetch);
    FTitle = r.Title;
    FLocation = r.Location;
    FMovies = r.Movies;
}
