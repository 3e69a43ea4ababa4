/*
 * Drives the preset actions over a fake editor page: applying, creating, editing and deleting
 * presets, generating the official templates at start-up and back-filling missing previews. An
 * action changes the page's document or its preset library, and a saved library goes through a
 * hook into a real store, from which the tests read the names back. Delayed work runs on the
 * page's fake clock, so a test advances the clock to trigger it. Create, edit and delete return
 * their open page or dialog, and the test answers it through its widgets.
 */
#include "editor/editing_document.h"
#include "features/presets/official_templates.h"
#include "features/presets/preset_helpers.h"
#include "screens/editor/home_page_settings_part.h"
#include "screens/editor/presets/home_page_preset_actions_part.h"
#include "screens/editor/presets/home_page_preset_preview_part.h"
#include "screens/editor/presets/preset_create_page.h"
#include "screens/editor/presets/preset_edit_page.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"
#include "services/scene_settings.h"
#include "services/settings_service.h"
#include "support/document_setup.h"
#include "ui/dialog_frame.h"

#include "support/fake_editor_page.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Equal arguments give equal markers, so a test can compare the document's whole list with freshly
// built ones.
ShapeItem marker(double x, double y, double size, ShapeType type = ShapeType::square)
{
    ShapeItem s;
    s.type = type;
    s.position = {x, y};
    s.size = size;
    s.color = 0xFFFF0000u;
    return s;
}

// The non-blank preview and the positive canvas size make the preset complete, so the back-fill
// has nothing to do for it. The back-fill test takes these values away one by one.
PresetItem userPreset(const QString& name, std::vector<ShapeItem> shapes = {}, double width = 1280,
                      double height = 720)
{
    PresetItem p;
    p.name = name;
    for (const ShapeItem& s : shapes)
        p.shapesJson.push_back(s.toJson());
    p.canvasWidth = width;
    p.canvasHeight = height;
    p.thumbnailB64 = QByteArray("iVBORw0KGgo=");
    p.backgroundColorValue = 0xFF101010u;
    return p;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList names(const std::vector<PresetItem>& presets)
{
    QStringList out;
    for (const PresetItem& p : presets)
        out << p.name;
    return out;
}

// The preset parts over a fake page whose preset list is written to a real
// preference store in a temporary folder.
class PresetActions : public ::testing::Test {
protected:
    // The order of these members matters. They are destroyed in reverse, so the actions go before
    // the preview part and the page they refer to, and the store closes before its folder is
    // deleted.
    QTemporaryDir dir;
    PreferenceStore store{dir.path()};
    testsupport::FakeEditorPage host;
    HomePagePresetPreviewPart preview{host.context(), host, host};
    HomePagePresetActionsPart actions{host.context(), host, host, preview};

    void SetUp() override
    {
        ASSERT_TRUE(store.open().ok());
        // The window is shown and exposed before a test starts, because the tests of focus and of
        // rendered buttons need a real visible window.
        host.widget.resize(1280, 720);
        host.widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.widget));
        // Most tests fill the library directly instead of loading it from settings, so it is
        // marked as loaded by hand.
        host.library.markLoaded();
        // Joins the fake page to the real store: when the page is asked to save its presets, the
        // library's current list is written and the result tells whether that worked.
        host.savePresetsHook = [this] { return ::savePresets(store, host.library).ok(); };
    }

    EditingDocument& doc() { return host.doc; }

    // Reads the names from the store and not from the library, which shows whether a change was
    // really saved. A key that was never written gives an empty list.
    QStringList storedNames()
    {
        const auto text = store.readString(prefkeys::presets.key());
        if (!text.value)
            return {};
        QStringList out;
        for (const Json& item : Json::parse(text.value->toStdString()))
            out << PresetItem::fromJson(item).name;
        return out;
    }

    template <typename Page> Page* openPage() { return host.widget.window()->findChild<Page*>(); }
};

// ---- applying

