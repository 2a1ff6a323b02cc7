#include "platform/vcl/PageControl.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

void TCompactTabBar::FitTo(int width)
{
    FWidth = width;
    const bool compact = Squeezed();
    if (compact != FCompact)
        Apply(compact);
}

bool TCompactTabBar::Squeezed() const
{
    int full = 0;
    for (int i = 0; i < count(); ++i)
        full += FullHint(i).width();
    return FWidth >= 0 && full > FWidth;
}

void TCompactTabBar::Apply(bool compact)
{
    FCompact = compact;
    for (int i = 0; i < count(); ++i)
        setTabToolTip(i, compact && !tabIcon(i).isNull() ? tabText(i).trimmed() : QString());
    // Setting the icon size marks the tabs' layout dirty and asks the page control for room.
    setIconSize(iconSize());
    updateGeometry();
    update();
}

bool TCompactTabBar::Collapsed(int index) const
{
    return FCompact && index != currentIndex() && !tabIcon(index).isNull();
}

QString TCompactTabBar::ShownText(int index) const
{
    if (Collapsed(index))
        return QString();
    // The captions' padding blanks were spacing for the design's font; squeezed, they go.
    return FCompact ? tabText(index).trimmed() : tabText(index);
}

QSize TCompactTabBar::FullHint(int index) const
{
    return QTabBar::tabSizeHint(index);
}

QSize TCompactTabBar::tabSizeHint(int index) const
{
    const QSize full = FullHint(index);
    if (!FCompact)
        return full;
    // A picture alone takes its width and a small margin; a caption, the full hint less the
    // room of its blanks.
    if (Collapsed(index))
        return QSize(iconSize().width() + 12, full.height());
    const QFontMetrics metrics(font());
    const int dropped = metrics.horizontalAdvance(tabText(index)) - metrics.horizontalAdvance(ShownText(index));
    return QSize(full.width() - dropped, full.height());
}

void TCompactTabBar::paintEvent(QPaintEvent* event)
{
    if (!FCompact) {
        QTabBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    const int current = currentIndex();
    // The current tab last, over its neighbours, as the style expects.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count(); ++i) {
            if ((i == current) != (pass == 1))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            option.text = ShownText(i);
            painter.drawControl(QStyle::CE_TabBarTab, option);
        }
    }
}

void TCompactTabBar::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    if (FWidth >= 0)
        Apply(Squeezed());
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent), FTabs(new TCompactTabBar(this))
{
    setTabBar(FTabs);
    // The tab bar's sizes follow whether it is squeezed; the current page changes which tab
    // shows its caption.
    connect(FTabs, &QTabBar::currentChanged, this, [this] { FTabs->FitTo(width()); });
}

void TPageControl::resizeEvent(QResizeEvent* event)
{
    FTabs->FitTo(event->size().width());
    QTabWidget::resizeEvent(event);
}
