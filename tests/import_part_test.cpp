// The import part over a fake page: the import menu, image and project
// imports with every refusal, the command-line path and paths handed over by
// later starts.

#include "core/native_file_name.h"
#include "core/qbr_file.h"
#include "editor/editing_document.h"
#include "screens/editor/import/home_page_import_part.h"
#include "services/qbr_path_channel.h"
#include "support/document_setup.h"
#include "support/fake_editor_page.h"
#include "support/fake_window_manager.h"
#include "support/test_support.h"
#include "ui/bottom_sheet.h"
#include "ui/dialog_frame.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// Builds images and projects on both sides of the import's limits, hands them to a
// HomePageImportPart and compares the notices, the document and the requests recorded by the fake
// page. ImportPart starts from a scene with two markers, answers the file dialog from `chosen`,
// and uses runImport() to wait for the end of an import; expectUnchanged() then compares against
// the revision noted in SetUp(). ReceivedFiles adds a path channel and moves the fake page's clock
// by hand, so the part's waits pass only when a test advances it.
const QString kImported = QStringLiteral("Imagem importada com sucesso");

// An encoded image of the given size and format.
QByteArray encoded(QSize size, const char* format, QColor color = QColor(30, 120, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// A PNG of exactly `total` bytes: a small picture padded with a text chunk.
QByteArray pngOfExactSize(QSize size, qsizetype total)
{
    QByteArray png = encoded(size, "png");
    // The closing IEND chunk is 12 bytes long: length, type and checksum of 4 bytes each, with no
    // data. The text chunk has to go in front of it, because nothing may follow IEND inside a PNG.
    const qsizetype iend = png.size() - 12;
    // What is left for the new chunk's data once its own 12 bytes of length, type and checksum are
    // taken off. With a picture of 100 bytes and a total of 6000 this is 5888, and 100 + 12 + 5888
    // is 6000 again.
    const qsizetype padding = total - png.size() - 12;
    EXPECT_GE(padding, 0);
    QByteArray chunk;
    const quint32 length = quint32(padding);
    chunk.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    // The keyword "Comment" and its zero separator use 8 of the padding bytes, hence the filler of
    // `padding - 8`. The four type bytes are not part of the length written above.
    QByteArray body = QByteArray("tEXt") + QByteArray("Comment") + '\0' + QByteArray(padding - 8, 'x');
    chunk += body;
    // A PNG checksum covers the chunk's type and data but not its length field, which is why the
    // body is built separately.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    chunk.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    png.insert(iend, chunk);
    EXPECT_EQ(png.size(), total);
    return png;
}

// A PNG whose header claims `side` x `side` pixels (with a correct checksum).
QByteArray pngClaiming(quint32 side)
{
    QByteArray png = pngOfExactSize({40, 30}, 6000);
    // Width and height are big-endian numbers at offsets 16 and 20, after the 8-byte signature and
    // the header chunk's length and type. For 60000, which is 0xEA60, the bytes written are 00 00
    // EA 60. The pixel data remains that of the 40 x 30 picture.
    for (int offset : {16, 20})
        for (int i = 0; i < 4; ++i)
            png[offset + i] = char(side >> (24 - 8 * i));
    // The header checksum covers 17 bytes from offset 12: 4 of type and 13 of data. It is stored
    // right behind them at 29, and without the update the file would be refused as damaged instead
    // of for its claimed size.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

void appendBigEndian(QByteArray& out, quint32 value)
{
    // The conversion to char keeps the lowest eight bits of each shifted value, so 12000 (0x2EE0)
    // is appended as 00 00 2E E0.
    for (int shift : {24, 16, 8, 0})
        out.append(char(value >> shift));
}

// A valid grey PNG of `width` x `height` black pixels, compressed row by row
// so that the picture is never held in memory.
QByteArray blackPng(quint32 width, quint32 height)
{
    // Writes one PNG chunk: the length of the data alone, then type and data, then a checksum over
    // those two.
    auto chunk = [](QByteArray& out, const char* type, const QByteArray& data) {
        appendBigEndian(out, quint32(data.size()));
        const QByteArray body = QByteArray(type) + data;
        out += body;
        appendBigEndian(out,
                        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    };
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append(char(8)).append(char(0)).append(char(0)).append(char(0)).append(char(0)); // 8-bit grey

    QByteArray pixels;
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
    QByteArray row(qsizetype(width) + 1, '\0'); // filter byte "none", then the row
    QByteArray buffer(1 << 16, '\0');
    // Runs one pass more than there are rows. The extra pass supplies no input and asks zlib to
    // finish, which writes out what it still holds and ends the stream.
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(row.data());
        stream.avail_in = last ? 0 : uInt(row.size());
        // A completely filled output buffer may mean that more output is pending, so deflate is
        // called again until it leaves some room. Stopping after one call could lose compressed
        // bytes.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            // `avail_out` is the unused part of the buffer, so the difference is what this call
            // produced.
            pixels.append(buffer.constData(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);

    // A PNG opens with this signature, and the header chunk must come first and the empty IEND
    // last.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", pixels);
    chunk(png, "IEND", {});
    return png;
}

ShapeItem marker(double x, double y, uint32_t color = 0xFFFF0000)
{
    ShapeItem s;
    s.position = {x, y};
    s.size = 50;
    s.color = color;
    return s;
}

// The scene's background bytes are passed as an argument of their own, so a scene that has an
// image gives a project file that contains it.
QByteArray projectBytes(const Scene& scene)
{
    return qbr::serializeDocument(qbr::buildDocument(scene, QStringLiteral("cena"), QSizeF(1280, 720),
                                                     scene.backgroundImageBytes, QDateTime::currentDateTime()));
}

// A scene unlike the fixture's starting one.
Scene importedScene()
{
    Scene scene;
    scene.backgroundColor = 0xFF2196F3;
    scene.shapes = {marker(10, 20, 0xFFFFFFFF)};
    scene.showGrid = true;
    scene.gridSize = 32;
    return scene;
}

class ImportPart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.widget.resize(1000, 700);
        host.widget.show();
        host.widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host.widget));
        // Stands in for the file dialog: it records what was asked for and returns `chosen` as it
        // is at that moment. A test therefore sets `chosen` before it starts an import; left
        // empty, it means the dialog was cancelled.
        part.setOpenFileDialog([this](QWidget*, const HomePageImportPart::OpenFileRequest& request) {
            requests.push_back(request);
            return chosen;
        });
        // A scene to be kept or replaced.
        testsupport::loadShapes(host.doc, {marker(100, 100), marker(300, 200)});
        testsupport::loadInto(host.doc, [&](Scene& s) { s.backgroundColor = 0xFF00E676; });
        // Noted after the scene is loaded, because loading changes the document as well and
        // expectUnchanged() needs the revision the test itself starts from.
        startRevision = host.doc.revision();
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Runs an import from the menu's paths and waits until it has ended.
    void runImport(const std::function<void()>& start)
    {
        // The spy exists before `start` runs, so an import refused straight away, inside the call,
        // is counted as well.
        QSignalSpy finished(&part, &HomePageImportPart::importFinished);
        start();
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));
        // Delivers events that are still queued, so that a second end signal for the same import
        // would show in the count below.
        QCoreApplication::processEvents();
        EXPECT_EQ(finished.count(), 1);
    }

    // Holds only as long as the test has made no change of its own and no import has succeeded,
    // since it compares with the state left by SetUp(). The revision also reveals a change that
    // was made and then taken back.
    void expectUnchanged()
    {
        EXPECT_EQ(host.doc.revision(), startRevision);
        EXPECT_EQ(host.doc.shapeCount(), 2);
        EXPECT_TRUE(host.doc.backgroundImageBytes().isEmpty());
        EXPECT_FALSE(host.doc.canUndo());
        EXPECT_FALSE(host.requests.contains("saveConfig"));
    }

    QTemporaryDir dir;
    testsupport::FakeEditorPage host;
    testsupport::FakeWindowManager windowManager;
    // Built from `host` and `windowManager`, so it must stay below them: members are constructed
    // in the order of declaration and destroyed in reverse.
    HomePageImportPart part{host.context(), host, host, windowManager};
    std::vector<HomePageImportPart::OpenFileRequest> requests;
    QString chosen;
    quint64 startRevision = 0;
};

