/*
 * Drives the presets menu on a fake editor page with real Qt events and checks what the user would
 * see: the template carousel, the folder chips, the row of user cards, the preview and the card
 * options. A test fills the library with the 15 templates followed by its own presets, opens the
 * sheet and acts by mouse, wheel or keyboard. The menu redraws itself through the fake clock and
 * deferred deletions, so settle() has to run before the result is read. Widgets fetched before a
 * redraw may be gone after it and are looked up again.
 */
#include "editor/editing_document.h"
#include "features/presets/official_templates.h"
#include "features/presets/preset_helpers.h"
#include "screens/editor/presets/home_page_preset_actions_part.h"
#include "screens/editor/presets/home_page_preset_preview_part.h"
#include "screens/editor/presets/home_page_presets_menu_part.h"
#include "screens/editor/presets/preset_card.h"
#include "screens/editor/presets/preset_carousel.h"
#include "screens/editor/presets/preset_miniature.h"
#include "support/document_setup.h"
#include "ui/bottom_sheet.h"
#include "ui/clamped_text.h"
#include "ui/dialog_frame.h"
#include "ui/key_button.h"
#include "ui/pill_controls.h"

#include "support/fake_editor_page.h"
#include "support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// One shape on a 1280 by 720 canvas. Grid and snap are left at their defaults, which the preview's
// summary test reads back, for instance as a grid size of 16px.
PresetItem userPreset(const QString& name)
{
    PresetItem p;
    p.name = name;
    p.canvasWidth = 1280;
    p.canvasHeight = 720;
    ShapeItem s;
    s.position = {100, 100};
    s.size = 60;
    s.color = 0xFFFFFFFFu;
    p.shapesJson = {s.toJson()};
    return p;
}

QStringList cardNames(const HomePagePresetsMenuPart& menu, const std::vector<PresetCard*>& cards,
                      const PresetLibrary& library)
{
    QStringList out;
    // A card knows its preset by its index in the library, not by its place on the screen, so
    // names have to be looked up there. This shows the displayed order even where it differs from
    // the stored one.
    for (PresetCard* card : cards)
        out << library.presets()[size_t(card->presetIndex())].name;
    return out;
}

class PresetsMenu : public ::testing::Test {
protected:
    testsupport::FakeEditorPage host;
    // Declared in the order in which they depend on each other: actions uses preview, and menu
    // uses both.
    HomePagePresetPreviewPart preview{host.context(), host, host};
    HomePagePresetActionsPart actions{host.context(), host, host, preview};
    HomePagePresetsMenuPart menu{host.context(), host, host.library, host, actions, preview};

    void SetUp() override
    {
        host.widget.resize(1280, 720);
        host.widget.show();
        host.widget.activateWindow();
        // Keyboard focus needs an active window; being visible is not enough for the key tests.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host.widget));
        host.library.markLoaded();
        // Answers true to each save, so creating, renaming and deleting go through without a store
        // behind them.
        host.savePresetsHook = [] { return true; };
    }

