// Controls of the widget kit that screens and dialogs share: their keyboard
// use, their focus ring and the states they draw.

#include "support/test_support.h"
#include "ui/choice_tile.h"
#include "ui/color_swatch.h"
#include "ui/text_box.h"
#include "ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A shown, active window holding the controls, so that they can take the focus.
struct Window {
    // Declared before the layout, which is built on it. Controls added to the row become this
    // widget's children and are deleted with it, so the tests never delete them.
    QWidget widget;
    QHBoxLayout* row = new QHBoxLayout(&widget);

    void show()
    {
        widget.show();
        widget.activateWindow();
        // Qt gives keyboard focus only within the active window, so the focus checks depend on
        // this wait. A failure here leaves show() but not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    }
};

// Compares red, green and blue with a tolerance of 8 each and ignores alpha. For 0x33, which is
// 51, values from 43 to 59 pass, leaving room for smoothed edges.
bool near(QColor a, QRgb b)
{
    const QColor c = QColor::fromRgba(b);
    return std::abs(a.red() - c.red()) <= 8 && std::abs(a.green() - c.green()) <= 8 &&
           std::abs(a.blue() - c.blue()) <= 8;
}

QColor pixel(QWidget* widget, QPoint at)
{
    // grab() paints the widget anew, so a changed state shows without waiting for a repaint. The
    // point is in image pixels, which equal widget coordinates at a device pixel ratio of 1.
    return widget->grab().toImage().pixelColor(at);
}

} // namespace

TEST(ColorSwatch, KeysChooseItAndOnlyKeyboardFocusDrawsTheAccentRing)
{
    for (const ColorSwatch::Shape shape : {ColorSwatch::Shape::roundedSquare, ColorSwatch::Shape::circle}) {
        SCOPED_TRACE(int(shape));
        Window window;
        // The field takes the window's first focus.
        window.row->addWidget(new QLineEdit);
        auto* first = new ColorSwatch(0xFF336699, shape);
        auto* second = new ColorSwatch(0xFF000000, shape);
        for (ColorSwatch* swatch : {first, second}) {
            // The sample points rely on this size: x = 20 is the middle of a 40 pixel edge.
            swatch->setFixedSize(40, 40);
            window.row->addWidget(swatch);
        }
        window.show();
        EXPECT_EQ(first->accessibleName(), "#336699");
        EXPECT_EQ(first->toolTip(), "#336699");
        // The ring lies inside the outline, across the top edge's middle.
        const QPoint ring(20, 2);
        // Before any focus the spot shows the swatch's own colour, so the accent found there later
        // must come from the ring.
        EXPECT_TRUE(near(pixel(first, ring), 0xFF336699));

        QSignalSpy clicks(first, &QAbstractButton::clicked);
        first->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(first->showsFocusRing());
        EXPECT_FALSE(near(pixel(first, ring), theme::kAccent));
        // Focus has to leave first: setting it on a widget that already has it sends no new focus
        // event, and the Tab reason would be lost.
        second->setFocus(Qt::OtherFocusReason);
        first->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(first->showsFocusRing());
        EXPECT_TRUE(near(pixel(first, ring), theme::kAccent));
        QTest::keyClick(first, Qt::Key_Return);
        QTest::keyClick(first, Qt::Key_Space);
        // One click from Return and one from Space.
        EXPECT_EQ(clicks.count(), 2);
        QTest::keyClick(first, Qt::Key_Tab);
        EXPECT_TRUE(second->hasFocus());
        EXPECT_TRUE(second->showsFocusRing());

        // Selected: the deep purple ring at the edge.
        first->setSelected(true);
        // The focus is on the second swatch by now, so no accent ring can be mistaken for the
        // selection. This ring is sampled one pixel further out.
        EXPECT_TRUE(near(pixel(first, QPoint(20, 1)), ColorSwatch::kSelectedRing));
        first->setSelected(false);
        EXPECT_FALSE(near(pixel(first, QPoint(20, 1)), ColorSwatch::kSelectedRing));

        // The warning's reason replaces the tooltip while it shows.
        first->setCloseToBackground(true, QStringLiteral("perto do fundo"));
        EXPECT_TRUE(first->isCloseToBackground());
        EXPECT_EQ(first->toolTip(), "perto do fundo");
        first->setCloseToBackground(false);
        EXPECT_EQ(first->toolTip(), "#336699");
    }
}

