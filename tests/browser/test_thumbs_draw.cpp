// Drawing of the Thumbnails view: square, frame states, picture and icon placement, badge,
// and the caption's measure, lines, focus and selection.

#include "browser/thumbs/ThumbDraw.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Tests the Thumbnails view's drawing helpers on fixed test colours by reading back pixels.
// ThumbSquare centres a 96-pixel square in an item's icon rectangle; DrawThumbSquare paints its
// frame, the picture or large icon in the middle, and a small badge icon at the top right. For the
// caption, MeasureThumbLabel estimates a box of up to three lines within 90 pixels,
// ThumbLabelLinesOf breaks and shortens the text, the two label image functions paint it with one
// pixel of border on every side, and ThumbLabelPos centres it under the square.
TThumbColors TestColors()
{
    TThumbColors c;
    c.Light3D = QColor(0xE0, 0xE0, 0xE0);
    c.Highlight = QColor(0x30, 0x60, 0xC0);
    c.HighlightText = QColor(0xFF, 0xFF, 0xF0);
    c.BtnShadow = QColor(0x80, 0x80, 0x80);
    c.Window = QColor(0xFF, 0xFF, 0xFF);
    c.WindowText = QColor(0x00, 0x00, 0x10);
    return c;
}

QPixmap SolidPixmap(QRgb colour, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

QRgb At(const QImage& image, int x, int y)
{
    // Drops the alpha byte so painted pixels compare with plain RGB values.
    return image.pixel(x, y) & 0xFFFFFF;
}

QRgb Rgb(const QColor& c)
{
    return c.rgb() & 0xFFFFFF;
}

// Scans every pixel and stops at the first one that has the colour, alpha ignored.
bool Contains(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (At(image, x, y) == (colour & 0xFFFFFF))
                return true;
    return false;
}

}  // namespace

TEST(ThumbDraw, SquareIsTheIconRectangleNarrowedTo96)
{
    // Both axes are centred with integer halving: (115 - 96) / 2 = 9 and (100 - 96) / 2 = 2 give
    // (19, 22); for 99 × 97 the odd spare pixel goes to the right and bottom, giving (1, 0).
    EXPECT_EQ(ThumbSquare(QRect(10, 20, 115, 100)), QRect(19, 22, 96, 96));
    EXPECT_EQ(ThumbSquare(QRect(0, 0, 96, 96)), QRect(0, 0, 96, 96));
    EXPECT_EQ(ThumbSquare(QRect(0, 0, 99, 97)), QRect(1, 0, 96, 96));
}

TEST(ThumbDraw, FrameOutlineShowsTheSelection)
{
    const TThumbColors c = TestColors();
    struct Case {
        bool selected;
        QRgb at1, at2, at3;   // pixels (k, k) from the corner inwards
    } cases[] = {
        {false, Rgb(c.BtnShadow), Rgb(c.Light3D), Rgb(c.Light3D)},
        {true, Rgb(c.Highlight), Rgb(c.Highlight), Rgb(c.Light3D)},
    };
    for (const Case& k : cases) {
        TThumbSquareContent content;
        content.IsMovie = true;
        content.Selected = k.selected;
        const QImage square = DrawThumbSquare(content, c);
        ASSERT_EQ(square.size(), QSize(96, 96));
        // The corner pixel is outside the frame and keeps the window colour in both states.
        EXPECT_EQ(At(square, 0, 0), Rgb(c.Window));
        EXPECT_EQ(At(square, 1, 1), k.at1) << k.selected;
        EXPECT_EQ(At(square, 2, 2), k.at2) << k.selected;
        EXPECT_EQ(At(square, 3, 3), k.at3) << k.selected;
        // The far sides: the face ends at 94, exclusive of 95.
        EXPECT_EQ(At(square, 94, 94), k.at1);
        EXPECT_EQ(At(square, 95, 95), Rgb(c.Window));
        EXPECT_EQ(At(square, 48, 94), k.at1);
        EXPECT_EQ(At(square, 94, 48), k.at1);
    }
}