TEST_F(PresetActions, UserPresetIsRescaledToTheCanvasAsOneUndoStep)
{
    // This marker is loaded and not edited, so it leaves no undo step; the check at the end of the
    // test depends on that.
    testsupport::loadShapes(doc(), {marker(1, 1, 10)});
    PresetItem p = userPreset(QStringLiteral("Dia 1 • A"), {marker(640, 316, 60)}, 1280, 632);
    p.showGrid = true;
    p.snapToGrid = true;
    p.gridSize = 500; // clamped when applied
    p.backgroundImageB64 = testsupport::qtPng(testsupport::solidImage(4, 4, Qt::blue)).toBase64();
    host.library.setPresets({p});
    // Both sides are 1.5 times the preset's 1280 x 632. The marker at (640, 316) with size 60
    // therefore lands at (960, 474) with size 90.
    host.canvas = QSizeF(1920, 948);
    QSignalSpy libraryChanged(&host.library, &PresetLibrary::changed);

    ASSERT_TRUE(actions.applyPreset(0));
    EXPECT_EQ(libraryChanged.count(), 1) << "the current preset";
    ASSERT_EQ(doc().shapeCount(), 1);
    EXPECT_EQ(doc().shapeAt(0).position, QPointF(960, 474));
    EXPECT_DOUBLE_EQ(doc().shapeAt(0).size, 90);
    EXPECT_EQ(doc().backgroundColor(), 0xFF101010u);
    EXPECT_TRUE(doc().showGrid() && doc().snapToGrid());
    // The preset asks for 500 and gets the upper limit of 200.
    EXPECT_EQ(doc().gridSize(), 200);
    EXPECT_FALSE(doc().backgroundImageBytes().isEmpty());
    EXPECT_EQ(doc().backgroundImage().size(), QSize(4, 4)) << "decoded as it is applied";
    EXPECT_TRUE(doc().hasUnsavedChanges());
    EXPECT_EQ(host.library.currentIndex(), 0);

    // One undo brings back the marker and removes the photo, and nothing is left to undo: markers,
    // grid, colour and photo were a single step.
    ASSERT_TRUE(doc().undo().done);
    EXPECT_EQ(doc().shapes(), std::vector<ShapeItem>{marker(1, 1, 10)});
    EXPECT_TRUE(doc().backgroundImageBytes().isEmpty());
    EXPECT_FALSE(doc().canUndo());
}

TEST_F(PresetActions, APresetWhosePhotoCouldNotBeReadIsAppliedWithItsColourAndSaysSo)
{
    // The document starts with a photo, so the test can show that the old one does not stay behind
    // under the new preset.
    testsupport::loadBackgroundBytes(doc(), testsupport::qtPng(testsupport::solidImage(4, 4, Qt::red)));
    PresetItem p = userPreset(QStringLiteral("Dia 1 • A"), {marker(640, 316, 60)}, 1280, 632);
    // A key without image data is how a preset looks when its photo could not be read.
    p.backgroundImageKey = QStringLiteral("0123abcd");
    host.library.setPresets({p});

    ASSERT_TRUE(actions.applyPreset(0));
    EXPECT_TRUE(doc().backgroundImageBytes().isEmpty());
    EXPECT_TRUE(doc().backgroundImage().isNull());
    EXPECT_TRUE(doc().backgroundImagePath().isEmpty());
    EXPECT_EQ(doc().backgroundColor(), 0xFF101010u);
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices.first().contains(QStringLiteral("cor de fundo")));
    // Applying must not clear the key, or the preset would lose its link to the photo for good.
    EXPECT_EQ(host.library.presets()[0].backgroundImageKey, QStringLiteral("0123abcd"));
}

