/*
 * Builds the official template presets and recognises them again later. buildAll combines each
 * colour with each layout, and generationShapes places markers of fixed pixel size for the given
 * window. replaceTemplates then puts a fresh set in front of the remaining presets. buildFromName
 * goes the other way: it reads the layout back out of a preset's name and lays the markers out
 * again in proportion to a canvas. Names therefore carry data, and layoutTitle and layoutFromName
 * must agree.
 */
#include "features/presets/official_templates.h"

#include <algorithm>

namespace official_templates {

namespace {

ShapeItem whiteMarker(ShapeType type, double size, double x, double y)
{
    ShapeItem shape;
    shape.type = type;
    shape.size = size;
    shape.position = QPointF(x, y);
    shape.color = 0xFFFFFFFFu;
    return shape;
}

// An unset QSizeF is -1 by -1; raising each side to 1 keeps zero and negative sizes out of the
// layout arithmetic.
QSizeF atLeastOne(QSizeF size)
{
    return QSizeF(std::max(1.0, size.width()), std::max(1.0, size.height()));
}

} // namespace

const std::vector<TemplateColor>& colors()
{
    static const std::vector<TemplateColor> all{
        {QStringLiteral("Chroma Green"), 0xFF00E676u}, {QStringLiteral("Green"), 0xFF4CAF50u},
        {QStringLiteral("Blue"), 0xFF2196F3u},         {QStringLiteral("Purple"), 0xFFAB47BCu},
        {QStringLiteral("Orange"), 0xFFFFA726u},
    };
    return all;
}

const std::vector<Layout>& layouts()
{
    // This order is also the order of the presets within each colour.
    static const std::vector<Layout> all{Layout::basic, Layout::thirds, Layout::edgesAndCentre};
    return all;
}

QString layoutTitle(Layout layout)
{
    switch (layout) {
    case Layout::basic:
        return QStringLiteral("Básico (5 pontos)");
    case Layout::thirds:
        return QStringLiteral("Regra dos terços (4 pontos)");
    case Layout::edgesAndCentre:
        return QStringLiteral("Bordas + centro (9 pontos)");
    }
    return {};
}

QString templateName(const QString& colorLabel, Layout layout)
{
    // layoutFromName searches this text for part of the layout title, so a changed title needs the
    // same change there.
    return kNamePrefix + QStringLiteral(" ") + colorLabel + QStringLiteral(" • ") + layoutTitle(layout);
}

bool isOfficialTemplate(const PresetItem& preset)
{
    // Both conditions are needed: a template under another name, or an ordinary preset that merely
    // starts with the prefix, is not official and survives replaceTemplates.
    return preset.isTemplate && preset.name.startsWith(kNamePrefix);
}

Layout layoutFromName(const QString& name)
{
    if (name.contains(QStringLiteral("Regra dos terços")))
        return Layout::thirds;
    if (name.contains(QStringLiteral("Bordas + centro")))
        return Layout::edgesAndCentre;
    // The basic title is not looked for; a name that matches neither of the others ends up here as
    // well.
    return Layout::basic;
}

std::vector<ShapeItem> generationShapes(Layout layout, QSizeF window)
{
    const QSizeF size = atLeastOne(window);
    const double w = size.width();
    const double h = size.height();
    const ShapeType cross = ShapeType::cross;
    const ShapeType centre = ShapeType::filledCircleCross;
    switch (layout) {
    case Layout::basic:
        // The 68 is the marker's 44 plus the margin of 24: in an 800 x 600 window the right-hand
        // crosses start at x = 732 and end at 776. The centre marker starts at (374, 274).
        return {whiteMarker(cross, 44, 24, 24), whiteMarker(cross, 44, w - 68, 24),
                whiteMarker(cross, 44, 24, h - 68), whiteMarker(cross, 44, w - 68, h - 68),
                whiteMarker(centre, 52, (w - 52) / 2, (h - 52) / 2)};
    case Layout::thirds:
        // Subtracting 22, half the marker size, centres each marker on a crossing of the third
        // lines: at a width of 900 the left pair starts at 278 and is centred on 300.
        return {whiteMarker(centre, 44, w / 3 - 22, h / 3 - 22),
                whiteMarker(centre, 44, w * 2 / 3 - 22, h / 3 - 22),
                whiteMarker(centre, 44, w / 3 - 22, h * 2 / 3 - 22),
                whiteMarker(centre, 44, w * 2 / 3 - 22, h * 2 / 3 - 22)};
    case Layout::edgesAndCentre:
        // Here 60 is the marker's 36 plus the same margin of 24. The corners come first, then the
        // middles of the edges, then the centre.
        return {whiteMarker(cross, 36, 24, 24),
                whiteMarker(cross, 36, w - 60, 24),
                whiteMarker(cross, 36, 24, h - 60),
                whiteMarker(cross, 36, w - 60, h - 60),
                whiteMarker(cross, 36, (w - 36) / 2, 24),
                whiteMarker(cross, 36, (w - 36) / 2, h - 60),
                whiteMarker(cross, 36, 24, (h - 36) / 2),
                whiteMarker(cross, 36, w - 60, (h - 36) / 2),
                whiteMarker(centre, 52, (w - 52) / 2, (h - 52) / 2)};
    }
    return {};
}

std::vector<PresetItem> buildForColor(const QString& label, uint32_t value, QSizeF window)
{
    std::vector<PresetItem> result;
    for (Layout layout : layouts()) {
        PresetItem preset;
        preset.name = templateName(label, layout);
        preset.backgroundColorValue = value;
        for (const ShapeItem& shape : generationShapes(layout, window))
            preset.shapesJson.push_back(shape.toJson());
        preset.showGrid = true;
        preset.snapToGrid = false;
        preset.gridSize = 16.0;
        preset.isTemplate = true;
        result.push_back(std::move(preset));
    }
    return result;
}

std::vector<PresetItem> buildAll(QSizeF window)
{
    std::vector<PresetItem> result;
    // Five colours with three layouts each give 15 presets, grouped by colour. The inner loop may
    // move from the elements because the list it walks is a temporary.
    for (const TemplateColor& color : colors())
        for (PresetItem& preset : buildForColor(color.label, color.value, window))
            result.push_back(std::move(preset));
    return result;
}

bool needsGeneration(bool flagSet, const std::vector<PresetItem>& presets)
{
    // The flag alone is not enough: if the official templates are gone, or the list is empty, they
    // are generated again.
    return !flagSet || std::none_of(presets.begin(), presets.end(), isOfficialTemplate);
}

std::vector<PresetItem> replaceTemplates(const std::vector<PresetItem>& presets,
                                         const std::vector<PresetItem>& templates)
{
    // New templates lead, and the other presets follow in their old order. Old official ones are
    // dropped, so repeating the call creates no duplicates.
    std::vector<PresetItem> result = templates;
    for (const PresetItem& preset : presets)
        if (!isOfficialTemplate(preset))
            result.push_back(preset);
    return result;
}

std::vector<ShapeItem> buildFromName(const QString& name, QSizeF canvas)
{
    const QSizeF size = atLeastOne(canvas);
    const double w = size.width();
    const double h = size.height();
    // Sizes follow the shorter side, with a lower limit for small canvases. For 1080 the margin is
    // 4.32, a basic corner 59.4 and the centre 75.6; for 400 the limits apply and give 2, 24 and
    // 34.
    const double m = std::min(w, h);
    const double b = std::max(2.0, 0.004 * m);  // margin
    const double c = std::max(24.0, 0.055 * m); // basic corner markers
    const double d = std::max(30.0, 0.062 * m); // thirds markers
    const double e = std::max(22.0, 0.045 * m); // edges-and-centre markers
    const double a = std::max(34.0, 0.07 * m);  // centre marker
    const ShapeType cross = ShapeType::cross;
    const ShapeType centre = ShapeType::filledCircleCross;

    switch (layoutFromName(name)) {
    case Layout::thirds:
        return {whiteMarker(centre, d, w / 3 - d / 2, h / 3 - d / 2),
                whiteMarker(centre, d, w * 2 / 3 - d / 2, h / 3 - d / 2),
                whiteMarker(centre, d, w / 3 - d / 2, h * 2 / 3 - d / 2),
                whiteMarker(centre, d, w * 2 / 3 - d / 2, h * 2 / 3 - d / 2)};
    case Layout::edgesAndCentre:
        // Subtracting both b and e leaves the same margin at the right and bottom as at the left
        // and top.
        return {whiteMarker(cross, e, b, b),
                whiteMarker(cross, e, w - b - e, b),
                whiteMarker(cross, e, b, h - b - e),
                whiteMarker(cross, e, w - b - e, h - b - e),
                whiteMarker(cross, e, (w - e) / 2, b),
                whiteMarker(cross, e, (w - e) / 2, h - b - e),
                whiteMarker(cross, e, b, (h - e) / 2),
                whiteMarker(cross, e, w - b - e, (h - e) / 2),
                whiteMarker(centre, a, (w - a) / 2, (h - a) / 2)};
    // Leaves the switch for the five-marker return below, so names without a recognised layout get
    // those markers too.
    case Layout::basic:
        break;
    }
    return {whiteMarker(cross, c, b, b), whiteMarker(cross, c, w - b - c, b), whiteMarker(cross, c, b, h - b - c),
            whiteMarker(cross, c, w - b - c, h - b - c), whiteMarker(centre, a, (w - a) / 2, (h - a) / 2)};
}

} // namespace official_templates
