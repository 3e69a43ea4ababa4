/*
 * Checks that a preset exported to .qbr bytes reads back as the same scene, first through the
 * preset_qbr_export functions and then through the presets menu. The first tests encode a
 * PresetItem, decode the bytes and apply them to an empty Scene, or look at the names and sizes
 * derived on the way. The menu tests replace the save dialog with a lambda and judge an export by
 * its return value, the notices and the file on disk.
 */
#include "core/qbr_file.h"
#include "features/presets/official_templates.h"
#include "features/presets/preset_qbr_export.h"
#include "screens/editor/presets/home_page_preset_actions_part.h"
#include "screens/editor/presets/home_page_preset_preview_part.h"
#include "screens/editor/presets/home_page_presets_menu_part.h"

#include "support/fake_editor_page.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Sets a custom name and the lock besides the geometry, so a marker takes more than its position
// through the round trip. The expected shapes come from calling this again with the same
// arguments.
ShapeItem marker(double x, double y, double size, ShapeType type)
{
    ShapeItem s;
    s.type = type;
    s.position = {x, y};
    s.size = size;
    s.color = 0xFF112233u;
    s.customName = QStringLiteral("canto");
    s.isLocked = true;
    return s;
}

PresetItem sample()
{
    PresetItem p;
    p.name = QStringLiteral("Dia 4 • Entrevista");
    p.description = QStringLiteral("duas câmeras");
    p.backgroundColorValue = 0xFF2196F3u;
    p.shapesJson = {marker(10, 20, 60, ShapeType::cross).toJson(),
                    marker(800, 400, 44, ShapeType::circle).toJson()};
    // Held as Base64 text of a PNG, while an imported scene holds plain bytes; the comparison has
    // to decode this side first.
    p.backgroundImageB64 = testsupport::qtPng(testsupport::solidImage(6, 4, Qt::red)).toBase64();
    p.canvasWidth = 1280;
    p.canvasHeight = 632;
    p.showGrid = true;
    p.snapToGrid = true;
    p.gridSize = 24;
    return p;
}

TEST(PresetQbrExport, AUserPresetReadsBackAsTheSameScene)
{
    const PresetItem preset = sample();
    // The 1 by 1 size is a fallback that must not win here: the preset has a canvas of its own, so
    // the document has to say 1280.
    const auto bytes = preset_qbr_export::presetQbrDocument(preset, QSizeF(1, 1), QDateTime::currentDateTime());
    ASSERT_TRUE(bytes) << bytes.error().toStdString();
    const auto document = qbr::decodeQbrDataFromBytes(*bytes);
    ASSERT_TRUE(document);
    EXPECT_EQ((*document)["project"]["name"], "Entrevista");
    EXPECT_EQ((*document)["project"]["canvasWidth"], 1280.0);
    const qbr::ApplyOutcome outcome = qbr::applyImportedQbrData(*document, Scene{});
    ASSERT_EQ(outcome.kind, qbr::ApplyOutcome::Kind::applied);
    const Scene& scene = outcome.scene;
    EXPECT_EQ(scene.backgroundColor, 0xFF2196F3u);
    EXPECT_EQ(scene.shapes, (std::vector<ShapeItem>{marker(10, 20, 60, ShapeType::cross),
                                                    marker(800, 400, 44, ShapeType::circle)}));
    EXPECT_TRUE(scene.showGrid && scene.snapToGrid);
    EXPECT_EQ(scene.gridSize, 24);
    EXPECT_EQ(scene.backgroundImageBytes, QByteArray::fromBase64(*preset.backgroundImageB64));
}

TEST(PresetQbrExport, TemplatesAreRebuiltAndBadMarkersAreReported)
{
    // Built for 800 by 600 but exported for 1920 by 1080. The expected shapes are those laid out
    // from the template's name at the new size, not the ones stored in the preset.
    const PresetItem tmpl = official_templates::buildAll(QSizeF(800, 600))[2];
    const auto scene = preset_qbr_export::presetScene(tmpl, QSizeF(1920, 1080));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->shapes, official_templates::buildFromName(tmpl.name, QSizeF(1920, 1080)));
    EXPECT_EQ(preset_qbr_export::presetCanvasSize(tmpl, QSizeF(1920, 1080)), QSizeF(1920, 1080));

    PresetItem broken = sample();
    // Comes after two good markers, so the error must count from one and name shape 3; one bad
    // marker fails the whole export.
    broken.shapesJson.push_back(Json{{"type", 1}});
    const auto failed = preset_qbr_export::presetQbrDocument(broken, QSizeF(1, 1), QDateTime::currentDateTime());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().startsWith(QStringLiteral("forma 3")));
}

