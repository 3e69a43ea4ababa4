#pragma once

#include "ui/dialog_frame.h"

#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;
class QToolButton;

// The name dialog of a project file export: the header "Salvar projeto .qbr"
// with a close button, a short explanation, the field "Nome do arquivo"
// (hint "Ex.: meu_layout") prefilled with the suggestion and focused, and
// "Avançar" across the full width. A tap outside does not close it. It
// finishes with the chosen name (a QString ending in ".qbr") or with nothing
// (close button, Escape, or a blank name). A name the save dialog would
// refuse (fileNameRefusal) keeps it open and emits nameRefused().
class QbrFileNameDialog : public DialogFrame {
    Q_OBJECT
public:
    // 72 % of the window's width (at most 460) by 48 % of its height (at most 300).
    static constexpr qreal kWidthFraction = 0.72;
    static constexpr int kMaxWidth = 460;
    static constexpr qreal kHeightFraction = 0.48;
    static constexpr int kMaxHeight = 300;

    QbrFileNameDialog(QWidget* anchor, const QString& suggestedName);

    // The field's text trimmed, with ".qbr" added unless it already ends so
    // (in any letter case); nothing when it is blank.
    static std::optional<QString> nameFromField(const QString& text);
    // The name a finished dialog gave, or nothing.
    static std::optional<QString> chosenName(const QVariant& result);

    QLineEdit* nameField() const { return m_field; }
    QPushButton* nextButton() const { return m_next; }
    QToolButton* closeButton() const { return m_close; }

    // As DialogFrame places it, but taller when the window is small and the
    // content needs more room (never beyond the window less its insets).
    QRect panelRect(const QRect& area) const override;

Q_SIGNALS:
    // "Avançar" or Enter with a name that cannot be saved; `notice` says why.
    void nameRefused(const QString& notice);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void accept();

    QLineEdit* m_field;
    QPushButton* m_next;
    QToolButton* m_close;
};
