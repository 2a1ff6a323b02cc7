// The library pages at first activation: a library of 10,000 favorites, 100 categories of
// 1,000 members each and 3,000 history pages over 30 days, loaded into the Favorites,
// Categories and History trees of a main window (the target is under 200 ms for the three;
// a category's members are read when its node first opens, the first one at once).
// Also the table reads alone, without the trees. Usage: library_bench [REPEATS]

#include "browser/Globals.h"
#include "browser/MainFrm.h"
#include "browser/options/Settings.h"
#include "database/Definitions.h"
#include "platform/db/CreateDatabase.h"
#include "platform/vcl/ErrorReport.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

void FillLibrary(const QString& path)
{
    CreateDatabase(path, LibraryDatabaseDefinition());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO FAV_TABLE (FILE_NAME, ATT) VALUES (?, ?)");
        for (int i = 0; i < 10000; ++i) {
            q.addBindValue(QString("/home/user/Movies/favorites/%1/movie %2.swf").arg(i % 97).arg(i, 5, 10, QLatin1Char('0')));
            q.addBindValue(i % 50 == 0 ? 1 : 0);
            q.exec();
        }
        q.prepare("INSERT INTO CAT_NAME_TABLE (CAT_NAME) VALUES (?)");
        for (int c = 0; c < 100; ++c) {
            q.addBindValue(QString("Category %1").arg(c));
            q.exec();
        }
        // Members of all categories interleaved, as years of filing leave them.
        q.prepare("INSERT INTO CAT_TABLE (CAT_NAME, FILE_NAME) VALUES (?, ?)");
        for (int m = 0; m < 1000; ++m)
            for (int c = 0; c < 100; ++c) {
                q.addBindValue(QString("Category %1").arg(c));
                q.addBindValue(QString("/home/user/Movies/collection/%1/clip %2.swf").arg(c).arg(m, 4, 10, QLatin1Char('0')));
                q.exec();
            }
        q.prepare("INSERT INTO WEB_TABLE (URL, TITLE, DATE, FLASH_PATH) VALUES (?, ?, ?, ?)");
        const QDate today = QDate::currentDate();
        for (int p = 0; p < 3000; ++p) {
            q.addBindValue(QString("http://www.site%1.com/games/page%2.html").arg(p % 40).arg(p));
            q.addBindValue(QString("Page %1").arg(p));
            q.addBindValue(today.addDays(-(p % 30)).toString("yyyy-MM-dd"));
            q.addBindValue(QString("/home/user/Download/%1/site%2").arg(p % 30).arg(p % 40));
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("fill");
}

double CpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Processor time of a step: on a shared, loaded machine the wall time mostly measures the
// other processes.
template <typename Fn>
double Cpu(Fn fn)
{
    const double start = CpuMs();
    fn();
    return CpuMs() - start;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    QTemporaryDir tmp;
    AppDir = tmp.path() + "/";
    QDir(tmp.path()).mkdir("Database");
    FillLibrary(AppDir + "Database/mv160.mdb");
    SetErrorSink([](const QString& text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });

    std::vector<double> openWall, openCpu, cpu, cpuHist, cpuCat, cpuFav, favorites, categories, history, total, readFav, readCat, readHist;
    for (int run = 0; run < repeats; ++run) {
        Settings = TSettings{};
        TMoviscope_Main window;
        // The steps of the first activation, each timed on its own.
        window.FInitHistory = window.FInitCategories = window.FInitFavorites = false;
        window.show();
        QApplication::processEvents();
        QElapsedTimer t;
        const double cpu0 = CpuMs();
        t.start();
        window.ShowHistory();
        const double h = t.nsecsElapsed() / 1e6;
        t.restart();
        window.LoadCategories();
        const double c = t.nsecsElapsed() / 1e6;
        t.restart();
        window.LoadFavorites();
        const double f = t.nsecsElapsed() / 1e6;
        history.push_back(h);
        categories.push_back(c);
        favorites.push_back(f);
        total.push_back(h + c + f);
        cpu.push_back(CpuMs() - cpu0);
        if (run == 0)
            std::printf("rows: %zu favorites, %zu category names, %zu members, %zu history pages kept\n",
                        window.FFavorites.FFavItems.size(), window.FCategories.FCatNames.size(),
                        window.FCategories.FCatItems.size(), window.FHistory.FHistPages.size());

        // Processor time of each step, and of the reads alone.
        TADOQuery& q = window.FDatabases.ADOQuery2;
        cpuHist.push_back(Cpu([&] { window.ShowHistory(); }));
        cpuCat.push_back(Cpu([&] { window.LoadCategories(); }));
        cpuFav.push_back(Cpu([&] { window.LoadFavorites(); }));
        readFav.push_back(Cpu([&] { TFavorites().LoadFavorites(q); }));
        readCat.push_back(Cpu([&] {
            TCategories cat;
            cat.LoadCategories(q);
            (void)cat.LoadMembers(q, cat.FCatNames.front().CatName);
        }));
        // Opening one more category later reads its members.
        {
            QElapsedTimer open;
            open.start();
            const double cpuOpen = Cpu([&] { (void)TCategories().LoadMembers(q, "Category 57"); });
            openWall.push_back(open.nsecsElapsed() / 1e6);
            openCpu.push_back(cpuOpen);
        }
        readHist.push_back(Cpu([&] {
            THistory hist;
            hist.LoadHistory(q, 30);
            (void)hist.Groups();
        }));

        // Painting the shown trees, the way the first look at each page does.
        t.restart();
        for (QTreeView* tree : {window.TreeView3, window.TreeView2, window.TreeView1}) {
            window.PageControl1->setCurrentWidget(tree->parentWidget());
            tree->grab();
        }
        if (run == 0)
            std::printf("first paint of the three pages: %.1f ms\n", t.nsecsElapsed() / 1e6);
        window.close();
    }
    std::printf("median of %d runs, ms     wall   processor   (processor, table read alone)\n", repeats);
    std::printf("  history tree (by date) %7.1f   %7.1f     (%6.1f)\n", Median(history), Median(cpuHist), Median(readHist));
    std::printf("  categories tree        %7.1f   %7.1f     (%6.1f)\n", Median(categories), Median(cpuCat), Median(readCat));
    std::printf("  favorites tree         %7.1f   %7.1f     (%6.1f)\n", Median(favorites), Median(cpuFav), Median(readFav));
    std::printf("  all three              %7.1f   %7.1f     target: under 200\n", Median(total), Median(cpu));
    std::printf("  opening one more category (1,000 members): %.1f wall, %.1f processor\n", Median(openWall), Median(openCpu));
    return 0;
}
