#include "services/export_service.h"

#include "core/export_helpers.h"
#include "services/band_pipeline.h"
#include "services/image_export_encoder.h"
#include "services/pdf_writer.h"
#include "services/png_encoder.h"
#include "services/whole_file_writer.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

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

// Each band is about this many bytes of 32-bit pixels: small enough to stay
// in the cache while it is packed, filtered and compressed. A small picture
// makes at least kMinBandsPerPicture bands: the workers' buffers follow the
// band's size, and for a picture of a few megapixels the first touch of
// fresh memory (a page fault per page) costs more than the drawing itself.
constexpr qint64 kBandBytes = 2 * 1024 * 1024;
constexpr int kMinBandRows = 8;
constexpr int kMaxBandRows = 1024;
constexpr int kMinBandsPerPicture = 32;

const QString kCancelled = QStringLiteral("exportação cancelada");

// Rows of a band of a picture of `size`: about kBandBytes, and small enough
// that a small picture still makes a few bands for each worker.
int bandRowsFor(QSize size)
{
    const qint64 byBytes = kBandBytes / (std::max(size.width(), 1) * 4ll);
    const qint64 byCount = (std::max(size.height(), 1) + kMinBandsPerPicture - 1) / kMinBandsPerPicture;
    return static_cast<int>(std::clamp<qint64>(std::min(byBytes, byCount), kMinBandRows, kMaxBandRows));
}

int workerCount()
{
    return std::max(1, QThread::idealThreadCount());
}

// The colours of a picture that holds at most 256, sorted: its PNG is
// written with a palette, one byte a pixel instead of three.
using Palette = std::vector<QRgb>;
constexpr size_t kMaxPaletteColours = 256;

// What one worker thread draws and packs into: a band of pixels and the
// band's rows as packed samples: RGB, or indices into `palette`. Kept
// from the palette's pass to the file's (see WorkerPool).
struct BandWorker {
    BandWorker(int width, int bandRows)
        : raster(width, bandRows, QImage::Format_RGB32),
          // Written before it is read: not cleared first.
          packed(new uchar[static_cast<size_t>(width) * 3 * bandRows])
    {
        if (raster.isNull())
            throw std::bad_alloc();
        usePalette(nullptr);
    }

    void usePalette(const Palette* colours)
    {
        palette = colours;
        rowBytes = static_cast<qsizetype>(raster.width()) * (palette ? 1 : 3);
    }

    FilteredRowCompressor& compressor()
    {
        const int bytesPerPixel = palette ? 1 : 3;
        if (!m_compressor || m_compressorBytesPerPixel != bytesPerPixel) {
            m_compressor = std::make_unique<FilteredRowCompressor>(raster.width(), bytesPerPixel);
            m_compressorBytesPerPixel = bytesPerPixel;
        }
        return *m_compressor;
    }

    // Draws `count` rows from `top`.
    const QImage& draw(const SceneBandRenderer& renderer, int top, int count)
    {
        // The same view from band to band keeps its paint engine (and the
        // engine's buffers) instead of making new ones for each band.
        if (view.height() != count)
            view = QImage(raster.bits(), raster.width(), count, raster.bytesPerLine(), QImage::Format_RGB32);
        if (!renderer.render(view, top))
            throw std::runtime_error(renderer.backgroundFailed() ? "a imagem de fundo não pôde ser lida até o fim"
                                                                 : "o desenho da faixa falhou");
        return view;
    }

    // Draws `count` rows from `top` and packs them.
    void drawPacked(const SceneBandRenderer& renderer, int top, int count)
    {
        draw(renderer, top, count);
        pack();
    }

    // Packs the rows drawn last.
    void pack()
    {
        for (int y = 0; y < view.height(); ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(view.constScanLine(y));
            uchar* out = packed.get() + y * rowBytes;
            if (!palette) {
                packRgbRow(pixels, view.width(), out);
                continue;
            }
            QRgb last = pixels[0] + 1;
            uchar index = 0;
            for (int x = 0; x < view.width(); ++x) {
                if (pixels[x] != last) {
                    last = pixels[x];
                    index = static_cast<uchar>(std::lower_bound(palette->begin(), palette->end(), last) -
                                               palette->begin());
                }
                out[x] = index;
            }
        }
    }

