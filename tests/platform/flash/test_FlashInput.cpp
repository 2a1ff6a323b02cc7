// Mouse and keys through the player control: widget points into stage pixels through the scale
// mode and zoom, a button pressed with synthetic mouse events, and which keys the movie takes.
#include "platform/flash/ShockwaveFlash.h"
#include "tests/platform/flash/FlashWait.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using swftest::Bytes;

using flashtest::WaitFor;

namespace {

// Stage 100 x 50 px, black; a button filling the stage: up red, over green, down blue.
Bytes ButtonMovie()
{
    Bytes tags;
    swftest::PutBytes(tags, swftest::SquareShape(1, 0, 0, 2000, 1000, {255, 0, 0}));
    swftest::PutBytes(tags, swftest::SquareShape(2, 0, 0, 2000, 1000, {0, 255, 0}));
    swftest::PutBytes(tags, swftest::SquareShape(3, 0, 0, 2000, 1000, {0, 0, 255}));
    // As the movie comment says, these three records supply the red, green and blue shapes for up,
    // over and down. Each shape fills the whole 2000 x 1000 stage, so any stage point hits the
    // button.
    swftest::PutBytes(tags, swftest::Tag(34, swftest::DefineButtonBody(10, 2, {{0x09, 1, 1, {}, {}},
                                                                              {0x02, 2, 2, {}, {}},
                                                                              {0x04, 3, 3, {}, {}}})));
    swftest::PutBytes(tags, swftest::Place(1, 10));
    swftest::SwfWriter w(8);
    // At 20 units to a pixel, 2000 x 1000 gives the 100 x 50 px stage.
    w.Stage(0, 2000, 0, 1000).FrameRate(12).FrameCount(1).SetBackgroundColor(0, 0, 0);
    w.RawTagBytes(tags).ShowFrame().End();
    return w.Build();
}

class FlashInput : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("button.swf");
        swftest::WriteFileBytes(path.toStdString(), ButtonMovie());
        // A 100 x 50 stage in a 200 x 200 control fits its width at scale 2 under show all, which
        // leaves 50 px bands above and below.
        c.resize(200, 200);
        ASSERT_TRUE(flashtest::LoadMovie(c, path));
        c.Stop();
    }

    QRgb Centre() const
    {
        QImage img(c.size(), QImage::Format_RGB32);
        QPainter p(&img);
        c.PaintTo(p, QRect(QPoint(0, 0), c.size()));
        // Widget (100, 100) is inside the stage under show all. Masking drops the alpha byte so
        // results compare with plain RGB constants.
        return img.pixel(100, 100) & 0xFFFFFF;
    }

    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Only a release reports no buttons held. A move reports no changed button but still
        // reports the given one as held.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, at, c.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(&c, &e);
    }

    QTemporaryDir dir;
    TShockwaveFlash c;
};

} // namespace

TEST_F(FlashInput, WidgetPointsMapToStagePixelsThroughScaleModeAndZoom)
{
    // the 100 x 50 stage in a 200 x 200 control
    struct Case { const char* name; int scaleMode; int zoomPercent; QPointF widget; QPointF stage; };
    // Show all, scale 2, 50 px offset: (100, 100) gives (50, 25). Exact fit scales x by 2 and y by
    // 4: (200, 200) gives (100, 50). Zoom 50 doubles about the centre: x 150 gives 50 + 50 / 4 =
    // 62.5, and exact fit (200, 200) gives 50 + 100 / 4 = 75 and 25 + 100 / 8 = 37.5.
    const Case cases[] = {
        {"show all: letterboxed top and bottom", 0, 0, {100, 100}, {50, 25}},
        {"show all: the stage's corner", 0, 0, {0, 50}, {0, 0}},
        {"exact fit", 2, 0, {200, 200}, {100, 50}},
        {"exact fit: the middle", 2, 0, {100, 100}, {50, 25}},
        {"show all, zoomed in twice: the centre stays", 0, 50, {100, 100}, {50, 25}},
        {"show all, zoomed in twice: half as far", 0, 50, {150, 100}, {62.5, 25}},
        {"exact fit, zoomed in twice", 2, 50, {200, 200}, {75, 37.5}},
    };
    for (const Case& k : cases) {
        c.setScaleMode(k.scaleMode);
        // Zoom(0) brings the factor back to 1 before each case, because zoom steps build on each
        // other.
        c.Zoom(0);
        if (k.zoomPercent)
            c.Zoom(k.zoomPercent);
        const QPointF p = c.StagePoint(k.widget);
        EXPECT_NEAR(p.x(), k.stage.x(), 0.01) << k.name;
        EXPECT_NEAR(p.y(), k.stage.y(), 0.01) << k.name;
    }
}

TEST_F(FlashInput, MouseEventsPressTheButtonAndKeysWithShortcutsStayTheHosts)
{
    EXPECT_EQ(Centre(), 0xFF0000u);
    // Over the button at stage (50, 25), the over shape turns the centre green and the cursor
    // becomes a pointing hand.
    Mouse(QEvent::MouseMove, {100, 100});
    EXPECT_EQ(Centre(), 0x00FF00u) << "over";
    EXPECT_EQ(c.cursor().shape(), Qt::PointingHandCursor);
    Mouse(QEvent::MouseButtonPress, {100, 100});
    EXPECT_EQ(Centre(), 0x0000FFu) << "down";
    Mouse(QEvent::MouseButtonRelease, {100, 100});
    EXPECT_EQ(Centre(), 0x00FF00u) << "released over it";
    // the letterbox is outside the stage and the button
    Mouse(QEvent::MouseMove, {100, 20});
    EXPECT_EQ(Centre(), 0xFF0000u) << "out";
    EXPECT_NE(c.cursor().shape(), Qt::PointingHandCursor);
    // the right button is the host's: the button does not go down
    Mouse(QEvent::MouseMove, {100, 100});
    // A right press over the button leaves it in over, not down.
    Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton);
    EXPECT_EQ(Centre(), 0x00FF00u) << "right button";

    struct Key { const char* name; int key; Qt::KeyboardModifiers modifiers; const char* text; bool taken; };
    const Key keys[] = {
        {"a letter", Qt::Key_A, Qt::NoModifier, "a", true},
        {"an arrow", Qt::Key_Left, Qt::NoModifier, "", true},
        {"Ctrl+T is the browser's", Qt::Key_T, Qt::ControlModifier, "\x14", false},
        {"Alt+F is the menu's", Qt::Key_F, Qt::AltModifier, "f", false},
    };
    for (const Key& k : keys) {
        QKeyEvent e(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.text));
        QApplication::sendEvent(&c, &e);
        // Whether the press stays accepted after sending tells whether the control kept the key.
        // Ctrl and Alt combinations must come back unaccepted so the host's shortcuts and menus
        // still work.
        EXPECT_EQ(e.isAccepted(), k.taken) << k.name;
    }
    int code = 0, ascii = 0;
    // FlashKey fills both out parameters. Letter A gives key code 65 and character code 97 from
    // its text. Up has no text, so ascii is 0 and code is 38.
    TShockwaveFlash::FlashKey(Qt::Key_A, QStringLiteral("a"), code, ascii);
    EXPECT_EQ(code, 65);
    EXPECT_EQ(ascii, 97);
    TShockwaveFlash::FlashKey(Qt::Key_Up, QString(), code, ascii);
    EXPECT_EQ(code, 38);
    EXPECT_EQ(ascii, 0);
}
