// The player control driven by synthetic mouse and key events on a small movie: typing into an
// input field and the clipboard, Key listeners, Tab between the field and buttons with the yellow
// frame, and a clip dragged within bounds.
#include "platform/flash/ShockwaveFlash.h"
#include "tests/platform/flash/FlashWait.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfDefinitions.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using swftest::ActionBuilder;
using swftest::Bytes;

using flashtest::WaitFor;

namespace {

// The value callback runs after the target object and member name are pushed, so its pushes are
// the last on the stack when the closing op runs.
void SetMember(ActionBuilder& a, const std::string& target, const std::string& name, const std::function<void(ActionBuilder&)>& value)
{
    a.PushString(target).Op(swftest::aGetVariable).PushString(name);
    value(a);
    a.Op(0x4F);
}

void Put(Bytes& tags, const Bytes& more) { swftest::PutBytes(tags, more); }

void PlaceNamed(Bytes& tags, uint16_t depth, uint16_t id, int x, int y, const std::string& name)
{
    swftest::Place2 p;
    p.depth = depth;
    p.characterId = id;
    // Positions are given in stage pixels and multiplied by 20 into movie units.
    p.matrix = swftest::TranslateMatrix(x * 20, y * 20);
    p.name = name;
    Put(tags, swftest::Tag(26, swftest::PlaceObject2Body(p)));
}

// Stage 100 x 100 px, white. An input field "f" over the top 30 px bound to "v" (font 1: 'a' to
// 'c' as squares); buttons "b1" at (10, 50) and "b2" at (60, 50), 20 px; a red 10 px clip "d" at
// (0, 80) that drags within x 0..50 until released; a Key listener adding each code to "keys".
Bytes InputMovie()
{
    Bytes tags;
    std::vector<swftest::FontGlyph> glyphs;
    for (char c : std::string("abc"))
        glyphs.push_back({swftest::SquareGlyph(0, -800, 512, 800), uint16_t(c), 512});
    Put(tags, swftest::Tag(48, swftest::DefineFont2Body(1, 48, "Squares", glyphs, false, 800, 224)));
    swftest::EditTextSpec field;
    // 2000 x 600 units is the 100 x 30 px strip at the top of the stage, named "f" below.
    field.bounds = swftest::Rect(0, 2000, 0, 600);
    field.fontId = 1;
    field.height = 400;
    field.useOutlines = true;
    field.color = std::vector<uint8_t>{0, 0, 0, 255};
    field.readOnly = false;
    field.variable = "v";
    field.text = "";
    Put(tags, swftest::Tag(37, swftest::DefineEditTextBody(2, field)));
    PlaceNamed(tags, 1, 2, 0, 0, "f");

    Put(tags, swftest::SquareShape(3, 0, 0, 400, 400, {0, 0, 255}));
    // A blue 20 px square used for the one button definition; b1 and b2 are two placements of it,
    // 50 px apart.
    Put(tags, swftest::Tag(34, swftest::DefineButtonBody(10, 2, {{0x09, 3, 1, {}, {}}})));
    PlaceNamed(tags, 2, 10, 10, 50, "b1");
    PlaceNamed(tags, 3, 10, 60, 50, "b2");

    Put(tags, swftest::SquareShape(4, 0, 0, 200, 200, {255, 0, 0}));
    // The clip's single frame shows the red square.
    Bytes sprite = swftest::Place(1, 4);
    Put(sprite, swftest::Tag(1, {}));
    Put(tags, swftest::Tag(39, swftest::DefineSpriteBody(20, 1, sprite)));
    PlaceNamed(tags, 4, 20, 0, 80, "d");

    ActionBuilder a;
    ActionBuilder start, stop, key;
    // Pushed in reverse of the call's arguments, followed by the count 5, so startDrag sees no
    // centre lock, then left 0, top 80, right 50, bottom 80: x limited to 0..50 and y held at 80.
    start.PushInt(80).PushInt(50).PushInt(80).PushInt(0).PushBool(false).PushInt(5);
    start.PushString("this").Op(swftest::aGetVariable).PushString("startDrag").Op(swftest::aCallMethod).Op(swftest::aPop);
    stop.PushInt(0).PushString("this").Op(swftest::aGetVariable).PushString("stopDrag").Op(swftest::aCallMethod).Op(swftest::aPop);
    // Press starts the drag. Release and release outside both stop it, so the drag ends wherever
    // the button is let go.
    SetMember(a, "d", "onPress", [&](ActionBuilder& v) { v.Function("", {}, start.Body()); });
    SetMember(a, "d", "onRelease", [&](ActionBuilder& v) { v.Function("", {}, stop.Body()); });
    SetMember(a, "d", "onReleaseOutside", [&](ActionBuilder& v) { v.Function("", {}, stop.Body()); });
    // keys starts as an empty string, so the first key makes it "65 " and each later key appends
    // its code and a space.
    a.PushString("keys").PushString("").Op(swftest::aSetVariable);
    key.PushString("_root").Op(swftest::aGetVariable).PushString("keys");
    // The value is keys, then Key.getCode() called with no arguments, then a space, joined with
    // two adds, and stored back into _root.keys.
    key.PushString("_root").Op(swftest::aGetVariable).PushString("keys").Op(swftest::aGetMember);
    key.PushInt(0).PushString("Key").Op(swftest::aGetVariable).PushString("getCode").Op(swftest::aCallMethod);
    key.Op(swftest::aAdd2).PushString(" ").Op(swftest::aAdd2).Op(0x4F);
    // l must exist before onKeyDown is set on it and before it is handed to Key.addListener below.
    a.PushString("l").PushInt(0).PushString("Object").Op(0x40).Op(0x3C);
    SetMember(a, "l", "onKeyDown", [&](ActionBuilder& v) { v.Function("", {}, key.Body()); });
    a.PushString("l").Op(swftest::aGetVariable).PushInt(1).PushString("Key").Op(swftest::aGetVariable);
    a.PushString("addListener").Op(swftest::aCallMethod).Op(swftest::aPop);
    Put(tags, swftest::Tag(12, a.Finish()));

    // The stage is 2000 x 2000 units, 100 x 100 px, so the 200 x 200 control shows it at scale 2
    // with no letterbox.
    swftest::SwfWriter w(6);
    w.Stage(0, 2000, 0, 2000).FrameRate(12).FrameCount(1).SetBackgroundColor(255, 255, 255);
    w.RawTagBytes(tags).ShowFrame().End();
    return w.Build();
}

// The control is 200 x 200: two widget pixels to a stage pixel.
class FlashTyping : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("input.swf");
        swftest::WriteFileBytes(path.toStdString(), InputMovie());
        c.resize(200, 200);
        ASSERT_TRUE(flashtest::LoadMovie(c, path));
        // Stopped so the one frame and its actions are not run again while the test types.
        c.Stop();
    }

    QRgb Pixel(int x, int y) const
    {
        QImage img(c.size(), QImage::Format_RGB32);
        QPainter p(&img);
        c.PaintTo(p, QRect(QPoint(0, 0), c.size()));
        // Masking drops the alpha byte so results compare with plain RGB constants.
        return img.pixel(x, y) & 0xFFFFFF;
    }

    void Click(QPointF at, QPointF to = {-1, -1})
    {
        // The first move gives the movie a hover position before the press. When to is given, one
        // move with the button held turns the click into a drag, and the release happens at to.
        Send(QEvent::MouseMove, at, Qt::NoButton);
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        if (to.x() >= 0) {
            at = to;
            Send(QEvent::MouseMove, at, Qt::LeftButton);
        }
        Send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    void Send(QEvent::Type type, QPointF at, Qt::MouseButtons held)
    {
        // Moves report no changed button. The held mask comes from the caller: left while a drag
        // is moving, none on release.
        QMouseEvent e(type, at, c.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(&c, &e);
    }

    // The release is always sent. Only the press's acceptance is returned, since that tells
    // whether the control took the key.
    bool Key(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&c, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&c, &release);
        return press.isAccepted();
    }

    // Falls back to a marker string when there is no player, so a failed load shows up as a
    // mismatch and not as a null dereference.
    std::string Var(const char* name) const { return c.MoviePlayer() ? c.MoviePlayer()->Variable(name) : "(no movie)"; }

    QTemporaryDir dir;
    TShockwaveFlash c;
};

} // namespace

