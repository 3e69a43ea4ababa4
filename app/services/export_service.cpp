#include "services/export_service.h"

#include "core/export_helpers.h"
#include "services/image_export_encoder.h"
#include "services/pdf_writer.h"
#include "services/png_encoder.h"
#include "services/whole_file_writer.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <new>

namespace export_service {

namespace {

struct SizeRow {
    ExportSize size;
    int presetIndex; // row of exportSizePresets()
};

// The rows follow exportSizePresets(), which holds the labels and widths.
constexpr SizeRow kRows[] = {
    {ExportSize::original, 0}, {ExportSize::mobile, 1},  {ExportSize::mobileHd, 2}, {ExportSize::tablet, 3},
    {ExportSize::notebook, 4}, {ExportSize::desktop, 5}, {ExportSize::tv4k, 6},
};

const ExportSizePreset& presetOf(ExportSize size)
{
    const auto row =
        std::find_if(std::begin(kRows), std::end(kRows), [&](const SizeRow& r) { return r.size == size; });
    return exportSizePresets().at(static_cast<size_t>(row == std::end(kRows) ? 0 : row->presetIndex));
}

Result<ExportedFile> encodeRaster(const QImage& raster, const ExportOptions& options)
{
    QByteArray bytes;
    switch (options.format) {
    case ExportFormat::png:
        bytes = encodePng(raster);
        break;
    case ExportFormat::jpeg:
        bytes = encodeJpeg(raster, std::clamp(options.jpegQuality, 10, 100));
        break;
    case ExportFormat::pdf:
        bytes = buildSingleImagePdf(raster);
        break;
    }
    if (bytes.isEmpty())
        return Result<ExportedFile>::failure(
            QStringLiteral("falha ao codificar %1").arg(formatName(options.format)));
    return Result<ExportedFile>::success(ExportedFile{bytes, raster.size()});
}

} // namespace

const std::vector<ExportSize>& sizes()
{
    static const std::vector<ExportSize> all = [] {
        std::vector<ExportSize> list;
        for (const SizeRow& row : kRows)
            list.push_back(row.size);
        return list;
    }();
    return all;
}

QString sizeLabel(ExportSize size)
{
    return presetOf(size).label;
}

std::optional<ExportSize> sizeFromLabel(const QString& label)
{
    for (const SizeRow& row : kRows) {
        if (exportSizePresets().at(static_cast<size_t>(row.presetIndex)).label == label)
            return row.size;
    }
    return std::nullopt;
}

std::optional<int> sizeTargetWidth(ExportSize size)
{
    return presetOf(size).targetWidth;
}

QString formatExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::png:
        return QStringLiteral("png");
    case ExportFormat::jpeg:
        return QStringLiteral("jpg");
    case ExportFormat::pdf:
        return QStringLiteral("pdf");
    }
    return {};
}

QString formatName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::png:
        return QStringLiteral("PNG");
    case ExportFormat::jpeg:
        return QStringLiteral("JPEG");
    case ExportFormat::pdf:
        return QStringLiteral("PDF");
    }
    return {};
}

std::optional<QSize> outputPixelSize(QSize source, ExportSize size, double scale, bool landscape)
{
    return exportTargetSize(source, sizeTargetWidth(size), scale, landscape);
}

std::optional<QSize> outputPixelSize(const ExportCanvas& canvas, const ExportOptions& options)
{
    const auto source = exportRenderPixelSize(canvas);
    if (!source)
        return std::nullopt;
    return outputPixelSize(*source, options.size, options.scale, options.landscape);
}

QString sizeText(std::optional<QSize> source, ExportSize size, double scale, bool landscape)
{
    const auto output = source ? outputPixelSize(*source, size, scale, landscape) : std::nullopt;
    if (!output)
        return QStringLiteral("—");
    return QStringLiteral("%1 x %2 px").arg(output->width()).arg(output->height());
}

Result<ExportedFile> exportScene(const Scene& scene, const ExportCanvas& canvas, const ExportOptions& options)
{
    try {
        const auto source = exportRenderPixelSize(canvas);
        if (!source)
            return Result<ExportedFile>::failure(QStringLiteral("a tela não tem um tamanho utilizável"));
        const auto output = outputPixelSize(*source, options.size, options.scale, options.landscape);
        if (!output)
            return Result<ExportedFile>::failure(QStringLiteral("tamanho de exportação inválido"));
        // The picture is turned when the requested orientation differs from
        // the rendering's (a square counts as landscape).
        const bool turn = (source->width() >= source->height()) != options.landscape;
        // JPEG has no alpha: what is translucent is seen over white, as PDF
        // viewers show it.
        const QColor underlay = options.format == ExportFormat::jpeg ? QColor(Qt::white) : QColor(Qt::transparent);
        const auto raster = renderSceneForExportAt(scene, canvas, *output, turn, underlay);
        if (!raster)
            return Result<ExportedFile>::failure(
                QStringLiteral("memória insuficiente para uma imagem de %1 x %2 px")
                    .arg(output->width())
                    .arg(output->height()));
        return encodeRaster(*raster, options);
    } catch (const std::bad_alloc&) {
        return Result<ExportedFile>::failure(QStringLiteral("memória insuficiente"));
    } catch (const std::exception& e) {
        return Result<ExportedFile>::failure(QString::fromUtf8(e.what()));
    }
}

Result<ExportedFile> exportSceneToFile(const Scene& scene, const ExportCanvas& canvas,
                                       const ExportOptions& options, const QString& path)
{
    Result<ExportedFile> file = exportScene(scene, canvas, options);
    if (!file)
        return file;
    const Result<qint64> written = writeWholeFile(path, file->bytes);
    if (!written)
        return Result<ExportedFile>::failure(
            QStringLiteral("não foi possível gravar %1: %2").arg(path, written.error()));
    return file;
}

QFuture<Result<ExportedFile>> exportSceneToFileInBackground(Scene scene, ExportCanvas canvas,
                                                            ExportOptions options, QString path)
{
    return QtConcurrent::run([scene = std::move(scene), canvas, options, path = std::move(path)] {
        return exportSceneToFile(scene, canvas, options, path);
    });
}

} // namespace export_service