    QImage raster;
    QImage view;
    qsizetype rowBytes = 0;
    std::unique_ptr<uchar[]> packed;
    const Palette* palette = nullptr;

private:
    std::unique_ptr<FilteredRowCompressor> m_compressor;
    int m_compressorBytesPerPixel = 0;
};

// The workers' buffers, made once for an export and handed from the
// palette's pass to the file's: the second pass draws into memory that is
// already there instead of new pages.
class WorkerPool {
public:
    WorkerPool(int width, int bandRows) : m_width(width), m_bandRows(bandRows) {}

    // One thread's worker, back in the pool when the handle goes.
    struct Handle {
        WorkerPool* pool = nullptr;
        std::unique_ptr<BandWorker> worker;
        ~Handle()
        {
            if (pool && worker)
                pool->giveBack(std::move(worker));
        }
        BandWorker* operator->() { return worker.get(); }
        BandWorker& operator*() { return *worker; }
    };

    std::unique_ptr<Handle> take(const Palette* palette)
    {
        auto handle = std::make_unique<Handle>();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_idle.empty()) {
                handle->worker = std::move(m_idle.back());
                m_idle.pop_back();
            }
        }
        if (!handle->worker)
            handle->worker = std::make_unique<BandWorker>(m_width, m_bandRows);
        handle->worker->usePalette(palette);
        handle->pool = this;
        return handle;
    }

private:
    void giveBack(std::unique_ptr<BandWorker> worker)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.push_back(std::move(worker));
    }

    int m_width;
    int m_bandRows;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<BandWorker>> m_idle;
};

struct Band {
    int top = 0;
    int count = 0;
};

Band bandAt(int index, int bandRows, int height)
{
    const int top = index * bandRows;
    return {top, std::min(bandRows, height - top)};
}

// Why the bands stopped early, when they did.
struct Stop {
    bool cancelled = false;
    bool sinkFailed = false;
    bool encoderFailed = false;
};

// Reports band `index` of the `bands` written after `before` steps (the
// palette's pass); false (and the stop noted) when the user has cancelled.
bool bandWritten(ExportControl* control, int before, int index, int bands, Stop& stop)
{
    if (!control)
        return true;
    control->bandsTotal = before + bands;
    control->bandsDone = before + index + 1;
    if (control->cancelled.load()) {
        stop.cancelled = true;
        return false;
    }
    return true;
}

// Merges `colour` into the sorted `into`; false past the palette's size.
bool mergeColour(Palette& into, QRgb colour)
{
    const auto at = std::lower_bound(into.begin(), into.end(), colour);
    if (at == into.end() || *at != colour) {
        if (into.size() == kMaxPaletteColours)
            return false;
        into.insert(at, colour);
    }
    return true;
}

// The sorted colours of the pixels, or nothing past a palette's size.
std::optional<Palette> coloursOf(const QImage& pixels)
{
    Palette colours;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        QRgb last = row[0] + 1;
        for (int x = 0; x < pixels.width(); ++x) {
            if (row[x] == last)
                continue;
            last = row[x];
            if (!mergeColour(colours, last))
                return std::nullopt;
        }
    }
    return colours;
}

// The palette's pass begins with one band alone: a picture with
// anti-aliased markers mostly holds more colours than a palette there, and
// that band, drawn already, is then one of the file's runs (RGB) instead of
// being drawn again with the rest. The band with the most markers is the one
// most likely to tell; over a streamed background (read top down) it is the
// first.
struct FirstBand {
    int index = 0;
    std::optional<Palette> colours;  // when they fit a palette
    std::optional<DeflatedRows> rgb; // otherwise: the band packed and compressed
};

int telltaleBand(const SceneBandRenderer& renderer, int bandRows)
{
    if (renderer.backgroundStreamed())
        return 0;
    const std::vector<int> markers = renderer.markersPerBand(bandRows);
    const auto most = std::max_element(markers.begin(), markers.end());
    return most == markers.end() ? 0 : static_cast<int>(most - markers.begin());
}

