/*
 * Paints the Thumbnails view off screen. DrawThumbSquare draws the framed square with a movie
 * picture, an icon or a red no-sign, and adds the corner badge. DrawThumbLabelImage draws the
 * caption. MeasureThumbLabel fixes the caption box from a width guess. ThumbLabelLinesOf fits
 * word-wrapped lines into that box. Both caption pictures take their size from the same box, so
 * the blank one covers exactly what the drawn one showed. TThumbDelegate passes paint and size
 * requests to hooks and falls back to default drawing when they decline.
 */
#include "browser/thumbs/ThumbDraw.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

// Every colour is taken from the Active group, so the squares look the same whether or not the
// window has focus.
TThumbColors TThumbColors::FromPalette(const QPalette& palette)
{
    TThumbColors c;
    c.Light3D = palette.color(QPalette::Active, QPalette::Midlight);
    c.Highlight = palette.color(QPalette::Active, QPalette::Highlight);
    c.HighlightText = palette.color(QPalette::Active, QPalette::HighlightedText);
    c.BtnShadow = palette.color(QPalette::Active, QPalette::Dark);
    c.Window = palette.color(QPalette::Active, QPalette::Base);
    c.WindowText = palette.color(QPalette::Active, QPalette::Text);
    return c;
}

QRect ThumbSquare(const QRect& iconRect)
{
    // Centring uses integer halving; e.g. an icon rectangle at left 10 and 100 wide gives left 12.
    // A rectangle narrower than 96 gives a square that sticks out on both sides.
    const int left = iconRect.left() + (iconRect.width() - ThumbSquareSize) / 2;
    const int top = iconRect.top() + (iconRect.height() - ThumbSquareSize) / 2;
    return QRect(left, top, ThumbSquareSize, ThumbSquareSize);
}

QRect MeasureThumbLabel(const QString& text, const QFontMetrics& metrics)
{
    int w = metrics.horizontalAdvance(text);
    const int lineHeight = metrics.height();
    int lines = 1;
    // Worked case: 20 characters 150 pixels wide give perLine = int(20 * 90 / 150) = 12 and lines
    // = 20 / 12 + 1 = 2. 40 characters 300 wide also give 12 per line, but 4 lines, which the cap
    // below cuts to 3.
    if (w > ThumbLabelWidth) {
        // A guess from the average character width, as the list's own layout makes it.
        const int perLine = std::max(1, int(double(text.size()) * (double(ThumbLabelWidth) / w)));
        lines = int(text.size()) / perLine + 1;
        w = ThumbLabelWidth;
    }
    lines = std::min(lines, ThumbLabelLines);
    return QRect(0, 0, w, lineHeight * lines);
}

QStringList ThumbLabelLinesOf(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    const QRect box = MeasureThumbLabel(text, metrics);
    // This is the number of lines the box allows, at least 1; it caps the lines returned, so each
    // one fits the label picture.
    const int maxLines = std::max(1, box.height() / std::max(1, metrics.height()));
    if (metrics.horizontalAdvance(text) <= box.width())
        return {text};

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> spans;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        spans.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();

    QStringList lines;
    for (size_t i = 0; i < spans.size() && int(i) < maxLines; ++i) {
        if (int(i) == maxLines - 1 && spans.size() > size_t(maxLines)) {
            const QString rest = text.mid(spans[i].first).trimmed();
            lines << metrics.elidedText(rest, Qt::ElideRight, box.width());
        } else {
            lines << text.mid(spans[i].first, spans[i].second).trimmed();
        }
    }
    return lines;
}