TEST_F(PresetActions, OutOfRangeOrUnreadablePresetsChangeNothing)
{
    PresetItem broken = userPreset(QStringLiteral("Dia 1 • A"));
    // A marker with a type but no position or size cannot be read, so the whole preset has to be
    // refused.
    broken.shapesJson = {Json{{"type", "square"}}};
    host.library.setPresets({broken});
    const quint64 before = doc().revision();
    EXPECT_FALSE(actions.applyPreset(-1));
    // The list holds one preset, so index 1 is the first one past the end.
    EXPECT_FALSE(actions.applyPreset(1));
    EXPECT_FALSE(actions.applyPreset(0));
    // An unchanged revision shows that the document was not touched at all, not even changed and
    // put back.
    EXPECT_EQ(doc().revision(), before);
    EXPECT_FALSE(doc().canUndo());
}

TEST_F(PresetActions, TemplateIsRebuiltForTheCanvasAgainWhileItSettles)
{
    host.library.setPresets(official_templates::buildAll(QSizeF(1280, 720)));
    const PresetItem basic = host.library.presets()[0];
    ASSERT_TRUE(actions.applyPreset(0));
    // The expected markers are computed from the template and the present canvas, because a
    // template is laid out again and not merely scaled.
    EXPECT_EQ(doc().shapes(), preset_helpers::buildOfficialTemplateAppliedShapes(basic, host.canvas));
    EXPECT_EQ(doc().backgroundColor(), 0xFF00E676u);

    host.canvas = QSizeF(1000, 500); // the canvas settles after the first layout
    // Advancing by zero runs the refresh that is due at once. A later one follows within the next
    // 220 ms and picks up the second canvas change.
    host.clock.advance(0ms);
    EXPECT_EQ(doc().shapes(), preset_helpers::buildOfficialTemplateAppliedShapes(basic, QSizeF(1000, 500)));
    host.canvas = QSizeF(900, 450);
    host.clock.advance(220ms);
    EXPECT_EQ(doc().shapes(), preset_helpers::buildOfficialTemplateAppliedShapes(basic, QSizeF(900, 450)));
    // The refreshes are not undo steps of their own.
    ASSERT_TRUE(doc().undo().done);
    EXPECT_FALSE(doc().canUndo());
}

TEST_F(PresetActions, PendingTemplateRefreshesNeverThrowAwayLaterWork)
{
    std::vector<PresetItem> list = official_templates::buildAll(QSizeF(1280, 720));
    list.push_back(userPreset(QStringLiteral("Dia 1 • Mine"), {marker(10, 10, 40)}, 1280, 632));
    host.library.setPresets(list);
    // The official templates take the indexes 0 to 14, so the user's preset sits at 15.
    const int user = 15;

    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::function<void()> expect;
    };
    // Filled in by each case's first function and compared by its second; both capture it by
    // reference.
    std::vector<ShapeItem> expected;
    const Case cases[] = {
        {"a marker moved",
         [&] {
             doc().moveShape(0, QPointF(400, 300), doc().shapeAt(0).size);
             expected = doc().shapes();
         },
         [&] { EXPECT_EQ(doc().shapes(), expected); }},
        {"another preset applied",
         [&] {
             ASSERT_TRUE(actions.applyPreset(user));
             expected = doc().shapes();
         },
         [&] { EXPECT_EQ(doc().shapes(), expected); }},
        {"the apply undone",
         [&] {
             ASSERT_TRUE(doc().undo().done);
             expected = doc().shapes();
         },
         [&] { EXPECT_EQ(doc().shapes(), expected); }},
    };
    for (const Case& c : cases) {
        // Each case starts again from the same marker and canvas, whatever the case before it left
        // behind.
        testsupport::loadShapes(doc(), {marker(5, 5, 20)});
        host.canvas = QSizeF(1280, 632);
        ASSERT_TRUE(actions.applyPreset(2)) << c.what;
        c.meanwhile();
        // The canvas changes only after the user's action, so a refresh that still ran would
        // visibly move the markers.
        host.canvas = QSizeF(700, 300); // would give another layout
        // 300 ms is past both refresh times seen in the test above, so no refresh is still waiting
        // when the result is checked.
        host.clock.advance(300ms);
        SCOPED_TRACE(c.what);
        c.expect();
    }
}