FirstBand probeFirstBand(const SceneBandRenderer& renderer, WorkerPool& pool)
{
    const QSize size = renderer.outputSize();
    const int bandRows = bandRowsFor(size);
    const int bands = (size.height() + bandRows - 1) / bandRows;
    FirstBand first;
    first.index = std::clamp(telltaleBand(renderer, bandRows), 0, bands - 1);
    const Band band = bandAt(first.index, bandRows, size.height());
    const auto handle = pool.take(nullptr);
    BandWorker& worker = **handle;
    first.colours = coloursOf(worker.draw(renderer, band.top, band.count));
    if (!first.colours) {
        worker.pack();
        first.rgb = worker.compressor().compress(worker.packed.get(), worker.rowBytes, band.count, nullptr,
                                                 first.index + 1 == bands);
    }
    return first;
}

// The sorted colours of every band's pixels but band `skip`'s (drawn
// already; its colours are in `all`), merged into `all`, or nothing as soon
// as there are more than a palette holds. Bands are drawn on the workers as
// for the file.
std::optional<Palette> probePalette(const SceneBandRenderer& renderer, WorkerPool& pool, ExportControl* control,
                                    Stop& stop, int skip, Palette all, int& probed)
{
    const QSize size = renderer.outputSize();
    const int bandRows = bandRowsFor(size);
    const int bands = (size.height() + bandRows - 1) / bandRows;
    bool fits = true;
    auto report = [&] {
        // Both passes count: the palette's bands, then the file's.
        if (control) {
            control->bandsTotal = 2 * bands;
            control->bandsDone = probed;
        }
        if (control && control->cancelled.load()) {
            stop.cancelled = true;
            return false;
        }
        return true;
    };
    probed = 0;
    if (!report())
        return std::nullopt;
    runBandsInOrder<WorkerPool::Handle, std::optional<Palette>>(
        bands, workerCount(), workerCount() + 2, [&] { return pool.take(nullptr); },
        [&](WorkerPool::Handle& worker, int index) -> std::optional<Palette> {
            if (index == skip)
                return Palette{};
            const Band band = bandAt(index, bandRows, size.height());
            return coloursOf(worker->draw(renderer, band.top, band.count));
        },
        [&](int index, std::optional<Palette>& colours) {
            probed = index + 1;
            if (!report())
                return false;
            if (colours) {
                for (const QRgb colour : *colours)
                    if (!mergeColour(all, colour))
                        fits = false;
            }
            fits = fits && colours.has_value();
            return fits;
        });
    if (!fits || stop.cancelled)
        return std::nullopt;
    return all;
}

// One band's run made before the file's pass (by the palette's probe).
struct HeldRun {
    int index = 0;
    DeflatedRows run;
};

// The PNG or PDF: every band filtered and compressed on its own worker, the
// runs joined in order into one stream.
bool writeDeflatedBands(const SceneBandRenderer& renderer, const Palette* palette, WorkerPool& pool,
                        const std::function<bool(const DeflatedRows&)>& add, ExportControl* control, int before,
                        std::optional<HeldRun> held, Stop& stop)
{
    const QSize size = renderer.outputSize();
    const int bandRows = bandRowsFor(size);
    const int bands = (size.height() + bandRows - 1) / bandRows;
    return runBandsInOrder<WorkerPool::Handle, DeflatedRows>(
        bands, workerCount(), workerCount() + 2, [&] { return pool.take(palette); },
        [&](WorkerPool::Handle& handle, int index) {
            // Each index is produced once: the held run is taken by one worker.
            if (held && held->index == index)
                return std::move(held->run);
            BandWorker& worker = *handle;
            const Band band = bandAt(index, bandRows, size.height());
            // The band's first row is filtered without the row above (None or
            // Sub): a decoder rebuilds it from the previous band's last row,
            // which a band of its own may draw a level apart (see
            // SceneBandRenderer), and such a difference would run down the
            // rest of the picture.
            worker.drawPacked(renderer, band.top, band.count);
            return worker.compressor().compress(worker.packed.get(), worker.rowBytes, band.count, nullptr,
                                                index + 1 == bands);
        },
        [&](int index, DeflatedRows& piece) {
            if (!add(piece)) {
                stop.sinkFailed = true;
                return false;
            }
            return bandWritten(control, before, index, bands, stop);
        });
}

