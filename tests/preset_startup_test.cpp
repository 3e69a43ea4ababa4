/*
 * Starts the real editor page over temporary folders and checks what happens to the stored presets
 * on a first start, on a restart and with older or unreadable data. A test either lets the page
 * write its store or fills the store beforehand, then starts the page and waits for the library to
 * settle. Because the page loads and saves in the background, stored values are checked through a
 * separate PreferenceStore once the pending writes are done.
 */
#include "editor/editing_document.h"
#include "screens/editor/home_page.h"
#include "screens/editor/home_page_settings_part.h"
#include "screens/editor/presets/home_page_preset_actions_part.h"
#include "screens/editor/presets/home_page_presets_menu_part.h"
#include "screens/editor/presets/preset_card.h"
#include "screens/editor/presets/preset_create_page.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"
#include "services/settings_service.h"
#include "services/wake_lock.h"
#include "ui/bottom_sheet.h"

#include "support/fake_window_manager.h"
#include "support/test_support.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

// Answers success without asking the system for anything, so the page can run where no wake lock
// is to be had.
class NoWakeLock : public WakeLock {
public:
    Status acquire() override { return Status::success(); }
    Status release() override { return Status::success(); }
    bool isHeld() const override { return false; }
};

// Editor pages started and restarted over the same temporary folders.
class PresetStartup : public ::testing::Test {
protected:
    QTemporaryDir folders;
    testsupport::FakeWindowManager windowManager;
    NoWakeLock wakeLock;
    std::unique_ptr<MyHomePage> page;

    QString preferences() const { return folders.filePath(QStringLiteral("prefs")); }

    MyHomePage& start()
    {
        // The old page has to go before the new one is built. Assigning the new page alone would
        // construct it first, with two pages open on the same folders for a while.
        page.reset();
        // Takes plain pointers to the fixture's members. The page is declared last there, so it is
        // destroyed before the window manager and the wake lock it points to.
        HomePageEnvironment e;
        e.preferencesFolder = preferences();
        e.documentsFolder = folders.filePath(QStringLiteral("docs"));
        e.windowManager = &windowManager;
        e.wakeLock = &wakeLock;
        page = std::make_unique<MyHomePage>(std::nullopt, nullptr, e);
        page->resize(1000, 700);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }
    // Refers into the running page's library, so the reference does not outlive the next start()
    // or a reset of the page.
    const std::vector<PresetItem>& presets() { return page->presetLibrary().presets(); }
    std::optional<bool> storedBool(const QString& key)
    {
        PreferenceStore store(preferences());
        EXPECT_TRUE(store.open().ok());
        return store.readBool(key).value;
    }
    // Writes straight to the store of a page that is not running.
    void storeString(const char* key, const QString& value)
    {
        PreferenceStore store(preferences());
        ASSERT_TRUE(store.open().ok());
        ASSERT_TRUE(store.writeString(QString::fromLatin1(key), value).ok());
    }
};

TEST_F(PresetStartup, TemplatesAppearOnFirstStartAndUserPresetsSurviveARestart)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return presets().size() == 15; }));
    EXPECT_EQ(presets()[0].name, QStringLiteral("TEMPLATE • Chroma Green • Básico (5 pontos)"));
    // The flag is written in the background; without this wait the second connection could read
    // the store too early.
    page->settings().service().waitForWrites();
    EXPECT_EQ(storedBool(prefkeys::officialTrackingTemplatesAdded.key()), true);

    PresetCreatePage* create = page->presetActions().createPreset();
    ASSERT_NE(create, nullptr);
    create->saveButton()->click();
    ASSERT_EQ(presets().size(), 16u);

    start();
    ASSERT_TRUE(waitUntil([&] { return presets().size() == 16; }));
    // A count of 16 may be reached before a late regeneration of the templates adds to it, so the
    // page gets a little longer.
    QTest::qWait(50);
    EXPECT_EQ(presets().size(), 16u); // nothing regenerated
    EXPECT_EQ(presets()[15].name, QStringLiteral("Dia 1 • Cena 1"));

    page->openMenu(Menu::presets);
    BottomSheet* sheet = page->presetsMenu().sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(page->presetsMenu().userCards().size(), 1u);
    // The carousel starts with Chroma Green whatever the list's order.
    const auto cards = page->presetsMenu().templateCards();
    ASSERT_EQ(cards.size(), 15u);
    EXPECT_EQ(presets()[size_t(cards[0]->presetIndex())].name,
              QStringLiteral("TEMPLATE • Chroma Green • Bordas + centro (9 pontos)"));
}

TEST_F(PresetStartup, AStoredListThatCannotBeReadIsNeverOverwritten)
{
    // Valid JSON whose name is a number: the text parses, but the element is no usable preset.
    const QString unreadable = QStringLiteral("[{\"name\": 5}]");
    storeString("presets", unreadable);
    start();
    // A fixed wait, because the expected result is that nothing appears and there is no change to
    // wait for.
    QTest::qWait(300);
    EXPECT_TRUE(presets().empty());
    // Opened before the page closes but read afterwards, so whatever closing writes is included in
    // the check.
    PreferenceStore store(preferences());
    ASSERT_TRUE(store.open().ok());
    page.reset(); // closing saves the scene, never the preset list
    EXPECT_EQ(store.readString(QStringLiteral("presets")).value, unreadable);
    EXPECT_FALSE(store.contains(prefkeys::officialTrackingTemplatesAdded.key()));
}

TEST_F(PresetStartup, OlderPresetsGetTheirPreviewAfterStartUp)
{
    storeString("presets",
                QStringLiteral("[{\"name\": \"Dia 1 • Velho\", \"shapesJson\": [{\"type\": 0, \"x\": 10,"
                               " \"y\": 10, \"size\": 40, \"color\": 4294967295}]}]"));
    start();
    // The 15 templates go in front, which puts the old preset at index 15. Its preview and canvas
    // size arrive later than the list itself, so all three conditions are awaited together.
    ASSERT_TRUE(waitUntil(
        [&] { return presets().size() == 16 && presets()[15].thumbnailB64 && presets()[15].canvasWidth; }));
    EXPECT_EQ(presets()[15].name, QStringLiteral("Dia 1 • Velho"));
    EXPECT_GT(*presets()[15].canvasWidth, 1);
    page->settings().service().waitForWrites();
    PreferenceStore store(preferences());
    ASSERT_TRUE(store.open().ok());
    const auto stored = store.readString(QStringLiteral("presets"));
    ASSERT_TRUE(stored.value);
    EXPECT_TRUE(stored.value->contains(QStringLiteral("\"thumbnailB64\":\"iVBOR")));
}

} // namespace