// Finds a menu entry by its accessible name, as the visible title is in a label of its own.
// Returns null when no entry has that name.
QPushButton* entryOf(QWidget* sheet, const QString& title)
{
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->accessibleName() == title)
            return button;
    return nullptr;
}

} // namespace

// --- The menu ----------------------------------------------------------------------

TEST_F(ImportPart, MenuEntriesCloseTheSheetAndAskForTheirKindOfFile)
{
    BottomSheet* sheet = part.openImportMenu();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(part.openImportMenu(), sheet) << "one menu at a time";
    QStringList texts;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        texts << label->text();
    for (const char* expected : {"Importar", "Importar imagem", "PNG / JPG / JPEG / WEBP", "Importar projeto .qbr",
                                 "Projeto nativo do Quellbrix"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // The sheet keeps to 760 wide on a wide window.
    EXPECT_EQ(sheet->panel()->width(), 760);

    QPointer<BottomSheet> watched(sheet);
    QTest::mouseClick(entryOf(sheet, "Importar imagem"), Qt::LeftButton);
    EXPECT_TRUE(sheet->isFinished()) << "the sheet closes before the dialog opens";
    EXPECT_TRUE(requests.empty()) << "the action starts from the event loop";
    // `watched` turns null when the sheet is deleted. Waiting for that as well as for the request
    // makes sure the next openImportMenu() cannot hand back the old sheet.
    ASSERT_TRUE(waitUntil([&] { return requests.size() == 1 && !watched; }));
    EXPECT_EQ(requests[0].extensions, QStringList({"png", "jpg", "jpeg", "webp"}));

    sheet = part.openImportMenu();
    QTest::mouseClick(entryOf(sheet, "Importar projeto .qbr"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return requests.size() == 2; }));
    EXPECT_TRUE(requests[1].extensions.isEmpty()) << "any file may be chosen";

    // Both dialogs were cancelled: nothing happened.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.notices.isEmpty());
    expectUnchanged();
}

// --- Images ------------------------------------------------------------------------

TEST_F(ImportPart, AcceptedImagesBecomeTheBackgroundAsOneUndoStep)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first two files lie exactly on the smallest and largest accepted size, so both limits
    // are inclusive. The others are filled up to 6000 bytes to get past the minimum, and 2 x 2
    // shows how small the picture itself may be.
    const Case cases[] = {
        {"exato_minimo.png", pngOfExactSize({40, 30}, HomePageImportPart::kMinImportImageBytes)},
        {"exato_maximo.png", pngOfExactSize({40, 30}, HomePageImportPart::kMaxImportImageBytes)},
        {"FOTO.JPG", encoded({400, 300}, "jpeg").leftJustified(6000, '\0')},
        // The content decides the format, not the extension.
        {"na_verdade_jpeg.png", encoded({400, 300}, "jpeg").leftJustified(6000, '\0')},
        {"dois.png", pngOfExactSize({2, 2}, 6000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::loadBackgroundBytes(host.doc, encoded({8, 8}, "png")); // the previous background
        // (loading dropped the history)
        host.doc.markSaved();
        host.notices.clear();
        const QByteArray previous = host.doc.backgroundImageBytes();
        chosen = file(c.name, c.bytes);

        runImport([&] { part.importImage(); });
        EXPECT_EQ(host.notices, QStringList{kImported});
        // The document keeps the file's bytes exactly, padding included; an import that encoded
        // the picture again would fail here.
        EXPECT_EQ(host.doc.backgroundImageBytes(), c.bytes);
        EXPECT_FALSE(host.doc.backgroundImage().isNull());
        EXPECT_TRUE(host.doc.hasUnsavedChanges());
        EXPECT_EQ(host.doc.shapeCount(), 2) << "markers stay";
        EXPECT_FALSE(host.requests.contains("saveConfig")) << "the settings are saved later";

        ASSERT_TRUE(host.doc.undo().done);
        EXPECT_EQ(host.doc.backgroundImageBytes(), previous) << "one undo brings the old background back";
        // Loading the previous background emptied the history, so nothing may be left after one
        // undo if the import was a single step.
        EXPECT_FALSE(host.doc.canUndo());
    }
}

TEST_F(ImportPart, WebpImagesAreAccepted)
{
    // WEBP support comes with a separate Qt image plugin, and without it the test could not even
    // produce its file.
    if (!QImageWriter::supportedImageFormats().contains("webp"))
        GTEST_SKIP() << "no WEBP plugin";
    const QByteArray webp = encoded({300, 200}, "webp").leftJustified(6000, '\0');
    chosen = file("fundo.webp", webp);
    runImport([&] { part.importImage(); });
    EXPECT_EQ(host.notices, QStringList{kImported});
    EXPECT_EQ(host.doc.backgroundImageBytes(), webp);
}

TEST_F(ImportPart, RefusedImagesLeaveTheSceneAlone)
{
    // A sparse file far beyond the limit, a pipe nobody writes to and an
    // endless device must all be refused at once, without reading them whole.
    const QString huge = dir.filePath("enorme.png");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing the file writes no data, so it costs hardly any disk space. The `ll` makes the
        // product 64-bit: 4294967296 does not fit an int.
        ASSERT_TRUE(f.resize(4ll * 1024 * 1024 * 1024));
    }
    const QString pipe = dir.filePath("cano.png");
    // An ordinary open of a pipe for reading blocks until somebody opens it for writing. As nobody
    // does, an import that tried would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.jpg");
    // The link has an accepted extension, but reading it yields zeros without end, so a loop that
    // reads up to the end of the file would not stop.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));

    struct Case {
        QString path;
        QString notice;
    };
    // Several cases also fix the order of the checks. The first two hold a valid picture, so the
    // name alone refuses them. The pipe and the device have no useful size, yet are reported as
    // invalid and not as too small, so the kind of file is judged before its length. 12000 x 12000
    // is 144000000 pixels, just over the limit of 134217728.
    const Case cases[] = {
        {file("notas.txt", pngOfExactSize({40, 30}, 6000)),
         "Tipo de arquivo não permitido. Use PNG/JPG/JPEG/WEBP"},
        {file("sem_extensao", pngOfExactSize({40, 30}, 6000)),
         "Tipo de arquivo não permitido. Use PNG/JPG/JPEG/WEBP"},
        {file("curta.png", pngOfExactSize({40, 30}, HomePageImportPart::kMinImportImageBytes - 1)),
         "Imagem muito pequena"},
        {file("vazia.png", {}), "Imagem muito pequena"},
        {file("grande.png", pngOfExactSize({40, 30}, HomePageImportPart::kMaxImportImageBytes + 1)),
         "Imagem muito grande (máx 8 MB)"},
        {huge, "Imagem muito grande (máx 8 MB)"},
        {file("lixo.webp", QByteArray(9000, '\x5a')), "Arquivo inválido ou formato de imagem não suportado"},
        // A valid picture with more pixels than the decoder takes (446 KB on
        // disk), and a header that claims far more.
        {file("imensa.png", blackPng(12000, 12000)),
         "Imagem muito grande em pixels: 12000 x 12000 (máx 134 megapixels)"},
        {file("gigante.png", pngClaiming(60000)),
         "Imagem muito grande em pixels: 60000 x 60000 (máx 134 megapixels)"},
        {pipe, "Arquivo inválido ou formato de imagem não suportado"},
        {zero, "Arquivo inválido ou formato de imagem não suportado"},
        {file("um_pixel.png", pngOfExactSize({1, 1}, 6000)), "Imagem inválida ou muito pequena"},
        {file("linha.png", pngOfExactSize({300, 1}, 6000)), "Imagem inválida ou muito pequena"},
        {dir.filePath("sumiu.png"), "Falha ao importar: arquivo não encontrado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        host.notices.clear();
        chosen = c.path;
        QElapsedTimer timer;
        timer.start();
        runImport([&] { part.importImage(); });
        // Much tighter than the ten seconds runImport() allows, so reading a huge file to its end
        // fails the test even if the notice is right. The files were made before the timer
        // started.
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(host.notices, QStringList{c.notice});
        expectUnchanged();
    }
}

TEST_F(ImportPart, ImageBytesAreCheckedInTheirOrder)
{
    // Too small wins over undecodable; too large over undecodable.
    runImport([&] { part.handleImportedBytes(QByteArray(100, 'x'), "x.png"); });
    runImport(
        [&] { part.handleImportedBytes(QByteArray(HomePageImportPart::kMaxImportImageBytes + 1, 'x'), "x.png"); });
    // The notices of both runs add up in order. Neither input is an image, so checking the content
    // before the size would have given another text.
    EXPECT_EQ(host.notices, QStringList({"Imagem muito pequena", "Imagem muito grande (máx 8 MB)"}));
    expectUnchanged();
}

TEST(ImportPixelLimit, CountsEveryPixelWithoutOverflow)
{
    // 11585 squared is 134212225, below 2^27 = 134217728, while 11586 squared is 134235396. 60000
    // squared is 3600000000, which in signed 32-bit arithmetic would wrap to a negative number and
    // pass as small. The last case is a default QSize, -1 x -1, which does not exceed the limit.
    struct Case {
        QSize size;
        bool exceeds;
    };
    // The limit is 2^27 pixels; 11585 x 11585 is the largest square within it.
    for (const Case& c : {Case{{11585, 11585}, false}, Case{{11586, 11586}, true}, Case{{1 << 27, 1}, false},
                          Case{{(1 << 27) + 1, 1}, true}, Case{{60000, 60000}, true}, Case{{}, false}})
        EXPECT_EQ(exceedsImportPixelLimit(c.size), c.exceeds) << c.size.width() << " x " << c.size.height();
}

// --- Project files from the menu ---------------------------------------------------

TEST_F(ImportPart, ProjectFromTheMenuReplacesTheSceneAndSavesIt)
{
    Scene scene = importedScene();
    scene.backgroundImageBytes = encoded({16, 16}, "png");
    // Selects the second marker. The imported scene has only one, so a selection that survived the
    // import would point past its end.
    host.doc.select(1);
    chosen = file("Cena.QBR", projectBytes(scene));

    runImport([&] { part.importQbr(); });
    EXPECT_EQ(host.notices, QStringList{"Projeto .qbr importado com sucesso (1 forma)"});
    // The whole list is compared, so the settings are saved exactly once and nothing else is
    // requested from the page.
    EXPECT_EQ(host.requests, QStringList{"saveConfig"});
    EXPECT_EQ(host.doc.shapes(), scene.shapes);
    EXPECT_EQ(host.doc.backgroundColor(), 0xFF2196F3u);
    EXPECT_TRUE(host.doc.showGrid());
    EXPECT_EQ(host.doc.gridSize(), 32.0);
    EXPECT_EQ(host.doc.backgroundImageBytes(), scene.backgroundImageBytes);
    EXPECT_FALSE(host.doc.selectedIndex());

    // Markers and background colour return together, and no further undo remains: the import
    // replaced the whole scene in one step.
    ASSERT_TRUE(host.doc.undo().done);
    EXPECT_EQ(host.doc.shapeCount(), 2) << "one undo brings the old markers back";
    EXPECT_EQ(host.doc.backgroundColor(), 0xFF00E676u);
    EXPECT_FALSE(host.doc.canUndo());
}

// A valid project of `count` markers.
static QByteArray projectWithMarkers(int count)
{
    QByteArray text = R"({"meta":{"format":"qbr"},"shapes":[)";
    for (int i = 0; i < count; ++i)
        text += (i ? "," : "") + QByteArray(R"({"type":0,"x":1,"y":1,"size":40,"color":1})");
    return text + "]}";
}

TEST_F(ImportPart, RefusedProjectsLeaveTheSceneAlone)
{
    const QString huge = dir.filePath("enorme.qbr");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit is enough to be refused.
        ASSERT_TRUE(f.resize(HomePageImportPart::kMaxProjectBytes + 1));
    }
    const QString pipe = dir.filePath("cano.qbr");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.qbr");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString locked = file("trancado.qbr", projectBytes(importedScene()));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Permission bits do not stop root, so the case is added further down only if the file really
    // cannot be opened.
    const bool canReadLocked = QFile(locked).open(QIODevice::ReadOnly); // true when run as root

    Json badMarker = Json::parse(projectBytes(importedScene()).toStdString());
    // Everything else in the document stays valid, so it passes as a project and fails only when
    // its marker is read.
    badMarker["shapes"][0]["type"] = 9;

    struct Case {
        QString path;
        QString notice; // a prefix for the error notices
    };
    // Each file breaks one rule: the first has valid content under a wrong extension, "QBR" shows
    // that the format name is case-sensitive, and another has a zero byte inside the key "format".
    // 2001 markers is one more than the limit.
    std::vector<Case> cases = {
        {file("cena.qbr.txt", projectBytes(importedScene())), "Selecione um arquivo .qbr válido"},
        {file("vazio.qbr", {}), "Não foi possível ler o arquivo .qbr"},
        {dir.filePath("sumiu.qbr"), "Não foi possível ler o arquivo .qbr"},
        {file("texto.qbr", "isto não é JSON"), "Arquivo .qbr inválido"},
        {file("formato.qbr", R"({"meta":{"format":"QBR"},"shapes":[]})"), "Arquivo .qbr inválido"},
        {file("sem_formas.qbr", R"({"meta":{"format":"qbr"}})"), "Arquivo .qbr inválido"},
        {file("nulo.qbr", QByteArray(R"({"meta":{"format":"qbr"},"shapes":[]})").insert(10, '\0')),
         "Arquivo .qbr inválido"},
        {huge, "Arquivo .qbr inválido"},
        {pipe, "Arquivo .qbr inválido"},
        {zero, "Arquivo .qbr inválido"},
        {file("marcador.qbr", QByteArray::fromStdString(badMarker.dump())), "Falha ao importar .qbr: "},
        {file("demais.qbr", projectWithMarkers(2001)), "Projeto com 2001 formas: o limite é 2000"},
    };
    if (!canReadLocked)
        cases.push_back({locked, "Falha ao importar .qbr: "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        host.notices.clear();
        chosen = c.path;
        QElapsedTimer timer;
        timer.start();
        runImport([&] { part.importQbr(); });
        EXPECT_LT(timer.elapsed(), 2000);
        // Exactly one notice, and a hard stop otherwise, because the checks below index the first
        // entry.
        ASSERT_EQ(host.notices.size(), 1);
        // A notice ending in ": " is only the fixed beginning, with a reason after it that the
        // test does not spell out. The others must match completely.
        if (c.notice.endsWith(": ")) {
            EXPECT_TRUE(host.notices[0].startsWith(c.notice)) << host.notices[0].toStdString();
            EXPECT_GT(host.notices[0].size(), c.notice.size()) << "the reason follows";
        } else {
            EXPECT_EQ(host.notices[0], c.notice);
        }
        expectUnchanged();
    }
}

TEST_F(ImportPart, ProjectBytesAreDecodedThenApplied)
{
    runImport([&] { part.parseAndApplyImportedQbrBytes("{]"); });
    EXPECT_EQ(host.notices, QStringList{"Arquivo .qbr inválido"});
    expectUnchanged();

    host.notices.clear();
    // The older layout: settings at the top level.
    runImport([&] {
        // The colour is 0xFFFFFFFF written as a decimal number. It is larger than a signed 32-bit
        // value can hold, so it has to be read with a wider or unsigned type.
        part.parseAndApplyImportedQbrBytes(
            R"({"meta":{"format":"qbr"},"shapes":[],"backgroundColor":4294967295})");
    });
    EXPECT_EQ(host.notices, QStringList{"Projeto .qbr importado com sucesso (0 formas)"});
    EXPECT_EQ(host.doc.backgroundColor(), 0xFFFFFFFFu);
    // A project without markers is valid and empties the scene; the two starting markers do not
    // stay.
    EXPECT_EQ(host.doc.shapeCount(), 0);
}

// --- Files handed over by later starts ---------------------------------------------

namespace {

class ReceivedFiles : public ImportPart {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it loads the scene and notes its revision; calling
        // it is up to this override.
        ImportPart::SetUp();
        part.initializeDesktopExternalQbrImport(&channel);
    }

    // Publishes a path and lets the part's waits pass.
    void receive(const QString& path)
    {
        // The order matters: processing events lets the part take up the path and begin its waits,
        // and only then does advancing the clock carry it through both of them.
        channel.publish(path);
        QCoreApplication::processEvents();
        host.clock.advance(HomePageImportPart::kFrameWait + HomePageImportPart::kReceivedSettle);
    }

    // The question about a received file while it is open.
    DialogFrame* openQuestion()
    {
        // A question that is hidden or already answered counts as none, even while the part still
        // returns its dialog.
        DialogFrame* question = part.receivedQuestion();
        return question && question->isVisible() && !question->isFinished() ? question : nullptr;
    }

    DialogFrame* waitForQuestion()
    {
        // Returns null if no question appears in time, so callers check the result before they
        // click in it.
        if (!waitUntil([&] { return openQuestion() != nullptr; }))
            return nullptr;
        return openQuestion();
    }

    static QPushButton* button(DialogFrame* dialog, const QString& text)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    QbrPathChannel channel;
};

} // namespace

#ifndef Q_OS_WIN
TEST_F(ReceivedFiles, AFileNamedWithBytesThatAreNotTextIsRead)
{
    const QString path = file("recebido.qbr", projectBytes(importedScene()));
    const QByteArray raw = QFile::encodeName(dir.path()) + "/recebido\xff\xfe.qbr";
    // Renamed with the C function because the bytes FF FE are not valid UTF-8 and no ordinary file
    // name string stands for them.
    ASSERT_EQ(::rename(QFile::encodeName(path).constData(), raw.constData()), 0);
    // Turns the raw name into a string that the part can convert back to the same bytes; a lossy
    // conversion would name a file that does not exist.
    receive(nativefilename::fromNative(raw));
    DialogFrame* question = waitForQuestion();
    ASSERT_TRUE(question) << host.notices.join('|').toStdString();
    QTest::mouseClick(button(question, "Importar"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !part.isHandlingExternalQbr(); }));
    EXPECT_EQ(host.doc.shapes(), importedScene().shapes);
}
#endif

