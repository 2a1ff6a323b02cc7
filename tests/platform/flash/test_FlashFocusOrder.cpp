// The player control inside a window: Tab stays with a movie that has buttons or fields and moves
// on through the window when it has none; a double click selects a word of a field.
#include "platform/flash/ShockwaveFlash.h"
#include "tests/platform/flash/FlashWait.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SquareFontField.h"
#include "tests/support/SwfDefinitions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using swftest::Bytes;

using flashtest::WaitFor;

namespace {

// Wraps the given tags in a one-frame movie whose stage runs 0..2000 in both directions on white;
// the fixture's 100 x 100 px control shows it at scale 1.
Bytes Stage(const Bytes& tags)
{
    swftest::SwfWriter w(8);
    w.Stage(0, 2000, 0, 2000).FrameRate(12).FrameCount(1).SetBackgroundColor(255, 255, 255);
    w.RawTagBytes(tags).ShowFrame().End();
    return w.Build();
}

// A red square and nothing to focus.
Bytes PictureMovie()
{
    Bytes tags = swftest::SquareShape(1, 0, 0, 400, 400);
    swftest::PutBytes(tags, swftest::Place(1, 1));
    return Stage(tags);
}

// A button, 20 px.
Bytes ButtonMovie()
{
    Bytes tags = swftest::SquareShape(1, 0, 0, 400, 400);
    swftest::PutBytes(tags, swftest::Tag(34, swftest::DefineButtonBody(10, 2, {{0x09, 1, 1, {}, {}}})));
    // The button, id 10, is what gets placed, so the movie has one thing that Tab can stop on.
    swftest::PutBytes(tags, swftest::Place(1, 10));
    return Stage(tags);
}

// An input field over the top 30 px holding "ab*cab" ('a', 'b', 'c', '*' as squares 10 px apart
// from x 2 px), bound to "v".
Bytes FieldMovie()
{
    // With squares 10 px apart from x 2, the characters sit at 'a' 2, 'b' 12, '*' 22, 'c' 32, 'a'
    // 42 and 'b' 52, so x 45 lands on the second 'a', inside "cab".
    return Stage(swftest::FieldTags("ab*cab"));
}

// A line edit, the control (100 x 100 px: the stage at scale 1) and another line edit.
class FlashFocusOrder : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        c = new TShockwaveFlash(&window);
        // A fixed size of 100 x 100 maps one stage pixel to one widget pixel, so the double-click
        // point needs no scaling.
        c->setFixedSize(100, 100);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(c);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        // Focus and key events rely on an active window; if it never becomes active, SetUp fails
        // here instead of later tests failing for no clear reason.
        ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow(); }));
    }

    void Load(const Bytes& movie)
    {
        const QString path = dir.filePath("movie.swf");
        swftest::WriteFileBytes(path.toStdString(), movie);
        ASSERT_TRUE(flashtest::LoadMovie(*c, path));
        // Stopped so the movie stays on its one frame while the test drives it.
        c->Stop();
        c->setFocus(Qt::OtherFocusReason);
        // setFocus can take effect only after events run, so the wait confirms the control holds
        // focus before any Key call.
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == c; }));
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The press goes to the widget that has focus. The release goes to whatever has focus
        // afterwards, because a Tab press may already have moved focus to a line edit.
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Tab || key == Qt::Key_Backtab ? "\t" : "");
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, press.text());
        QApplication::sendEvent(QApplication::focusWidget(), &release);
        QCoreApplication::processEvents();
    }

    void Mouse(QEvent::Type type, QPointF at)
    {
        // Press and double click report the left button as held; only the release reports no
        // buttons.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, c->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    }

    QTemporaryDir dir;
    QWidget window;
    QLineEdit* before = nullptr;
    QLineEdit* after = nullptr;
    TShockwaveFlash* c = nullptr;
};

} // namespace

TEST_F(FlashFocusOrder, TabLeavesAMovieWithNothingToFocus)
{
    Load(PictureMovie());
    // The picture movie has nothing to focus, so Tab passes through the control to the line edit
    // placed after it in the layout.
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "on to the next widget";
    c->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == c; }));
    // Focus is put back on the control first, so Backtab starts from the control and not from the
    // line edit.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before) << "shift+Tab back to the one before";
}

TEST_F(FlashFocusOrder, TabStaysWithAMovieThatHasAButton)
{
    Load(ButtonMovie());
    // Each of the three Tabs must keep focus in the control and show a focus frame, so with one
    // button Tab keeps cycling inside the movie.
    for (int i = 0; i < 3; ++i) {
        Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), c) << "Tab " << i;
        swf::Rect frame;
        EXPECT_TRUE(c->MoviePlayer()->FocusRect(frame)) << "the button's frame, Tab " << i;
    }
}

TEST_F(FlashFocusOrder, ADoubleClickSelectsTheWordInAField)
{
    Load(FieldMovie());
    const QPointF at(45, 10); // on "cab"
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
    // Press, release, double click, release is the order Qt delivers for a real double click.
    Mouse(QEvent::MouseButtonDblClick, at);
    Mouse(QEvent::MouseButtonRelease, at);
    EXPECT_EQ(c->MoviePlayer()->SelectedText(), "cab");
    // Sent straight to the control. With "cab" selected, the 'b' replaces the whole word: "ab*"
    // followed by "b".
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QApplication::sendEvent(c, &press);
    EXPECT_EQ(c->MoviePlayer()->Variable("v"), "ab*b") << "typing replaces the word";
}
