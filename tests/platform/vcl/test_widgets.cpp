// DrawTransparent, the status bar, the error report and the hourglass guard.
#include "platform/vcl/DrawTransparent.h"
#include "platform/vcl/ErrorReport.h"
#include "platform/vcl/Hourglass.h"
#include "platform/vcl/StatusBar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// DrawTransparent, TStatusBar, the error sink and THourglass, each tested on offscreen images,
// grabbed widgets or the application's override cursor.
TEST(DrawTransparent, LeavesOutTheKeyColourOnly)
{
    QImage canvas(6, 2, QImage::Format_ARGB32);
    canvas.fill(QColor(10, 20, 30));
    // The 3x2 bitmap is white except for a red pixel at (1,0) and a near-white one at (2,1); drawn
    // at x = 2, bitmap column c lands on canvas column c + 2.
    QImage bitmap(3, 2, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    bitmap.setPixelColor(1, 0, QColor(255, 0, 0));
    bitmap.setPixelColor(2, 1, QColor(254, 255, 255));   // near the key: drawn
    {
        QPainter p(&canvas);
        DrawTransparent(p, QPixmap::fromImage(bitmap), 2, 0, Qt::white);
    }
    EXPECT_EQ(canvas.pixelColor(2, 0), QColor(10, 20, 30));
    EXPECT_EQ(canvas.pixelColor(3, 0), QColor(255, 0, 0));
    EXPECT_EQ(canvas.pixelColor(4, 0), QColor(10, 20, 30));
    // Only an exact match with the key is left out: bitmap (2,1) lands on canvas (4,1) and is
    // drawn, although it is just one step of red away from white.
    EXPECT_EQ(canvas.pixelColor(4, 1), QColor(254, 255, 255));
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(10, 20, 30));   // outside the bitmap
}

TEST(DrawTransparent, NullBitmapDrawsNothing)
{
    QImage canvas(2, 2, QImage::Format_ARGB32);
    canvas.fill(Qt::blue);
    QPainter p(&canvas);
    DrawTransparent(p, QPixmap(), 0, 0, Qt::white);
    // The painter is ended before the canvas is read, just as the inner block ends it in the test
    // above.
    p.end();
    EXPECT_EQ(canvas.pixelColor(1, 1), QColor(Qt::blue));
}

TEST(StatusBar, PanelsKeepTextAndWidthAndLastFillsTheBar)
{
    TStatusBar bar;
    bar.setObjectName("Bar");
    bar.AddPanel(160, " Total 0 file(s), 0 filtered");
    bar.AddPanel(135, QString(), true);
    bar.AddPanel(50);
    bar.resize(600, 23);
    const TDesignScale scale(&bar);   // design widths at the bar's font
    bar.SetPanelText(2, "SWF 6");
    // Index 7 is past the three panels: setting it is ignored, and reading it gives an empty
    // string.
    bar.SetPanelText(7, "ignored");
    bar.SetPanelWidth(1, 70);
    EXPECT_EQ(bar.PanelText(0), " Total 0 file(s), 0 filtered");
    EXPECT_EQ(bar.PanelText(2), "SWF 6");
    EXPECT_EQ(bar.PanelText(7), QString());
    EXPECT_EQ(bar.PanelWidth(1), 70);
    EXPECT_TRUE(bar.PanelOwnerDraw(1));
    // Panel 1 starts where panel 0's scaled design width ends, while the width of 70 set through
    // SetPanelWidth is used unscaled for panel 2's start.
    EXPECT_EQ(bar.PanelRect(1).left(), scale.X(160));
    EXPECT_EQ(bar.PanelRect(2).left(), scale.X(160) + 70);
    // The last panel stretches to the bar's right edge less two pixels: a bar 600 wide gives a
    // right edge of 597.
    EXPECT_EQ(bar.PanelRect(2).right(), 599 - 2);
    EXPECT_EQ(bar.height(), scale.Y(23));
}

TEST(StatusBar, OwnerDrawnPanelPaintsInBarCoordinates)
{
    TStatusBar bar;
    bar.AddPanel(100, "a");
    bar.AddPanel(80, QString(), true);
    bar.AddPanel(50);
    bar.resize(300, 23);
    std::vector<std::pair<int, QRect>> calls;
    bar.OnDrawPanel = [&](TStatusBar*, QPainter& p, int panel, const QRect& r) {
        calls.emplace_back(panel, r);
        p.fillRect(QRect(r.left() + 6, r.top() + 4, 4, 4), Qt::red);
    };
    // grab() paints the bar; only owner-drawn panel 1 reaches OnDrawPanel, and only once.
    const QImage shot = bar.grab().toImage();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 1);
    const int left = TDesignScale(&bar).X(100);
    EXPECT_EQ(calls[0].second.left(), left);
    // The 4x4 red square at r.left() + 6 covers left + 7, which shows the rectangle handed to
    // OnDrawPanel is in the bar's coordinates.
    EXPECT_EQ(shot.pixelColor(left + 7, calls[0].second.top() + 5), QColor(Qt::red));
}

TEST(ErrorReport, ExceptionsReachTheSinkWithTheirText)
{
    QStringList shown;
    const TErrorSink old = SetErrorSink([&](const QString& t) { shown << t; });
    // RunReported returns false when the callable throws and sends the exception's text to the
    // sink; anything not derived from std::exception arrives as "Unknown error".
    EXPECT_FALSE(RunReported([] { throw std::runtime_error("Unable to write to /x"); }));
    EXPECT_FALSE(RunReported([] { throw 42; }));
    EXPECT_TRUE(RunReported([] {}));
    auto handler = Reported([] { throw std::logic_error("from a slot"); });
    // Reported wraps the callable into a handler taking a bool, and what it throws is reported the
    // same way.
    handler(true);
    SetErrorSink(old);
    EXPECT_EQ(shown, (QStringList{"Unable to write to /x", "Unknown error", "from a slot"}));
}

TEST(Hourglass, RestoresTheCursorOnEveryPath)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        THourglass outer;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // The inner guard with true shows the busy cursor; when it goes out of scope, the
            // outer guard's wait cursor is back.
            THourglass inner(true);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("fail");
    } catch (const std::exception&) {
    }
    // The outer guard's destructor ran during unwinding, so no override cursor is left.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
