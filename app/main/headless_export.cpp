/*
 * Turns the arguments after --export into a finished file without a window. Parsing checks every
 * option and settles the output format. Preparation decodes the project into a scene and picks the
 * canvas, and the run step reads the file, prepares it and hands the result to the export service.
 * Failures come back as an empty optional or exit code 1 with the reason in `error`; things that
 * don't stop the export are added to `warnings`. The same pixel-size check judges a canvas during
 * parsing and again during preparation.
 */
#include "main/headless_export.h"

#include "core/bounded_file_read.h"
#include "core/qbr_file.h"
#include "core/scene.h"
#include "painters/scene_export_renderer.h"
#include "services/export_service.h"

#include <QFileInfo>
#include <cmath>

namespace {

// Shared by the two places that can notice the lost background, so that the second can tell by
// comparing text whether the warning was already given.
const QString kBackgroundLeftOut =
    QStringLiteral("a imagem de fundo do projeto não pôde ser usada e foi ignorada");

constexpr double kDefaultCanvasWidth = 1280;
constexpr double kDefaultCanvasHeight = 720;

std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Smallest side of a canvas given with --canvas.
constexpr double kMinCanvasSide = 2;

// The one rule for --canvas, said the same way for every canvas it refuses.
QString canvasRuleText()
{
    return QStringLiteral("--canvas deve ser LARGURAxALTURA, cada lado de %1 a %2 pixels e no máximo %3 pixels "
                          "ao todo (já multiplicados por --dpr)")
        .arg(kMinCanvasSide)
        .arg(kMaxExportRenderSide)
        .arg(kMaxExportRenderPixels);
}

// Whether a canvas given with --canvas can be rendered at `ratio`: each side
// at least kMinCanvasSide, and the raster within the rendering's limits.
bool canvasFits(double width, double height, double ratio)
{
    // Written as negated comparisons so that a NaN side fails too.
    if (!(width >= kMinCanvasSide) || !(height >= kMinCanvasSide))
        return false;
    // Filling all three sizes with the same value mirrors what prepareHeadlessExport does, so both
    // ask about the same raster.
    ExportCanvas canvas;
    canvas.canvasSize = QSizeF(width, height);
    canvas.windowSize = canvas.canvasSize;
    canvas.referenceSize = canvas.canvasSize;
    canvas.devicePixelRatio = ratio;
    return exportRenderPixelSize(canvas).has_value();
}

std::optional<ExportFormat> formatForOutput(const QString& path)
{
    // Only the part after the last dot counts, in any letter case: "plan.v2.PDF" is a pdf, and a
    // name without a dot has no format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return ExportFormat::png;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return ExportFormat::jpeg;
    if (suffix == QLatin1String("pdf"))
        return ExportFormat::pdf;
    return std::nullopt;
}

// True when the project carries a background image that the import rules
// had to drop (its Base64 text does not decode).
bool backgroundTextDropped(const Json& document, const Scene& scene)
{
    // A missing, non-text or empty entry means the project has no background to lose. Only
    // non-empty text that left the scene without bytes counts as dropped.
    const Json& settings = qbr::settingsObject(document);
    const auto text = settings.find("backgroundImageBase64");
    return text != settings.end() && text->is_string() && !text->get_ref<const std::string&>().empty() &&
           scene.backgroundImageBytes.isEmpty();
}

// A canvas size from the project's settings when both sides are usable.
std::optional<QSizeF> projectCanvasSize(const Json& document)
{
    // The two sides are taken together or not at all: a project that stores just a width gets no
    // size from here, rather than a width paired with a default height.
    const Json& settings = qbr::settingsObject(document);
    const auto w = settings.find("canvasWidth");
    const auto h = settings.find("canvasHeight");
    if (w == settings.end() || h == settings.end() || !w->is_number() || !h->is_number())
        return std::nullopt;
    const double width = w->get<double>();
    const double height = h->get<double>();
    // Sizes that could not be rendered are dropped in favour of the default.
    if (!(width > 1) || !(height > 1) || width > kMaxExportRenderSide || height > kMaxExportRenderSide)
        return std::nullopt;
    return QSizeF(width, height);
}

} // namespace

