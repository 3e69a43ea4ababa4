/*
 * Exports small, known scenes through the export service and checks the resulting bytes: size,
 * orientation, pixels, page and palette. The helpers build canvases and scenes and read the files
 * back, partly with decoders that do not share the exporter's code. Most tests call
 * exportSceneBytes; others write to a path, on a background worker or into a callback, to check
 * atomic replacement, progress and cancelling. An ExportControl carries the band counters out of
 * the export and the cancel flag into it.
 */
#include "services/export_service.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <tuple>

namespace {

// Makes a canvas whose canvas, window and reference sizes agree, so the output size depends only
// on the ratio and the export options.
ExportCanvas canvasOf(double w, double h, double dpr = 1.0)
{
    ExportCanvas c;
    c.canvasSize = QSizeF(w, h);
    c.windowSize = QSizeF(w, h);
    c.referenceSize = QSizeF(w, h);
    c.devicePixelRatio = dpr;
    return c;
}

// A blue scene with a red disc in the top-left corner.
Scene markedScene()
{
    // Two strong colours in a lopsided layout: where the red ends up shows whether the picture was
    // turned, and which way.
    Scene scene;
    scene.backgroundColor = 0xFF0000FFu;
    ShapeItem disc;
    disc.type = ShapeType::filledCircle;
    disc.position = QPointF(0, 0);
    disc.size = 100;
    disc.color = 0xFFFF0000u;
    scene.shapes.push_back(disc);
    return scene;
}

// The pixel size of the image in the file: decoded for PNG and JPEG, read
// from the image dictionary for a PDF.
QSize fileImageSize(const QByteArray& bytes, ExportFormat format)
{
    // Bytes that cannot be decoded give a null image of size 0 x 0, which matches none of the
    // expected sizes.
    if (format != ExportFormat::pdf)
        return QImage::fromData(bytes).size();
    // Latin-1 maps each byte to one character, so the binary parts of the PDF survive the
    // conversion. The pattern needs the keys in exactly this order and spacing; a writer that
    // orders the dictionary differently would fail here although its PDF is valid.
    const auto match = QRegularExpression(QStringLiteral("/Subtype /Image /Width (\\d+) /Height (\\d+)"))
                           .match(QString::fromLatin1(bytes));
    // Without a match the size is invalid (-1 x -1), so the comparison in the caller fails.
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// The first bytes that identify each format. They hold no zero byte, so they can be compared as
// plain C strings.
const char* formatMagic(ExportFormat format)
{
    switch (format) {
    case ExportFormat::png:
        return "\x89PNG";
    case ExportFormat::jpeg:
        return "\xFF\xD8\xFF";
    case ExportFormat::pdf:
        return "%PDF-";
    }
    return "";
}

} // namespace

// Checks the size text and the real file against one table, for every size, both orientations and
// three formats. The text and the file get their size through separate calls, so this keeps the
// two from drifting apart.
TEST(ExportService, EverySizeOrientationAndFormatGivesTheSizeItsTextPromises)
{
    // A 400 x 250 canvas at ratio 2 renders 800 x 500.
    const ExportCanvas canvas = canvasOf(400, 250, 2.0);
    const Scene scene = markedScene();
    struct Expected {
        ExportSize size;
        QSize landscape;
    };
    // Heights follow from the width and the 800 x 500 source: 1366 wide gives 1366 * 500 / 800 =
    // 853.75, rounded to 854. For portrait the pair is swapped, so the target width then becomes
    // the height: mobile is 225 x 360.
    const Expected table[] = {
        {ExportSize::original, {800, 500}},  {ExportSize::mobile, {360, 225}},
        {ExportSize::mobileHd, {720, 450}},  {ExportSize::tablet, {1280, 800}},
        {ExportSize::notebook, {1366, 854}}, {ExportSize::desktop, {1920, 1200}},
        {ExportSize::tv4k, {3840, 2400}},
    };
    // A size added to the service without a row here fails at once instead of going untested.
    ASSERT_EQ(std::size(table), export_service::sizes().size());
    for (const Expected& row : table) {
        for (const bool landscape : {true, false}) {
            const QSize expected = landscape ? row.landscape : row.landscape.transposed();
            const QString text = export_service::sizeText(QSize(800, 500), row.size, 1.0, landscape);
            EXPECT_EQ(text, QStringLiteral("%1 x %2 px").arg(expected.width()).arg(expected.height()));
            for (const ExportFormat format : {ExportFormat::png, ExportFormat::jpeg, ExportFormat::pdf}) {
                SCOPED_TRACE(testing::Message()
                             << export_service::sizeLabel(row.size).toStdString() << " landscape " << landscape
                             << " " << export_service::formatName(format).toStdString());
                ExportOptions options;
                options.format = format;
                options.size = row.size;
                options.landscape = landscape;
                const Result<QByteArray> file = export_service::exportSceneBytes(scene, canvas, options);
                ASSERT_TRUE(file.ok()) << file.error().toStdString();
                EXPECT_TRUE(file->startsWith(formatMagic(format)));
                EXPECT_EQ(fileImageSize(*file, format), expected);
            }
        }
    }
}

// Checks the output size and then the pixels, so that a picture of the right size but turned the
// wrong way, or not turned, is caught too.
TEST(ExportService, ScalesTurnsAndFitsInsideTheLimit)
{
    struct Case {
        const char* name;
        ExportCanvas canvas;
        ExportSize size;
        double scale;
        bool landscape;
        QSize expected;
    };
    // Mobile at half is 360 * 0.5 = 180 wide and 180 * 900 / 1600 = 101.25, so 101 high. The last
    // case would be 3000 * 2 * 2 = 12000 by 4000; the longer side is held to 10000 and the other
    // shrinks with it, 4000 * 10000 / 12000 = 3333.
    const Case cases[] = {
        {"half of original", canvasOf(400, 250), ExportSize::original, 0.5, true, {200, 125}},
        {"mobile at half", canvasOf(1600, 900), ExportSize::mobile, 0.5, true, {180, 101}},
        {"portrait canvas, landscape asked", canvasOf(250, 400), ExportSize::original, 1.0, true, {400, 250}},
        {"portrait canvas stays portrait", canvasOf(250, 400), ExportSize::tablet, 1.0, false, {800, 1280}},
        {"TV 4K doubled, portrait", canvasOf(1600, 900), ExportSize::tv4k, 2.0, false, {4320, 7680}},
        {"original doubled past the limit",
         canvasOf(3000, 1000, 2.0),
         ExportSize::original,
         2.0,
         true,
         {10000, 3333}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportOptions options;
        options.size = c.size;
        options.scale = c.scale;
        options.landscape = c.landscape;
        EXPECT_EQ(export_service::outputPixelSize(c.canvas, options), c.expected);
        const Result<QByteArray> file = export_service::exportSceneBytes(markedScene(), c.canvas, options);
        ASSERT_TRUE(file.ok()) << file.error().toStdString();
        // Default options give a PNG, which is lossless, so exact colours can be compared below.
        const QImage image = QImage::fromData(*file, "PNG");
        ASSERT_EQ(image.size(), c.expected);
        // The disc's centre, (50, 50) on the canvas: where the stretch puts it
        // when not turned, and a clockwise quarter turn further when turned.
        const bool turned = (c.canvas.canvasSize.width() >= c.canvas.canvasSize.height()) != c.landscape;
        // The size before the turn: the disc's centre is scaled in this frame first and turned
        // afterwards.
        const QSize upright = turned ? image.size().transposed() : image.size();
        const QSizeF logical = c.canvas.canvasSize;
        const QPointF centre(50 * upright.width() / logical.width(), 50 * upright.height() / logical.height());
        // A clockwise quarter turn sends (x, y) to (width - 1 - y, x), with the width of the
        // turned image. For the 250 x 400 canvas exported as 400 x 250, the centre (50, 50) lands
        // at (349, 50), near the top right corner.
        const QPoint at = turned ? QPoint(image.width() - 1 - int(centre.y()), int(centre.x())) : centre.toPoint();
        EXPECT_EQ(image.pixel(at), qRgb(255, 0, 0));
        const int inset = 2;
        // The middle of the bottom edge lies outside the disc in all the cases, turned or not, so
        // it must show the backdrop. It also shows that the drawing reaches the last rows.
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() - inset), qRgb(0, 0, 255));
    }
}