TEST_F(FlashTyping, TypingGoesIntoTheClickedFieldAndItsEditingKeysBeforeTheWindowsShortcuts)
{
    // ShortcutOverride events start out accepted, so ignore() first. Accepted after sending means
    // the control claims the key before the window's shortcuts.
    auto overridden = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent e(QEvent::ShortcutOverride, key, modifiers, text);
        e.ignore();
        QApplication::sendEvent(&c, &e);
        return e.isAccepted();
    };
    EXPECT_FALSE(overridden(Qt::Key_C, Qt::ControlModifier, "\x03")) << "no field focused: Ctrl+C is the window's";
    // Widget (20, 20) is stage (10, 10), inside the field's 30 px strip.
    Click({20, 20});
    ASSERT_TRUE(c.MoviePlayer()->TextEditable());
    EXPECT_TRUE(Key(Qt::Key_A, "a"));
    Key(Qt::Key_B, "b");
    // Sent with Key_C but text é, so the field takes the text and the listener hears 67. Var
    // returns UTF-8, hence the two bytes.
    Key(Qt::Key_C, QString::fromUtf8("\xC3\xA9")); // é: a character beyond ASCII
    EXPECT_EQ(Var("v"), "ab\xC3\xA9");
    // One Backspace removes the whole é, not one byte of it.
    Key(Qt::Key_Backspace, "\b");
    EXPECT_EQ(Var("v"), "ab");
    EXPECT_TRUE(overridden(Qt::Key_C, Qt::ControlModifier, "\x03")) << "the field's copy";
    EXPECT_TRUE(overridden(Qt::Key_T, Qt::NoModifier, "t")) << "a letter types";
    EXPECT_FALSE(overridden(Qt::Key_T, Qt::ControlModifier, "\x14")) << "Ctrl+T stays the window's";
    // select all, copy, then paste twice at the end
    QGuiApplication::clipboard()->setText("x");
    EXPECT_TRUE(Key(Qt::Key_A, "\x01", Qt::ControlModifier));
    EXPECT_TRUE(Key(Qt::Key_C, "\x03", Qt::ControlModifier));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ab");
    Key(Qt::Key_End);
    Key(Qt::Key_V, "\x16", Qt::ControlModifier);
    EXPECT_EQ(Var("v"), "abab");
    // shift+left selects the last letter; cut takes it out
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    // Shift press, Left with Shift, then Shift release, without Left's own release; the listener
    // hears 16 and 37 from this.
    QApplication::sendEvent(&c, &shiftDown);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QApplication::sendEvent(&c, &left);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(&c, &shiftUp);
    Key(Qt::Key_X, "\x18", Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "b");
    EXPECT_EQ(Var("v"), "aba");
    // the field shows it: 'a' at stage x 2..12, so widget x 4..24
    EXPECT_EQ(Pixel(14, 20), 0x000000u);
    // Traced: a 65, b 66, é on Key_C 67, Backspace 8, End 35, Shift 16, Left 37. The Ctrl+A,
    // Ctrl+C, Ctrl+V and Ctrl+X presses add nothing.
    EXPECT_EQ(Var("keys"), "65 66 67 8 35 16 37 ") << "Key listeners heard the keys typed into the field";
}