std::optional<HeadlessExportOptions> parseHeadlessExportArgs(const QStringList& args, QString& error)
{
    HeadlessExportOptions options;
    QStringList positional;
    bool pageGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Captures the loop index by reference and advances it, so the loop doesn't read the value
        // again as an option. Whatever follows is taken as the value, even another option: "--size
        // --scale" reports an unknown size called "--scale".
        auto value = [&](const char* name) -> std::optional<QString> {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("a opção %1 precisa de um valor").arg(QLatin1String(name));
                return std::nullopt;
            }
            return args.at(++i);
        };
        if (arg == QLatin1String("--size")) {
            const auto label = value("--size");
            if (!label)
                return std::nullopt;
            const auto size = export_service::sizeFromLabel(*label);
            if (!size) {
                error = QStringLiteral("tamanho desconhecido: \"%1\"").arg(*label);
                return std::nullopt;
            }
            options.size = *size;
        } else if (arg == QLatin1String("--scale")) {
            const auto text = value("--scale");
            if (!text)
                return std::nullopt;
            const auto scale = parseNumber(*text);
            // Values outside the range are refused rather than clamped, unlike --dpr below.
            if (!scale || *scale < 0.5 || *scale > 2.0) {
                error = QStringLiteral("--scale deve estar entre 0.5 e 2.0");
                return std::nullopt;
            }
            options.scale = *scale;
        } else if (arg == QLatin1String("--portrait") || arg == QLatin1String("--landscape")) {
            const bool landscape = arg == QLatin1String("--landscape");
            // Repeating the same orientation is harmless; only the opposite one conflicts, in
            // whichever order the two appear.
            if (options.landscape && *options.landscape != landscape) {
                error = QStringLiteral("use --landscape ou --portrait, não os dois");
                return std::nullopt;
            }
            options.landscape = landscape;
        } else if (arg == QLatin1String("--quality")) {
            const auto text = value("--quality");
            if (!text)
                return std::nullopt;
            const auto quality = parseNumber(*text);
            // The range is tested before the fraction is cut off, so 9.9 and 100.5 are refused
            // while 85.7 becomes 85.
            if (!quality || *quality < 10 || *quality > 100) {
                error = QStringLiteral("--quality deve estar entre 10 e 100");
                return std::nullopt;
            }
            options.jpegQuality = static_cast<int>(std::trunc(*quality));
        } else if (arg == QLatin1String("--page")) {
            const auto text = value("--page");
            if (!text)
                return std::nullopt;
            // Remembered separately because the default page is also `image`, so the option's
            // value can't show whether --page was given. The output format isn't known yet at this
            // point.
            pageGiven = true;
            if (*text == QLatin1String("image"))
                options.page = PdfPageSize::image;
            else if (*text == QLatin1String("a4"))
                options.page = PdfPageSize::a4;
            else if (*text == QLatin1String("letter"))
                options.page = PdfPageSize::letter;
            else {
                error = QStringLiteral("--page deve ser image, a4 ou letter");
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--canvas")) {
            const auto text = value("--canvas");
            if (!text)
                return std::nullopt;
            // Lower-casing lets "800X600" work as well. "800x" splits into a number and an empty
            // part, which parseNumber refuses, and "1x2x3" has too many parts.
            const QStringList parts = text->toLower().split(QLatin1Char('x'));
            const auto w = parts.size() == 2 ? parseNumber(parts[0]) : std::nullopt;
            const auto h = parts.size() == 2 ? parseNumber(parts[1]) : std::nullopt;
            if (!w || !h) {
                error = canvasRuleText();
                return std::nullopt;
            }
            // Checked with --dpr once every option has been read.
            options.canvasWidth = *w;
            // Both sides are set together, which is why the check after the loop tests only the
            // width before reading the height.
            options.canvasHeight = *h;
        } else if (arg == QLatin1String("--dpr")) {
            const auto text = value("--dpr");
            if (!text)
                return std::nullopt;
            const auto ratio = parseNumber(*text);
            if (!ratio || *ratio <= 0) {
                error = QStringLiteral("--dpr deve ser um número positivo");
                return std::nullopt;
            }
            // A positive ratio is accepted and pulled into range: 0.5 becomes 1 and 3 becomes 2.
            options.devicePixelRatio = std::clamp(*ratio, 1.0, 2.0);
        } else if (arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            error = QStringLiteral("opção desconhecida: %1").arg(arg);
            return std::nullopt;
        } else {
            // A lone "--" or an argument with a single dash lands here too and counts as a file
            // name.
            positional << arg;
        }
    }
    // The ratio can decide the outcome: with a side limit of 20000, 12000x4000 fits at ratio 1,
    // but at ratio 2 its width becomes 24000.
    if (options.canvasWidth &&
        !canvasFits(*options.canvasWidth, *options.canvasHeight, options.devicePixelRatio)) {
        error = canvasRuleText();
        return std::nullopt;
    }
    // The two names may stand anywhere among the options, but the project must come before the
    // output.
    if (positional.size() != 2) {
        error = QStringLiteral("indique o projeto .qbr e o arquivo de saída");
        return std::nullopt;
    }
    options.projectPath = positional[0];
    options.outputPath = positional[1];
    const auto format = formatForOutput(options.outputPath);
    if (!format) {
        error = QStringLiteral("extensão de saída desconhecida (use .png, .jpg, .jpeg ou .pdf): %1")
                    .arg(options.outputPath);
        return std::nullopt;
    }
    options.format = *format;
    // Refused rather than ignored, even for "--page image", so a page choice never silently has no
    // effect.
    if (pageGiven && options.format != ExportFormat::pdf) {
        error = QStringLiteral("--page só vale para saída .pdf");
        return std::nullopt;
    }
    return options;
}