// Each label must lead back to its own size, which also means that no two sizes may share a label.
// Unknown labels and the original size, which has no fixed width, give an empty value.
TEST(ExportService, LabelsFormatsAndTextsWithoutASource)
{
    for (const ExportSize size : export_service::sizes())
        EXPECT_EQ(export_service::sizeFromLabel(export_service::sizeLabel(size)), size);
    EXPECT_EQ(export_service::sizeLabel(ExportSize::desktop), QStringLiteral("Desktop / 1080p (1920w)"));
    EXPECT_EQ(export_service::sizeTargetWidth(ExportSize::tv4k), 3840);
    EXPECT_FALSE(export_service::sizeTargetWidth(ExportSize::original));
    EXPECT_FALSE(export_service::sizeFromLabel(QStringLiteral("Huge")));
    EXPECT_EQ(export_service::formatExtension(ExportFormat::jpeg), QStringLiteral("jpg"));
    EXPECT_EQ(export_service::formatName(ExportFormat::jpeg), QStringLiteral("JPEG"));
    // A missing source size and a scale that is not a number both give a dash instead of a made-up
    // size.
    EXPECT_EQ(export_service::sizeText(std::nullopt, ExportSize::desktop, 1.0, true), QStringLiteral("—"));
    EXPECT_EQ(export_service::sizeText(QSize(800, 500), ExportSize::desktop, std::nan(""), true),
              QStringLiteral("—"));
}

