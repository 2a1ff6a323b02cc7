// Scaling of design sizes to the font a form really uses.
//
// The forms' pixel sizes were laid out for an 8 point "MS Sans Serif", whose base units (the
// average width of the letters and the line height) are 6 by 13 pixels. With another font the
// texts no longer fit those sizes, so a form scales every design position and size by the ratio
// of its font's base units to the design font's, the way the original toolkit scales a form whose
// font differs from the one it was designed with. A smaller font keeps the design sizes.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

class TDesignScale {
public:
    TDesignScale() = default;   // 1:1
    explicit TDesignScale(const QFont& font);
    explicit TDesignScale(const QWidget* form);   // the form's font

    static constexpr double DesignBaseX = 6.0;
    static constexpr double DesignBaseY = 13.0;

    double FactorX() const { return FFactorX; }
    double FactorY() const { return FFactorY; }
    int X(int designX) const;
    int Y(int designY) const;
    QPoint Point(QPoint design) const { return {X(design.x()), Y(design.y())}; }
    QSize Size(QSize design) const { return {X(design.width()), Y(design.height())}; }
    // Edges are scaled, not the size, so that neighbours stay neighbours.
    QRect Rect(QRect design) const;

private:
    double FFactorX = 1.0;
    double FFactorY = 1.0;
};

// The font's base units, measured as the original toolkit does: the average advance of the 52
// letters of the alphabet, and the line height.
QSizeF FontBaseUnits(const QFont& font);
