/*
 * Orders the preset list and computes marker layouts for a canvas of another size. Sorting goes
 * through comparePresetItems, which takes a day number and a folder label out of each user
 * preset's name and settles the rest by natural name order. Layouts take two roads: saved presets
 * scale their stored markers from the recorded canvas, while templates are rebuilt from their
 * name, fitted to the target where the layout calls for it, and then enlarged about their centres.
 */
#include "features/presets/preset_helpers.h"

#include "features/presets/official_templates.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace preset_helpers {

namespace {

int compareText(const QString& a, const QString& b)
{
    const int result = QString::compare(a, b, Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

const QRegularExpression& dayPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^Dia\\s+(\\d+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

int countUserPresets(const std::vector<PresetItem>& presets)
{
    return int(std::count_if(presets.begin(), presets.end(), [](const PresetItem& p) { return !p.isTemplate; }));
}

QString userPresetName(const QString& folder, const QString& name)
{
    return folder + kFolderSeparator + name;
}

double getPresetCanvasAspect(const PresetItem& preset, double fallbackWidth, double fallbackHeight)
{
    // Each side falls back on its own, so a recorded width can meet the fallback height: 1920
    // recorded without a height, with a fallback of 800 x 600, gives 1920 / 600 = 3.2.
    const double width =
        preset.canvasWidth && *preset.canvasWidth > 1 ? *preset.canvasWidth : std::max(1.0, fallbackWidth);
    const double height =
        preset.canvasHeight && *preset.canvasHeight > 1 ? *preset.canvasHeight : std::max(1.0, fallbackHeight);
    return std::clamp(width / height, 0.2, 10.0);
}

int extractPresetDayOrder(const QString& name)
{
    const QRegularExpressionMatch match = dayPattern().match(name.trimmed());
    if (!match.hasMatch())
        return kNoDayOrder;
    bool ok = false;
    const int day = match.captured(1).toInt(&ok);
    return ok ? day : kNoDayOrder;
}

QString extractPresetFolderLabel(const QString& name)
{
    const QString trimmed = name.trimmed();
    const qsizetype bullet = trimmed.indexOf(QChar(0x2022));
    // A bullet decides at once, even with nothing before it: "• Cena" gives an empty label, not
    // kNoFolder.
    if (bullet >= 0)
        return trimmed.left(bullet).trimmed();
    const qsizetype dash = trimmed.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        const QString before = trimmed.left(dash).trimmed();
        // This test is case-sensitive, unlike the pattern below: "Dia 3 praia - Cena" gives "Dia 3
        // praia", while "dia 3 praia - Cena" falls through to the pattern and gives "dia 3".
        if (before.startsWith(QStringLiteral("Dia ")))
            return before;
    }
    static const QRegularExpression dayLabel(QStringLiteral("^(Dia\\s+\\d+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = dayLabel.match(trimmed);
    if (match.hasMatch())
        return match.captured(1).trimmed();
    return kNoFolder;
}

// Walks the names with two cursors, since digit runs of equal value may differ in length: at "02"
// and "2", i moves by two and j by one. Runs are compared as text and not converted, so a long
// number cannot overflow.
int compareNamesNaturally(const QString& a, const QString& b)
{
    const QString x = a.toLower();
    const QString y = b.toLower();
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < x.size() && j < y.size()) {
        if (isDigit(x[i]) && isDigit(y[j])) {
            // Compare the two runs by value: without leading zeros, the longer
            // run is the larger number; runs of one length compare digit by digit.
            qsizetype endX = i;
            while (endX < x.size() && isDigit(x[endX]))
                ++endX;
            qsizetype endY = j;
            while (endY < y.size() && isDigit(y[endY]))
                ++endY;
            qsizetype startX = i;
            // Stops one short of the run's end, so that "000" keeps a single 0 and still compares
            // as zero.
            while (startX + 1 < endX && x[startX] == QLatin1Char('0'))
                ++startX;
            qsizetype startY = j;
            while (startY + 1 < endY && y[startY] == QLatin1Char('0'))
                ++startY;
            const qsizetype lengthX = endX - startX;
            const qsizetype lengthY = endY - startY;
            if (lengthX != lengthY)
                return lengthX < lengthY ? -1 : 1;
            const int digits = compareText(x.mid(startX, lengthX), y.mid(startY, lengthY));
            if (digits != 0)
                return digits;
            i = endX;
            j = endY;
            continue;
        }
        if (x[i] != y[j])
            return x[i].unicode() < y[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is used up here, so the one with text left sorts later: "Cena" before "Cena 2".
    if (i < x.size() || j < y.size())
        return i < x.size() ? 1 : -1;
    // Equal by value ("Cena 02", "Cena 2"): the codes decide.
    return compareText(x, y);
}

int comparePresetItems(const PresetItem& a, const PresetItem& b)
{
    if (a.isTemplate != b.isTemplate)
        return a.isTemplate ? -1 : 1;
    if (!a.isTemplate) {
        // The day outranks the folder label, so "Dia 2 • B" comes before "Dia 10 • A". Names
        // without a day share kNoDayOrder, tie here and go on to their labels.
        const int dayA = extractPresetDayOrder(a.name);
        const int dayB = extractPresetDayOrder(b.name);
        if (dayA != dayB)
            return dayA < dayB ? -1 : 1;
        const int folder =
            compareNamesNaturally(extractPresetFolderLabel(a.name), extractPresetFolderLabel(b.name));
        if (folder != 0)
            return folder;
    }
    return compareNamesNaturally(a.name, b.name);
}

std::optional<int> sortPresetsInMemory(std::vector<PresetItem>& presets, std::optional<int> follow)
{
    // Sorts positions instead of records, so that the new place of `follow` can be read off: with
    // order {2, 0, 1}, a `follow` of 0 gives 1. Records are moved only after all comparing is
    // done, because a moved-from record no longer has a dependable name.
    std::vector<size_t> order(presets.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return comparePresetItems(presets[a], presets[b]) < 0; });
    std::vector<PresetItem> sorted;
    sorted.reserve(presets.size());
    std::optional<int> followed;
    for (size_t i = 0; i < order.size(); ++i) {
        if (follow && size_t(*follow) == order[i] && *follow >= 0)
            followed = int(i);
        sorted.push_back(std::move(presets[order[i]]));
    }
    presets = std::move(sorted);
    return followed;
}

std::optional<std::vector<ShapeItem>> buildSavedPresetShapesForCanvas(const PresetItem& preset, QSizeF target)
{
    const double w = std::max(1.0, target.width());
    const double h = std::max(1.0, target.height());
    // Without a recorded side the target's own side stands in, which makes that axis's factor 1
    // and leaves its positions as stored.
    const double sourceW = std::max(1.0, preset.canvasWidth && *preset.canvasWidth > 1 ? *preset.canvasWidth : w);
    const double sourceH =
        std::max(1.0, preset.canvasHeight && *preset.canvasHeight > 1 ? *preset.canvasHeight : h);
    const double sx = w / sourceW;
    const double sy = h / sourceH;
    // A marker has one size for both axes, so the tighter axis sets it. From 400 x 800 to 800 x
    // 800, sx is 2 and sy is 1: a marker of size 40 at (100, 100) goes to (200, 100) and keeps its
    // size.
    const double s = std::min(sx, sy);
    std::vector<ShapeItem> shapes;
    shapes.reserve(preset.shapesJson.size());
    // An exception while one marker is read discards the whole layout, so the caller gets no
    // partial set.
    try {
        for (const Json& json : preset.shapesJson) {
            ShapeItem shape = ShapeItem::fromJson(json);
            shape.position = QPointF(shape.position.x() * sx, shape.position.y() * sy);
            shape.size = std::max(4.0, shape.size * s);
            shapes.push_back(std::move(shape));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return shapes;
}

std::vector<ShapeItem> fitShapesByContentBoundsToTarget(const std::vector<ShapeItem>& shapes, QSizeF target,
                                                        double padding)
{
    if (shapes.empty())
        return {};
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Infinity lets the first visible marker set left and top. When all are hidden they stay
    // infinite, and the check after the loop returns the input as it came.
    double left = inf;
    double top = inf;
    double right = 0;
    double bottom = 0;
    for (const ShapeItem& shape : shapes) {
        if (shape.isHidden)
            continue;
        left = std::min(left, shape.position.x());
        top = std::min(top, shape.position.y());
        right = std::max(right, shape.position.x() + shape.size);
        bottom = std::max(bottom, shape.position.y() + shape.size);
    }
    if (!std::isfinite(left) || !std::isfinite(top) || !(left < right) || !(top < bottom))
        return shapes;
    const double contentW = std::max(1.0, right - left);
    const double contentH = std::max(1.0, bottom - top);
    const double fx = std::max(1.0, target.width() - 2 * padding) / contentW;
    const double fy = std::max(1.0, target.height() - 2 * padding) / contentH;
    const double f = std::min(fx, fy);
    std::vector<ShapeItem> result = shapes;
    for (ShapeItem& shape : result) {
        // The top-left corner is what gets stretched. With content of 100 x 50, a target of 204 x
        // 54 and padding 2, fx is 2 and f is 1: a marker of size 20 at offset 80 goes to x = 162
        // and ends at 182.
        shape.position =
            QPointF((shape.position.x() - left) * fx + padding, (shape.position.y() - top) * fy + padding);
        shape.size = std::max(4.0, shape.size * f);
    }
    return result;
}

std::vector<ShapeItem> boostOfficialTemplateShapesForCanvas(const std::vector<ShapeItem>& shapes, QSizeF target,
                                                            double marginX, double factor, double marginY)
{
    if (shapes.empty())
        return {};
    const double w = std::max(1.0, target.width());
    const double h = std::max(1.0, target.height());
    std::vector<ShapeItem> result = shapes;
    for (ShapeItem& shape : result) {
        const double n = std::max(4.0, factor * shape.size);
        // Goes to the centre, then back by half the new size, so growth is even on both sides:
        // size 40 at x = 100 with factor 1.9 becomes 76 at 120 - 38 = 82.
        const double x = shape.position.x() + shape.size / 2 - n / 2;
        const double y = shape.position.y() + shape.size / 2 - n / 2;
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. A marker too wide for the space between the margins therefore starts at the
        // near margin and runs past the far one.
        shape.position = QPointF(std::clamp(x, marginX, std::max(marginX, w - n - marginX)),
                                 std::clamp(y, marginY, std::max(marginY, h - n - marginY)));
        shape.size = n;
    }
    return result;
}

std::vector<ShapeItem> buildOfficialTemplateAppliedShapes(const PresetItem& preset, QSizeF target)
{
    const std::vector<ShapeItem> rebuilt = official_templates::buildFromName(preset.name, target);
    const bool thirds = preset.name.contains(QStringLiteral("Regra dos terços")) || rebuilt.size() == 4;
    // Basic is what remains when the name holds neither phrase, the same fallback that
    // layoutFromName uses, so markers and tuning agree for a template under another name.
    const bool basic = !preset.name.contains(QStringLiteral("Regra dos terços")) &&
                       !preset.name.contains(QStringLiteral("Bordas + centro"));
    struct Tuning {
        double padding, marginX, factor, marginY;
    };
    Tuning tuning{2, 5, 1.9, 7}; // edges and centre
    if (thirds)
        tuning = {2, 5, 1.28, 7};
    else if (basic)
        tuning = {0, 3, 1.9, 5};
    // The thirds layout is already built for the target: its markers sit on
    // the crossings of the thirds lines. Stretching its bounds to the canvas
    // would move them into the corners, so it is only enlarged.
    const std::vector<ShapeItem> fitted =
        thirds ? rebuilt : fitShapesByContentBoundsToTarget(rebuilt, target, tuning.padding);
    // Enlarging comes last because its clamp needs the final sizes; a fit after it would scale the
    // markers again and move them off these margins.
    return boostOfficialTemplateShapesForCanvas(fitted, target, tuning.marginX, tuning.factor, tuning.marginY);
}

} // namespace preset_helpers
