/*
 * Scales design coordinates by the ratio of a font's measured base units to the design ones, never
 * below 1.
 */
#include "platform/vcl/FormScale.h"

#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <cmath>

QSizeF FontBaseUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {metrics.horizontalAdvance(letters) / 52.0, metrics.height()};
}

TDesignScale::TDesignScale(const QFont& font)
{
    const QSizeF units = FontBaseUnits(font);
    // Base width 9 gives factor 1.5; base width 5 is clamped to 1.
    FFactorX = std::max(1.0, units.width() / DesignBaseX);
    FFactorY = std::max(1.0, units.height() / DesignBaseY);
}

TDesignScale::TDesignScale(const QWidget* form) : TDesignScale(form->font()) {}

int TDesignScale::X(int designX) const
{
    return int(std::lround(designX * FFactorX));
}

int TDesignScale::Y(int designY) const
{
    return int(std::lround(designY * FFactorY));
}

QRect TDesignScale::Rect(QRect design) const
{
    const int left = X(design.x()), top = Y(design.y());
    // At factor 1.5, x 1 with width 1 becomes left 2 and right X(2) = 3, so width 1, and it still
    // meets a neighbour at design x 2.
    return QRect(left, top, X(design.x() + design.width()) - left, Y(design.y() + design.height()) - top);
}