// Covers a canvas without an area, a target that is a folder and a target whose parent folder does
// not exist.
TEST(ExportService, FailuresAreReportedWithAReason)
{
    ExportCanvas unusable = canvasOf(0, 0);
    // Only the window gets an area; the canvas and reference sizes stay zero.
    unusable.windowSize = QSizeF(1, 1);
    const Result<QByteArray> noCanvas = export_service::exportSceneBytes(markedScene(), unusable, ExportOptions());
    EXPECT_FALSE(noCanvas.ok());
    EXPECT_FALSE(noCanvas.error().isEmpty());

    QTemporaryDir dir;
    // The path names the existing folder itself, so the export has to refuse it and not try to
    // replace it.
    const Result<ExportedFile> toFolder =
        export_service::exportSceneToFile(markedScene(), canvasOf(40, 30), ExportOptions(), dir.path());
    EXPECT_FALSE(toFolder.ok());
    EXPECT_TRUE(toFolder.error().contains(QStringLiteral("não é um arquivo comum")))
        << toFolder.error().toStdString();
    const Result<ExportedFile> noFolder = export_service::exportSceneToFile(
        markedScene(), canvasOf(40, 30), ExportOptions(), dir.filePath(QStringLiteral("missing/out.png")));
    EXPECT_FALSE(noFolder.ok());
}

// The file written by the worker must equal, byte for byte, what a direct call returns for the
// same scene and options. That holds only while the encoder gives the same output for the same
// input, so a time stamp or other varying data in the file would break it.
TEST(ExportService, BackgroundWorkerWritesWhatTheServiceGives)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.jpg"));
    ExportOptions options;
    options.format = ExportFormat::jpeg;
    options.jpegQuality = 60;
    options.size = ExportSize::mobileHd;
    Scene scene = markedScene();
    QFuture<Result<ExportedFile>> future =
        export_service::exportSceneToFileInBackground(scene, canvasOf(400, 250), options, path);
    scene.shapes.clear(); // the worker has its own copy
    // The file and the result may be read only once the worker is done.
    future.waitForFinished();
    const Result<ExportedFile> result = future.result();
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_EQ(written.size(), result->byteCount);
    EXPECT_EQ(result->pixelSize, QSize(720, 450));
    // Built from a new markedScene(), because the local scene was emptied above.
    EXPECT_EQ(written, *export_service::exportSceneBytes(markedScene(), canvasOf(400, 250), options));
    EXPECT_EQ(QImage::fromData(written).size(), QSize(720, 450));
}

