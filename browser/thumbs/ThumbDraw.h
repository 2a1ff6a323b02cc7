// Drawing of the Thumbnails view: a framed 96 x 96 square with the movie's picture or the
// entry's icon, a small icon badge in its corner, and the caption in at most three centred
// lines under it. The desktop theme's palette stands in for the system colours.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

constexpr int ThumbSquareSize = 96;    // the size of ListviewImagesThumb
constexpr int ThumbLabelWidth = 90;    // captions wrap beyond this
constexpr int ThumbLabelLines = 3;
constexpr int ThumbBadgeInset = 6;     // badge: from the right edge ...
constexpr int ThumbBadgeTop = 4;       // ... and from the top

struct TThumbColors {
    QColor Light3D;         // the frame's face (cl3DLight)
    QColor Highlight;       // selection (clHighlight)
    QColor HighlightText;   // (clHighlightText)
    QColor BtnShadow;       // the frame's outline when not selected (clBtnShadow)
    QColor Window;          // (clWindow)
    QColor WindowText;      // (clWindowText)
    static TThumbColors FromPalette(const QPalette& palette);
};

// What one square shows.
struct TThumbSquareContent {
    bool IsFolder = false;
    bool IsMovie = false;       // the name passes IsSwfName
    QImage Picture;             // the movie's cached picture; null when it has none yet
    QPixmap LargeIcon;          // 32 x 32, for entries that are not movies
    QPixmap SmallIcon;          // 16 x 16, the badge of every entry but folders
    bool Selected = false;
    bool Unreadable = false;    // a movie that cannot be drawn: a mark instead of the grey face
};

// The item's icon rectangle narrowed to the 96 x 96 square, centred.
QRect ThumbSquare(const QRect& iconRect);

// The caption's rectangle (0, 0, w, h): w at most 90, h a whole number of lines, at most 3.
QRect MeasureThumbLabel(const QString& text, const QFontMetrics& metrics);

// The caption laid out in the measured rectangle: word-wrapped lines, the last one ending in an
// ellipsis when the text does not fit.
QStringList ThumbLabelLinesOf(const QString& text, const QFont& font);

// The square, painted off screen (96 x 96).
QImage DrawThumbSquare(const TThumbSquareContent& content, const TThumbColors& colors);

// The caption's picture, (w + 2) x (h + 2): a focus rectangle when focused and not selected,
// highlight colours when selected. Blank: only the window colour, for the rename box.
QImage DrawThumbLabelImage(const QString& text, const QFont& font, bool focused, bool selected,
                           const TThumbColors& colors);
QImage BlankThumbLabelImage(const QString& text, const QFont& font, const TThumbColors& colors);

// Where the caption picture goes: centred under the square, at the top of the label.
QPoint ThumbLabelPos(const QRect& square, int labelTop, const QSize& labelImage);

// The list's delegate: hands every paint to a custom-draw hook, which returns false to leave
// the item to default drawing (every view mode but Thumbnails).
class TThumbDelegate : public QStyledItemDelegate {
public:
    using TDrawHook = std::function<bool(QPainter&, const QStyleOptionViewItem&, const QModelIndex&)>;
    using TSizeHook = std::function<QSize(const QStyleOptionViewItem&, const QModelIndex&)>;   // empty: default
    TThumbDelegate(TDrawHook draw, TSizeHook size, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TDrawHook FDraw;
    TSizeHook FSize;
};
