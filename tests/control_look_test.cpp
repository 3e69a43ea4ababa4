// The kit's controls keep one look wherever they appear: the menu sheets'
// titles and entries, and every scroll bar of the application.

#include "dialogs/export_preview_dialog.h"
#include "editor/editing_document.h"
#include "screens/editor/export/home_page_export_part.h"
#include "screens/editor/import/home_page_import_part.h"
#include "screens/editor/menus/home_page_layers_menu_part.h"
#include "support/document_setup.h"
#include "support/fake_editor_page.h"
#include "support/fake_window_manager.h"
#include "support/test_support.h"
#include "ui/bottom_sheet.h"
#include "ui/scroll_bars.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// What a menu sheet looks like: its title's type and colour, and for each
// entry where it sits in the panel and its look.
struct SheetLook {
    // Compared in full between sheets, as one font for all titles is part of the shared look.
    QFont titleFont;
    QColor titleColor;
    // Measured from the panel's left edge, not the window's, so sheets placed differently can
    // still be compared.
    int titleX = 0;
    QList<QRect> entries;
    // Runs parallel to entries: the same index means the same button.
    QStringList entryStyles;
};

// Reads a sheet's look from its live widgets. The title is found by its exact text; if no label
// matches, the title fields keep their defaults. Entries are the push buttons with an accessible
// name, in the order findChildren() returns them, so a button without such a name is left out.
SheetLook lookOf(BottomSheet* sheet, const QString& title)
{
    // Lets pending layout and style events run first, so that positions and fonts are final when
    // read.
    QApplication::processEvents();
    SheetLook look;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->text() == title) {
            look.titleFont = label->font();
            look.titleColor = label->palette().color(QPalette::WindowText);
            look.titleX = label->mapTo(sheet->panel(), QPoint(0, 0)).x();
        }
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (!button->accessibleName().isEmpty()) {
            look.entries << QRect(button->mapTo(sheet->panel(), QPoint(0, 0)), button->size());
            look.entryStyles << button->styleSheet();
        }
    return look;
}

class ControlLook : public ::testing::Test {
protected:
    // Declared ahead of both parts, which are built with references to it; the window manager
    // likewise precedes the import part.
    testsupport::FakeEditorPage host;
    testsupport::FakeWindowManager windowManager;
    HomePageExportPart exportPart{host.context(), host, host};
    HomePageImportPart importPart{host.context(), host, host, windowManager};
};

} // namespace

TEST_F(ControlLook, ImportAndExportSheetsShareTheirTitleAndEntries)
{
    // A wide and a small window, so the looks have to agree at both sizes.
    for (const QSize size : {QSize(1280, 720), QSize(600, 500)}) {
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(host.showPage(size));
        BottomSheet* exportSheet = exportPart.openExportMenu();
        const SheetLook exported = lookOf(exportSheet, QStringLiteral("Exportar cenário"));
        exportSheet->dismiss();
        BottomSheet* importSheet = importPart.openImportMenu();
        const SheetLook imported = lookOf(importSheet, QStringLiteral("Importar"));
        EXPECT_EQ(importSheet->panel()->width(), exportSheet->panel()->width());
        importSheet->dismiss();

        EXPECT_EQ(imported.titleFont, exported.titleFont);
        EXPECT_EQ(imported.titleColor, exported.titleColor);
        EXPECT_EQ(imported.titleX, exported.titleX);
        // Both counts are fatal checks, because the loop indexes the lists. Export has one entry
        // more, so only the first two are compared.
        ASSERT_EQ(exported.entries.size(), 3);
        ASSERT_EQ(imported.entries.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(imported.entries[i].x(), exported.entries[i].x());
            EXPECT_EQ(imported.entries[i].size(), exported.entries[i].size());
            EXPECT_EQ(imported.entryStyles[i], exported.entryStyles[i]);
        }
        EXPECT_EQ(imported.entries[0].y(), exported.entries[0].y()) << "the first entry under the title alike";

        // Every sheet's title has the one look.
        HomePageLayersMenuPart layers(host.context(), host);
        BottomSheet* layersSheet = layers.openLayersMenu();
        const SheetLook layersLook = lookOf(layersSheet, QStringLiteral("Camadas"));
        // Only font and colour are compared here; the position of this title is left free.
        EXPECT_EQ(layersLook.titleFont, exported.titleFont);
        EXPECT_EQ(layersLook.titleColor, exported.titleColor);
        layersSheet->dismiss();
    }
}

TEST_F(ControlLook, EveryScrollBarHasTheKitsLook)
{
    // The scroll bars get the kit's look from the application's theme, so it has to be applied
    // before the page is shown. The cast is needed because instance() returns the base class.
    theme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    ASSERT_TRUE(host.showPage({500, 400}));
    // Thirty shapes in a window 400 high make the layers list longer than its sheet, which the
    // drag below needs.
    std::vector<ShapeItem> shapes(30);
    for (size_t i = 0; i < shapes.size(); ++i) {
        shapes[i].position = QPointF(double(i) * 12, 0);
        shapes[i].size = 30;
    }
    testsupport::loadShapes(host.doc, shapes);

    // Checks the scroll bars visible at this moment anywhere under the page. The count guards
    // against passing with nothing checked, since hidden bars are skipped.
    auto expectKitLook = [&](const char* where) {
        SCOPED_TRACE(where);
        QApplication::processEvents();
        int seen = 0;
        for (QScrollBar* bar : host.widget.findChildren<QScrollBar*>()) {
            if (!bar->isVisible())
                continue;
            ++seen;
            // A bar's thickness is its width when vertical and its height when horizontal.
            EXPECT_EQ(bar->orientation() == Qt::Vertical ? bar->width() : bar->height(), 10);
        }
        EXPECT_GT(seen, 0);
    };

    ExportPreviewDialog* dialog = exportPart.prepareAndPreviewExport(QStringLiteral("png"));
    // Moves the fake clock past the first capture delay, so the capture needs no real waiting; the
    // preview is then awaited before its scroll bars are checked.
    host.clock.advance(HomePageExportPart::kCaptureDelays[0]);
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->previewPanel()->currentIndex() == 2; }));
    expectKitLook("export dialog");
    dialog->dismiss();

    // The export dialog is dismissed first, because expectKitLook() searches the whole page and
    // would count its bars too.
    HomePageLayersMenuPart layers(host.context(), host);
    BottomSheet* sheet = layers.openLayersMenu();
    expectKitLook("layers sheet");

    // Its handle is where it is drawn: a drag moves the list along, a click
    // on the track below it pages down.
    QScrollBar* bar = nullptr;
    // Takes a visible bar that has something to scroll; if several qualify, the last one found is
    // used.
    for (QScrollBar* candidate : sheet->findChildren<QScrollBar*>())
        if (candidate->isVisible() && candidate->maximum() > 0)
            bar = candidate;
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->value(), 0);
    // At value 0 the handle starts at the top of the bar, and half the minimum length lies inside
    // it however long the list is.
    const QPoint grip(bar->width() / 2, scroll_bars::kMinHandleLength / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, grip + QPoint(0, bar->height() / 4));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(0, bar->height() / 4));
    const int dragged = bar->value();
    // Strictly between the ends: the list followed the drag and didn't jump to its end.
    EXPECT_GT(dragged, 0);
    EXPECT_LT(dragged, bar->maximum());
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 2));
    // The click 2 pixels above the bottom hits the track, so it adds one page step, capped at the
    // maximum.
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), dragged + bar->pageStep()));
    sheet->dismiss();
}
