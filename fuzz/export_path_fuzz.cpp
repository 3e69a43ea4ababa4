// The export pipeline as `--export` and the export dialog run it: project
// bytes read with the import rules, the canvas and options worked out as the
// headless export does, then rendered and encoded by the export service. Caps
// kept small so the fuzzer stays fast: a canvas of at most 256 px a side and
// outputs of at most 2 Mpx. Every project the reader accepts exports, and the
// file is of the chosen format with the pixel size the options compute.

#include "fuzz_support.h"
#include "main/headless_export.h"
#include "services/export_service.h"

#include <QBuffer>
#include <QImageReader>

namespace {

constexpr int kMaxCanvasSide = 256;
constexpr qint64 kMaxOutputPixels = 2'000'000;

// The options the header bytes choose (the project and output paths are
// only used in messages here).
HeadlessExportOptions optionsFrom(fuzzsupport::Input& input)
{
    HeadlessExportOptions options;
    options.projectPath = QStringLiteral("fuzz.qbr");
    const ExportFormat formats[] = {ExportFormat::png, ExportFormat::jpeg, ExportFormat::pdf};
    options.format = formats[input.byte() % 3];
    options.outputPath = QStringLiteral("out.") + export_service::formatExtension(options.format);
    const std::vector<ExportSize>& sizes = export_service::sizes();
    options.size = sizes[input.byte() % sizes.size()];
    switch (input.byte() % 3) {
    case 1:
        options.landscape = true;
        break;
    case 2:
        options.landscape = false;
        break;
    default:
        break;
    }
    options.scale = 0.5 + 1.5 * input.byte() / 255.0;
    options.jpegQuality = 10 + input.byte() % 91;
    options.devicePixelRatio = 1.0 + input.byte() / 255.0;
    const uint8_t w = input.byte();
    const uint8_t h = input.byte();
    if (w != 0 && h != 0) {
        options.canvasWidth = 2 + w % (kMaxCanvasSide - 1);
        options.canvasHeight = 2 + h % (kMaxCanvasSide - 1);
    }
    return options;
}

// The pixel size an encoded image reports, and whether it is of `format`.
QSize encodedImageSize(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead())
        return QSize();
    const QImage image = reader.read();
    return image.size();
}

// The width and height of the one image of a PDF file.
QSize pdfImageSize(const QByteArray& bytes)
{
    const QByteArray key = "/Subtype /Image /Width ";
    const qsizetype at = bytes.indexOf(key);
    if (at < 0)
        return QSize();
    const QList<QByteArray> words = bytes.mid(at + key.size(), 40).split(' ');
    if (words.size() < 3 || words[1] != "/Height")
        return QSize();
    return QSize(words[0].toInt(), words[2].toInt());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::ensureApplication();
    return 0;
}

// Input: eight header bytes (format, size row, orientation, scale, JPEG
// quality, pixel ratio, canvas width and height: 0 for the project's), then
// the project file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input input(data, size);
    HeadlessExportOptions options = optionsFrom(input);
    // The canvas width byte doubles as the side of the canvas forced below.
    const uint8_t fallbackSide = size > 6 ? data[6] : 0;
    const QByteArray project = input.rest();

    QString error;
    QStringList warnings;
    std::optional<HeadlessExportJob> job = prepareHeadlessExport(project, options, error, warnings);
    if (job &&
        (job->canvas.canvasSize.width() > kMaxCanvasSide || job->canvas.canvasSize.height() > kMaxCanvasSide)) {
        // The project's canvas (or the default one) is over the cap: ask for
        // a small one as --canvas would.
        options.canvasWidth = 2 + fallbackSide % (kMaxCanvasSide - 1);
        options.canvasHeight = options.canvasWidth;
        job = prepareHeadlessExport(project, options, error, warnings);
        FUZZ_CHECK(job.has_value());
    }
    if (!job) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(job->options.format == options.format);

    const std::optional<QSize> expected = export_service::outputPixelSize(job->canvas, job->options);
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(expected->width() >= 1 && expected->height() >= 1);
    if (qint64(expected->width()) * expected->height() > kMaxOutputPixels)
        return 0;

    QByteArray bytes;
    const Result<ExportedFile> file = export_service::exportSceneTo(job->scene, job->canvas, job->options,
                                                                    [&](const char* data, qsizetype size) {
                                                                        bytes.append(data, size);
                                                                        return true;
                                                                    });
    if (!file)
        std::fprintf(stderr, "export failed: %s\n", qPrintable(file.error()));
    FUZZ_CHECK(file.ok());
    FUZZ_CHECK(file->pixelSize == *expected);
    FUZZ_CHECK(file->byteCount == bytes.size());
    switch (options.format) {
    case ExportFormat::png:
        FUZZ_CHECK(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        FUZZ_CHECK(encodedImageSize(bytes, "png") == *expected);
        break;
    case ExportFormat::jpeg:
        FUZZ_CHECK(bytes.startsWith("\xff\xd8\xff"));
        FUZZ_CHECK(encodedImageSize(bytes, "jpeg") == *expected);
        break;
    case ExportFormat::pdf:
        FUZZ_CHECK(bytes.startsWith("%PDF-"));
        FUZZ_CHECK(bytes.trimmed().endsWith("%%EOF"));
        FUZZ_CHECK(pdfImageSize(bytes) == *expected);
        break;
    }
    return 0;
}
