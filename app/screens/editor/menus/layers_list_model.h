#pragma once

#include <QAbstractListModel>

class EditingDocument;

// The document's markers as list rows, in list order, for the layers menu.
// It follows the document by itself: rows are added or removed at the end as
// the count changes and every row is announced as changed on each change.
class LayersListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // "3 - FILLEDCIRCLE" (Qt::DisplayRole; also the tooltip).
        LabelRole = Qt::DisplayRole,
        HiddenRole = Qt::UserRole + 1,
        LockedRole,
        // The row's marker is the document's selected marker.
        SelectedRole,
        // The marker's colour is so close to the background colour that a
        // keyer would likely cut it out (isColorCloseToBackground).
        CloseToBackgroundRole,
    };

    // `document` must outlive the model.
    explicit LayersListModel(EditingDocument& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void sync();

    EditingDocument& m_document;
    int m_rows = 0;
};