TEST(PresetQbrExport, FileNamesAndShortNames)
{
    PresetItem p;
    // Outer spaces go and each of / : * ? becomes an underscore, while the bullet and inner spaces
    // stay. The short name, the part after the bullet, keeps its characters.
    p.name = QStringLiteral(" Dia 1 • a/b:c*? ");
    EXPECT_EQ(preset_qbr_export::suggestedFileName(p), QStringLiteral("Dia 1 • a_b_c__.qbr"));
    EXPECT_EQ(preset_qbr_export::presetShortName(p), QStringLiteral("a/b:c*?"));
    p.name = QStringLiteral("Solta");
    EXPECT_EQ(preset_qbr_export::presetShortName(p), QStringLiteral("Solta"));
    p.name = QStringLiteral("  ");
    EXPECT_EQ(preset_qbr_export::suggestedFileName(p), QStringLiteral("preset.qbr"));
}

// ---- from the card's options

class PresetExportMenu : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testsupport::FakeEditorPage host;
    // The three parts must be declared in this order: actions takes preview, and menu takes both.
    HomePagePresetPreviewPart preview{host.context(), host, host};
    HomePagePresetActionsPart actions{host.context(), host, host, preview};
    HomePagePresetsMenuPart menu{host.context(), host, host.library, host, actions, preview};
    QString asked;

    void SetUp() override
    {
        host.widget.resize(1280, 720);
        host.widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.widget));
        host.library.setPresets({sample()});
    }
};

TEST_F(PresetExportMenu, WritesTheChosenFileAndReportsIt)
{
    // Chosen without an extension; the export adds .qbr, and that is the name opened below.
    const QString target = dir.filePath(QStringLiteral("saida"));
    menu.setSaveDialog([&](QWidget*, const QString&, const QString& suggested, const QString&) {
        asked = suggested;
        return SavePathChoice::success(target);
    });
    ASSERT_TRUE(menu.exportPreset(0));
    EXPECT_EQ(asked, QStringLiteral("Dia 4 • Entrevista.qbr"));
    QFile file(target + QStringLiteral(".qbr"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(qbr::decodeQbrDataFromBytes(file.readAll()));
    ASSERT_FALSE(host.notices.isEmpty());
    EXPECT_TRUE(host.notices.first().startsWith(QStringLiteral("Arquivo salvo: ")));
}

TEST_F(PresetExportMenu, CancellingOrAFailedWriteWritesNothing)
{
    // Success without a path stands for a cancel, while a failure carries an error text; each has
    // its own notice.
    menu.setSaveDialog([](QWidget*, const QString&, const QString&, const QString&) {
        return SavePathChoice::success(std::nullopt);
    });
    EXPECT_FALSE(menu.exportPreset(0));
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Salvamento cancelado")});

    host.notices.clear();
    menu.setSaveDialog([](QWidget*, const QString&, const QString&, const QString&) {
        return SavePathChoice::failure(QStringLiteral("portal de arquivos indisponível"));
    });
    EXPECT_FALSE(menu.exportPreset(0));
    EXPECT_EQ(host.notices, QStringList{QStringLiteral("Erro ao exportar .qbr: portal de arquivos indisponível")})
        << "a failure is not a cancel";

    host.notices.clear();
    // A folder already sits at the chosen path, so it cannot be opened as a file to write. The
    // name has its .qbr already; adding another would lead to a free path and a successful export.
    const QString folder = dir.filePath(QStringLiteral("pasta.qbr"));
    ASSERT_TRUE(QDir().mkpath(folder));
    menu.setSaveDialog(
        [&](QWidget*, const QString&, const QString&, const QString&) { return SavePathChoice::success(folder); });
    EXPECT_FALSE(menu.exportPreset(0));
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices.first().startsWith(QStringLiteral("Erro ao exportar .qbr: ")));
    EXPECT_FALSE(menu.exportPreset(3));
}

} // namespace
