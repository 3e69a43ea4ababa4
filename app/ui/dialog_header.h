#pragma once

#include <QHBoxLayout>

class ModalOverlay;
class QLabel;
class QPushButton;

// The top row of a dialog that lays out its own content: the title in the
// dialog title look, taking the width, and at its right a flat close button
// ("Fechar", named "closeButton") that dismisses the dialog; Enter clicks it
// when focused. The row has no margins; its widgets are children of `owner`,
// and the caller adds the row to a layout or sets it on a widget.
class DialogHeader : public QHBoxLayout {
    Q_OBJECT
public:
    DialogHeader(const QString& title, ModalOverlay* dialog, QWidget* owner);

    QLabel* titleLabel() const { return m_title; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_title;
    QPushButton* m_close;
};
