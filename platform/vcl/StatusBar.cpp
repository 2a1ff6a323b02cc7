#include "platform/vcl/StatusBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace {
constexpr int BarHeight = 23;  // design height
constexpr int PanelGap = 2;    // between panels, and above them
}

// A panel whose content the status bar's owner paints.
class TStatusPanel : public QFrame {
public:
    TStatusPanel(TStatusBar* bar, int index) : QFrame(bar), FBar(bar), FIndex(index)
    {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (!FBar->OnDrawPanel)
            return;
        QPainter p(this);
        p.translate(-pos());
        FBar->OnDrawPanel(FBar, p, FIndex, geometry());
    }

private:
    TStatusBar* FBar;
    int FIndex;
};

namespace {

// Qt gives a plain widget the role of a filler and a frame no text: the bar says what it is,
// and an owner-drawn panel reads as the label it looks like.
QAccessibleInterface* StatusBarAccessible(const QString& className, QObject* object)
{
    Q_UNUSED(className);
    if (auto* bar = qobject_cast<TStatusBar*>(object))
        return new QAccessibleWidget(bar, QAccessible::StatusBar);
    if (auto* panel = dynamic_cast<TStatusPanel*>(object))
        return new QAccessibleWidget(panel, QAccessible::StaticText);
    return nullptr;
}

} // namespace

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(StatusBarAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    FScale = TDesignScale(this);
    setFixedHeight(FScale.Y(BarHeight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int TStatusBar::AddPanel(int width, const QString& text, bool ownerDraw)
{
    const int index = PanelCount();
    Panel panel;
    panel.width = FScale.X(width);
    panel.ownerDraw = ownerDraw;
    if (ownerDraw) {
        panel.widget = new TStatusPanel(this, index);
    } else {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setIndent(2);
        panel.widget = label;
    }
    panel.widget->setObjectName(objectName() + QStringLiteral("Panel%1").arg(index));
    panel.widget->show();
    FPanels.push_back(panel);
    SetPanelText(index, text);
    return index;
}

void TStatusBar::SetPanelText(int panel, const QString& text)
{
    if (!Valid(panel))
        return;
    Panel& p = FPanels[size_t(panel)];
    p.text = text;
    // The name is what a screen reader reads; setting it tells the reader it changed.
    p.widget->setAccessibleName(text);
    p.widget->setToolTip(text.trimmed());
    if (auto* label = qobject_cast<QLabel*>(p.widget))
        label->setText(text);
    else
        p.widget->update();
    if (!p.ownerDraw)
        Arrange();   // it may need more room now
}

QString TStatusBar::PanelText(int panel) const
{
    return Valid(panel) ? FPanels[size_t(panel)].text : QString();
}

void TStatusBar::SetPanelWidth(int panel, int width)
{
    if (!Valid(panel))
        return;
    FPanels[size_t(panel)].width = qMax(0, width);
    Arrange();
}

int TStatusBar::PanelWidth(int panel) const
{
    return Valid(panel) ? FPanels[size_t(panel)].width : 0;
}

bool TStatusBar::PanelOwnerDraw(int panel) const
{
    return Valid(panel) && FPanels[size_t(panel)].ownerDraw;
}

QRect TStatusBar::PanelRect(int panel) const
{
    return Valid(panel) ? FPanels[size_t(panel)].widget->geometry() : QRect();
}

QWidget* TStatusBar::PanelWidget(int panel) const
{
    return Valid(panel) ? FPanels[size_t(panel)].widget : nullptr;
}

QSize TStatusBar::sizeHint() const
{
    int w = 0;
    for (const Panel& p : FPanels)
        w += ShownWidth(p);
    return QSize(w, height());
}

void TStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void TStatusBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FScale = TDesignScale(this);
        Arrange();
    }
}

int TStatusBar::ShownWidth(const Panel& panel) const
{
    if (panel.ownerDraw || panel.text.isEmpty())
        return panel.width;
    return qMax(panel.width, panel.widget->sizeHint().width() + PanelGap);
}

void TStatusBar::Arrange()
{
    // Panels run left to right; one that no longer fits starts a new row, so that a narrow
    // window shows every text whole on two rows rather than cutting the last ones off. The
    // last panel of each row runs to the right edge.
    const int rowHeight = FScale.Y(BarHeight);
    std::vector<int> rowOf(FPanels.size()), widths(FPanels.size());
    int x = 0, row = 0;
    for (size_t i = 0; i < FPanels.size(); ++i) {
        widths[i] = ShownWidth(FPanels[i]);
        if (x > 0 && x + widths[i] > width()) {
            ++row;
            x = 0;
        }
        rowOf[i] = row;
        x += widths[i];
    }
    x = 0;
    for (size_t i = 0; i < FPanels.size(); ++i) {
        if (i > 0 && rowOf[i] != rowOf[i - 1])
            x = 0;
        const bool lastOfRow = i + 1 == FPanels.size() || rowOf[i + 1] != rowOf[i];
        const int w = lastOfRow ? qMax(widths[i], width() - x) : widths[i];
        FPanels[i].widget->setGeometry(x, rowOf[i] * rowHeight + PanelGap, qMax(0, w - PanelGap), rowHeight - PanelGap);
        x += w;
    }
    const int rows = FPanels.empty() ? 1 : rowOf.back() + 1;
    if (height() != rows * rowHeight)
        setFixedHeight(rows * rowHeight);
}