namespace {

// Returns no bytes if the file cannot be opened, so a lost file fails a comparison with its old
// contents just as a changed one does.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QTemporaryDir& dir)
{
    // Hidden and system entries are listed too; otherwise a temporary file with a leading dot
    // would go unnoticed.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// First lets an export replace an existing file and checks that the counters end equal. Then it
// cancels one export per format and expects the earlier file untouched, with nothing beside it.
TEST(ExportService, ProgressCountsTheBandsAndCancelLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.png"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    ExportOptions options;
    options.size = ExportSize::tv4k;
    ExportControl control;
    const Result<ExportedFile> done =
        export_service::exportSceneToFile(markedScene(), canvasOf(400, 250), options, path, &control);
    ASSERT_TRUE(done.ok()) << done.error().toStdString();
    // A large picture has to be split into many bands; with one or two, the progress would say
    // little and a cancel could not take effect midway.
    EXPECT_GT(control.bandsTotal.load(), 10);
    EXPECT_EQ(control.bandsDone.load(), control.bandsTotal.load());
    EXPECT_EQ(QImage(path).size(), QSize(3840, 2400));

    for (const ExportFormat format : {ExportFormat::png, ExportFormat::jpeg, ExportFormat::pdf}) {
        SCOPED_TRACE(export_service::formatName(format).toStdString());
        // The finished export, which replaced the text with a picture, makes it necessary to put
        // the old contents back before each round.
        old.open(QIODevice::WriteOnly | QIODevice::Truncate);
        old.write("old contents");
        old.close();
        // The path stays out.png for the three formats: the options choose the format, not the
        // file's ending.
        options.format = format;
        ExportControl cancelled;
        // Set before the export starts, so the outcome does not depend on timing between threads.
        cancelled.cancelled = true;
        const Result<ExportedFile> stopped =
            export_service::exportSceneToFile(markedScene(), canvasOf(400, 250), options, path, &cancelled);
        EXPECT_FALSE(stopped.ok());
        EXPECT_EQ(stopped.error(), QStringLiteral("exportação cancelada"));
        EXPECT_LE(cancelled.bandsDone.load(), 1); // stopped at the first band
        EXPECT_EQ(readAll(path), QByteArray("old contents"));
        EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("out.png")}); // no temporary file left
    }
}

TEST(ExportService, ProgressCountsThePalettesPassBeforeTheFile)
{
    // A picture that fits a palette is drawn twice, the palette's pass and
    // the file's: both move the progress, so the bar is half full when the
    // file's first bytes go out.
    ExportOptions options;
    options.size = ExportSize::tv4k;
    for (const ExportFormat format : {ExportFormat::png, ExportFormat::pdf}) {
        SCOPED_TRACE(export_service::formatName(format).toStdString());
        options.format = format;
        ExportControl control;
        // -1 means that no byte has arrived yet, as 0 is a possible count of finished bands.
        int doneAtFirstByte = -1;
        int totalAtFirstByte = -1;
        const auto done = export_service::exportSceneTo(
            markedScene(), canvasOf(400, 250), options,
            [&](const char*, qsizetype) {
                // Takes the counters at the first call only; later calls would overwrite them with
                // values from further into the file's pass.
                if (doneAtFirstByte < 0) {
                    doneAtFirstByte = control.bandsDone.load();
                    totalAtFirstByte = control.bandsTotal.load();
                }
                // True asks the exporter to go on.
                return true;
            },
            &control);
        ASSERT_TRUE(done.ok()) << done.error().toStdString();
        EXPECT_EQ(control.bandsDone.load(), control.bandsTotal.load());
        EXPECT_GT(doneAtFirstByte, 10);
        // At least half of the bands must be done by then. With a total of 40, for instance, 20 or
        // more would have to be finished before the first byte is written.
        EXPECT_GE(2 * doneAtFirstByte, control.bandsTotal.load());
        // The total must already include both passes at the first byte: if it grew later, the
        // progress bar would jump back.
        EXPECT_EQ(totalAtFirstByte, control.bandsTotal.load());
    }
}

