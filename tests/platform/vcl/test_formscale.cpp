// Design sizes scaled to the real font, and the status bar as screen readers and larger fonts
// meet it.
#include "platform/vcl/FormScale.h"
#include "platform/vcl/StatusBar.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The application font at a point size for the life of the object.
class TAppFont {
public:
    explicit TAppFont(int pointSize) : FOld(QApplication::font())
    {
        QFont f = FOld;
        f.setPointSize(pointSize);
        QApplication::setFont(f);
    }
    ~TAppFont() { QApplication::setFont(FOld); }

private:
    QFont FOld;
};

TEST(DesignScale, FollowsTheFontAndNeverShrinks)
{
    QFont f = QApplication::font();
    f.setPixelSize(13);
    const double base9 = FontBaseUnits(f).width();
    f.setPixelSize(26);
    // Twice the pixel size: twice the base units, so twice the scale (where it is above 1).
    EXPECT_NEAR(FontBaseUnits(f).width(), 2 * base9, 0.5);
    const TDesignScale big(f);
    EXPECT_NEAR(big.FactorX(), FontBaseUnits(f).width() / TDesignScale::DesignBaseX, 1e-9);
    EXPECT_NEAR(big.FactorY(), FontBaseUnits(f).height() / TDesignScale::DesignBaseY, 1e-9);
    // Edges scale, so a rectangle right of another still touches it.
    const QRect a = big.Rect({8, 6, 75, 23}), b = big.Rect({83, 6, 75, 23});
    EXPECT_EQ(a.right() + 1, b.left());
    f.setPixelSize(6);
    const TDesignScale small(f);
    EXPECT_EQ(small.Rect({8, 6, 75, 23}), QRect(8, 6, 75, 23));
}

TEST(DesignScale, ADesignLabelHoldsItsTextAtEveryFontSize)
{
    // The longest text line of the Options dialog in its design width of 334 pixels.
    for (int points : {7, 9, 12, 16}) {
        QFont f = QApplication::font();
        f.setPointSize(points);
        QLabel label(QStringLiteral("Please choose specified folder for catpuring images from flash"));
        label.setFont(f);
        label.setGeometry(TDesignScale(f).Rect({44, 18, 334, 16}));
        EXPECT_LE(label.sizeHint().width(), label.width()) << points << " pt";
        EXPECT_LE(label.sizeHint().height(), label.height() + 2) << points << " pt";
    }
}

TEST(StatusBar, TextPanelsGrowToTheirTextAtALargerFont)
{
    for (int points : {9, 14}) {
        TAppFont font(points);
        TStatusBar bar;
        bar.AddPanel(160, " Total 36 file(s), 0 filtered");
        bar.AddPanel(50, "VER:6");
        bar.AddPanel(50);
        bar.resize(900, 23);
        const QString longer = QStringLiteral(" Total 12345 file(s), 67890 filtered");
        bar.SetPanelText(0, longer);
        for (int panel : {0, 1}) {
            auto* label = qobject_cast<QLabel*>(bar.PanelWidget(panel));
            ASSERT_TRUE(label);
            EXPECT_GE(label->width(), label->sizeHint().width()) << points << " pt, panel " << panel;
            EXPECT_GE(bar.height(), label->sizeHint().height()) << points << " pt";
        }
        // The panel after it moved along; nothing overlaps.
        EXPECT_GT(bar.PanelRect(1).left(), bar.PanelRect(0).right());
        // And a short text goes back to the design width, not below.
        bar.SetPanelText(0, " Total 1 file(s), 0 filtered");
        EXPECT_EQ(bar.PanelRect(1).left(), qMax(TDesignScale(&bar).X(160),
                                                 bar.PanelWidget(0)->sizeHint().width() + 2));
    }
}

TEST(StatusBar, PanelsThatDoNotFitTheWidthWrapToASecondRow)
{
    TStatusBar bar;
    bar.AddPanel(160, " Total 36 file(s), 0 filtered");
    bar.AddPanel(100, "12/13/2026 04:37");
    bar.AddPanel(50, "VER:6");
    const TDesignScale scale(&bar);
    const int wide = bar.sizeHint().width();
    bar.show();   // a hidden widget gets its resize events only when shown
    bar.resize(wide + 10, 23);
    EXPECT_EQ(bar.height(), scale.Y(23)) << "one row when everything fits";
    bar.resize(wide - 10, 23);
    EXPECT_EQ(bar.height(), 2 * scale.Y(23));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(bar.rect().contains(bar.PanelRect(i))) << i;
        EXPECT_GE(bar.PanelRect(i).width(), bar.PanelWidget(i)->sizeHint().width()) << i;
    }
    EXPECT_EQ(bar.PanelRect(2).left(), 0) << "the last panel starts the second row";
    EXPECT_EQ(bar.PanelRect(2).right(), bar.width() - 1 - 2) << "and runs to the edge";
    bar.resize(wide + 10, 23);
    EXPECT_EQ(bar.height(), scale.Y(23)) << "back to one row";
}

TEST(StatusBar, ScreenReadersReadTheRoleAndEachPanelsText)
{
    TStatusBar bar;
    bar.setObjectName("StatusBar1");
    bar.AddPanel(160, " Total 0 file(s), 0 filtered");
    bar.AddPanel(135, QString(), true);
    bar.AddPanel(50);
    bar.resize(600, 23);

    QAccessibleInterface* barFace = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_TRUE(barFace);
    EXPECT_EQ(barFace->role(), QAccessible::StatusBar);
    ASSERT_EQ(barFace->childCount(), 3);

    // The offscreen platform has no accessibility bus, so the change events themselves are
    // seen by scripts/check-status-atspi; here the names after each change.
    bar.SetPanelText(0, " Total 3 file(s), 2 filtered");
    bar.SetPanelText(1, "clip.swf");   // owner-drawn: the owner paints it, the reader reads it
    bar.SetPanelText(2, "VER:6");

    const char* expected[] = {" Total 3 file(s), 2 filtered", "clip.swf", "VER:6"};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(bar.PanelWidget(i));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->text(QAccessible::Name), QString::fromUtf8(expected[i])) << i;
        EXPECT_EQ(panel->role(), QAccessible::StaticText) << i;
        EXPECT_EQ(panel->parent()->object(), &bar) << i;
        // The component name stays findable.
        EXPECT_EQ(bar.PanelWidget(i)->objectName(), QStringLiteral("StatusBar1Panel%1").arg(i));
    }
    bar.SetPanelText(2, QString());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.PanelWidget(2))->text(QAccessible::Name), QString());
}

} // namespace
