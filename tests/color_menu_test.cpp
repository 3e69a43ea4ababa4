/*
 * Opens the background colour dialog on a fake editor page and works it as a user would, through
 * its hex field, palette, picker and buttons. The tests follow two colours: the pending one, which
 * the field, preview and picker share, and the document's, which may change only when the dialog
 * is applied. Each fixture test starts with the dialog already open; reopening it means storing
 * the new pointer in the fixture. The last tests check size limits and the picker widget without a
 * dialog.
 */
#include "editor/editing_document.h"
#include "screens/editor/menus/home_page_color_menu_part.h"
#include "support/document_setup.h"
#include "ui/color_picker.h"
#include "ui/dialog_frame.h"

#include "support/fake_editor_page.h"
#include "support/test_support.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Shows the page and opens the dialog before each test. Widgets are looked up by object name on
// every call, not cached, because several tests close the dialog and open another.
class ColorMenu : public ::testing::Test {
protected:
    explicit ColorMenu(QSize size = {1280, 900}) : pageSize(size) {}

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so tests may use the dialog
        // without checking it again.
        ASSERT_TRUE(host.showPage(pageSize));
        dialog = part.openColorMenu();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
    }

    EditingDocument& doc() { return host.doc; }
    QLineEdit* hex() { return dialog->findChild<QLineEdit*>("hexField"); }
    QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(name); }
    ColorPicker* picker() { return dialog->findChild<ColorPicker*>("colorPicker"); }
    std::vector<QAbstractButton*> swatches()
    {
        // Tests address swatches by index, so they rely on findChildren() returning them in
        // palette order.
        const auto list = dialog->findChildren<QAbstractButton*>("paletteSwatch");
        return {list.begin(), list.end()};
    }
    // The pending colour as the preview swatch paints it.
    uint32_t previewed()
    {
        // Unlike the painted pixel, this property keeps the alpha, so a translucent pending colour
        // can be told from an opaque one.
        return dialog->findChild<QWidget*>("colorPreview")->property("argb").value<uint32_t>();
    }
    QRgb previewPixel()
    {
        QWidget* preview = dialog->findChild<QWidget*>("colorPreview");
        return preview->grab().toImage().pixel(preview->width() / 2, preview->height() / 2);
    }
    void type(const QString& text)
    {
        // The selection is replaced by a single insert. Typed key by key, "1234567" would pass
        // through the valid "123456" and change the preview on the way.
        hex()->setFocus(Qt::OtherFocusReason);
        hex()->selectAll();
        // One edit, as a paste makes it.
        hex()->insert(text);
    }

    const QSize pageSize;
    // Declared before the part, which takes its context and a reference to it; members are
    // destroyed in reverse order, so the page outlives the part.
    testsupport::FakeEditorPage host;
    HomePageColorMenuPart part{host.context(), host};
    // A QPointer turns null when the dialog is deleted, which lets a test ask whether it is still
    // there.
    QPointer<DialogFrame> dialog;
};

class NarrowColorMenu : public ColorMenu {
protected:
    // A window small in both directions, so the picker has to shrink and the compact height limit
    // applies.
    NarrowColorMenu() : ColorMenu({400, 560}) {}
};

} // namespace

TEST_F(ColorMenu, OpensOnTheBackgroundAndOnlyItsButtonsCloseIt)
{
    EXPECT_EQ(hex()->text(), "#00E676");
    EXPECT_EQ(previewed(), 0xFF00E676u);
    EXPECT_EQ(previewPixel(), 0xFF00E676u);
    EXPECT_EQ(picker()->color().rgba(), 0xFF00E676u);
    EXPECT_TRUE(hex()->hasFocus());

    // Neither a tap outside nor Escape closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(hex(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isFinished());
    // While a dialog is open, a second request returns that same dialog.
    EXPECT_EQ(part.openColorMenu(), dialog.data()) << "one dialog at a time";

    QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    // The old dialog is finished, so this gives a new one.
    dialog = part.openColorMenu();
    type("FF0000");
    QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    // The typed red is gone: cancelling leaves the colour, the undo history and the unsaved flag
    // alone.
    EXPECT_EQ(doc().backgroundColor(), 0xFF00E676u);
    EXPECT_EQ(doc().history().undoCount(), 0);
    EXPECT_FALSE(doc().hasUnsavedChanges());
}