TEST_F(ReceivedFiles, TheQuestionComesFirstAndOnlyImportarChangesTheScene)
{
    const QString path = file("recebido.qbr", projectBytes(importedScene()));
    QSignalSpy handled(&part, &HomePageImportPart::externalPathHandled);

    receive("  \"" + path + "\"  ");
    EXPECT_TRUE(part.isHandlingExternalQbr());
    EXPECT_EQ(windowManager.requestNames(), QStringList({"show", "focus"})) << "the window comes to the front";
    DialogFrame* question = waitForQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->titleLabel()->text(), "Importar projeto recebido?");
    EXPECT_TRUE(question->messageLabel()->text().contains(
        "O arquivo recebido parece ser um projeto do Quellbrix. Deseja importar agora?"));
    QTest::mouseClick(button(question, "Cancelar"), Qt::LeftButton);
    // Cancelling also reports the path as handled, which is what frees the part for the next one.
    ASSERT_TRUE(waitUntil([&] { return handled.count() == 1; }));
    EXPECT_FALSE(part.isHandlingExternalQbr());
    EXPECT_TRUE(host.notices.isEmpty());
    expectUnchanged();

    // The same path is offered again after the refusal: a cancelled file is not remembered.
    receive(path);
    question = waitForQuestion();
    ASSERT_TRUE(question);
    EXPECT_TRUE(button(question, "Importar")->hasFocus());
    QTest::mouseClick(button(question, "Importar"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return handled.count() == 2; }));
    EXPECT_EQ(host.doc.shapes(), importedScene().shapes);
    EXPECT_EQ(host.requests, QStringList{"saveConfig"});
    EXPECT_EQ(host.notices, QStringList{"Projeto .qbr importado com sucesso (1 forma)"});
    EXPECT_FALSE(part.isHandlingExternalQbr());
}

