/*
 * Computes edits to a marker list and hands them to the document. The list overloads reject an
 * unusable index with an empty result; otherwise they copy the caller's list, change the copy and
 * return it with the index to select. The document overloads run the list overload of the same
 * name on document.shapes() and pass its result, empty or not, to applyLayerEdit, whose answer
 * they return. The caller's list is never modified, so an edit can be computed and compared
 * without a document.
 */
#include "editor/layer_operations.h"

#include "core/position_helpers.h"
#include "editor/editing_document.h"

#include <algorithm>
#include <utility>

namespace layers {

namespace {

// The sign is tested before the cast, so a negative index is never turned into a large unsigned
// one. An empty list rejects every index.
bool isValid(const std::vector<ShapeItem>& shapes, int index)
{
    return index >= 0 && size_t(index) < shapes.size();
}

QString kindName(const ShapeItem& shape)
{
    return shapeTypeName(shape.type).toUpper();
}

} // namespace

QString displayName(const ShapeItem& shape)
{
    if (shape.customName) {
        const QString trimmed = shape.customName->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return kindName(shape);
}

QString rowLabel(int index, const ShapeItem& shape)
{
    return QString::number(index + 1) + QStringLiteral(" - ") + displayName(shape);
}

QString duplicateName(const ShapeItem& source)
{
    // Trimming only decides whether there is a name; the stored text itself goes into the result.
    // Duplicating a duplicate adds the suffix again, so "A" leads to "A (CÓPIA)" and then "A
    // (CÓPIA) (CÓPIA)".
    const bool named = source.customName && !source.customName->trimmed().isEmpty();
    return (named ? *source.customName : kindName(source)) + kCopySuffix;
}

std::optional<LayerEdit> toggleHidden(const std::vector<ShapeItem>& shapes, int index)
{
    if (!isValid(shapes, index))
        return std::nullopt;
    LayerEdit edit{shapes, std::nullopt};
    edit.shapes[size_t(index)].isHidden = !edit.shapes[size_t(index)].isHidden;
    return edit;
}

std::optional<LayerEdit> toggleLocked(const std::vector<ShapeItem>& shapes, int index)
{
    if (!isValid(shapes, index))
        return std::nullopt;
    LayerEdit edit{shapes, std::nullopt};
    edit.shapes[size_t(index)].isLocked = !edit.shapes[size_t(index)].isLocked;
    return edit;
}

std::optional<LayerEdit> rename(const std::vector<ShapeItem>& shapes, int index, const QString& text)
{
    if (!isValid(shapes, index))
        return std::nullopt;
    LayerEdit edit{shapes, std::nullopt};
    const QString trimmed = text.trimmed();
    // Blank text clears the name instead of storing an empty one, so displayName falls back to the
    // kind's name.
    edit.shapes[size_t(index)].customName = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    return edit;
}

std::optional<LayerEdit> duplicate(const std::vector<ShapeItem>& shapes, int index, QSizeF windowSize)
{
    if (!isValid(shapes, index))
        return std::nullopt;
    // This refers to the caller's list, not to edit.shapes, so the push_back below cannot
    // invalidate it.
    const ShapeItem& source = shapes[size_t(index)];
    ShapeItem copy;
    copy.type = source.type;
    copy.size = source.size;
    copy.color = source.color;
    // The height is passed before the width. The position is worked out against the list as it
    // was, without the copy in it.
    copy.position = getDuplicateAdjacentPosition(shapes, source, windowSize.height(), windowSize.width());
    copy.customName = duplicateName(source);
    copy.isLocked = false;
    copy.isHidden = false;
    // The old size is the index the copy gets once appended: with 3 markers the copy lands at 3.
    LayerEdit edit{shapes, int(shapes.size())};
    edit.shapes.push_back(std::move(copy));
    return edit;
}

std::optional<LayerEdit> moveToTop(const std::vector<ShapeItem>& shapes, int index)
{
    if (!isValid(shapes, index) || index == 0)
        return std::nullopt;
    LayerEdit edit{shapes, 0};
    // Rotating just this range shifts the markers before index down by one place and keeps their
    // order: [A,B,C,D] with index 2 becomes [C,A,B,D].
    std::rotate(edit.shapes.begin(), edit.shapes.begin() + index, edit.shapes.begin() + index + 1);
    return edit;
}

std::optional<LayerEdit> moveToBottom(const std::vector<ShapeItem>& shapes, int index)
{
    // For an empty list this is -1, but isValid has then already rejected the index.
    const int last = int(shapes.size()) - 1;
    if (!isValid(shapes, index) || index == last)
        return std::nullopt;
    LayerEdit edit{shapes, last};
    // The markers after index each move up one place: [A,B,C,D] with index 1 becomes [A,C,D,B].
    std::rotate(edit.shapes.begin() + index, edit.shapes.begin() + index + 1, edit.shapes.end());
    return edit;
}

namespace {

// Markers `first` and `first + 1` trade canvas positions, then list places.
LayerEdit exchangePair(const std::vector<ShapeItem>& shapes, int first, int selectIndex)
{
    // Both callers have checked that first and first + 1 lie inside the list.
    LayerEdit edit{shapes, selectIndex};
    ShapeItem& a = edit.shapes[size_t(first)];
    ShapeItem& b = edit.shapes[size_t(first) + 1];
    // Swapping positions and then whole items leaves each list place with its old canvas position:
    // A at p1 and B at p2 become B at p1 and A at p2.
    std::swap(a.position, b.position);
    std::swap(a, b);
    return edit;
}

} // namespace

std::optional<LayerEdit> exchangeWithPrevious(const std::vector<ShapeItem>& shapes, int index)
{
    if (!isValid(shapes, index) || index == 0)
        return std::nullopt;
    return exchangePair(shapes, index - 1, index - 1);
}

std::optional<LayerEdit> exchangeWithNext(const std::vector<ShapeItem>& shapes, int index)
{
    if (!isValid(shapes, index) || index == int(shapes.size()) - 1)
        return std::nullopt;
    return exchangePair(shapes, index, index + 1);
}

bool toggleHidden(EditingDocument& document, int index)
{
    return document.applyLayerEdit(toggleHidden(document.shapes(), index));
}

bool toggleLocked(EditingDocument& document, int index)
{
    return document.applyLayerEdit(toggleLocked(document.shapes(), index));
}

bool rename(EditingDocument& document, int index, const QString& text)
{
    return document.applyLayerEdit(rename(document.shapes(), index, text));
}

bool duplicate(EditingDocument& document, int index, QSizeF windowSize)
{
    return document.applyLayerEdit(duplicate(document.shapes(), index, windowSize));
}

bool moveToTop(EditingDocument& document, int index)
{
    return document.applyLayerEdit(moveToTop(document.shapes(), index));
}

bool moveToBottom(EditingDocument& document, int index)
{
    return document.applyLayerEdit(moveToBottom(document.shapes(), index));
}

bool exchangeWithPrevious(EditingDocument& document, int index)
{
    return document.applyLayerEdit(exchangeWithPrevious(document.shapes(), index));
}

bool exchangeWithNext(EditingDocument& document, int index)
{
    return document.applyLayerEdit(exchangeWithNext(document.shapes(), index));
}

} // namespace layers