// A callback that returns false, as a full disk would, must end the export with an error and a
// reason in each format.
TEST(ExportService, ASinkThatFailsStopsTheExport)
{
    ExportOptions options;
    // The output has to be longer than the 1000 bytes that the sink accepts, or nothing would be
    // refused. A big picture ensures that.
    options.size = ExportSize::tv4k;
    for (const ExportFormat format : {ExportFormat::png, ExportFormat::jpeg, ExportFormat::pdf}) {
        SCOPED_TRACE(export_service::formatName(format).toStdString());
        options.format = format;
        qint64 taken = 0;
        const Result<ExportedFile> result = export_service::exportSceneTo(
            markedScene(), canvasOf(1600, 900), options, [&](const char*, qsizetype size) {
                // Room for the first kilobyte only.
                if (taken + size > 1000)
                    return false;
                taken += size;
                return true;
            });
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.error().isEmpty());
    }
}

// Checks the printed scale shown to the user and the page box written to the PDF, for the
// picture's own page, A4 and Letter. Texts use a decimal comma.
TEST(ExportService, PdfPagesPlaceThePictureAndSayThePrintedScale)
{
    // A 1600 x 900 picture: on its own page one pixel is one point.
    EXPECT_EQ(export_service::pageScaleText(QSize(1600, 900), PdfPageSize::image, true),
              QStringLiteral("1 px = 0,35 mm"));
    // On landscape A4 the width decides: 277 mm for 1600 px.
    EXPECT_EQ(export_service::pageScaleText(QSize(1600, 900), PdfPageSize::a4, true),
              QStringLiteral("1 px = 0,17 mm"));
    // On portrait Letter: 195.9 mm for 1600 px.
    EXPECT_EQ(export_service::pageScaleText(QSize(1600, 900), PdfPageSize::letter, false),
              QStringLiteral("1 px = 0,12 mm"));
    // 277 / 10000 = 0.0277 is shown with three decimals, since two significant digits are kept:
    // "0,03" would be too coarse.
    EXPECT_EQ(export_service::pageScaleText(QSize(10000, 5625), PdfPageSize::a4, true),
              QStringLiteral("1 px = 0,028 mm"));
    EXPECT_EQ(export_service::pageScaleText(std::nullopt, PdfPageSize::a4, true), QStringLiteral("—"));
    QStringList labels;
    for (const PdfPageSize page : export_service::pages())
        labels << export_service::pageLabel(page);
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Tamanho da imagem"), QStringLiteral("A4"), QStringLiteral("Carta")}));

    struct Case {
        PdfPageSize page;
        bool landscape;
        const char* mediaBox;
    } cases[] = {
        {PdfPageSize::image, true, "/MediaBox [0 0 800 500]"},
        {PdfPageSize::a4, true, "/MediaBox [0 0 841.8898 595.2756]"},
        {PdfPageSize::a4, false, "/MediaBox [0 0 595.2756 841.8898]"},
        {PdfPageSize::letter, false, "/MediaBox [0 0 612 792]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaBox);
        ExportOptions options;
        options.format = ExportFormat::pdf;
        options.page = c.page;
        options.landscape = c.landscape;
        const Result<QByteArray> pdf =
            export_service::exportSceneBytes(markedScene(), canvasOf(800, 500), options);
        ASSERT_TRUE(pdf.ok());
        EXPECT_TRUE(pdf->contains(c.mediaBox));
    }
}

namespace {

// A PNG decoder of its own (zlib and the PNG rules only, no libpng), for
// 8-bit RGB and 8-bit palette pictures without interlace; a null image for
// anything else.
QImage decodeOwnPng(const QByteArray& png)
{
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    // Chunks start right after the 8-byte signature.
    qsizetype at = 8;
    int width = 0, height = 0, colourType = -1;
    QByteArray data;
    std::vector<QRgb> palette;
    // Goes on while a chunk's length and type fields still fit in the data.
    while (at + 8 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray body = png.mid(at + 8, length);
        if (type == "IHDR") {
            width = int(qFromBigEndian<quint32>(body.constData()));
            height = int(qFromBigEndian<quint32>(body.constData() + 4));
            // Byte 8 of the header is the bit depth and byte 12 the interlace method; byte 9, read
            // below, is the colour type.
            if (body[8] != 8 || body[12] != 0)
                return {};
            colourType = body[9];
        } else if (type == "PLTE") {
            // Palette entries are three bytes each; the condition drops an incomplete one at the
            // end.
            for (qsizetype i = 0; i + 2 < body.size(); i += 3)
                palette.push_back(qRgb(uchar(body[i]), uchar(body[i + 1]), uchar(body[i + 2])));
        } else if (type == "IDAT") {
            // The compressed stream may be cut at any byte between IDAT chunks, so the pieces are
            // joined first and unpacked once.
            data += body;
        }
        // 12 is the 4-byte length, the 4-byte type and the 4-byte CRC around the body.
        at += 12 + length;
    }
    // Bytes per pixel: three for RGB (colour type 2), one index for a palette (type 3), and 0
    // marks a type that is not handled. The filters below also use it as the distance to the pixel
    // on the left.
    const int bpp = colourType == 2 ? 3 : colourType == 3 ? 1 : 0;
    if (bpp == 0 || width <= 0 || height <= 0)
        return {};
    const qsizetype stride = qsizetype(width) * bpp;
    // Each row is preceded by one byte that names its filter. An RGB picture of 640 x 360 has
    // (1920 + 1) * 360 = 691560 bytes.
    QByteArray raw((stride + 1) * height, '\0');
    // Holds the room available on the way in and the number of bytes written on the way out. Too
    // much data makes uncompress fail, and too little is caught by comparing the lengths.
    uLongf rawLength = uLongf(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLength,
                   reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size())) != Z_OK ||
        rawLength != uLongf(raw.size()))
        return {};
    // PNG filters treat the row above the first one as zeros, so the buffer must start cleared.
    std::vector<uchar> previous(static_cast<size_t>(stride), 0);
    std::vector<uchar> current(static_cast<size_t>(stride));
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uchar*>(raw.constData()) + y * (stride + 1);
        const int filter = row[0];
        for (qsizetype i = 0; i < stride; ++i) {
            // The neighbours a, b and c are the bytes to the left, above and above left, already
            // decoded. Outside the picture they count as 0.
            const int a = i >= bpp ? current[size_t(i - bpp)] : 0;
            const int b = previous[size_t(i)];
            const int c = i >= bpp ? previous[size_t(i - bpp)] : 0;
            int predicted = 0;
            switch (filter) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                // The sum is taken in int: 200 + 100 gives 150 here, while a sum cut to a byte
                // would give 22.
                predicted = (a + b) / 2;
                break;
            case 4: {
                // The Paeth filter picks the neighbour closest to a + b - c, and ties go to a,
                // then b, then c, so the order of the comparisons matters. With a = 100, b = 120
                // and c = 90, p is 130, the distances are 30, 10 and 40, and b is chosen.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default:
                break;
            }
            // The sum wraps modulo 256, as the format demands: a stored 10 on a prediction of 250
            // gives 4.
            current[size_t(i)] = uchar(row[1 + i] + predicted);
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bpp == 3) {
                out[x] = qRgb(current[size_t(3 * x)], current[size_t(3 * x + 1)], current[size_t(3 * x + 2)]);
            } else {
                // An index beyond the palette makes the picture invalid; the test also keeps the
                // lookup below within bounds.
                if (current[size_t(x)] >= palette.size())
                    return {};
                out[x] = palette[current[size_t(x)]];
            }
        }
        // The decoded row becomes the row above for the next pass. The other buffer keeps stale
        // bytes, but each is overwritten before it is read.
        std::swap(previous, current);
    }
    return image;
}