TEST_F(ReceivedFiles, PathsArrivingWhileOneIsHandledAreDropped)
{
    const QString first = file("primeiro.qbr", projectBytes(importedScene()));
    const QString second = file("segundo.qbr", projectBytes(Scene{}));
    QSignalSpy handled(&part, &HomePageImportPart::externalPathHandled);
    receive(first);
    DialogFrame* question = waitForQuestion();
    ASSERT_TRUE(question);

    // Both a different path and a repeat of the current one arrive while the question is open.
    // They are dropped, not queued, so neither leads to a question after this one.
    receive(second);
    receive(first);
    QCoreApplication::processEvents();
    EXPECT_EQ(part.receivedQuestion(), question) << "no second question";
    EXPECT_EQ(windowManager.requestNames().count("show"), 1);

    // A tap outside counts as "no".
    QTest::mouseClick(question, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return handled.count() == 1; }));
    // The signal carries the path that was asked about, and the dropped ones have added no signal
    // of their own.
    EXPECT_EQ(handled.at(0).at(0).toString(), first);
    expectUnchanged();

    // Once handled, the next one is taken up again.
    receive(second);
    EXPECT_TRUE(waitForQuestion());
}

TEST_F(ReceivedFiles, RefusalsTellWhatWasWrong)
{
    const QString huge = dir.filePath("enorme.qbr");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(4ll * 1024 * 1024 * 1024));
    }
    const QString zero = dir.filePath("zero.qbr");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString deleted = file("apagado.qbr", projectBytes(importedScene()));
    QFile::remove(deleted);

    struct Case {
        QString path;
        QString notice;
    };
    // These files are judged before any question is shown, and the notices differ from those of
    // the menu import. Even the file with 250000 markers gets the precise count and the limit in
    // its notice.
    const Case cases[] = {
        {deleted, "Arquivo recebido não está mais acessível"},
        {file("vazio.qbr", {}), "Arquivo recebido está vazio"},
        {file("texto.qbr", "{\"meta\": 1, \"shapes\": []}"), "Arquivo recebido não é um projeto .qbr válido"},
        {huge, "Arquivo recebido não é um projeto .qbr válido"},
        {zero, "Arquivo recebido não é um projeto .qbr válido"},
        {file("demais.qbr", projectWithMarkers(250000)), "Projeto com 250000 formas: o limite é 2000"},
    };
    QSignalSpy handled(&part, &HomePageImportPart::externalPathHandled);
    // The spy counts over all cases, so each round waits for one signal more than the last.
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        host.notices.clear();
        receive(c.path);
        ASSERT_TRUE(waitUntil([&] { return handled.count() == expected + 1; }));
        ++expected;
        EXPECT_EQ(host.notices, QStringList{c.notice});
        EXPECT_FALSE(openQuestion());
        EXPECT_FALSE(part.isHandlingExternalQbr());
        expectUnchanged();
    }

    // Not project files at all: ignored without a word.
    for (const QString& text : {QString(" "), QString("\"\""), dir.filePath("foto.png")})
        receive(text);
    QCoreApplication::processEvents();
    // The count has not moved: blanks, an empty pair of quotes and a path with another extension
    // do not even report as handled.
    EXPECT_EQ(handled.count(), expected);
    EXPECT_FALSE(part.isHandlingExternalQbr());
}