TEST_F(PresetActions, RefreshesSkipWhileTheUiIsHiddenOrThePageClosed)
{
    host.library.setPresets(official_templates::buildAll(QSizeF(1280, 720)));
    ASSERT_TRUE(actions.applyPreset(1));
    const auto applied = doc().shapes();
    host.uiHidden = true;
    // A different canvas makes a refresh that was not skipped show up in the markers.
    host.canvas = QSizeF(600, 600);
    host.clock.advance(0ms);
    EXPECT_EQ(doc().shapes(), applied);
    // The UI is shown again before the page closes, so the closed page alone must stop the later
    // refresh.
    host.uiHidden = false;
    host.life.close();
    host.clock.advance(300ms);
    EXPECT_EQ(doc().shapes(), applied);
}

// ---- creating

TEST_F(PresetActions, CreatingSavesTheCanvasAsASortedUserPreset)
{
    // An existing preset of a later day shows that the new one is sorted in before it and not
    // appended.
    host.library.setPresets({userPreset(QStringLiteral("Dia 5 • Old"))});
    testsupport::loadShapes(doc(), {marker(100, 50, 60), marker(10, 10, 30, ShapeType::x)});
    testsupport::loadInto(doc(), [&](Scene& s) { s.backgroundColor = 0xFF2196F3u; });
    testsupport::loadInto(doc(), [&](Scene& s) { s.showGrid = true; });
    testsupport::loadInto(doc(), [&](Scene& s) { s.gridSize = 24; });
    const QByteArray image = testsupport::qtPng(testsupport::solidImage(10, 10, Qt::red));
    testsupport::loadBackgroundBytes(doc(), image);
    // Clears the unsaved mark after the set-up, so the mark checked further down can only come
    // from creating the preset.
    doc().markSaved();

    PresetCreatePage* page = actions.createPreset();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedDay(), QStringLiteral("Dia 1"));
    // The suggested number is the count of user presets plus one: one preset exists, so it is 2.
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Cena 2"));
    // A name of spaces counts as blank and falls back to the suggestion. With the chosen day in
    // front it becomes "Dia 1 • Cena 2".
    page->nameField()->setText(QStringLiteral("   "));
    page->descriptionField()->setPlainText(QStringLiteral("  Cena limpa  "));
    page->saveButton()->click();

    ASSERT_EQ(host.library.presets().size(), 2u);
    EXPECT_EQ(names(host.library.presets()),
              (QStringList{QStringLiteral("Dia 1 • Cena 2"), QStringLiteral("Dia 5 • Old")}));
    const PresetItem& made = host.library.presets()[0];
    EXPECT_EQ(made.description, QStringLiteral("Cena limpa"));
    EXPECT_EQ(made.backgroundColorValue, 0xFF2196F3u);
    EXPECT_EQ(made.shapesJson.size(), 2u);
    // The original image bytes are kept as Base64 and not encoded again.
    EXPECT_EQ(made.backgroundImageB64, image.toBase64());
    EXPECT_TRUE(made.showGrid);
    EXPECT_EQ(made.gridSize, 24);
    EXPECT_FALSE(made.isTemplate);
    EXPECT_EQ(made.canvasWidth, host.canvas.width());
    EXPECT_EQ(made.canvasHeight, host.canvas.height());
    ASSERT_TRUE(made.thumbnailB64);
    // The preview is 520 wide and keeps the canvas's proportions. A canvas of 1280 x 632, for
    // example, gives 520 * 632 / 1280 = 256.75, rounded to 257.
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(*made.thumbnailB64)).size(), QSize(520, 257));
    // The index is that of the new preset after sorting, and its day becomes the selected folder.
    EXPECT_EQ(host.library.currentIndex(), 0);
    EXPECT_EQ(host.library.selectedFolder(), QStringLiteral("Dia 1"));
    // Creating a preset also counts as a change to the document, with an undo step, although the
    // markers stay the same.
    EXPECT_TRUE(doc().hasUnsavedChanges());
    EXPECT_TRUE(doc().canUndo());
    EXPECT_EQ(storedNames(), names(host.library.presets()));

    // The next one defaults to the folder chosen last.
    PresetCreatePage* next = actions.createPreset();
    EXPECT_EQ(next->selectedDay(), QStringLiteral("Dia 1"));
    EXPECT_EQ(next->nameField()->text(), QStringLiteral("Cena 3"));
    int done = 0;
    next->dismiss();
    // The callback runs on cancelling too, so a caller that waits for the page to finish is not
    // left hanging.
    PresetCreatePage* cancelled = actions.createPreset([&] { ++done; });
    cancelled->cancelButton()->click();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(host.library.presets().size(), 2u);
}