QImage DrawThumbSquare(const TThumbSquareContent& content, const TThumbColors& colors)
{
    QImage image(ThumbSquareSize, ThumbSquareSize, QImage::Format_RGB32);
    image.fill(colors.Window);
    QPainter p(&image);

    // Frame: the face from (1, 1) to (size - 1, size - 1), exclusive.
    const QRect face(1, 1, ThumbSquareSize - 2, ThumbSquareSize - 2);
    p.fillRect(face, colors.Light3D);
    // Selected squares get a 2-pixel highlight outline and others a 1-pixel shadow one. Pass k
    // draws the four sides of the face inset by k, so rows 1 and 94 first, then 2 and 93.
    const int outline = content.Selected ? 2 : 1;
    const QColor edge = content.Selected ? colors.Highlight : colors.BtnShadow;
    for (int k = 0; k < outline; ++k) {
        const QRect r = face.adjusted(k, k, -k, -k);
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), edge);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), edge);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), edge);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), edge);
    }

    if (content.IsMovie && !content.IsFolder && content.Picture.isNull() && content.Unreadable) {
        // A red "no" sign: the movie cannot be drawn, as opposed to the plain face of one
        // whose picture is still to come.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 30, 30), 5));
        // A 40-pixel circle centred in the square, running from 28 to 68, with a stroke from its
        // lower left to its upper right, 6 pixels in from the box corners.
        const QRectF sign(ThumbSquareSize / 2.0 - 20, ThumbSquareSize / 2.0 - 20, 40, 40);
        p.drawEllipse(sign);
        p.drawLine(QLineF(sign.left() + 6, sign.bottom() - 6, sign.right() - 6, sign.top() + 6));
        p.setRenderHint(QPainter::Antialiasing, false);
    } else if (content.IsMovie && !content.IsFolder) {
        // The picture is centred without scaling; an 80 x 80 one lands at (8, 8). A movie with no
        // picture that is not marked unreadable shows only the face.
        if (!content.Picture.isNull())
            p.drawImage((ThumbSquareSize - content.Picture.width()) / 2,
                        (ThumbSquareSize - content.Picture.height()) / 2, content.Picture);
    } else if (!content.LargeIcon.isNull()) {
        // Theme icons carry their own transparency, so no colour key is needed.
        const QSize s = content.LargeIcon.deviceIndependentSize().toSize();
        p.drawPixmap(QRect((ThumbSquareSize - s.width()) / 2, (ThumbSquareSize - s.height()) / 2,
                           s.width(), s.height()), content.LargeIcon);
    }
    // The badge is drawn at its device-independent size, 6 pixels from the right and 4 from the
    // top; a 16-pixel badge starts at x = 74.
    if (!content.IsFolder && !content.SmallIcon.isNull()) {
        const QSize s = content.SmallIcon.deviceIndependentSize().toSize();
        p.drawPixmap(QRect(ThumbSquareSize - s.width() - ThumbBadgeInset, ThumbBadgeTop, s.width(), s.height()),
                     content.SmallIcon);
    }
    return image;
}

namespace {

QImage LabelImage(const QString& text, const QFont& font)
{
    const QRect box = MeasureThumbLabel(text, QFontMetrics(font));
    // The size is the measured box plus a 1-pixel margin on each side. The pixels are left unset,
    // and both callers fill the image before drawing.
    QImage image(box.width() + 2, box.height() + 2, QImage::Format_RGB32);
    return image;
}

}  // namespace

QImage DrawThumbLabelImage(const QString& text, const QFont& font, bool focused, bool selected,
                           const TThumbColors& colors)
{
    QImage image = LabelImage(text, font);
    image.fill(selected ? colors.Highlight : colors.Window);
    QPainter p(&image);
    p.setFont(font);
    // The dotted focus rectangle runs along the outer 1-pixel margin, so it never crosses the
    // text.
    if (focused && !selected) {
        QPen pen(colors.WindowText, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, image.width() - 1, image.height() - 1));
    }
    p.setPen(selected ? colors.HighlightText : colors.WindowText);
    const int lineHeight = QFontMetrics(font).height();
    const QStringList lines = ThumbLabelLinesOf(text, font);
    // Each line is drawn in its own lineHeight band from y = 1, centred horizontally.
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRect(1, 1 + i * lineHeight, image.width() - 2, lineHeight),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
    return image;
}

QImage BlankThumbLabelImage(const QString& text, const QFont& font, const TThumbColors& colors)
{
    QImage image = LabelImage(text, font);
    image.fill(colors.Window);
    return image;
}

QPoint ThumbLabelPos(const QRect& square, int labelTop, const QSize& labelImage)
{
    // Centring uses the fixed square size, not the square's own width; e.g. a square at left 10
    // and a 92-wide label image give x = 12.
    return QPoint(square.left() + (ThumbSquareSize - labelImage.width()) / 2, labelTop);
}

TThumbDelegate::TThumbDelegate(TDrawHook draw, TSizeHook size, QObject* parent)
    : QStyledItemDelegate(parent), FDraw(std::move(draw)), FSize(std::move(size))
{
}

void TThumbDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A hook that returns true has painted the item; a false result or a missing hook leaves it to
    // default drawing.
    if (FDraw && FDraw(*painter, option, index))
        return;
    QStyledItemDelegate::paint(painter, option, index);
}

QSize TThumbDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (FSize) {
        const QSize s = FSize(option, index);
        // A hook that returns an invalid size, such as a default QSize, falls back to the default
        // size.
        if (s.isValid())
            return s;
    }
    return QStyledItemDelegate::sizeHint(option, index);
}
