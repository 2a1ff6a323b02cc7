// Whether every caption of a form shows whole: each label, button, check box and group title is
// at least as large as its text needs and lies inside its parent, and every tab fits its bar.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

// What does not fit, one line each; empty when everything does. The form must have been shown.
inline QStringList TextsThatDoNotFit(QWidget* form)
{
    QStringList faults;
    const auto name = [](const QWidget* w, const QString& text) {
        return QStringLiteral("%1 \"%2\"").arg(w->objectName(), text);
    };
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form) || qobject_cast<QTabBar*>(w->parentWidget()))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            text = group->title();
        if (text.isEmpty() || w->inherits("QTabBar"))
            continue;
        const QSize hint = w->sizeHint();
        // A group's hint covers its children too; its title is what must fit.
        // A push button's hint has the style's least button width; its caption is what must fit.
        int needed = hint.width();
        if (qobject_cast<QGroupBox*>(w))
            needed = w->fontMetrics().horizontalAdvance(text) + 16;
        else if (qobject_cast<QPushButton*>(w))
            needed = w->fontMetrics().horizontalAdvance(text)
                   + 2 * (w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w)
                          + w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w));
        if (needed > w->width())
            faults << name(w, text) + QStringLiteral(": %1 wide, needs %2").arg(w->width()).arg(needed);
        if (!qobject_cast<QGroupBox*>(w) && hint.height() > w->height() + 2)
            faults << name(w, text) + QStringLiteral(": %1 high, needs %2").arg(w->height()).arg(hint.height());
        if (QWidget* parent = w->parentWidget(); parent && !parent->rect().contains(w->geometry()))
            faults << name(w, text) + QStringLiteral(": outside %1").arg(parent->objectName());
    }
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
        QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (!bar->rect().contains(bar->tabRect(i)))
                faults << QStringLiteral("tab \"%1\" of %2 is cut").arg(bar->tabText(i), tabs->objectName());
        if (bar->sizeHint().width() > tabs->width() || bar->width() < bar->sizeHint().width())
            faults << QStringLiteral("the tabs of %1 need %2 pixels, it has %3")
                          .arg(tabs->objectName()).arg(bar->sizeHint().width()).arg(bar->width());
    }
    return faults;
}

// The application font at a point size for the life of the object.
class TAppFontSize {
public:
    explicit TAppFontSize(int pointSize) : FOld(QApplication::font())
    {
        QFont f = FOld;
        f.setPointSize(pointSize);
        QApplication::setFont(f);
    }
    ~TAppFontSize() { QApplication::setFont(FOld); }

private:
    QFont FOld;
};