    EditingDocument& doc() { return host.doc; }
    void usePresets(const QStringList& userNames)
    {
        // The templates come first, so the first name given here has index 15 and the next one 16.
        std::vector<PresetItem> list = official_templates::buildAll(QSizeF(1280, 720));
        for (const QString& name : userNames)
            list.push_back(userPreset(name));
        host.library.setPresets(list);
    }
    // Runs the menu's deferred redraws and deletions.
    void settle()
    {
        // Advancing by zero runs what is already due on the fake clock. Deferred deletions get a
        // call of their own because processEvents alone may leave them pending outside a running
        // event loop, and the old widgets would then still be found by name.
        host.clock.advance(0ms);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList chips()
    {
        // A '*' after the text marks the checked chip. Hidden chips are passed over, since one
        // that is being replaced may still be a child of the sheet.
        QStringList out;
        for (QAbstractButton* chip : menu.sheet()->findChildren<QAbstractButton*>(QStringLiteral("folderChip")))
            if (chip->isVisible())
                out << chip->text() + (chip->isChecked() ? QStringLiteral("*") : QString());
        return out;
    }
    QAbstractButton* chip(const QString& text)
    {
        // Gives null when no visible chip has exactly this text. Callers ask again after each
        // redraw instead of keeping the pointer.
        for (QAbstractButton* c : menu.sheet()->findChildren<QAbstractButton*>(QStringLiteral("folderChip")))
            if (c->isVisible() && c->text() == text)
                return c;
        return nullptr;
    }
    DialogFrame* topDialog()
    {
        // Takes the last unfinished dialog among the direct children, so the one added last wins.
        // A finished dialog can stay a child until it is deleted and must not count as open.
        DialogFrame* found = nullptr;
        for (auto* d : host.widget.findChildren<DialogFrame*>(Qt::FindDirectChildrenOnly))
            if (!d->isFinished())
                found = d;
        return found;
    }
    QPushButton* button(QWidget* in, const QString& text)
    {
        // Matches the whole text and returns the first hit, so it is to be searched within one
        // dialog and not across the window.
        for (QPushButton* b : in->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

TEST_F(PresetsMenu, TemplatesOnlyShowTheCarouselAndTheEmptyRow)
{
    usePresets({});
    BottomSheet* sheet = menu.openPresetsMenu();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(chips().isEmpty());
    auto* none = sheet->findChild<QLabel*>(QStringLiteral("noPresetsLabel"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("Nenhum preset salvo ainda."));

    const auto templates = menu.templateCards();
    // The carousel goes by colour in groups of three, so the first card of a new colour is at 0, 3
    // and 6, and the last of the 15 cards is at 14.
    ASSERT_EQ(templates.size(), 15u);
    const QStringList order = cardNames(menu, templates, host.library);
    EXPECT_EQ(order.first(), QStringLiteral("TEMPLATE • Chroma Green • Bordas + centro (9 pontos)"));
    EXPECT_EQ(order[3], QStringLiteral("TEMPLATE • Green • Bordas + centro (9 pontos)"));
    EXPECT_EQ(order[6], QStringLiteral("TEMPLATE • Orange • Bordas + centro (9 pontos)"));
    EXPECT_EQ(order.last(), QStringLiteral("TEMPLATE • Blue • Regra dos terços (4 pontos)"));
    // Header, footer and the card's line.
    EXPECT_NE(sheet->findChild<QAbstractButton*>(QStringLiteral("createPresetButton")), nullptr);
    EXPECT_EQ(sheet->findChild<QAbstractButton*>(QStringLiteral("presetsHelpButton"))->toolTip(),
              QStringLiteral("O que é?"));
    // The line is looked for among all labels of the card, by its text and not by an object name.
    bool lineShown = false;
    for (QLabel* l : templates[0]->findChildren<QLabel*>())
        lineShown = lineShown || l->text() == QStringLiteral("9 formas • Grid ON • Snap OFF");
    EXPECT_TRUE(lineShown);
}

TEST_F(PresetsMenu, CarouselArrowsFollowThePageShownAlsoWhenReopened)
{
    usePresets({});
    menu.openPresetsMenu();
    PresetCarousel* carousel = menu.carousel();
    ASSERT_NE(carousel, nullptr);
    EXPECT_EQ(carousel->previousButton()->toolTip(), QStringLiteral("Anterior"));
    EXPECT_EQ(carousel->nextButton()->toolTip(), QStringLiteral("Próximo"));
    EXPECT_FALSE(carousel->previousButton()->isEnabled());
    EXPECT_TRUE(carousel->nextButton()->isEnabled());
    // Two clicks in a row must count as two pages even if the first turn is still moving.
    carousel->nextButton()->click();
    carousel->nextButton()->click();
    EXPECT_EQ(carousel->currentPage(), 2);
    EXPECT_TRUE(carousel->previousButton()->isEnabled());
    // Page 14 is the last of 15, counted from zero, so there is no next page and that arrow must
    // be off.
    carousel->setCurrentPage(14, false);
    EXPECT_FALSE(carousel->nextButton()->isEnabled());
    EXPECT_EQ(menu.templatePage(), 14);

    // The page is remembered by the menu, not by the sheet, which is gone after this. The old
    // carousel pointer is dead as well, so the new one is asked for.
    menu.sheet()->dismiss();
    settle();
    menu.openPresetsMenu();
    EXPECT_EQ(menu.carousel()->currentPage(), 14);
    // Read straight after opening, without a wait: the carousel has to start at page 14 and not
    // slide there from the first page.
    EXPECT_DOUBLE_EQ(menu.carousel()->offset(), 14);
    EXPECT_FALSE(menu.carousel()->nextButton()->isEnabled());
    EXPECT_TRUE(menu.carousel()->previousButton()->isEnabled());
}

TEST_F(PresetsMenu, ASwipeTurnsOnePageAndIsNoClick)
{
    usePresets({});
    menu.openPresetsMenu();
    PresetCarousel* carousel = menu.carousel();
    QWidget* card = menu.templateCards()[0];
    // The press and both moves are in the card's own coordinates. Going 260 pixels to the left
    // must turn a single page, and the release on the card must not count as a click, which would
    // open the preview and set the current index.
    const QPoint start = card->rect().center();
    QTest::mousePress(card, Qt::LeftButton, {}, start);
    QTest::mouseMove(card, start - QPoint(60, 0));
    QTest::mouseMove(card, start - QPoint(260, 0));
    QTest::mouseRelease(card, Qt::LeftButton, {}, start - QPoint(260, 0));
    EXPECT_EQ(carousel->currentPage(), 1);
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_FALSE(host.library.currentIndex());
}

TEST_F(PresetsMenu, FolderChipsFilterTheUserRowByDay)
{
    usePresets(
        {QStringLiteral("Estúdio • Cena 1"), QStringLiteral("Dia 10 • Cena 1"), QStringLiteral("Dia 2 • Cena 1")});
    menu.openPresetsMenu();
    EXPECT_EQ(chips(), (QStringList{QStringLiteral("Todos*"), QStringLiteral("Dia 2"), QStringLiteral("Dia 10")}));
    EXPECT_EQ(cardNames(menu, menu.userCards(), host.library),
              (QStringList{QStringLiteral("Dia 2 • Cena 1"), QStringLiteral("Dia 10 • Cena 1"),
                           QStringLiteral("Estúdio • Cena 1")}));

    chip(QStringLiteral("Dia 10"))->click();
    EXPECT_EQ(chips(), (QStringList{QStringLiteral("Todos"), QStringLiteral("Dia 2"), QStringLiteral("Dia 10*")}));
    EXPECT_EQ(cardNames(menu, menu.userCards(), host.library), QStringList{QStringLiteral("Dia 10 • Cena 1")});
    EXPECT_EQ(host.library.selectedFolder(), QStringLiteral("Dia 10"));

    // Deleting the folder's last preset brings back "Todos".
    const int index = menu.userCards()[0]->presetIndex();
    DialogFrame* question = actions.deletePreset(index, [] {});
    // Ends the question with the value that stands for a yes, without going through its button.
    question->finish(QVariant(true));
    settle();
    EXPECT_EQ(chips(), (QStringList{QStringLiteral("Todos*"), QStringLiteral("Dia 2")}));
    EXPECT_EQ(menu.userCards().size(), 2u);
    // The chosen folder no longer exists. If the library kept it, the row would be filtered by a
    // day without presets and stay empty.
    EXPECT_FALSE(host.library.selectedFolder());
}

TEST_F(PresetsMenu, PreviewHighlightsTheCardAndFecharAppliesNothing)
{
    usePresets({QStringLiteral("Dia 1 • A")});
    menu.openPresetsMenu();
    PresetCard* card = menu.userCards()[0];
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    DialogFrame* preview = topDialog();
    ASSERT_NE(preview, nullptr);
    // The one user preset follows the 15 templates, hence index 15. Opening the preview is enough
    // to make it current.
    EXPECT_EQ(host.library.currentIndex(), 15);
    EXPECT_TRUE(menu.userCards()[0]->isHighlighted());
    EXPECT_EQ(menu.userCards()[0]->outlineColor(), QColor::fromRgba(PresetCard::kHighlight));
    // The summary's six lines.
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("summary:Formas"))->text(), QStringLiteral("1"));
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("summary:GridSize"))->text(), QStringLiteral("16px"));
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("summary:Ocultas"))->text(), QStringLiteral("0"));

    button(preview, QStringLiteral("Fechar"))->click();
    settle();
    // Leaves time for an application that would come late, since \"Aplicar\" also works with a
    // delay.
    host.clock.advance(1s);
    EXPECT_FALSE(menu.sheet() == nullptr || menu.sheet()->isFinished());
    EXPECT_TRUE(doc().shapes().empty());
    EXPECT_TRUE(menu.userCards()[0]->isHighlighted());
}