TEST_F(PresetActions, CancellingTheCreatePageChangesNothing)
{
    PresetCreatePage* page = actions.createPreset();
    ASSERT_NE(page, nullptr);
    // Closing by the window's button is treated like cancelling: no preset, no undo step and no
    // save.
    page->closeButton()->click();
    EXPECT_TRUE(host.library.presets().empty());
    EXPECT_FALSE(doc().canUndo());
    EXPECT_EQ(host.presetSaves, 0);
}

TEST_F(PresetActions, TheHundredthUserPresetIsTheLast)
{
    // The 15 templates are in the list to show that they do not count towards the limit: 114
    // entries hold only 99 user presets.
    std::vector<PresetItem> list = official_templates::buildAll(QSizeF(1280, 720));
    for (int i = 0; i < 99; ++i)
        list.push_back(userPreset(QStringLiteral("Dia 1 • %1").arg(i)));
    host.library.setPresets(list);
    PresetCreatePage* page = actions.createPreset();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Cena 100"));
    page->saveButton()->click();
    EXPECT_EQ(preset_helpers::countUserPresets(host.library.presets()), 100);
    // Reaching exactly 100 is allowed without a notice; only the next attempt is refused.
    EXPECT_TRUE(host.notices.isEmpty());

    int done = 0;
    // At the limit no page opens, so a null result is normal here and callers must allow for it.
    // The callback still runs.
    EXPECT_EQ(actions.createPreset([&] { ++done; }), nullptr);
    EXPECT_EQ(host.notices,
              QStringList{QStringLiteral(
                  "Limite de 100 presets salvos atingido. Exclua um preset antigo para criar outro.")});
    EXPECT_EQ(done, 1);
}

// ---- editing and deleting

