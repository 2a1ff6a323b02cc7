// A page control whose tabs never show cut captions: when the captions do not all fit the
// control's width, the pages that are not shown give up their caption and keep their picture
// (the caption becomes the tab's tool tip), so every tab is whole. Tab texts stay as given, for
// screen readers and for code that reads them.
#pragma once

#include <QTabBar>
#include <QTabWidget>

class TCompactTabBar : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;

    bool Compact() const { return FCompact; }
    // Decides from the width the whole bar may take; re-lays the tabs out when that changes.
    void FitTo(int width);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent* event) override;
    void tabInserted(int index) override;

private:
    bool Squeezed() const;             // the full captions do not fit
    void Apply(bool compact);
    bool Collapsed(int index) const;   // shows its picture only
    QString ShownText(int index) const;
    QSize FullHint(int index) const;

    bool FCompact = false;
    int FWidth = -1;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);
    TCompactTabBar* Tabs() const { return FTabs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TCompactTabBar* FTabs;
};