TEST(ThumbDraw, PictureIconAndBadgePlacement)
{
    const TThumbColors c = TestColors();
    const QRgb pictureColour = qRgb(200, 0, 0), largeColour = qRgb(0, 150, 0), smallColour = qRgb(0, 0, 200);
    QImage picture(80, 80, QImage::Format_RGB32);
    picture.fill(pictureColour);
    struct Case {
        const char* what;
        bool folder, movie, hasPicture;
        QRect expectedPicture;   // where the picture or large icon lands; empty for none
        bool badge;
    } cases[] = {
        {"movie with a picture", false, true, true, QRect(8, 8, 80, 80), true},
        {"movie without a picture yet", false, true, false, QRect(), true},
        {"folder", true, false, false, QRect(32, 32, 32, 32), false},
        {"other file", false, false, false, QRect(32, 32, 32, 32), true},
    };
    for (const Case& k : cases) {
        TThumbSquareContent content;
        content.IsFolder = k.folder;
        content.IsMovie = k.movie;
        if (k.hasPicture)
            content.Picture = picture;
        content.LargeIcon = SolidPixmap(largeColour, 32);
        content.SmallIcon = SolidPixmap(smallColour, 16);
        const QImage square = DrawThumbSquare(content, c);
        // A movie shows its picture, and a folder or other file shows its large icon in that
        // place.
        const QRgb colour = (k.movie ? pictureColour : largeColour) & 0xFFFFFF;
        if (k.expectedPicture.isEmpty()) {
            EXPECT_FALSE(Contains(square, pictureColour)) << k.what;
            EXPECT_FALSE(Contains(square, largeColour)) << k.what;
            EXPECT_EQ(At(square, 48, 48), Rgb(c.Light3D)) << k.what;
        } else {
            const QRect r = k.expectedPicture;
            // Pixels just inside the expected rectangle must have the colour and pixels just
            // outside must not: the 80-pixel picture centred at (96 - 80) / 2 = 8, the 32-pixel
            // icon at (96 - 32) / 2 = 32.
            EXPECT_EQ(At(square, r.left() + 1, r.bottom()), colour) << k.what;
            EXPECT_EQ(At(square, r.left(), r.top() + 20), colour) << k.what;
            EXPECT_EQ(At(square, r.right(), r.bottom() - 1), colour) << k.what;
            EXPECT_NE(At(square, r.left() - 1, r.top() + 20), colour) << k.what;
            EXPECT_NE(At(square, r.right() + 1, r.bottom()), colour) << k.what;
            EXPECT_NE(At(square, r.left() + 20, r.bottom() + 1), colour) << k.what;
        }
        // The badge, over the picture: (96 - 16 - 6, 4) to (89, 19).
        EXPECT_EQ(At(square, 74, 4) == Rgb(smallColour), k.badge) << k.what;
        EXPECT_EQ(At(square, 89, 19) == Rgb(smallColour), k.badge) << k.what;
        EXPECT_NE(At(square, 73, 4), Rgb(smallColour)) << k.what;
        EXPECT_NE(At(square, 90, 19), Rgb(smallColour)) << k.what;
        EXPECT_NE(At(square, 74, 20), Rgb(smallColour)) << k.what;
    }
}

TEST(ThumbDraw, CaptionIsMeasuredIntoAtMostThreeLinesOf90Pixels)
{
    const QFont font = QGuiApplication::font();
    const QFontMetrics fm(font);
    const QString shortText = "a.swf";
    const QRect shortBox = MeasureThumbLabel(shortText, fm);
    // Text narrower than 90 pixels keeps its own width and the height of one line.
    EXPECT_EQ(shortBox, QRect(0, 0, fm.horizontalAdvance(shortText), fm.height()));

    // Texts of a given width: their line count follows the average character width.
    QString text;
    // Builds a text that is just over 90 pixels wide, so it needs two lines, twice it three, and
    // five times it hits the cap.
    while (fm.horizontalAdvance(text) <= 90)
        text += "abcd ";
    for (const QString& t : {text, text + text, text + text + text + text + text}) {
        const QRect box = MeasureThumbLabel(t, fm);
        const int w = fm.horizontalAdvance(t);
        // Characters per line are estimated from the average character width: a 100-character text
        // 200 pixels wide fits 45 per line, so it needs 100 / 45 + 1 = 3 lines, never more than 3.
        const int perLine = int(double(t.size()) * (90.0 / w));
        const int lines = std::min(3, int(t.size()) / perLine + 1);
        EXPECT_EQ(box.width(), 90) << t.size();
        EXPECT_EQ(box.height(), lines * fm.height()) << t.size();
    }
    // An extreme text is still capped at three lines.
    EXPECT_EQ(MeasureThumbLabel(QString(400, 'w'), fm).height(), 3 * fm.height());
    EXPECT_EQ(MeasureThumbLabel(QString(), fm).width(), 0);
}