TEST_F(PresetActions, EditingTrimsKeepsABlankNameAndResorts)
{
    PresetItem described = userPreset(QStringLiteral("Dia 2 • B"));
    described.description = QStringLiteral("old");
    host.library.setPresets({userPreset(QStringLiteral("Dia 1 • A")), described});

    PresetEditPage* page = actions.renamePreset(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Dia 2 • B"));
    EXPECT_EQ(page->descriptionField()->toPlainText(), QStringLiteral("old"));
    // Editing shows the whole name, day included, so changing the day here moves the preset. Once
    // trimmed, "Dia 0 • B" sorts to the front.
    page->nameField()->setText(QStringLiteral("  Dia 0 • B  "));
    page->descriptionField()->setPlainText(QStringLiteral("   "));
    page->saveButton()->click();
    EXPECT_EQ(names(host.library.presets()),
              (QStringList{QStringLiteral("Dia 0 • B"), QStringLiteral("Dia 1 • A")}));
    // A description of spaces is removed altogether and not stored as an empty text.
    EXPECT_FALSE(host.library.presets()[0].description);
    // The current index points at the edited preset in its new place, 0 instead of 1.
    EXPECT_EQ(host.library.currentIndex(), 0);
    EXPECT_EQ(storedNames(), names(host.library.presets()));

    // Index 1 is now "Dia 1 • A", since the edit above changed the order. Its cleared name is
    // ignored and the old one kept.
    PresetEditPage* blank = actions.renamePreset(1);
    blank->nameField()->clear();
    blank->saveButton()->click();
    EXPECT_EQ(host.library.presets()[1].name, QStringLiteral("Dia 1 • A"));
    // The list has two presets, so index 2 is out of range and no page opens.
    EXPECT_EQ(actions.renamePreset(2), nullptr);
}

TEST_F(PresetActions, DeletingAsksFirstAndKeepsTheCurrentIndexInTheList)
{
    host.library.setPresets({userPreset(QStringLiteral("Dia 1 • A")), userPreset(QStringLiteral("Dia 1 • B"))});
    // The last preset is the current one, so deleting it would leave the index past the end if it
    // were not corrected.
    host.library.setCurrentIndex(1);

    DialogFrame* no = actions.deletePreset(1);
    ASSERT_NE(no, nullptr);
    // The message is rich text, so it is turned into plain text before the comparison.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(no->messageLabel()->text()).toPlainText(),
              QStringLiteral("Excluir \"Dia 1 • B\"?"));
    no->dismiss();
    EXPECT_EQ(host.library.presets().size(), 2u);

    int done = 0;
    DialogFrame* yes = actions.deletePreset(1, [&] { ++done; });
    for (QPushButton* button : yes->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Excluir"))
            button->click();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(names(host.library.presets()), QStringList{QStringLiteral("Dia 1 • A")});
    EXPECT_EQ(host.library.currentIndex(), 0); // was beyond the end
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Preset excluído")});
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Dia 1 • A")});

    // Answers the question directly with true, without looking for the button.
    actions.deletePreset(0)->finish(QVariant(true));
    EXPECT_TRUE(host.library.presets().empty());
    // With no presets left there is no current index at all, rather than 0.
    EXPECT_FALSE(host.library.currentIndex());
}

TEST_F(PresetActions, EnterInTheDeleteQuestionKeepsThePreset)
{
    host.library.setPresets({userPreset(QStringLiteral("Dia 1 • A"))});
    // Qt reports the main key and the one on the number pad as different keys, so both are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        DialogFrame* question = actions.deletePreset(0);
        ASSERT_NE(question, nullptr);
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        // The safe answer has the focus, and shows it.
        EXPECT_EQ(focused->text(), QStringLiteral("Cancelar"));
        // The button is drawn with and without focus; if the two pictures were the same, the user
        // could not see which answer Enter would choose.
        const QImage withFocus = focused->grab().toImage();
        focused->clearFocus();
        EXPECT_NE(focused->grab().toImage(), withFocus);
        // Puts back the focus that was taken away for the picture, so the key press meets the
        // dialog as the user would.
        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, key);
        EXPECT_TRUE(question->isFinished());
        EXPECT_EQ(host.library.presets().size(), 1u);
        EXPECT_TRUE(host.notices.isEmpty());
    }

    // Deleting is one Tab away, on purpose.
    DialogFrame* question = actions.deletePreset(0);
    // Leaves the default answer for the other one by keyboard alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* remove = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Excluir"));
    // Tab goes round the two answers only.
    QTest::keyClick(remove, Qt::Key_Tab);
    EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(), QStringLiteral("Cancelar"));
    // Going backwards from the first answer must wrap to the last, so the focus stays inside the
    // dialog in both directions.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), remove);
    QTest::keyClick(remove, Qt::Key_Return);
    EXPECT_TRUE(question->isFinished());
    EXPECT_TRUE(host.library.presets().empty());
}

// ---- official templates at start-up

// The settings of the fake page, loaded from the fixture's store as the page
// loads them; the templates check reads the flag they loaded.
class TemplatesAtStartUp : public PresetActions {
protected:
    // The service works on the same folder as the fixture's store, so what it writes can be read
    // through that store.
    SettingsService service{dir.path(), dir.filePath(QStringLiteral("docs"))};
    HomePageSettingsPart settings{host.context(), host.keepOn, host.library, service};