TEST(ChoiceButton, ArrowKeysMoveAlongTheRowAndStopAtItsEnds)
{
    Window window;
    std::vector<ChoiceTile*> tiles;
    // The order of the labels is the order the arrow keys follow; the indexes below refer to it.
    for (const char* label : {"Paisagem", "Retrato", "Oculto", "Quadrado"}) {
        auto* tile = new ChoiceTile(
            QString::fromUtf8(label), [](QPainter&, const QRectF&, const QColor&) {}, ChoiceTile::Look{});
        window.row->addWidget(tile);
        tiles.push_back(tile);
    }
    tiles[2]->setVisible(false); // skipped, as a disabled one would be
    window.show();
    // Listens to the first tile only, the one where the moves begin and end.
    QSignalSpy clicks(tiles[0], &QAbstractButton::clicked);

    tiles[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tiles[0], Qt::Key_Right);
    EXPECT_TRUE(tiles[1]->hasFocus());
    EXPECT_TRUE(tiles[1]->showsFocusRing());
    // Down moves forward like Right, and Up back like Left. From index 1 the next visible tile is
    // 3.
    QTest::keyClick(tiles[1], Qt::Key_Down);
    EXPECT_TRUE(tiles[3]->hasFocus());
    QTest::keyClick(tiles[3], Qt::Key_Right); // the last one: the focus stays
    EXPECT_TRUE(tiles[3]->hasFocus());
    QTest::keyClick(tiles[3], Qt::Key_Left);
    // The Left before this skipped the hidden tile again and led to index 1, so the key goes
    // there.
    QTest::keyClick(tiles[1], Qt::Key_Up);
    EXPECT_TRUE(tiles[0]->hasFocus());
    QTest::keyClick(tiles[0], Qt::Key_Left); // the first one: the focus stays
    EXPECT_TRUE(tiles[0]->hasFocus());
    EXPECT_EQ(clicks.count(), 0); // moving chooses nothing
    EXPECT_FALSE(tiles[0]->isSelected());
}

TEST(ChoiceTile, SelectionAndAKeyboardFocusRingApartFromTheFace)
{
    Window window;
    int painted = 0;
    auto* tile = new ChoiceTile(
        QStringLiteral("Retrato"),
        [&painted](QPainter& painter, const QRectF& box, const QColor&) {
            ++painted;
            EXPECT_GT(box.width(), 0);
            painter.fillRect(box, Qt::red);
        },
        ChoiceTile::Look{});
    // The sample rows 1 and 4 below fit the tile at its own preferred size, not stretched by the
    // layout.
    tile->setFixedSize(tile->sizeHint());
    auto* field = new QLineEdit;
    window.row->addWidget(field);
    window.row->addWidget(tile);
    window.show();
    EXPECT_EQ(tile->accessibleName(), "Retrato");
    EXPECT_GT(painted, 0);

    const int middle = tile->width() / 2;
    const QPoint ring(middle, 1);   // outside the face
    const QPoint border(middle, 4); // the face's border
    EXPECT_FALSE(near(pixel(tile, border), theme::kAccent));
    tile->setSelected(true);
    EXPECT_TRUE(near(pixel(tile, border), theme::kAccent));
    // Selecting colours the border alone; the ring outside it stays free to show the focus.
    EXPECT_FALSE(near(pixel(tile, ring), theme::kAccent));

    // Tab from the field brings the ring; a click's focus does not.
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(tile->hasFocus());
    EXPECT_TRUE(near(pixel(tile, ring), theme::kAccent));
    QSignalSpy clicks(tile, &QAbstractButton::clicked);
    QTest::keyClick(tile, Qt::Key_Enter);
    EXPECT_EQ(clicks.count(), 1);
    // Moves the focus off the tile, so that if the click brings it back, it does so with the mouse
    // as the reason.
    field->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(tile, Qt::LeftButton);
    // Enter gave the first click and the mouse the second.
    EXPECT_EQ(clicks.count(), 2);
    // The click may leave the focus on the field, and then there is no mouse focus to check.
    if (tile->hasFocus())
        EXPECT_FALSE(near(pixel(tile, ring), theme::kAccent));

    tile->setEnabled(false);
    EXPECT_LT(tile->inkColor().alphaF(), 0.5);
}

TEST(TextBox, TabMovesOnAndItAsksForItsTallestHeight)
{
    Window window;
    auto* before = new QLineEdit;
    auto* box = new TextBox(nullptr, 12, 6, 6);
    auto* after = new QLineEdit;
    // The list's type is spelled out because the three pointers differ in type and none could be
    // deduced. Adding them in this order also sets the Tab order.
    for (QWidget* widget : std::initializer_list<QWidget*>{before, box, after})
        window.row->addWidget(widget);
    window.show();

    box->setPlainText(QStringLiteral("um"));
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    box->setFocus(Qt::OtherFocusReason);
    // Shift+Tab arrives in Qt as its own key, Backtab, with Shift held.
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_EQ(box->toPlainText(), "um") << "no tab typed";

    // The smaller count sets the minimum height and the larger one the size hint.
    box->setVisibleLines(3, 6);
    EXPECT_EQ(box->sizeHint().height(), box->heightForLines(6));
    EXPECT_EQ(box->minimumHeight(), box->heightForLines(3));
    // Three more lines must add at least three line spacings: with a spacing of 17, the difference
    // has to exceed 50, so 51 passes.
    EXPECT_GT(box->heightForLines(6) - box->heightForLines(3), 3 * QFontMetrics(box->font()).lineSpacing() - 1);
}
