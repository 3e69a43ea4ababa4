#pragma once

#include "screens/editor/editor_context.h"

#include "models/shape_type.h"
#include "ui/theme.h"

#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QSizeF>
#include <array>
#include <cstdint>

class BottomSheet;

// The shapes menu ("Nova Forma"): choose the kind, size and colour of the
// next marker and add markers to the canvas. Its choices go straight into
// the document's defaults for new markers.
class HomePageShapesMenuPart : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinShapeSize = 30.0;
    static constexpr double kMaxShapeSize = 200.0;
    // The kinds offered, in the order of the type tiles.
    static constexpr std::array<ShapeType, 6> kShapeTypes = {
        ShapeType::square,      ShapeType::circle, ShapeType::x, ShapeType::cross, ShapeType::filledCircleCross,
        ShapeType::filledCircle};
    // The marker colours offered, left to right.
    static constexpr std::array<uint32_t, 14> kShapeColors = {
        0xFFFFFFFF, 0xD9000000, 0xFFF44336, 0xFF2196F3, 0xFFFFEB3B, 0xFF4CAF50, 0xFF9C27B0,
        0xFFFF9800, 0xFF00BCD4, 0xFFE91E63, 0xFF009688, 0xFFCDDC39, 0xFF3F51B5, 0xFF795548};
    // Colour of the previews on the type tiles (light blue at 75 %).
    static constexpr uint32_t kPreviewColor = (theme::kAccent & 0x00FFFFFFu) | 0xBF000000u;
    static constexpr int kAddButtonHeight = 50;

    // The part acts through `context`; `sizes` must outlive it.
    HomePageShapesMenuPart(const EditorContext& context, const CanvasSizes& sizes, QObject* parent = nullptr);

    // Opens the shapes menu and returns its sheet (which deletes itself once
    // closed). Only its close button ("Fechar") closes it: no tap outside, no
    // drag, no Escape. A type tile, a colour circle or the size slider sets
    // that default for new markers and marks the scene changed; the sheet
    // shows the document's current defaults at all times. "Adicionar na Tela"
    // runs addShape() and leaves the sheet open. While one is open, the same
    // sheet is returned.
    BottomSheet* openShapesMenu();

    // Adds one marker with the defaults for new markers: records an undo
    // step first, then, when the document already holds as many markers as
    // maxShapesForCanvas allows for the window, shows "Limite de formas
    // atingido (máx N com esse tamanho)" for one second and adds nothing (the
    // undo step stays); otherwise appends the marker at the first free spot
    // (getNextNonOverlappingPosition) and marks the scene changed. True when
    // a marker was added.
    bool addShape();

    // The label of a kind on its tile: "Quadrado", "Círculo", ...
    static QString shapeLabel(ShapeType type);

    // A window lower than 520 or narrower than 760 gets the compact layout.
    static bool isCompact(QSizeF window);
    // The sheet's tallest, as a fraction of the window height.
    static qreal maxHeightFraction(QSizeF window);
    // Width of each of the six type tiles in a row of `available` width with
    // `spacing` between tiles: (available - 5 spacing) / 6, within 68..80.
    static double typeTileWidth(double available, double spacing);
    // Diameter of each of the fourteen colour circles: (available - 13
    // spacing) / 14, within 28..35.
    static double colorCircleDiameter(double available, double spacing);

private:
    EditorContext m_context;
    const CanvasSizes& m_sizes;
    QPointer<BottomSheet> m_sheet;
};