    // Loads the settings (a list already in the library stays when none is
    // stored) and runs the check; the writes it asks for are done on return.
    bool ensure()
    {
        // Loads once only, so a test may load the settings itself before calling this. The
        // failed-save test does so before it locks the store.
        if (!settings.hasLoaded())
            settings.loadConfig();
        const bool generated = actions.ensureOfficialTrackingTemplates(settings);
        // The writes are not finished when the check returns, so reading the store without this
        // wait could find the old content.
        service.waitForWrites();
        return generated;
    }
};

TEST_F(TemplatesAtStartUp, FirstStartGeneratesTheFifteenTemplatesAndWritesTheFlag)
{
    ASSERT_TRUE(ensure());
    ASSERT_EQ(host.library.presets().size(), 15u);
    EXPECT_EQ(host.library.presets()[0].name, QStringLiteral("TEMPLATE • Chroma Green • Básico (5 pontos)"));
    EXPECT_EQ(storedNames().size(), 15);
    // The flag is written along with the list, and the next start relies on both.
    EXPECT_EQ(store.readBool(prefkeys::officialTrackingTemplatesAdded.key()).value, true);

    // Flag set and templates there: nothing happens at the next start.
    SettingsService again(dir.path(), dir.filePath(QStringLiteral("docs")));
    // A new service and a new settings part over the same folder play the part of the next start.
    HomePageSettingsPart restarted(host.context(), host.keepOn, host.library, again);
    restarted.loadConfig();
    EXPECT_FALSE(actions.ensureOfficialTrackingTemplates(restarted));
    EXPECT_EQ(host.library.presets().size(), 15u);
}

TEST_F(TemplatesAtStartUp, TemplatesGoInFrontOfTheUsersPresets)
{
    // The flag says that the templates were added, yet the list has none. They must be generated
    // again, so the flag alone does not decide.
    ASSERT_TRUE(store.writeBool(prefkeys::officialTrackingTemplatesAdded.key(), true).ok());
    // The name begins like a template's, but the preset is the user's and must stay among the
    // user's presets.
    PresetItem lookalike = userPreset(QStringLiteral("TEMPLATE • mine"));
    host.library.setPresets(
        {userPreset(QStringLiteral("Dia 2 • B")), lookalike, userPreset(QStringLiteral("Dia 1 • A"))});
    ASSERT_TRUE(ensure());
    ASSERT_EQ(host.library.presets().size(), 18u);
    // The first 15 are the templates. The three user presets follow in the order they had, without
    // being sorted.
    EXPECT_EQ(names({host.library.presets().begin() + 15, host.library.presets().end()}),
              (QStringList{QStringLiteral("Dia 2 • B"), QStringLiteral("TEMPLATE • mine"),
                           QStringLiteral("Dia 1 • A")}));
}

TEST_F(TemplatesAtStartUp, NeverGeneratesOverAStoredListThatWasNotRead)
{
    // The name is a number where a text is expected, which makes the stored list unreadable.
    ASSERT_TRUE(store.writeString(prefkeys::presets.key(), QStringLiteral("[{\"name\": 5}]")).ok());
    // A page whose load finds the list unreadable: its library is never
    // loaded.
    testsupport::FakeEditorPage unread;
    HomePagePresetPreviewPart unreadPreview{unread.context(), unread, unread};
    // A second page is needed because the fixture has already marked its own library as loaded.
    HomePagePresetActionsPart unreadActions{unread.context(), unread, unread, unreadPreview};
    HomePageSettingsPart unreadSettings{unread.context(), unread.keepOn, unread.library, service};
    unreadSettings.loadConfig();
    EXPECT_FALSE(unread.library.isLoaded());
    EXPECT_FALSE(unreadActions.ensureOfficialTrackingTemplates(unreadSettings));
    service.waitForWrites();
    EXPECT_TRUE(unread.library.presets().empty());
    // The unreadable text must stay exactly as it was: writing the templates over it would destroy
    // presets that might still be recovered.
    EXPECT_EQ(store.readString(prefkeys::presets.key()).value, QStringLiteral("[{\"name\": 5}]"));
    EXPECT_FALSE(store.contains(prefkeys::officialTrackingTemplatesAdded.key()));
}