// The JPEG: bands drawn and packed on the workers, compressed in order here.
bool writeJpegBands(const SceneBandRenderer& renderer, JpegStreamWriter& jpeg, WorkerPool& pool,
                    ExportControl* control, Stop& stop)
{
    const QSize size = renderer.outputSize();
    const int bandRows = bandRowsFor(size);
    const int bands = (size.height() + bandRows - 1) / bandRows;
    return runBandsInOrder<WorkerPool::Handle, QByteArray>(
        bands, workerCount(), workerCount() + 2, [&] { return pool.take(nullptr); },
        [&](WorkerPool::Handle& worker, int index) {
            const Band band = bandAt(index, bandRows, size.height());
            worker->drawPacked(renderer, band.top, band.count);
            return QByteArray(reinterpret_cast<const char*>(worker->packed.get()), worker->rowBytes * band.count);
        },
        [&](int index, QByteArray& rows) {
            const qsizetype rowBytes = static_cast<qsizetype>(size.width()) * 3;
            if (!jpeg.add(reinterpret_cast<const uchar*>(rows.constData()), rowBytes,
                          static_cast<int>(rows.size() / rowBytes))) {
                stop.encoderFailed = true;
                return false;
            }
            return bandWritten(control, 0, index, bands, stop);
        });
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

Result<ExportedFile> exportSceneTo(const Scene& scene, const ExportCanvas& canvas, const ExportOptions& options,
                                   const ByteSink& sink, ExportControl* control)
{
    using Outcome = Result<ExportedFile>;
    try {
        const auto source = exportRenderPixelSize(canvas);
        if (!source)
            return Outcome::failure(QStringLiteral("a tela não tem um tamanho utilizável"));
        const auto output = outputPixelSize(*source, options.size, options.scale, options.landscape);
        if (!output)
            return Outcome::failure(QStringLiteral("tamanho de exportação inválido"));
        // The picture is turned when the requested orientation differs from
        // the rendering's (a square counts as landscape).
        const bool turn = (source->width() >= source->height()) != options.landscape;
        const auto renderer = SceneBandRenderer::prepare(scene, canvas, *output, turn);
        if (!renderer)
            return Outcome::failure(QStringLiteral("memória insuficiente para uma imagem de %1 x %2 px")
                                        .arg(output->width())
                                        .arg(output->height()));
        qint64 written = 0;
        const ByteSink counted = [&](const char* data, qsizetype size) {
            written += size;
            return sink(data, size);
        };
        Stop stop;
        bool complete = false;
        WorkerPool pool(output->width(), bandRowsFor(*output));
        // A picture of at most 256 colours is written with a palette: the
        // same pixels in a third of the samples.
        // A streamed background keeps the rows of the bands in flight.
        renderer->keepBackgroundRows((workerCount() + 3) * bandRowsFor(*output));
        std::optional<Palette> palette;
        std::optional<HeldRun> firstRun;
        int probed = 0;
        if (options.format != ExportFormat::jpeg) {
            FirstBand first = probeFirstBand(*renderer, pool);
            if (first.colours)
                palette =
                    probePalette(*renderer, pool, control, stop, first.index, std::move(*first.colours), probed);
            else
                firstRun = HeldRun{first.index, std::move(*first.rgb)};
            if (stop.cancelled)
                return Outcome::failure(kCancelled);
        }
        const Palette none;
        const Palette& colours = palette ? *palette : none;
        switch (options.format) {
        case ExportFormat::png: {
            PngStreamWriter png(counted);
            complete = png.begin(*output, colours) &&
                       writeDeflatedBands(
                           *renderer, palette ? &*palette : nullptr, pool,
                           [&](const DeflatedRows& piece) { return png.add(piece); }, control, probed,
                           std::move(firstRun), stop) &&
                       png.finish();
            break;
        }
        case ExportFormat::pdf: {
            PdfStreamWriter pdf(counted);
            complete = pdf.begin(*output, pdfPagePlacement(*output, options.page, options.landscape), colours) &&
                       writeDeflatedBands(
                           *renderer, palette ? &*palette : nullptr, pool,
                           [&](const DeflatedRows& piece) { return pdf.add(piece); }, control, probed,
                           std::move(firstRun), stop) &&
                       pdf.finish();
            break;
        }
        case ExportFormat::jpeg: {
            JpegStreamWriter jpeg(counted);
            complete = jpeg.begin(*output, std::clamp(options.jpegQuality, 10, 100)) &&
                       writeJpegBands(*renderer, jpeg, pool, control, stop) && jpeg.finish();
            if (!complete && !stop.cancelled && !jpeg.error().isEmpty())
                return Outcome::failure(QStringLiteral("falha ao codificar JPEG: ") + jpeg.error());
            break;
        }
        }
        if (stop.cancelled)
            return Outcome::failure(kCancelled);
        if (!complete)
            return Outcome::failure(QStringLiteral("falha ao codificar %1").arg(formatName(options.format)));
        return Outcome::success(ExportedFile{written, *output, renderer->backgroundLeftOut()});
    } catch (const std::bad_alloc&) {
        return Outcome::failure(QStringLiteral("memória insuficiente"));
    } catch (const std::exception& e) {
        return Outcome::failure(QString::fromUtf8(e.what()));
    }
}

Result<QByteArray> exportSceneBytes(const Scene& scene, const ExportCanvas& canvas, const ExportOptions& options)
{
    QByteArray bytes;
    const Result<ExportedFile> file = exportSceneTo(scene, canvas, options, [&](const char* data, qsizetype size) {
        bytes.append(data, size);
        return true;
    });
    if (!file)
        return Result<QByteArray>::failure(file.error());
    return Result<QByteArray>::success(bytes);
}

Result<ExportedFile> exportSceneToFile(const Scene& scene, const ExportCanvas& canvas,
                                       const ExportOptions& options, const QString& path, ExportControl* control)
{
    const auto cannotWrite = [&](const QString& reason) {
        return Result<ExportedFile>::failure(QStringLiteral("não foi possível gravar %1: %2").arg(path, reason));
    };
    Result<std::unique_ptr<AtomicFileWriter>> opened = AtomicFileWriter::open(path);
    if (!opened)
        return cannotWrite(opened.error());
    AtomicFileWriter& file = *opened.value();
    Result<ExportedFile> exported = exportSceneTo(
        scene, canvas, options, [&](const char* data, qsizetype size) { return file.write(data, size); }, control);
    // What the file refused is the cause, whatever the encoder made of it.
    if (!file.error().isEmpty())
        return cannotWrite(file.error());
    if (!exported)
        return exported; // the temporary file goes with the writer
    const Result<qint64> committed = file.commit();
    if (!committed)
        return cannotWrite(committed.error());
    return exported;
}

QFuture<Result<ExportedFile>> exportSceneToFileInBackground(Scene scene, ExportCanvas canvas,
                                                            ExportOptions options, QString path,
                                                            std::shared_ptr<ExportControl> control)
{
    return QtConcurrent::run([scene = std::move(scene), canvas, options, path = std::move(path), control] {
        return exportSceneToFile(scene, canvas, options, path, control.get());
    });
}

QString pageScaleText(std::optional<QSize> output, PdfPageSize page, bool landscape)
{
    if (!output || output->isEmpty())
        return QStringLiteral("—");
    return pdfPixelScaleText(pdfPagePlacement(*output, page, landscape));
}

const std::vector<PdfPageSize>& pages()
{
    static const std::vector<PdfPageSize> all{PdfPageSize::image, PdfPageSize::a4, PdfPageSize::letter};
    return all;
}

QString pageLabel(PdfPageSize page)
{
    switch (page) {
    case PdfPageSize::image:
        return QStringLiteral("Tamanho da imagem");
    case PdfPageSize::a4:
        return QStringLiteral("A4");
    case PdfPageSize::letter:
        return QStringLiteral("Carta");
    }
    return {};
}

} // namespace export_service
