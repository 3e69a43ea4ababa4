#pragma once

#include "ui/modal_overlay.h"
#include "ui/theme.h"

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

struct DialogOptions {
    QColor background = QColor::fromRgba(theme::kDialogBackground);
    int radius = theme::kDialogRadius;
    bool dismissOnTapOutside = true;
    // Fixed size as fractions of the window, each with an optional cap; unset
    // means "as large as the content, within the usual margins".
    std::optional<qreal> widthFraction;
    std::optional<int> maxWidth;
    std::optional<qreal> heightFraction;
    std::optional<int> maxHeight;
};

// A modal dialog in the application's dark look: a rounded panel centred over
// a scrim, with an optional title, message, content and a row of actions.
class DialogFrame : public ModalOverlay {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 280;
    static constexpr int kMaxNaturalWidth = 560;
    static constexpr int kHorizontalInset = 40;
    static constexpr int kVerticalInset = 24;
    static constexpr int kPadding = 24;

    explicit DialogFrame(QWidget* anchor, const DialogOptions& options = {});

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    // Takes ownership of `content`; placed between the message and the actions.
    void setContent(QWidget* content);
    // A text button that closes the dialog with `result`.
    QPushButton* addAction(const QString& text, const QVariant& result);

    // The two answers of a question whose "yes" destroys something, added in
    // this order: `safeText` closes with false, `destructiveText` with true.
    // The safe answer holds the focus when the dialog opens, so Enter or
    // Space keeps everything as it is; the destructive answer has to be
    // chosen on purpose (a click, or Tab to it first).
    struct DestructiveChoice {
        QPushButton* safe = nullptr;
        QPushButton* destructive = nullptr;
    };
    DestructiveChoice addDestructiveChoice(const QString& safeText, const QString& destructiveText);

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    QWidget* content() const { return m_content; }
    const DialogOptions& options() const { return m_options; }

    QRect panelRect(const QRect& area) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DialogOptions m_options;
    QVBoxLayout* m_layout;
    QHBoxLayout* m_actions;
    QLabel* m_title;
    QLabel* m_message;
    QWidget* m_content = nullptr;
};

// The look of a flat text button on dark dialogs and sheets; the button with
// the keyboard focus wears a ring in the title colour.
QString dialogTextButtonStyle();