TEST_F(TemplatesAtStartUp, AFailedSaveLeavesTheFlagUnwrittenAndSaysWhy)
{
    // Loaded before the lock is taken, so only the save runs into it.
    settings.loadConfig();
    // Another connection holds the store's write lock until the save has
    // given up.
    ASSERT_TRUE(store
                    .inTransaction([&]() -> Status {
                        // Still true although nothing can be saved: the result tells that
                        // templates were generated in the library. The wait inside ensure() lasts
                        // until the write has failed, while the lock is still held.
                        EXPECT_TRUE(ensure());
                        return Status::success();
                    })
                    .ok());
    EXPECT_EQ(host.library.presets().size(), 15u);
    // With the flag unwritten and no list stored, the next start generates the templates again.
    EXPECT_FALSE(store.contains(prefkeys::officialTrackingTemplatesAdded.key()));
    EXPECT_FALSE(store.contains(prefkeys::presets.key()));
    // The failure is reported back through the event loop, so the notice may come only after
    // ensure() has returned.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !host.notices.isEmpty(); }));
    EXPECT_TRUE(host.notices.last().startsWith(QStringLiteral("Erro ao salvar: ")))
        << host.notices.last().toStdString();
}

// ---- back-fill

TEST_F(PresetActions, BackfillFillsMissingPreviewsOneAtATimeAndKeepsEditsMadeMeanwhile)
{
    PresetItem a = userPreset(QStringLiteral("Dia 1 • A"), {marker(10, 10, 40)});
    // The three presets each lack something else: A has no preview, B has no canvas width and C
    // has a preview of spaces only.
    a.thumbnailB64.reset();
    PresetItem b = userPreset(QStringLiteral("Dia 1 • B"));
    b.canvasWidth = 0;
    PresetItem c = userPreset(QStringLiteral("Dia 1 • C"));
    c.thumbnailB64 = QByteArray("  ");
    std::vector<PresetItem> list = official_templates::buildAll(QSizeF(1280, 720));
    list.insert(list.end(), {a, b, c});
    host.library.setPresets(list);

    ASSERT_TRUE(preview.backfillUserPresetPreviewDataIfNeeded());
    EXPECT_FALSE(preview.backfillUserPresetPreviewDataIfNeeded()); // one at a time
    EXPECT_TRUE(preview.isBackfilling());
    EXPECT_TRUE(host.library.presets() == list); // nothing changes until it has finished
    // Meanwhile the user renames C.
    std::vector<PresetItem> edited = host.library.presets();
    // C is at index 15 + 2 = 17. The back-fill works from the list as it was at the start and must
    // notice that this entry has changed since.
    edited[17].name = QStringLiteral("Dia 1 • C2");
    host.library.setPresets(edited);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !preview.isBackfilling(); }));

    const auto& now = host.library.presets();
    ASSERT_EQ(now.size(), 18u);
    EXPECT_TRUE(now[15].thumbnailB64 && !now[15].thumbnailB64->isEmpty());
    // A had a canvas size, so only its preview is added. B had none and takes the page's present
    // canvas width.
    EXPECT_EQ(now[15].canvasWidth, 1280);
    EXPECT_EQ(now[16].canvasWidth, host.canvas.width());
    EXPECT_NE(now[16].thumbnailB64, b.thumbnailB64); // rendered afresh
    EXPECT_EQ(now[17], edited[17]);                  // the rename stands
    // The templates come through the back-fill exactly as they went in.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(now[size_t(i)], list[size_t(i)]);
    // The finished result is saved, and the stored list contains the new name of C.
    EXPECT_EQ(storedNames(), names(now));
    EXPECT_FALSE(preset_preview::needsPreviewBackfill(now[15]) || preset_preview::needsPreviewBackfill(now[16]));
    EXPECT_TRUE(preset_preview::needsPreviewBackfill(now[17])); // left for the next start
}

} // namespace