TEST_F(PresetsMenu, AplicarClosesTheSheetAndAppliesAfterTheDelay)
{
    usePresets({});
    menu.openPresetsMenu();
    PresetCard* first = menu.templateCards()[0];
    DialogFrame* preview = menu.openPreview(first->presetIndex());
    ASSERT_NE(preview, nullptr);
    EXPECT_NE(preview->findChild<QLabel*>(QStringLiteral("officialBadge")), nullptr);
    button(preview, QStringLiteral("Aplicar"))->click();
    settle();
    EXPECT_TRUE(menu.sheet() == nullptr || menu.sheet()->isFinished());
    // Stops one millisecond short of the delay and then completes it, so applying too early and
    // applying too late would both fail.
    host.clock.advance(HomePagePresetsMenuPart::kApplyDelay - 1ms);
    EXPECT_TRUE(doc().shapes().empty());
    host.clock.advance(1ms);
    // The first carousel card is the template with nine points, which gives nine shapes and its
    // green background.
    EXPECT_EQ(doc().shapeCount(), 9);
    EXPECT_EQ(doc().backgroundColor(), 0xFF00E676u);

    // Not when the page has closed meanwhile.
    testsupport::loadShapes(doc(), {});
    menu.openPresetsMenu();
    menu.openPreview(menu.templateCards()[3]->presetIndex());
    button(topDialog(), QStringLiteral("Aplicar"))->click();
    // The page closes after the click but before the delay is over, so the step already scheduled
    // has to notice this and do nothing.
    host.life.close();
    host.clock.advance(1s);
    EXPECT_TRUE(doc().shapes().empty());
}

TEST_F(PresetsMenu, CardOptionsRenameAndDeleteThenRedraw)
{
    usePresets({QStringLiteral("Dia 1 • A")});
    menu.openPresetsMenu();
    auto* options = menu.userCards()[0]->findChild<OptionsButton*>(QStringLiteral("presetOptionsButton"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->toolTip(), QStringLiteral("Opções"));
    QStringList entries;
    // The order checked here matters below, where the entries are triggered by position: 0 renames
    // and 1 deletes.
    for (QAction* a : options->menu()->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Renomear"), QStringLiteral("Excluir"),
                                    QStringLiteral("Exportar .qbr")}));

    options->menu()->actions()[0]->trigger();
    DialogFrame* edit = topDialog();
    ASSERT_NE(edit, nullptr);
    edit->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Dia 4 • B"));
    button(edit, QStringLiteral("Salvar"))->click();
    settle();
    EXPECT_EQ(cardNames(menu, menu.userCards(), host.library), QStringList{QStringLiteral("Dia 4 • B")});
    // The chip follows the new name: with no preset left in \"Dia 1\" that folder goes and \"Dia
    // 4\" takes its place.
    EXPECT_EQ(chips(), (QStringList{QStringLiteral("Todos*"), QStringLiteral("Dia 4")}));

    // Renaming has redrawn the row, so the card and its options menu are fetched again instead of
    // using the earlier pointer.
    menu.userCards()[0]
        ->findChild<OptionsButton*>(QStringLiteral("presetOptionsButton"))
        ->menu()
        ->actions()[1]
        ->trigger();
    button(topDialog(), QStringLiteral("Excluir"))->click();
    settle();
    EXPECT_TRUE(menu.userCards().empty());
    EXPECT_NE(menu.sheet()->findChild<QLabel*>(QStringLiteral("noPresetsLabel")), nullptr);
}

