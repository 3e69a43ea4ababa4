#pragma once

#include "ui/dialog_frame.h"
#include "ui/theme.h"

#include <QPointer>
#include <QString>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The form shared by the create and edit preset dialogs: a header with the
// title and a close button, a scrolling form with the name field and the
// description field (at most 80 characters, with a counter), and the
// "Cancelar" / "Salvar" buttons, in the dark theme with the light-blue
// accent. A tap outside and Escape do not close it; "Cancelar" and the close
// button close it without a result. Nothing is validated: "Salvar" is always
// enabled and the texts are handed on exactly as typed.
class PresetFormPage : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kDescriptionMaxLength = 80;
    static constexpr int kDescriptionLines = 3;
    // Kept this far from the window edges (horizontally 2 x 28, vertically 72).
    static constexpr int kHorizontalWindowMargin = 56;
    static constexpr int kVerticalWindowMargin = 72;
    static constexpr int kMinWidth = 280;
    static constexpr int kRadius = 22;
    static constexpr QRgb kSurface = 0xFF1B1F25;
    static constexpr QRgb kAccent = theme::kAccent;

    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QLabel* counterLabel() const { return m_counter; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }

    QString nameText() const;
    QString descriptionText() const;

    // clamp(window width - 56, 280, maxWidth) x clamp(window height - 72,
    // minHeight, maxHeight), centred.
    QRect panelRect(const QRect& area) const override;

protected:
    // The name field starts with `name` and the description with
    // `description`, kept whole even when longer than the limit.
    PresetFormPage(QWidget* anchor, const QString& title, const QString& nameLabel, const QString& name,
                   const QString& description, int maxWidth, int minHeight, int maxHeight);

    // The form's column, for fields a page adds above the name.
    QVBoxLayout* formLayout() const { return m_form; }
    // Puts `field` (added above the name) in the Tab order before the name.
    void addStopBeforeName(QWidget* field);
    // Tab and Shift+Tab go round the dialog's controls from top to bottom:
    // the close button, the fields, "Cancelar", "Salvar".
    bool focusNextPrevChild(bool next) override;
    // A field label in the form's style.
    QLabel* fieldLabel(const QString& text, QWidget* parent) const;
    // The style of inputs: light-blue, thicker border while focused.
    static QString inputStyle();
    // "Salvar" was pressed: hand on the result, then finish.
    virtual void save() = 0;

private:
    void limitDescription();

    int m_maxWidth;
    int m_minHeight;
    int m_maxHeight;
    QVBoxLayout* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_counter = nullptr;
    QString m_lastDescription;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    std::vector<QPointer<QWidget>> m_stops;
};
