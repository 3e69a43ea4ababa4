#pragma once

#include "ui/dialog_frame.h"

#include <QPointer>

class QClipboard;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class ShareService;

// The dialog that recommends the application: an editable message about the
// product that can be handed to the system's share sheet or copied to the
// clipboard. It stays open after sharing or copying; the close button,
// "Cancelar", a tap outside and Escape close it.
class ShareDialog : public DialogFrame {
    Q_OBJECT
public:
    // The product's public web page, on line 4 of the default message.
    static constexpr const char* kProductPage = "https://tessarind.com/quellbrix";
    static constexpr int kRadius = 22;

    // The seven-line default message (no line feed at the end).
    static QString defaultMessage();

    // Shows the dialog over the window of `anchor`; it deletes itself once
    // closed. Shares through `service`; copies to `clipboard` (the
    // application's when null).
    static ShareDialog* showShareDialog(QWidget* anchor, ShareService& service, QClipboard* clipboard = nullptr);

    ShareDialog(QWidget* anchor, ShareService& service, QClipboard* clipboard = nullptr);

    // Copies the whole message, untrimmed (also when empty); "Mensagem
    // copiada." shows once the clipboard holds it.
    void copyMessage();
    // Hands the trimmed message, with the subject "Quellbrix", to the share
    // sheet. Does nothing for a blank message or while a share runs. While it
    // runs every control is disabled and "Compartilhar" reads "Abrindo...";
    // a failure shows "Não foi possível abrir o compartilhamento: " and the
    // reason for two seconds.
    void shareMessage();

    bool isSharing() const { return m_isSharing; }
    bool messageCopied() const { return m_messageCopied; }

    QPlainTextEdit* messageField() const { return m_field; }
    QLabel* copiedLabel() const { return m_copied; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* shareButton() const { return m_share; }
    QToolButton* closeButton() const { return m_close; }

    // 680 wide on a large window, else the window less 36 within 320..680;
    // as tall as its content, at most 560 on a large window, else the window
    // less 36 within 420..560; never more than the window less 36 either
    // way; centred.
    QRect panelRect(const QRect& area) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setSharing(bool sharing);
    void setMessageCopied(bool copied);

    ShareService& m_service;
    QPointer<QClipboard> m_clipboard;
    QPlainTextEdit* m_field = nullptr;
    QLabel* m_copied = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_share = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_spinner = nullptr;
    bool m_isSharing = false;
    bool m_messageCopied = false;
};