TEST(ThumbDraw, LongCaptionWrapsAndEndsInAnEllipsis)
{
    const QFont font = QGuiApplication::font();
    const QFontMetrics fm(font);
    const QString longName = "a very long movie name that goes on and on and never seems to end at all.swf";
    // This name cannot fit three lines of 90 pixels, so the text is broken and its last line
    // shortened.
    const QStringList lines = ThumbLabelLinesOf(longName, font);
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), 90) << line.toStdString();
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    EXPECT_TRUE(longName.startsWith(lines.first()));

    // A caption that fits its lines keeps every character.
    const QString two = "short words here and there";
    const QStringList fitted = ThumbLabelLinesOf(two, font);
    if (fitted.size() > 1) {
        // When the caption fits in its lines, joining them with spaces must give back the text
        // exactly; nothing is dropped or shortened.
        EXPECT_EQ(fitted.join(' '), two);
    }
    EXPECT_EQ(ThumbLabelLinesOf("m.swf", font), QStringList{"m.swf"});
    // One unbroken word longer than a line is cut, not spilled past 90 pixels.
    for (const QString& line : ThumbLabelLinesOf(QString(60, 'W'), font))
        EXPECT_LE(fm.horizontalAdvance(line), 90);
}

TEST(ThumbDraw, CaptionStates)
{
    const TThumbColors c = TestColors();
    const QFont font = QGuiApplication::font();
    const QString text = "movie.swf";
    const QRect box = MeasureThumbLabel(text, QFontMetrics(font));
    struct Case {
        const char* what;
        bool focused, selected;
        QRgb background, text;
        bool focusRect;
    } cases[] = {
        {"plain", false, false, Rgb(c.Window), Rgb(c.WindowText), false},
        {"focused", true, false, Rgb(c.Window), Rgb(c.WindowText), true},
        {"selected", false, true, Rgb(c.Highlight), Rgb(c.HighlightText), false},
        {"selected and focused: no focus rectangle", true, true, Rgb(c.Highlight), Rgb(c.HighlightText), false},
    };
    for (const Case& k : cases) {
        const QImage label = DrawThumbLabelImage(text, font, k.focused, k.selected, c);
        // The image is the measured box plus one pixel of border on each side.
        ASSERT_EQ(label.size(), QSize(box.width() + 2, box.height() + 2)) << k.what;
        // The border ring: the focus rectangle's dots, or nothing but the background.
        bool ringMarked = false;
        for (int x = 0; x < label.width(); ++x)
            ringMarked |= At(label, x, 0) != k.background || At(label, x, label.height() - 1) != k.background;
        EXPECT_EQ(ringMarked, k.focusRect) << k.what;
        EXPECT_TRUE(Contains(label, k.text)) << k.what;
        // Inside the left border the background shows, except where a focus rectangle may cover
        // it.
        EXPECT_EQ(At(label, 1, label.height() / 2) == k.background || k.focusRect, true) << k.what;
    }
    // The blank image has the caption's size but only the window colour, so it clears the
    // caption's area.
    const QImage blank = BlankThumbLabelImage(text, font, c);
    EXPECT_EQ(blank.size(), QSize(box.width() + 2, box.height() + 2));
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(At(blank, x, y), Rgb(c.Window));
}

TEST(ThumbDraw, CaptionSitsCentredUnderTheSquare)
{
    // The label's left edge is the square's left plus half the spare width: (96 - 40) / 2 = 28,
    // (96 - 92) / 2 = 2, and (96 - 41) / 2 = 27 rounded down; the top is always the given line.
    EXPECT_EQ(ThumbLabelPos(QRect(19, 22, 96, 96), 120, QSize(40, 16)), QPoint(19 + 28, 120));
    EXPECT_EQ(ThumbLabelPos(QRect(0, 0, 96, 96), 100, QSize(92, 50)), QPoint(2, 100));
    EXPECT_EQ(ThumbLabelPos(QRect(0, 0, 96, 96), 100, QSize(41, 16)), QPoint(27, 100));
}