TEST_F(ColorMenu, PaletteHasTwelveSwatchesInOrder)
{
    const auto list = swatches();
    // Fatal, because the clicks below index up to 11.
    ASSERT_EQ(list.size(), 12u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->size(), QSize(40, 40));
        // Only neighbours in one row are compared, as the palette may wrap; the step is 40 of
        // width plus 10 of spacing.
        if (i > 0 && list[i]->y() == list[i - 1]->y())
            EXPECT_EQ(list[i]->x() - list[i - 1]->x(), 50) << "spacing 10";
    }
    // Black at 85 %: shown as "#000000", previewed translucent, applied opaque.
    QTest::mouseClick(list[11], Qt::LeftButton);
    EXPECT_EQ(hex()->text(), "#000000");
    EXPECT_EQ(previewed(), 0xD9000000u);
    QTest::mouseClick(list[3], Qt::LeftButton);
    EXPECT_EQ(hex()->text(), "#F44336");
    EXPECT_EQ(picker()->color().rgba(), 0xFFF44336u);
    // Back to the translucent black, so that applying starts from a pending colour with alpha.
    QTest::mouseClick(list[11], Qt::LeftButton);
    QTest::mouseClick(button("applyButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    // Applying goes by the text "#000000", which has no alpha, and so gives an opaque colour.
    EXPECT_EQ(doc().backgroundColor(), 0xFF000000u);
}

TEST_F(ColorMenu, TypingPreviewsSixOrEightDigitsOnly)
{
    // The order of the rows matters: a text without a preview leaves the colour of the row before
    // it. "ABC" therefore still expects the red of "FF0000". For "#80FF8000", 255 and 128 are
    // scaled by 128 / 255 to 0x80 and 0x40.
    struct Case {
        const char* text;
        uint32_t preview; // the pending colour afterwards
    } cases[] = {
        {"FF0000", 0xFFFF0000u},  {"#12 34", 0xFFFF0000u},    {"ABC", 0xFFFF0000u},    {"#0000ff", 0xFF0000FFu},
        {"1234567", 0xFF0000FFu}, {"#80FF8000", 0xFF804000u}, {"zz00zz", 0xFF804000u},
    };
    for (const Case& c : cases) {
        type(c.text);
        EXPECT_EQ(hex()->text(), c.text) << "the text stays as typed";
        EXPECT_EQ(previewed(), c.preview) << c.text;
    }
    // The loop reads only the property; this also checks the painted swatch and the picker.
    type("00FF00");
    EXPECT_EQ(previewPixel(), 0xFF00FF00u);
    EXPECT_EQ(picker()->color().rgba(), 0xFF00FF00u);
}

TEST_F(ColorMenu, ApplyingSetsTheColourRemovesTheImageAsOneUndoStep)
{
    testsupport::loadBackgroundBytes(doc(), testsupport::qtPng(testsupport::solidImage(4, 4, Qt::blue)));
    // Kept for comparison after the undo, since applying empties the document's own bytes.
    const QByteArray image = doc().backgroundImageBytes();
    type("FF0000");
    EXPECT_EQ(previewPixel(), 0xFFFF0000u);
    QTest::mouseClick(button("applyButton"), Qt::LeftButton);

    EXPECT_TRUE(dialog->isFinished());
    EXPECT_EQ(doc().backgroundColor(), 0xFFFF0000u);
    EXPECT_TRUE(doc().backgroundImageBytes().isEmpty());
    EXPECT_TRUE(doc().backgroundImagePath().isEmpty());
    EXPECT_TRUE(doc().hasUnsavedChanges());
    // One step in all: loading the image added none, and the colour change and image removal share
    // one.
    EXPECT_EQ(doc().history().undoCount(), 1);

    // A single undo has to bring back both the colour and the very same image bytes.
    ASSERT_TRUE(doc().undo().done);
    EXPECT_EQ(doc().backgroundColor(), 0xFF00E676u);
    EXPECT_EQ(doc().backgroundImageBytes(), image);
}

TEST_F(ColorMenu, ApplyReadsTheTextAndRefusesInvalidHex)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> applied;
    } cases[] = {
        {"#12 34", std::nullopt}, {"", std::nullopt},         {"1234567", std::nullopt},
        {"ABC", 0xFF000ABCu},     {" #00e676 ", 0xFF00E676u}, {"80FF0000", 0xFF800000u},
    };
    for (const Case& c : cases) {
        // A successful apply closes the dialog, so the next row needs a new one; after a refusal
        // the open dialog is used again, as a user correcting the text would.
        if (!dialog || dialog->isFinished())
            dialog = part.openColorMenu();
        // Each row starts from a colour that no row applies, so a result left from an earlier row
        // can't pass.
        testsupport::loadInto(doc(), [&](Scene& s) { s.backgroundColor = 0xFF123456u; });
        // Read after loading, so that only the step made by this apply is counted.
        const int steps = doc().history().undoCount();
        host.timedNotices.clear();
        type(c.text);
        // Enter in the field is "Aplicar".
        QTest::keyClick(hex(), Qt::Key_Return);
        if (!c.applied) {
            ASSERT_EQ(host.timedNotices.size(), 1u) << c.text;
            EXPECT_EQ(host.timedNotices[0].first, "Hex inválido");
            EXPECT_EQ(host.timedNotices[0].second, NoticeDuration::fourSeconds);
            EXPECT_FALSE(dialog->isFinished()) << "the text can be corrected";
            EXPECT_EQ(doc().backgroundColor(), 0xFF123456u);
            EXPECT_EQ(doc().history().undoCount(), steps);
        } else {
            EXPECT_TRUE(host.timedNotices.empty()) << c.text;
            EXPECT_TRUE(dialog->isFinished()) << c.text;
            EXPECT_EQ(doc().backgroundColor(), *c.applied) << c.text;
            EXPECT_EQ(doc().history().undoCount(), steps + 1);
        }
    }
}

