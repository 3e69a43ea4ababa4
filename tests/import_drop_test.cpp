// Imports through the editor page itself: the import menu it opens, files
// dropped on it, and the project given on the command line after the stored
// settings have loaded.

#include "core/qbr_file.h"
#include "editor/editing_document.h"
#include "screens/editor/home_page.h"
#include "screens/editor/home_page_settings_part.h"
#include "screens/editor/import/home_page_import_part.h"
#include "services/preference_store.h"
#include "services/wake_lock.h"
#include "support/document_setup.h"
#include "support/fake_window_manager.h"
#include "support/test_support.h"
#include "ui/bottom_sheet.h"
#include "ui/dialog_frame.h"
#include "ui/notices.h"

#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

// Opens a real MyHomePage on folders inside a temporary directory, sends it the events a user
// would cause, and checks its document, its notice and what reached the preference folder.
// PageImport owns the fakes and folders the page works with: open() builds and activates a page,
// and drop() pairs a drag-enter with a drop and waits for the import to report its end. An import
// may outlast the event that started it, so tests wait for a signal or a condition before they
// look at the result.
class NoWakeLock : public WakeLock {
public:
    Status acquire() override { return Status::success(); }
    Status release() override { return Status::success(); }
    bool isHeld() const override { return false; }
};

ShapeItem marker(double x, double y, uint32_t color)
{
    ShapeItem s;
    s.position = {x, y};
    s.size = 60;
    s.color = color;
    return s;
}

Scene projectScene()
{
    Scene scene;
    scene.backgroundColor = 0xFFFFEB3B;
    scene.shapes = {marker(50, 60, 0xFF000000), marker(200, 60, 0xFF000000), marker(350, 60, 0xFF000000)};
    return scene;
}

// The empty argument stands where the background image bytes go: the project carries none, so an
// import of it has to clear an earlier background.
QByteArray projectBytes(const Scene& scene)
{
    return qbr::serializeDocument(
        qbr::buildDocument(scene, "cena", QSizeF(1000, 600), {}, QDateTime::currentDateTime()));
}

class PageImport : public ::testing::Test {
protected:
    // Both folders lie in the fixture's temporary directory, so pages opened one after the other
    // in a test share their stored settings, and each test starts without any.
    HomePageEnvironment environment()
    {
        HomePageEnvironment e;
        e.preferencesFolder = folders.filePath("prefs");
        e.documentsFolder = folders.filePath("docs");
        e.windowManager = &windowManager;
        e.wakeLock = &wakeLock;
        return e;
    }