// ImageMagick's decoding of the PNG, when it is installed.
QImage decodeWithImageMagick(const QByteArray& png, QSize size)
{
    // No program found gives a null image, the same result as a failed run; the caller looks for
    // the program again to tell the two apart.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return {};
    QProcess process;
    // Reads a PNG from standard input and writes bare 8-bit RGB triples, without a header, to
    // standard output.
    process.start(convert, {QStringLiteral("png:-"), QStringLiteral("-depth"), QStringLiteral("8"),
                            QStringLiteral("rgb:-")});
    process.write(png);
    // Marks the end of the input; without it the program could go on waiting for more data until
    // the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QByteArray rgb = process.readAllStandardOutput();
    // The raw output carries no size of its own, so its length is checked before QImage reads that
    // many bytes from it.
    if (rgb.size() != qsizetype(size.width()) * size.height() * 3)
        return {};
    // This QImage only points into `rgb`, and the conversion makes an image with its own pixels,
    // which can outlive the array. The row length is given because QImage otherwise expects rows
    // padded to 4 bytes.
    return QImage(reinterpret_cast<const uchar*>(rgb.constData()), size.width(), size.height(), size.width() * 3,
                  QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Exports one scene with few colours and one with many, and checks that the palette is used just
// for the first. The pixels must match a direct drawing in Qt's decoder, the one above and, where
// installed, ImageMagick.
TEST(ExportService, FewColoursGiveAPaletteWithTheSamePixelsForEveryDecoder)
{
    // A flat backdrop with a square marker qualifies; a photo background
    // does not.
    Scene few;
    few.backgroundColor = 0xFF00B140u;
    ShapeItem square;
    square.type = ShapeType::square;
    square.position = QPointF(100, 50);
    square.size = 100;
    square.color = 0xFFFFFFFFu;
    few.shapes.push_back(square);
    Scene many = markedScene();
    QImage photo(64, 36, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 4, y * 7, (x * y) & 0xFF));
    many.backgroundImageBytes = testsupport::qtPng(photo);
    const ExportCanvas canvas = canvasOf(640, 360);
    // The tuples hold pointers, so the scenes are not copied into the list.
    for (const auto& [name, scene, paletted] :
         {std::tuple{"one marker colour", &few, true}, std::tuple{"photo", &many, false}}) {
        SCOPED_TRACE(name);
        const Result<QByteArray> png = export_service::exportSceneBytes(*scene, canvas, ExportOptions());
        ASSERT_TRUE(png.ok());
        // Byte 25 is 8 for the signature, 8 for the chunk's length and type, 8 for width and
        // height and 1 for the bit depth. 3 means palette and 2 means RGB.
        EXPECT_EQ(int(png->at(25)), paletted ? 3 : 2); // the colour type
        // Draws the scene without any encoder, at the size of the export, to get the reference
        // pixels.
        const auto renderer = SceneBandRenderer::prepare(*scene, canvas, QSize(640, 360), false);
        QImage drawn(640, 360, QImage::Format_RGB32);
        ASSERT_TRUE(renderer->render(drawn, 0));
        QSet<QRgb> colours;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                colours.insert(drawn.pixel(x, y));
        // Confirms that the scenes really fall on either side of the 256 entries an 8-bit palette
        // can hold.
        EXPECT_EQ(colours.size() <= 256, paletted) << colours.size();
        // A palette picture may be decoded to an indexed format, so both sides are brought to
        // RGB32 before they are compared.
        EXPECT_EQ(QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32), drawn);
        EXPECT_EQ(decodeOwnPng(*png), drawn);
        const QImage magick = decodeWithImageMagick(*png, drawn.size());
        // With the program installed, a null image from a failed run counts as an error; without
        // it the comparison is skipped.
        if (!QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
            EXPECT_EQ(magick, drawn);

        // The PDF embeds the same stream: its picture has the same pixels.
        ExportOptions pdfOptions;
        pdfOptions.format = ExportFormat::pdf;
        const Result<QByteArray> pdf = export_service::exportSceneBytes(*scene, canvas, pdfOptions);
        ASSERT_TRUE(pdf.ok());
        // /Indexed is the PDF name for a palette colour space, so it must appear exactly when the
        // PNG has a palette.
        EXPECT_EQ(pdf->contains("/Indexed"), paletted);
    }
}