TEST_F(ReceivedFiles, AMarkerThatCannotBeReadFailsTheImportAfterTheQuestion)
{
    Json document = Json::parse(projectBytes(importedScene()).toStdString());
    // The first marker stays valid and the added one has text as its type and no position. The
    // file passes the checks made before the question, then fails as a whole: the valid marker
    // must not be applied either.
    document["shapes"].push_back(Json{{"type", "square"}});
    QSignalSpy handled(&part, &HomePageImportPart::externalPathHandled);
    receive(file("ruim.qbr", QByteArray::fromStdString(document.dump())));
    DialogFrame* question = waitForQuestion();
    ASSERT_TRUE(question);
    QTest::mouseClick(button(question, "Importar"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return handled.count() == 1; }));
    ASSERT_EQ(host.notices.size(), 1);
    EXPECT_TRUE(host.notices[0].startsWith("Falha ao abrir arquivo recebido: ")) << host.notices[0].toStdString();
    expectUnchanged();
}

TEST_F(ReceivedFiles, APageClosedMeanwhileTakesNothingUp)
{
    const QString path = file("recebido.qbr", projectBytes(importedScene()));
    // Published without receive(), which would let the waits pass at once; here the page has to
    // close while the part is still waiting.
    channel.publish(path);
    QCoreApplication::processEvents();
    EXPECT_TRUE(part.isHandlingExternalQbr());
    host.life.close();
    // The waits end on a closed page. The part must give up the path and clear its busy state
    // without showing a question.
    host.clock.advance(HomePageImportPart::kFrameWait + HomePageImportPart::kReceivedSettle);
    QCoreApplication::processEvents();
    EXPECT_FALSE(part.isHandlingExternalQbr());
    EXPECT_FALSE(openQuestion());

    // Closed pages ignore what arrives.
    channel.publish(path);
    QCoreApplication::processEvents();
    EXPECT_FALSE(part.isHandlingExternalQbr());
    // One request for two published paths: the one that arrived after closing did not bring the
    // window forward.
    EXPECT_TRUE(windowManager.requestNames().count("show") == 1);
}

