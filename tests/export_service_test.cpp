#include "services/export_service.h"
#include "support/test_support.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
    if (format != ExportFormat::pdf)
        return QImage::fromData(bytes).size();
    const auto match = QRegularExpression(QStringLiteral("/Subtype /Image /Width (\\d+) /Height (\\d+)"))
                           .match(QString::fromLatin1(bytes));
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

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

TEST(ExportService, EverySizeOrientationAndFormatGivesTheSizeItsTextPromises)
{
    // A 400 x 250 canvas at ratio 2 renders 800 x 500.
    const ExportCanvas canvas = canvasOf(400, 250, 2.0);
    const Scene scene = markedScene();
    struct Expected {
        ExportSize size;
        QSize landscape;
    };
    const Expected table[] = {
        {ExportSize::original, {800, 500}},  {ExportSize::mobile, {360, 225}},
        {ExportSize::mobileHd, {720, 450}},  {ExportSize::tablet, {1280, 800}},
        {ExportSize::notebook, {1366, 854}}, {ExportSize::desktop, {1920, 1200}},
        {ExportSize::tv4k, {3840, 2400}},
    };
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
                const Result<ExportedFile> file = export_service::exportScene(scene, canvas, options);
                ASSERT_TRUE(file.ok()) << file.error().toStdString();
                EXPECT_TRUE(file->bytes.startsWith(formatMagic(format)));
                EXPECT_EQ(file->pixelSize, expected);
                EXPECT_EQ(fileImageSize(file->bytes, format), expected);
            }
        }
    }
}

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
        const Result<ExportedFile> file = export_service::exportScene(markedScene(), c.canvas, options);
        ASSERT_TRUE(file.ok()) << file.error().toStdString();
        const QImage image = QImage::fromData(file->bytes, "PNG");
        ASSERT_EQ(image.size(), c.expected);
        // The disc's centre, (50, 50) on the canvas: where the stretch puts it
        // when not turned, and a clockwise quarter turn further when turned.
        const bool turned = (c.canvas.canvasSize.width() >= c.canvas.canvasSize.height()) != c.landscape;
        const QSize upright = turned ? image.size().transposed() : image.size();
        const QSizeF logical = c.canvas.canvasSize;
        const QPointF centre(50 * upright.width() / logical.width(), 50 * upright.height() / logical.height());
        const QPoint at = turned ? QPoint(image.width() - 1 - int(centre.y()), int(centre.x())) : centre.toPoint();
        EXPECT_EQ(image.pixel(at), qRgb(255, 0, 0));
        const int inset = 2;
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() - inset), qRgb(0, 0, 255));
    }
}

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
    EXPECT_EQ(export_service::sizeText(std::nullopt, ExportSize::desktop, 1.0, true), QStringLiteral("—"));
    EXPECT_EQ(export_service::sizeText(QSize(800, 500), ExportSize::desktop, std::nan(""), true),
              QStringLiteral("—"));
}

TEST(ExportService, FailuresAreReportedWithAReason)
{
    ExportCanvas unusable = canvasOf(0, 0);
    unusable.windowSize = QSizeF(1, 1);
    const Result<ExportedFile> noCanvas = export_service::exportScene(markedScene(), unusable, ExportOptions());
    EXPECT_FALSE(noCanvas.ok());
    EXPECT_FALSE(noCanvas.error().isEmpty());

    QTemporaryDir dir;
    const Result<ExportedFile> toFolder =
        export_service::exportSceneToFile(markedScene(), canvasOf(40, 30), ExportOptions(), dir.path());
    EXPECT_FALSE(toFolder.ok());
    EXPECT_TRUE(toFolder.error().contains(QStringLiteral("não é um arquivo comum")))
        << toFolder.error().toStdString();
    const Result<ExportedFile> noFolder = export_service::exportSceneToFile(
        markedScene(), canvasOf(40, 30), ExportOptions(), dir.filePath(QStringLiteral("missing/out.png")));
    EXPECT_FALSE(noFolder.ok());
}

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
    future.waitForFinished();
    const Result<ExportedFile> result = future.result();
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_EQ(written, result->bytes);
    EXPECT_EQ(written, export_service::exportScene(markedScene(), canvasOf(400, 250), options)->bytes);
    EXPECT_EQ(QImage::fromData(written).size(), QSize(720, 450));
}
