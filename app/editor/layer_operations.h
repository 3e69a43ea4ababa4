#pragma once

#include "models/shape_item.h"

#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

class EditingDocument;

// The layers menu's operations on the marker list. Each pure operation takes
// the list and the index of the marker acted on and returns the edit to make,
// or nothing when the operation has no effect there (an index outside the
// list, moving the first marker up or the last one down, ...): such cases
// record no undo step and leave the change flag alone.
namespace layers {

// The new marker list, and the marker to select afterwards (unset: the
// selection stays as it was).
struct LayerEdit {
    std::vector<ShapeItem> shapes;
    std::optional<int> selectIndex;

    bool operator==(const LayerEdit&) const = default;
};

// Appended to the name of a duplicate.
inline const QString kCopySuffix = QStringLiteral(" (CÓPIA)");

// The custom name without surrounding spaces when that leaves any text,
// otherwise the kind's name in capitals (SQUARE, FILLEDCIRCLECROSS, ...).
QString displayName(const ShapeItem& shape);
// "3 - FILLEDCIRCLE": the 1-based number of the marker at `index` and its
// display name.
QString rowLabel(int index, const ShapeItem& shape);
// The name of a duplicate of `source`: its stored custom name when that holds
// more than spaces (untrimmed), else the kind's name in capitals, followed by
// kCopySuffix.
QString duplicateName(const ShapeItem& source);

// The hidden (locked) flag of the marker inverted; selection unchanged.
std::optional<LayerEdit> toggleHidden(const std::vector<ShapeItem>& shapes, int index);
std::optional<LayerEdit> toggleLocked(const std::vector<ShapeItem>& shapes, int index);
// The custom name set to `text` without surrounding spaces, or removed when
// nothing is left; selection unchanged. Always an edit for a valid index,
// even when the name does not change.
std::optional<LayerEdit> rename(const std::vector<ShapeItem>& shapes, int index, const QString& text);
// A copy of the marker appended at the end and selected: same kind, size and
// colour, named by duplicateName, neither locked nor hidden, placed next to
// the source by getDuplicateAdjacentPosition for a window of `windowSize`.
std::optional<LayerEdit> duplicate(const std::vector<ShapeItem>& shapes, int index, QSizeF windowSize);
// The marker moved to the first place (painted behind all others) and
// selected; nothing for the first marker.
std::optional<LayerEdit> moveToTop(const std::vector<ShapeItem>& shapes, int index);
// The marker moved to the last place (painted above all others) and
// selected; nothing for the last marker.
std::optional<LayerEdit> moveToBottom(const std::vector<ShapeItem>& shapes, int index);
// The marker and the one before it (after it) trade their positions on the
// canvas and then their places in the list; sizes, kinds, colours, names and
// flags stay with each marker. The marker acted on stays selected at its new
// index. Nothing for the first (last) marker.
std::optional<LayerEdit> exchangeWithPrevious(const std::vector<ShapeItem>& shapes, int index);
std::optional<LayerEdit> exchangeWithNext(const std::vector<ShapeItem>& shapes, int index);

// The operations above on the document's markers, each as one editing step
// (EditingDocument::applyLayerEdit); false when the operation had no effect.
bool toggleHidden(EditingDocument& document, int index);
bool toggleLocked(EditingDocument& document, int index);
bool rename(EditingDocument& document, int index, const QString& text);
bool duplicate(EditingDocument& document, int index, QSizeF windowSize);
bool moveToTop(EditingDocument& document, int index);
bool moveToBottom(EditingDocument& document, int index);
bool exchangeWithPrevious(EditingDocument& document, int index);
bool exchangeWithNext(EditingDocument& document, int index);

} // namespace layers