TEST_F(ColorMenu, AStoredColourWithAlphaOpensAndAppliesAsTheCanvasShowsIt)
{
    // The dialog from SetUp() has to go first; while it is open, openColorMenu() would return it
    // with the old colour.
    QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    testsupport::loadInto(doc(), [&](Scene& s) { s.backgroundColor = 0x80FF0000u; });
    dialog = part.openColorMenu();
    // Over black, red at alpha 0x80 becomes 255 * 128 / 255 = 128, or 0x80.
    EXPECT_EQ(hex()->text(), "#800000");
    EXPECT_EQ(previewPixel(), 0xFF800000u);
    QTest::mouseClick(button("applyButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_EQ(doc().backgroundColor(), 0xFF800000u) << "the colour the user saw, now opaque";
}

TEST_F(ColorMenu, PickerChangesBecomeThePendingColour)
{
    ColorPicker* p = picker();
    const QRectF area = p->areaRect();
    // A drag past the top-left corner holds the point there: no saturation, full value.
    QTest::mousePress(p, Qt::LeftButton, {}, area.center().toPoint());
    QTest::mouseMove(p, area.topLeft().toPoint() - QPoint(30, 30));
    QTest::mouseRelease(p, Qt::LeftButton, {}, area.topLeft().toPoint() - QPoint(30, 30));
    // Without saturation and at full value the result is white, whatever the hue.
    EXPECT_EQ(hex()->text(), "#FFFFFF");
    EXPECT_EQ(previewed(), 0xFFFFFFFFu);
    // ... and below the bottom edge: no value.
    QTest::mousePress(p, Qt::LeftButton, {}, area.center().toPoint());
    QTest::mouseMove(p, QPoint(int(area.center().x()), int(area.bottom()) + 30));
    QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(int(area.center().x()), int(area.bottom()) + 30));
    EXPECT_EQ(hex()->text(), "#000000");
    // Arrow keys move the point; the hue slider keeps its hue through the greys.
    const double hue = p->hue();
    QTest::keyClick(p, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_NE(hex()->text(), "#000000");
    EXPECT_DOUBLE_EQ(p->hue(), hue);
    EXPECT_EQ(previewed(), p->color().rgba());
    EXPECT_EQ(doc().history().undoCount(), 0) << "nothing reaches the page before Aplicar";
}

TEST_F(NarrowColorMenu, PickerIsScaledDownAndTheDialogFitsTheWindow)
{
    ColorPicker* p = picker();
    EXPECT_LT(p->width(), 660);
    // 660 is the picker's full width, so its scale is its real width over 660.
    EXPECT_NEAR(p->scaleFactor(), p->width() / 660.0, 0.01);
    EXPECT_EQ(p->height(), p->heightForWidth(p->width()));
    // Compact window: the dialog is at most 92 % of its height.
    EXPECT_LE(dialog->panel()->height(), int(560 * 0.92));
    EXPECT_LE(dialog->panel()->width(), 400);
}

TEST(ColorMenuLayout, ContentWidthAndHeightLimits)
{
    // The width is capped at 660; below that, the window's 500 less 60 gives 440.
    EXPECT_EQ(HomePageColorMenuPart::contentWidth({1280, 800}), 660);
    EXPECT_EQ(HomePageColorMenuPart::contentWidth({500, 800}), 440);
    // A roomy window allows 84 % of its height, 840 of 1000; a compact one allows 92 %, so 552 of
    // 600 and 920 of 1000. Being small in either direction is enough to count as compact.
    EXPECT_EQ(HomePageColorMenuPart::maxDialogHeight({1280, 1000}), 840);
    EXPECT_EQ(HomePageColorMenuPart::maxDialogHeight({1280, 600}), 552) << "compact below 620 high";
    EXPECT_EQ(HomePageColorMenuPart::maxDialogHeight({400, 1000}), 920) << "compact below 420 wide";
}

TEST(ColorPickerWidget, ScalesDownNeverUp)
{
    ColorPicker picker;
    // The full size is 660 by 232. Half the width gives 116 and a quarter gives 58, while double
    // the width stays at 232.
    const std::pair<int, int> cases[] = {{660, 232}, {330, 116}, {1320, 232}, {165, 58}};
    for (auto [width, height] : cases)
        EXPECT_EQ(picker.heightForWidth(width), height) << width;
    // Twice the full size leaves the drawing at scale 1, so the area keeps its 300 by 210.
    picker.resize(1320, 464);
    EXPECT_DOUBLE_EQ(picker.scaleFactor(), 1.0);
    EXPECT_DOUBLE_EQ(picker.areaRect().width(), 300.0);
    EXPECT_DOUBLE_EQ(picker.areaRect().height(), 210.0);
    picker.resize(330, 116);
    EXPECT_DOUBLE_EQ(picker.scaleFactor(), 0.5);
    EXPECT_DOUBLE_EQ(picker.areaRect().width(), 150.0);
}

TEST(ColorPickerWidget, ReportsUserChangesOnlyAndShowsValues)
{
    ColorPicker picker;
    picker.resize(660, 232);
    picker.show();
    picker.activateWindow();
    // Key events and focus changes below depend on the window being active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    QSignalSpy spy(&picker, &ColorPicker::colorChanged);
    picker.setColor(QColor::fromRgba(0x8000E676));
    // Setting the colour from code stays silent, so a caller that mirrors a colour into the picker
    // gets no signal back.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(picker.color().rgba(), 0xFF00E676u) << "no alpha";
    EXPECT_EQ(picker.rgbText(), "0, 230, 118");
    // Hue is 60 * (2 + 118 / 230), about 151; value is 230 / 255, about 90 %. HSL lightness is
    // half of that, 45 %.
    EXPECT_EQ(picker.hsvText(), "151°, 100%, 90%");
    EXPECT_EQ(picker.hslText(), "151°, 100%, 45%");

    // A drag along the hue slider reports every step.
    const QRectF hue = picker.hueRect();
    const int y = int(hue.center().y());
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(int(hue.left()) + 2, y));
    QTest::mouseMove(&picker, QPoint(int(hue.center().x()), y));
    QTest::mouseMove(&picker, QPoint(int(hue.right()) + 40, y));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(int(hue.right()) + 40, y));
    // Fatal, because the next check reads the second signal, the one from the middle of the
    // slider: half of 360 is 180.
    ASSERT_GE(spy.count(), 3);
    EXPECT_NEAR(spy.at(1).at(0).value<QColor>().hsvHueF() * 360, 180, 2);
    // The far end must not wrap round to 0, though both ends look the same red.
    EXPECT_GT(picker.hue(), 359.0) << "held at the end of the slider";

    // Tab moves from the area to the slider; arrows then turn the hue.
    picker.clearFocus();
    picker.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(picker.focusedPart(), ColorPicker::Part::area);
    QTest::keyClick(&picker, Qt::Key_Tab);
    EXPECT_EQ(picker.focusedPart(), ColorPicker::Part::hue);
    picker.setColor(QColor::fromHsv(100, 255, 255));
    QTest::keyClick(&picker, Qt::Key_Right, Qt::ShiftModifier);
    // Shift with an arrow turns the hue by 10, from 100 to 110.
    EXPECT_NEAR(picker.hue(), 110, 0.5);
}