TEST_F(PresetsMenu, CriarPresetsAddsACardForTheNewPreset)
{
    usePresets({});
    menu.openPresetsMenu();
    menu.sheet()->findChild<QAbstractButton*>(QStringLiteral("createPresetButton"))->click();
    DialogFrame* page = topDialog();
    ASSERT_NE(page, nullptr);
    // Saved without typing anything, so the preset gets the name the page proposes. The new card
    // is highlighted at once.
    button(page, QStringLiteral("Salvar"))->click();
    settle();
    ASSERT_EQ(menu.userCards().size(), 1u);
    EXPECT_EQ(cardNames(menu, menu.userCards(), host.library), QStringList{QStringLiteral("Dia 1 • Cena 1")});
    EXPECT_TRUE(menu.userCards()[0]->isHighlighted());
}

TEST_F(PresetsMenu, UserRowCardWidthAndArrows)
{
    struct Case {
        double row;
        int width;
    };
    // Row width against card width: 700 gives 280, 300 gives 140 and 500 lies between them with
    // 214.
    for (const Case& c : {Case{700, 280}, Case{300, 140}, Case{500, 214}})
        EXPECT_EQ(HomePagePresetsMenuPart::userCardWidth(c.row), c.width) << c.row;
    // Four cards of 280 need 1120 before any spacing and do not fit into 700; two need 560 and
    // leave enough room for the gap.
    EXPECT_TRUE(HomePagePresetsMenuPart::userRowNeedsArrows(4, 280, 700));
    EXPECT_FALSE(HomePagePresetsMenuPart::userRowNeedsArrows(2, 280, 700));
    // At 16:9 a width of 181 means a height of about 102. A ratio of 0.5 still gives 102 and not
    // half of that, so a tall canvas does not become a sliver, and a very wide one is held to 120
    // on a card of 124.
    EXPECT_EQ(HomePagePresetsMenuPart::userMiniatureWidth(264, 16.0 / 9), 181);
    EXPECT_EQ(HomePagePresetsMenuPart::userMiniatureWidth(124, 3), 120);
    EXPECT_EQ(HomePagePresetsMenuPart::userMiniatureWidth(264, 0.5), 102);

    usePresets({QStringLiteral("Dia 1 • A"), QStringLiteral("Dia 1 • B")});
    menu.openPresetsMenu();
    // With two cards the arrows are not created at all, as opposed to being there but disabled.
    EXPECT_EQ(menu.sheet()->findChild<QToolButton*>(QStringLiteral("userRowNext")), nullptr);
    menu.sheet()->dismiss();
    settle();
    usePresets({QStringLiteral("Dia 1 • A"), QStringLiteral("Dia 1 • B"), QStringLiteral("Dia 1 • C"),
                QStringLiteral("Dia 1 • D"), QStringLiteral("Dia 1 • E")});
    menu.openPresetsMenu();
    auto* next = menu.sheet()->findChild<QToolButton*>(QStringLiteral("userRowNext"));
    ASSERT_NE(next, nullptr);
    // The scroll range is known once the row has been laid out; a click before that would have
    // nowhere to go.
    ASSERT_TRUE(waitUntil([&] { return menu.userRow()->horizontalScrollBar()->maximum() > 0; }));
    next->click();
    EXPECT_TRUE(waitUntil([&] {
        // The row may take a moment to arrive, and it stops at its end when less than a full step
        // is left.
        return menu.userRow()->horizontalScrollBar()->value() ==
               std::min(HomePagePresetsMenuPart::kUserRowScrollStep,
                        menu.userRow()->horizontalScrollBar()->maximum());
    }));
}

