#pragma once

#include "models/preset_item.h"
#include "models/shape_item.h"

#include <QSizeF>
#include <QString>
#include <cstdint>
#include <vector>

// The generated tracking templates: three marker layouts in five background
// colours, kept at the front of the preset list and rebuilt for whatever
// canvas they are applied to.
namespace official_templates {

// Every template name starts with this, followed by " <colour> • <layout>".
inline const QString kNamePrefix = QStringLiteral("TEMPLATE •");

struct TemplateColor {
    QString label;
    uint32_t value;
};

enum class Layout { basic, thirds, edgesAndCentre };

// The five colours, in generation order (Chroma Green first).
const std::vector<TemplateColor>& colors();
// The three layouts, in generation order.
const std::vector<Layout>& layouts();
// "Básico (5 pontos)", "Regra dos terços (4 pontos)", "Bordas + centro (9 pontos)".
QString layoutTitle(Layout layout);
// "TEMPLATE • <colour label> • <layout title>".
QString templateName(const QString& colorLabel, Layout layout);

// True for a record the generator made: isTemplate set and the name starting
// with kNamePrefix (case-sensitive).
bool isOfficialTemplate(const PresetItem& preset);

// The layout a template name asks for: thirds when it contains
// "Regra dos terços", else edges and centre when it contains
// "Bordas + centro", else basic.
Layout layoutFromName(const QString& name);

// The markers of one layout as generated for a window of `window` (each side
// raised to at least 1): fixed sizes 44/36/52 with a margin of 24; all white,
// visible, unlocked, unnamed.
std::vector<ShapeItem> generationShapes(Layout layout, QSizeF window);

// The three template records of one colour, in layout order, for `window`:
// grid shown, no snapping, grid size 16, no canvas size, no image, no
// thumbnail, no description.
std::vector<PresetItem> buildForColor(const QString& label, uint32_t value, QSizeF window);

// All fifteen records, colour by colour in colors() order.
std::vector<PresetItem> buildAll(QSizeF window);

// Whether start-up has to (re)generate: the stored flag is not set, or the
// list holds no official template.
bool needsGeneration(bool flagSet, const std::vector<PresetItem>& presets);

// `presets` without its official templates, with `templates` in front; the
// other records keep their order.
std::vector<PresetItem> replaceTemplates(const std::vector<PresetItem>& presets,
                                         const std::vector<PresetItem>& templates);

// The layout named by `name`, rebuilt for a canvas of `canvas` (each side
// raised to at least 1): margins and marker sizes are fractions of the
// shorter side with fixed floors. Nothing is clamped into the canvas.
std::vector<ShapeItem> buildFromName(const QString& name, QSizeF canvas);

} // namespace official_templates