TEST_F(FlashTyping, TabGoesFromTheFieldToTheButtonsWithTheYellowFrame)
{
    // Widget (190, 150) is stage (95, 75), between the buttons' rows and above the clip, so
    // nothing takes focus.
    Click({190, 150}); // nothing there: no focus
    EXPECT_FALSE(c.MoviePlayer()->TextFocused());
    EXPECT_TRUE(Key(Qt::Key_Tab, "\t")) << "Tab is the movie's, not the window's focus chain";
    EXPECT_TRUE(c.MoviePlayer()->TextFocused()) << "the field at the top comes first";
    // b1 covers widget x 20..60, y 100..140. x 21 sits just inside its left edge, where the yellow
    // frame is drawn once b1 has focus.
    EXPECT_EQ(Pixel(21, 110), 0x0000FFu) << "b1 without a frame";
    Key(Qt::Key_Tab, "\t");
    EXPECT_FALSE(c.MoviePlayer()->TextFocused());
    EXPECT_EQ(Pixel(21, 110), 0xFFFF00u) << "b1's frame";
    // b2 starts at widget x 120, so x 121 is the matching spot on its edge.
    EXPECT_EQ(Pixel(121, 110), 0x0000FFu);
    Key(Qt::Key_Tab, "\t");
    EXPECT_EQ(Pixel(21, 110), 0x0000FFu);
    EXPECT_EQ(Pixel(121, 110), 0xFFFF00u) << "b2's frame";
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    // Shift is pressed on its own first, as a keyboard would deliver it, before Backtab arrives
    // with Shift held.
    QApplication::sendEvent(&c, &shift);
    Key(Qt::Key_Backtab, "\t", Qt::ShiftModifier);
    EXPECT_EQ(Pixel(21, 110), 0xFFFF00u) << "shift+Tab back to b1";
}

TEST_F(FlashTyping, APressedClipDragsWithinItsBounds)
{
    EXPECT_EQ(Pixel(10, 170), 0xFF0000u);
    // pressed at stage (5, 85), moved to (90, 95): the clip keeps its distance, x stops at 50, y at 80
    Click({10, 170}, {180, 190});
    // The press hits the clip 5 px right of and below its corner. At stage (90, 95) that gives
    // (85, 90), clamped to x 50 and y 80, so the clip covers stage x 50..60, widget x 100..120.
    EXPECT_EQ(Pixel(10, 170), 0xFFFFFFu);
    EXPECT_EQ(Pixel(110, 170), 0xFF0000u);
    EXPECT_EQ(Pixel(125, 170), 0xFFFFFFu);
    // released: the mouse no longer moves it
    Send(QEvent::MouseMove, {20, 170}, Qt::NoButton);
    // The move has no button held and the release already ran onRelease, so the clip stays at
    // widget x 100..120.
    EXPECT_EQ(Pixel(110, 170), 0xFF0000u);
}