TEST_F(PresetsMenu, ResizingTheWindowLaysTheCardsOutAgain)
{
    usePresets({QStringLiteral("Dia 1 • A")});
    menu.openPresetsMenu();
    EXPECT_EQ(menu.userCards()[0]->width(), 280);
    // The page's reported window size and the widget's real size are separate in the fake page, so
    // both have to change together.
    host.window = QSizeF(500, 700);
    host.widget.resize(500, 700);
    QCoreApplication::processEvents();
    settle();
    ASSERT_EQ(menu.userCards().size(), 1u);
    // The row is narrower than the window by 40 pixels and by the vertical scroll bar, whose width
    // depends on the style and is therefore asked for.
    EXPECT_EQ(menu.userCards()[0]->width(),
              HomePagePresetsMenuPart::userCardWidth(
                  500 - 40 - QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
}

TEST_F(PresetsMenu, MiniatureBackgroundsAreDecodedAwayFromThePageAndKept)
{
    PresetItem p = userPreset(QStringLiteral("Dia 1 • Foto"));
    // Without shapes, the pixel in the middle of the view can only show the background picture.
    p.shapesJson.clear();
    p.backgroundImageB64 = testsupport::qtPng(testsupport::solidImage(64, 32, Qt::red)).toBase64();
    PresetMiniatureView* view = preview.buildPresetThumbnail(p, QSize(200, 100), 5, 18, &host.widget);
    view->show();
    // No event has been processed since the view was made, so a finished decoding could not have
    // been delivered yet. Being ready here would mean it was done on the spot.
    EXPECT_FALSE(view->isBackgroundReady());
    ASSERT_TRUE(waitUntil([&] { return view->isBackgroundReady(); }));
    EXPECT_EQ(view->grab().toImage().pixelColor(100, 50), QColor(Qt::red));
    // Another view of the same picture needs no decoding.
    PresetMiniatureView* again = preview.buildPresetThumbnail(p, QSize(100, 50), 5, 18, &host.widget);
    // Ready at once although this view is half the size, so the decoded picture is kept for the
    // image and not for one view size.
    EXPECT_TRUE(again->isBackgroundReady());
    EXPECT_FALSE(again->background().isNull());
}

TEST_F(PresetsMenu, PreviewSizesFollowTheWindow)
{
    // The content height is 72% of the window's height in whole pixels: 1080 gives 777.6, cut to
    // 777, and 300 gives 216. The narrow window leaves 20 of its 300 pixels beside the preview.
    const auto big = HomePagePresetsMenuPart::previewMetrics(QSizeF(1920, 1080));
    EXPECT_EQ(big.width, 460);
    EXPECT_EQ(big.contentHeight, 777);
    EXPECT_EQ(big.miniatureHeight, 240);
    const auto small = HomePagePresetsMenuPart::previewMetrics(QSizeF(300, 300));
    EXPECT_EQ(small.width, 280);
    EXPECT_EQ(small.contentHeight, 216);
    EXPECT_EQ(small.miniatureHeight, 150);
}

TEST_F(PresetsMenu, KeyboardMovesOpensDeletesAndCloses)
{
    usePresets({QStringLiteral("Dia 1 • A"), QStringLiteral("Dia 1 • B")});
    BottomSheet* sheet = menu.openPresetsMenu();
    auto templates = menu.templateCards();
    // Opening the sheet puts the focus on the first template card, and the keys below start from
    // there.
    ASSERT_TRUE(templates[0]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // The carousel turns along with the focus, so the focused card is the one on the page shown.
    EXPECT_EQ(menu.carousel()->currentPage(), 1);
    EXPECT_TRUE(templates[1]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(menu.carousel()->currentPage(), 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    auto users = menu.userCards();
    ASSERT_TRUE(users[0]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(users[1]->hasFocus());
    // Delete on a template card does nothing; on a user card it asks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    // The Delete key went to the second user card, which has the focus after the Right key.
    DialogFrame* question = topDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->objectName(), QStringLiteral("deletePresetDialog"));
    question->dismiss();
    settle();
    // Dismissing the question deletes nothing: 15 templates and two user presets remain.
    EXPECT_EQ(host.library.presets().size(), 17u);

    menu.userCards()[1]->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // Up leads to the template on the page shown, page 0 here, even when it starts from the second
    // user card.
    EXPECT_TRUE(menu.templateCards()[0]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    DialogFrame* preview = topDialog();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->objectName(), QStringLiteral("presetPreviewDialog"));
    // Tab goes round "Fechar" and "Aplicar".
    for (const char* expected : {"Fechar", "Aplicar", "Fechar"}) {
        // The first Tab lands on \"Fechar\", and the third comes back to it, so the focus does not
        // leave the preview for the sheet underneath.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->text(), QString::fromUtf8(expected));
    }
    // Escape closes one layer at a time: first the preview, with the sheet still open, then the
    // sheet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_FALSE(sheet->isFinished());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(menu.sheet() == nullptr || menu.sheet()->isFinished());
}

TEST_F(PresetsMenu, ALongWordInTheDescriptionWrapsInsideThePreviewAndTheCard)
{
    PresetItem p = userPreset(QStringLiteral("Dia 1 • Link"));
    // More than 300 characters without a space, so breaking between words cannot help. Such text
    // would otherwise demand its full width from the layout.
    p.description = QStringLiteral("https://example.com/") + QString(300, QLatin1Char('x'));
    std::vector<PresetItem> list = official_templates::buildAll(QSizeF(1280, 720));
    list.push_back(p);
    host.library.setPresets(list);
    menu.openPresetsMenu();
    QCoreApplication::processEvents();

    // Inside `outer`, in `outer`'s coordinates.
    const auto inside = [](QWidget* w, QWidget* outer) {
        // mapTo needs outer to be a parent of w at some level, which holds for the pairs used
        // below.
        return outer->rect().contains(QRect(w->mapTo(outer, QPoint(0, 0)), w->size()));
    };
    PresetCard* card = menu.userCards()[0];
    auto* cardText = card->findChild<ClampedText*>(QStringLiteral("presetDescription"));
    ASSERT_NE(cardText, nullptr);
    EXPECT_TRUE(inside(cardText, card));
    // The card shows two lines at most and cuts the rest with an ellipsis. The height is checked
    // too, since a label could limit its lines and still claim more room.
    EXPECT_EQ(cardText->linesForWidth(cardText->width()).size(), 2);
    EXPECT_TRUE(cardText->isElidedAt(cardText->width()));
    EXPECT_EQ(cardText->height(), 2 * QFontMetrics(cardText->font()).lineSpacing());

    DialogFrame* preview = menu.openPreview(card->presetIndex());
    ASSERT_NE(preview, nullptr);
    QCoreApplication::processEvents();
    QWidget* panel = preview->panel();
    ASSERT_TRUE(QRect(QPoint(0, 0), host.widget.size()).contains(panel->geometry()));
    auto* miniature = preview->findChild<PresetMiniatureView*>();
    ASSERT_NE(miniature, nullptr);
    EXPECT_TRUE(inside(miniature, panel));
    // The six values share the panel with the description, so a description that grew too wide
    // would push them out of it.
    for (const char* key : {"Grid", "Snap", "GridSize", "Formas", "Bloqueadas", "Ocultas"}) {
        auto* value = preview->findChild<QLabel*>(QStringLiteral("summary:") + QString::fromUtf8(key));
        ASSERT_NE(value, nullptr) << key;
        EXPECT_TRUE(inside(value, panel)) << key;
    }

    auto* about = preview->findChild<ClampedText*>(QStringLiteral("previewDescription"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(inside(about, panel));
    // The preview has room for one line more than the card, but the text is still longer than
    // that.
    EXPECT_EQ(about->linesForWidth(about->width()).size(), 3);
    EXPECT_TRUE(about->isElidedAt(about->width()));
}

// A wheel turn over `target`, delivered as the window system does: to the
// widget under the pointer, then on to its parents while it is ignored.
void turnWheel(QWidget* target, QPoint angle, Qt::KeyboardModifiers modifiers = {})
{
    // The point on the screen stays the same while the event climbs; each widget gets it in its
    // own coordinates and as a fresh event, so an earlier answer does not carry over. The climb
    // ends at the window.
    const QPoint global = target->mapToGlobal(target->rect().center());
    for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QPointF local = w->mapFromGlobal(QPointF(global));
        QWheelEvent event(local, QPointF(global), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(w, &event);
        if (event.isAccepted())
            return;
    }
}

QStringList dozenNames()
{
    QStringList names;
    // Twelve presets of a single day are too many for the width of the row, so it has something to
    // scroll.
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("Dia 1 • Cena %1").arg(i);
    return names;
}

TEST_F(PresetsMenu, UserRowScrollsByWheelShiftWheelAndDrag)
{
    usePresets(dozenNames());
    menu.openPresetsMenu();
    QScrollBar* bar = menu.userRow()->horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    PresetCard* card = menu.userCards()[1];
    // One notch of the wheel, 120 units in Qt, moves the row by one card and the gap after it.
    const int step = card->width() + HomePagePresetsMenuPart::kUserCardSpacing;

    struct Turn {
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    // The turns add up, and each expected value is the position after all turns so far. Two
    // notches back from 3 * step leave step; three more would go below zero and stop at 0.
    const Turn turns[] = {
        {{0, -120}, Qt::NoModifier, step},        // the wheel turned towards the user
        {{0, -120}, Qt::ShiftModifier, 2 * step}, // Shift with the wheel
        {{-120, 0}, Qt::NoModifier, 3 * step},    // a sideways wheel or touchpad
        {{0, 240}, Qt::NoModifier, step},         // two notches back
        {{0, 360}, Qt::NoModifier, 0},            // stops at the start
    };
    for (const Turn& turn : turns) {
        turnWheel(card, turn.angle, turn.modifiers);
        EXPECT_EQ(bar->value(), turn.expected) << turn.angle.x() << "," << turn.angle.y();
    }

    // A drag moves the row along and opens nothing. The pointer moves on the
    // screen while the card moves under it.
    const QPoint start = card->mapToGlobal(card->rect().center());
    const auto drag = [&](QEvent::Type type, int dx) {
        // The local position is worked out anew for each event, because the card has moved since
        // the last one. With fixed card coordinates the pointer would seem to travel along with
        // the row.
        const QPoint global = start - QPoint(dx, 0);
        QMouseEvent event(type, card->mapFromGlobal(global), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &event);
    };
    drag(QEvent::MouseButtonPress, 0);
    for (int dx = 20; dx <= 300; dx += 20)
        drag(QEvent::MouseMove, dx);
    drag(QEvent::MouseButtonRelease, 300);
    // The wheel turns ended at 0, so 300 means that the row follows the pointer pixel by pixel.
    EXPECT_EQ(bar->value(), 300);
    EXPECT_EQ(topDialog(), nullptr);
    EXPECT_FALSE(host.library.currentIndex());
    // A click still opens the preview.
    PresetCard* shown = menu.userCards()[3];
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->rect().center());
    ASSERT_NE(topDialog(), nullptr);
    EXPECT_EQ(host.library.currentIndex(), shown->presetIndex());
}

TEST_F(PresetsMenu, TabFollowsTheLayoutAndTheFocusIsAlwaysInViewAndShown)
{
    usePresets(dozenNames());
    BottomSheet* sheet = menu.openPresetsMenu();
    ASSERT_TRUE(waitUntil([&] { return menu.userRow()->horizontalScrollBar()->maximum() > 0; }));
    QWidget* create = sheet->findChild<QWidget*>(QStringLiteral("createPresetButton"));
    QWidget* help = sheet->findChild<QWidget*>(QStringLiteral("presetsHelpButton"));
    QWidget* close = sheet->findChild<QWidget*>(QStringLiteral("closePresetsButton"));
    ASSERT_TRUE(create && help && close);
    // What Tab visits, in the order of the layout (the carousel's arrows are
    // left out: they are disabled at either end).
    std::vector<QWidget*> expected{create, help};
    for (PresetCard* card : menu.templateCards())
        expected.push_back(card);
    for (QWidget* chip : sheet->findChildren<QWidget*>(QStringLiteral("folderChip")))
        expected.push_back(chip);
    expected.push_back(sheet->findChild<QWidget*>(QStringLiteral("userRowPrevious")));
    for (PresetCard* card : menu.userCards()) {
        expected.push_back(card);
        expected.push_back(card->findChild<QWidget*>(QStringLiteral("presetOptionsButton")));
    }
    expected.push_back(sheet->findChild<QWidget*>(QStringLiteral("userRowNext")));
    expected.push_back(close);

    QWidget* viewport = sheet->scrollArea()->viewport();
    // Besides the rectangle, w must really be inside area; mapTo would not give a usable position
    // otherwise.
    const auto within = [](QWidget* w, QWidget* area) {
        return area->isAncestorOf(w) && area->rect().contains(QRect(w->mapTo(area, QPoint(0, 0)), w->size()));
    };
    create->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited;
    QWidget* previous = nullptr;
    QImage previousFocused;
    // The limit keeps the loop from running forever if Tab never returns to the first widget, in
    // which case the comparison at the end fails.
    for (int i = 0; i < 200; ++i) {
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        if (!visited.empty() && now == visited.front())
            break;
        // The one before looks different now that it has lost the focus.
        if (previous)
            EXPECT_NE(previous->grab().toImage(), previousFocused) << previous->objectName().toStdString();
        PresetCarousel* carousel = menu.carousel();
        // The arrows are left out of the list but still go through the checks on visibility and on
        // the look of the focus.
        if (!(carousel && (now == carousel->previousButton() || now == carousel->nextButton())))
            visited.push_back(now);
        // In view: in the sheet, in the row, on the carousel's page shown.
        const auto templates = menu.templateCards();
        // A template card is in view when its page is the current one. The carousel itself then
        // has to be inside the sheet, as it is what clips the cards.
        if (const auto at = std::find(templates.begin(), templates.end(), now); at != templates.end()) {
            EXPECT_EQ(carousel->currentPage(), int(at - templates.begin()));
            EXPECT_TRUE(within(carousel, viewport)) << i;
        } else if (now == close) {
            // "Fechar" sits below the scrolling content, always in view.
            EXPECT_TRUE(testsupport::isFullyShown(close));
        } else {
            EXPECT_TRUE(within(now, viewport))
                << i << " " << now->metaObject()->className() << " " << now->objectName().toStdString();
        }
        // The row scrolls sideways inside a sheet that scrolls up and down, so a card has to be
        // visible in both.
        if (menu.userRow()->isAncestorOf(now))
            EXPECT_TRUE(within(now, menu.userRow()->viewport())) << i;
        previous = now;
        // Taken while the widget has the focus and compared on the next round, after Tab has moved
        // on. Equal pictures would mean that the focus cannot be seen.
        previousFocused = now->grab().toImage();
        QTest::keyClick(now, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(PresetsMenu, TheKeyboardKeepsItsPlaceWhenTheSheetIsRedrawn)
{
    usePresets({QStringLiteral("Dia 1 • A"), QStringLiteral("Dia 2 • B"), QStringLiteral("Dia 2 • C")});
    BottomSheet* sheet = menu.openPresetsMenu();
    const auto focusedRing = [] {
        // Cards and buttons draw their ring separately. No focus at all, or some other kind of
        // widget, counts as no ring.
        QWidget* w = QApplication::focusWidget();
        if (auto* card = qobject_cast<PresetCard*>(w))
            return card->showsFocusRing();
        auto* button = qobject_cast<KeyButton*>(w);
        return button && button->showsFocusRing();
    };

    // A chip chosen from the keyboard: the new chip has the focus.
    chip(QStringLiteral("Dia 2"))->setFocus(Qt::TabFocusReason);
    // Choosing a chip redraws the chips, so the one that had the focus may be replaced. The new
    // chip of the same name has to take over.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), chip(QStringLiteral("Dia 2")));
    EXPECT_TRUE(chip(QStringLiteral("Dia 2"))->isChecked());
    EXPECT_TRUE(focusedRing());

    // "Criar Presets" from the keyboard, saved with Enter: back on "Criar Presets".
    auto* create = sheet->findChild<QAbstractButton*>(QStringLiteral("createPresetButton"));
    create->setFocus(Qt::TabFocusReason);
    QTest::keyClick(create, Qt::Key_Return);
    DialogFrame* page = topDialog();
    ASSERT_NE(page, nullptr);
    QPushButton* save = button(page, QStringLiteral("Salvar"));
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Return);
    settle();
    // 15 templates, the three given above and the one just saved.
    EXPECT_EQ(host.library.presets().size(), 19u);
    auto* createNow = sheet->findChild<QAbstractButton*>(QStringLiteral("createPresetButton"));
    EXPECT_EQ(QApplication::focusWidget(), createNow);
    EXPECT_TRUE(focusedRing());

    // Deleting the focused card: the card now in its place has the focus.
    chip(QStringLiteral("Todos"))->click();
    settle();
    menu.userCards()[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    // The question does not open on the button that deletes; one Tab leads there and Return
    // presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    // With all folders shown there were four user cards, the new one included.
    ASSERT_EQ(menu.userCards().size(), 3u);
    EXPECT_EQ(QApplication::focusWidget(), menu.userCards()[0]);
    EXPECT_TRUE(focusedRing());
}

TEST_F(PresetsMenu, ArrowKeysHomeAndEndBringTheCardIntoView)
{
    usePresets(dozenNames());
    menu.openPresetsMenu();
    QScrollArea* row = menu.userRow();
    ASSERT_TRUE(waitUntil([&] { return row->horizontalScrollBar()->maximum() > 0; }));
    const auto cards = menu.userCards();
    cards[0]->setFocus(Qt::TabFocusReason);
    // Measured in the viewport and for the whole card, so one cut off at the edge does not count
    // as in view.
    const auto inView = [&](QWidget* card) {
        return row->viewport()->rect().contains(QRect(card->mapTo(row->viewport(), QPoint(0, 0)), card->size()));
    };
    for (size_t i = 1; i < cards.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // Stops the test at the first wrong step, because each further key press starts from the
        // card that has the focus.
        ASSERT_EQ(QApplication::focusWidget(), cards[i]);
        EXPECT_TRUE(inView(cards[i])) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), cards.front());
    EXPECT_TRUE(inView(cards.front()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), cards.back());
    EXPECT_TRUE(inView(cards.back()));
}

// Whether what is drawn on the picture's background (the colour of its top
// left pixel) is rounded: the corners of the box around it are left as
// background while the midpoints of its sides are drawn.
bool drawnRounded(const QImage& image)
{
    const QColor background = image.pixelColor(0, 0);
    // Starts as an inside-out box, so the first drawn pixel sets all four edges. If right is still
    // -1 afterwards, nothing was drawn and the answer is no.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return false;
    // Two opposite corners and the middle of the left and right sides are looked at. For a box
    // from (2, 2) to (21, 11) these are (2, 2), (21, 11), (2, 6) and (21, 6); a plain rectangle
    // fails because its corners are drawn.
    const int midY = (top + bottom) / 2;
    return image.pixelColor(left, top) == background && image.pixelColor(right, bottom) == background &&
           image.pixelColor(left, midY) != background && image.pixelColor(right, midY) != background;
}

TEST_F(PresetsMenu, ChipsCriarPresetsAndTheOptionsMenuHaveTheKitsLook)
{
    usePresets({QStringLiteral("Dia 1 • A"), QStringLiteral("Dia 2 • B")});
    BottomSheet* sheet = menu.openPresetsMenu();
    QCoreApplication::processEvents();
    const auto chipsShown = sheet->findChildren<QAbstractButton*>(QStringLiteral("folderChip"));
    ASSERT_EQ(chipsShown.size(), 3);
    for (QAbstractButton* chip : chipsShown)
        EXPECT_TRUE(drawnRounded(chip->grab().toImage())) << chip->text().toStdString();
    EXPECT_TRUE(
        drawnRounded(sheet->findChild<QAbstractButton*>(QStringLiteral("createPresetButton"))->grab().toImage()));

    // The options menu on the kit's surface, not the toolkit's plain one.
    auto* menuShown = menu.userCards()[0]->findChild<QMenu*>();
    ASSERT_NE(menuShown, nullptr);
    // popup() returns at once, while exec() would wait in a loop of its own until the menu is
    // closed.
    menuShown->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menuShown));
    const QImage picture = menuShown->grab().toImage();
    // Three pixels below the top and half way across: away from the rounded corners and above the
    // first entry, where the bare surface shows.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 3), QColor::fromRgba(PopupMenu::kSurface));
    menuShown->hide();
}

TEST_F(PresetsMenu, HelpExplainsPresets)
{
    usePresets({});
    menu.openPresetsMenu();
    menu.sheet()->findChild<QAbstractButton*>(QStringLiteral("presetsHelpButton"))->click();
    DialogFrame* help = topDialog();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->titleLabel()->text(), QStringLiteral("Para que serve Presets?"));
    EXPECT_TRUE(
        help->messageLabel()->text().contains(QStringLiteral("Salve suas modificações por dia ou por cena.")));
    button(help, QStringLiteral("Entendi"))->click();
    EXPECT_TRUE(help->isFinished());
}

} // namespace

// Stands after the unnamed namespace, but its fixture and helpers can still be used within the
// same source file.
TEST_F(PresetsMenu, FecharStaysInViewAtEveryWindowSize)
{
    usePresets(dozenNames());
    menu.openPresetsMenu();
    for (const QSize size : {QSize(1280, 720), QSize(700, 560), QSize(500, 400)}) {
        // The sizes get smaller from round to round on the same open sheet, so each one also tests
        // the relayout. Both the reported and the real size change, and the button is looked up
        // after the redraw.
        host.window = QSizeF(size);
        host.widget.resize(size);
        QCoreApplication::processEvents();
        settle();
        QWidget* close = menu.sheet()->findChild<QWidget*>(QStringLiteral("closePresetsButton"));
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(testsupport::isFullyShown(close)) << size.width() << "x" << size.height();
    }
    QWidget* close = menu.sheet()->findChild<QWidget*>(QStringLiteral("closePresetsButton"));
    // A real click at the smallest size shows that the button can be used there and is not just
    // inside the window.
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    settle();
    EXPECT_TRUE(!menu.sheet() || menu.sheet()->isFinished());
}
