// Status bar of panels, the last one running to the right edge; panels that do not fit the
// width wrap to a second row. A panel may be drawn by its
// owner (OnDrawPanel); the others show their text. Widths given are design widths, scaled to the
// bar's font (FormScale.h); a text panel also grows to show its whole text.
//
// Screen readers see the bar with the status bar role and each panel as a label whose name is
// the text it shows (for an owner-drawn panel, the text its owner gave it with SetPanelText).
#pragma once

#include "platform/vcl/FormScale.h"

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // width is a design width (at the design font).
    int AddPanel(int width, const QString& text = QString(), bool ownerDraw = false);
    int PanelCount() const { return int(FPanels.size()); }

    // An owner-drawn panel keeps the text for screen readers and tool tips; its owner paints it.
    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    // width in pixels of the real font, as the owner measured its text.
    void SetPanelWidth(int panel, int width);
    int PanelWidth(int panel) const;
    bool PanelOwnerDraw(int panel) const;
    QRect PanelRect(int panel) const;  // in status bar coordinates
    QWidget* PanelWidget(int panel) const;

    // Paints an owner-drawn panel; the painter works in status bar coordinates and rect is
    // the panel's rectangle.
    std::function<void(TStatusBar* bar, QPainter& painter, int panel, const QRect& rect)> OnDrawPanel;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TStatusPanel;
    struct Panel {
        int width = 0;
        QString text;
        bool ownerDraw = false;
        QWidget* widget = nullptr;
    };
    void Arrange();
    int ShownWidth(const Panel& panel) const;   // its width, or more to show its whole text
    bool Valid(int panel) const { return panel >= 0 && panel < PanelCount(); }

    TDesignScale FScale;
    std::vector<Panel> FPanels;
};
