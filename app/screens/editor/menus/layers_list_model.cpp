/*
 * Presents the document's markers as list rows, reading values from the document when the view
 * asks. Its only copy is m_rows, the row count last announced to views, which sync brings into
 * line after a change.
 */
#include "screens/editor/menus/layers_list_model.h"

#include "core/color_helpers.h"
#include "editor/editing_document.h"
#include "editor/layer_operations.h"

LayersListModel::LayersListModel(EditingDocument& document, QObject* parent)
    : QAbstractListModel(parent), m_document(document), m_rows(document.shapeCount())
{
    connect(&m_document, &EditingDocument::changed, this, &LayersListModel::sync);
}

int LayersListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant LayersListModel::data(const QModelIndex& index, int role) const
{
    // The document may already hold fewer markers than m_rows until sync has run, so both are
    // checked.
    if (!index.isValid() || index.row() >= m_rows || !m_document.isValidIndex(index.row()))
        return {};
    const int row = index.row();
    const ShapeItem& shape = m_document.shapeAt(row);
    switch (role) {
    case LabelRole:
    case Qt::ToolTipRole:
        return layers::rowLabel(row, shape);
    case HiddenRole:
        return shape.isHidden;
    case LockedRole:
        return shape.isLocked;
    case SelectedRole:
        // With nothing selected the empty optional equals no row.
        return m_document.selectedIndex() == row;
    case CloseToBackgroundRole:
        return isColorCloseToBackground(shape.color, m_document.backgroundColor());
    default:
        return {};
    }
}

void LayersListModel::sync()
{
    const int count = m_document.shapeCount();
    // Rows are added or removed at the end, wherever the change was: from 3 to 5 markers announces
    // rows 3 and 4.
    if (count > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else if (count < m_rows) {
        beginRemoveRows(QModelIndex(), count, m_rows - 1);
        m_rows = count;
        endRemoveRows();
    }
    // Reordering keeps the count, and a removal in the middle shifts later markers, so the whole
    // range is announced as changed.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0), index(m_rows - 1));
}