// --- The command-line path ---------------------------------------------------------

TEST_F(ReceivedFiles, StartUpPathWaitsForAFrameAndIsTakenUpOnce)
{
    const QString path = file("inicial.qbr", projectBytes(importedScene()));
    QSignalSpy handled(&part, &HomePageImportPart::externalPathHandled);
    part.handleInitialDesktopQbrOpenIfNeeded("\"" + path + "\"");
    QCoreApplication::processEvents();
    EXPECT_FALSE(openQuestion()) << "not before the frame has been drawn";
    // The frame wait alone is enough here; the extra settling time that receive() adds belongs to
    // paths from the channel.
    host.clock.advance(HomePageImportPart::kFrameWait);
    DialogFrame* question = waitForQuestion();
    ASSERT_TRUE(question);
    // The start-up path leaves the busy flag alone, unlike a path from the channel, which sets it
    // as soon as it is taken up.
    EXPECT_FALSE(part.isHandlingExternalQbr()) << "received paths are still taken up meanwhile";
    EXPECT_TRUE(windowManager.calls.isEmpty()) << "the start-up shows the window itself";

    QTest::mouseClick(button(question, "Importar"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return handled.count() == 1; }));
    EXPECT_EQ(host.doc.shapes(), importedScene().shapes);
    EXPECT_EQ(host.requests, QStringList{"saveConfig"});

    // At most once per page.
    part.handleInitialDesktopQbrOpenIfNeeded(path);
    host.clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(openQuestion());
    // The second call ended without a question and without reporting its path as handled.
    EXPECT_EQ(handled.count(), 1);
}