    MyHomePage& open(std::optional<QString> initialPath = std::nullopt)
    {
        // The new page is constructed before the assignment destroys the previous one. A test that
        // needs the first page gone before the second loads its settings has to reset `page`
        // itself.
        page = std::make_unique<MyHomePage>(std::move(initialPath), nullptr, environment());
        page->resize(1000, 700);
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
        QCoreApplication::processEvents();
        return *page;
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folders.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Drags `urls` over the page; true when the page would take them.
    bool dragEnter(const QList<QUrl>& urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Starts the event as refused, so that isAccepted() below is true only when a handler took
        // the drag.
        enter.ignore();
        QCoreApplication::sendEvent(page.get(), &enter);
        return enter.isAccepted();
    }

    // Drags `path` over the page and drops it there, as a file manager does;
    // waits until its import has ended.
    bool drop(const QString& path)
    {
        if (!dragEnter({QUrl::fromLocalFile(path)}))
            return false;
        // The spy is in place before the event is sent, so an import that ends inside sendEvent()
        // is counted too.
        QSignalSpy finished(&page->importPart(), &HomePageImportPart::importFinished);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDropEvent event(QPointF(500, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QCoreApplication::sendEvent(page.get(), &event);
        // A refused drop returns false at once instead of waiting ten seconds for a signal that
        // will not come.
        return event.isAccepted() && waitUntil([&] { return finished.count() == 1; }, 10000);
    }

    QString notice() { return NoticeHost::of(page.get())->currentText(); }

    QTemporaryDir folders;
    testsupport::FakeWindowManager windowManager;
    NoWakeLock wakeLock;
    // Declared last and so destroyed first, while the window manager and wake lock it was given by
    // address still exist.
    std::unique_ptr<MyHomePage> page;
};

} // namespace

TEST_F(PageImport, TheFunctionsMenusImportTileOpensTheImportMenu)
{
    open();
    page->openMenu(Menu::import);
    QCoreApplication::processEvents();
    BottomSheet* sheet = nullptr;
    // A sheet that has finished can still be a child of the window, so only an unfinished one
    // counts as the open menu.
    for (BottomSheet* s : page->window()->findChildren<BottomSheet*>())
        if (!s->isFinished())
            sheet = s;
    ASSERT_TRUE(sheet);
    QStringList entries;
    for (QPushButton* b : sheet->findChildren<QPushButton*>())
        entries << b->accessibleName();
    EXPECT_EQ(entries, QStringList({"Importar imagem", "Importar projeto .qbr"}));
}

TEST_F(PageImport, DroppedImagesAndProjectsAreImported)
{
    open();
    testsupport::loadShapes(page->document(), {marker(10, 10, 0xFFFFFFFF)});

    const QString image = file("fundo.JPG", [] {
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        // A one-colour picture compresses to very little; the trailing zeros bring the file to
        // 6000 bytes, above the import's minimum size.
        return testsupport::qtPng(picture).leftJustified(6000, '\0');
    }());
    const QString project = file("cena.qbr", projectBytes(projectScene()));

    // Only local project files and accepted images are taken.
    EXPECT_TRUE(dragEnter({QUrl::fromLocalFile(image)}));
    EXPECT_TRUE(dragEnter({QUrl::fromLocalFile(project)}));
    EXPECT_FALSE(dragEnter({QUrl::fromLocalFile(folders.filePath("notas.txt"))}));
    EXPECT_FALSE(dragEnter({QUrl("https://example.com/cena.qbr")}));
    EXPECT_FALSE(dragEnter({}));

    ASSERT_TRUE(drop(image));
    EXPECT_EQ(notice(), "Imagem importada com sucesso");
    EXPECT_FALSE(page->document().backgroundImageBytes().isEmpty());
    EXPECT_EQ(page->document().shapeCount(), 1);

    ASSERT_TRUE(drop(project));
    EXPECT_EQ(page->document().shapes(), projectScene().shapes);
    EXPECT_EQ(page->document().backgroundColor(), 0xFFFFEB3Bu);
    EXPECT_TRUE(page->document().backgroundImageBytes().isEmpty()) << "the project had no background image";
    EXPECT_FALSE(page->document().hasUnsavedChanges()) << "a project import saves the settings";

    // Each drop was one undo step.
    ASSERT_TRUE(page->document().undo().done);
    // Undoing the project must lead back to the state just after the image drop: one marker and
    // the image as background. A project import recorded in several steps would leave a mixture
    // here.
    EXPECT_EQ(page->document().shapeCount(), 1);
    EXPECT_FALSE(page->document().backgroundImageBytes().isEmpty());
}

TEST_F(PageImport, StartUpProjectIsAskedAboutAfterTheStoredSceneAndReplacesIt)
{
    // A stored scene from an earlier run.
    open();
    testsupport::loadShapes(page->document(), {marker(10, 10, 0xFFFFFFFF)});
    testsupport::loadInto(page->document(), [&](Scene& s) { s.backgroundColor = 0xFF2196F3; });
    // Writes the blue one-marker scene to the preference folder; the page is then destroyed, so
    // the next one can know that scene only from the store.
    page->saveOnClose();
    page.reset();

    const QString project = file("Estúdio.qbr", projectBytes(projectScene()));
    // The argument has leading blanks and quotes around a path with an accented letter. The file
    // is found only if the blanks and quotes are removed and the accent is kept.
    open("  \"" + project + "\"");
    EXPECT_EQ(page->document().backgroundColor(), 0xFF2196F3u) << "the stored scene comes first";
    DialogFrame* question = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            question = page->importPart().receivedQuestion();
            return question && question->isVisible();
        },
        5000));
    EXPECT_EQ(question->titleLabel()->text(), "Importar projeto recebido?");
    QPushButton* importButton = nullptr;
    for (QPushButton* b : question->findChildren<QPushButton*>())
        if (b->text() == "Importar")
            importButton = b;
    ASSERT_TRUE(importButton);
    QTest::mouseClick(importButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->document().shapeCount() == 3; }));
    EXPECT_EQ(page->document().backgroundColor(), 0xFFFFEB3Bu);

    // The import saved it: the store holds the imported scene, not the earlier one.
    PreferenceStore store(folders.filePath("prefs"));
    ASSERT_TRUE(store.open().ok());
    // The colour is stored as a positive 64-bit number: 0xFFFFEB3B is 4294961979, which a signed
    // 32-bit value could not hold.
    EXPECT_EQ(store.readInt("backgroundColor").value, qint64(0xFFFFEB3B));
    const std::optional<QString> shapes = store.readString("shapes").value;
    ASSERT_TRUE(shapes);
    // Each stored marker has one "type" key, so three matches mean the project's three markers
    // replaced the single earlier one.
    EXPECT_EQ(shapes->count("\"type\""), 3) << shapes->toStdString();
}

TEST_F(PageImport, CancelledStartUpProjectLeavesTheStoredSceneAlone)
{
    const QString project = file("cena.qbr", projectBytes(projectScene()));
    open(project);
    testsupport::loadInto(page->document(), [&](Scene& s) { s.backgroundColor = 0xFF2196F3; });
    // Puts a known colour in the store while the project is still unanswered; cancelling must
    // leave exactly this value there.
    page->saveConfig();
    DialogFrame* question = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            question = page->importPart().receivedQuestion();
            return question && question->isVisible();
        },
        5000));
    QTest::keyClick(question, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !page->importPart().receivedQuestion(); }));
    EXPECT_EQ(page->document().shapeCount(), 0);
    PreferenceStore store(folders.filePath("prefs"));
    ASSERT_TRUE(store.open().ok());
    EXPECT_EQ(store.readInt("backgroundColor").value, qint64(0xFF2196F3));
}