std::optional<HeadlessExportJob> prepareHeadlessExport(const QByteArray& projectBytes,
                                                       const HeadlessExportOptions& options, QString& error,
                                                       QStringList& warnings)
{
    const qbr::DecodedProject decoded = qbr::decodeProject(projectBytes);
    const std::optional<Json>& document = decoded.document;
    // Tested before the missing document so that the message about the shape count wins over the
    // general one for an invalid file.
    if (decoded.tooManyShapes) {
        error = qbr::tooManyShapesNotice(*decoded.tooManyShapes) + QStringLiteral(": ") + options.projectPath;
        return std::nullopt;
    }
    if (!document) {
        error = qbr::kInvalidFileNotice + QStringLiteral(": ") + options.projectPath;
        return std::nullopt;
    }

    HeadlessExportJob job;
    try {
        // The job's still empty scene goes in as the starting point. It is replaced only when the
        // outcome is `applied`; otherwise the outcome's own notice becomes the error.
        qbr::ApplyOutcome outcome = qbr::applyImportedQbrData(*document, job.scene);
        if (outcome.kind != qbr::ApplyOutcome::Kind::applied) {
            error = outcome.notice;
            return std::nullopt;
        }
        job.scene = std::move(outcome.scene);
    } catch (const std::exception& e) {
        // An exception from the import, such as a JSON value of an unexpected type, ends as an
        // ordinary error message instead of leaving this function.
        error = QStringLiteral("projeto inválido: ") + QString::fromUtf8(e.what());
        return std::nullopt;
    }
    if (backgroundTextDropped(*document, job.scene))
        warnings << kBackgroundLeftOut;

    // The default stands unless --canvas or, failing that, the project supplies a size.
    QSizeF canvas(kDefaultCanvasWidth, kDefaultCanvasHeight);
    if (options.canvasWidth && options.canvasHeight)
        canvas = QSizeF(*options.canvasWidth, *options.canvasHeight);
    else if (const auto fromFile = projectCanvasSize(*document))
        canvas = *fromFile;

    job.canvas.canvasSize = canvas;
    job.canvas.windowSize = canvas;
    job.canvas.referenceSize = canvas;
    job.canvas.devicePixelRatio = options.devicePixelRatio;

    // With no orientation option, a 720x1280 canvas exports as portrait and 1280x720 as landscape.
    // A square one counts as landscape because the comparison includes equality.
    job.options.format = options.format;
    job.options.size = options.size;
    job.options.scale = options.scale;
    job.options.jpegQuality = options.jpegQuality;
    job.options.page = options.page;
    // A portrait project stays portrait unless another orientation is asked for.
    job.options.landscape = options.landscape.value_or(canvas.width() >= canvas.height());

    // A size taken from the project hasn't been through canvasFits, and callers may fill the
    // options without the parser, so the final canvas is checked here whatever its source.
    if (!exportRenderPixelSize(job.canvas)) {
        error = QStringLiteral(
                    "não foi possível desenhar a cena em %1 x %2 (tamanho de tela inválido ou grande demais)")
                    .arg(canvas.width())
                    .arg(canvas.height());
        return std::nullopt;
    }
    return job;
}

int runHeadlessExport(const HeadlessExportOptions& options, QString& error, QStringList& warnings)
{
    // Declared outside the block so that the job survives when the file's bytes are released.
    std::optional<HeadlessExportJob> job;
    {
        // The project's text goes once the scene is read from it: only the
        // scene (and its background's encoded bytes) stays for the drawing.
        const Result<QByteArray> bytes = readFileBounded(options.projectPath, kMaxProjectFileBytes);
        if (!bytes) {
            error =
                QStringLiteral("não foi possível ler o projeto %1: %2").arg(options.projectPath, bytes.error());
            return 1;
        }
        job = prepareHeadlessExport(*bytes, options, error, warnings);
    }
    if (!job)
        return 1;
    const Result<ExportedFile> written =
        export_service::exportSceneToFile(job->scene, job->canvas, job->options, options.outputPath);
    if (!written) {
        error = written.error();
        return 1;
    }
    // Preparation notices text that doesn't decode, while the export reports a background it left
    // out. Both can concern the same image, so the warning is added just once.
    if (written->backgroundLeftOut && !warnings.contains(kBackgroundLeftOut))
        warnings << kBackgroundLeftOut;
    return 0;
}
