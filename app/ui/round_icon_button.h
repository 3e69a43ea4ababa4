/*
 * Declares a round button whose one diameter fixes its size, its size hint and its hit circle; the
 * icon is set once, at construction.
 */
#pragma once

#include "ui/icons.h"

#include <QAbstractButton>

// A circular dark button with a white icon: the editor's control column.
class RoundIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 48;
    static constexpr int kIconSize = 24;
    // Opaque; paintEvent() lightens it for hover, focus and press.
    static constexpr QRgb kBackground = 0xFF1B1F25;

    RoundIconButton(icons::Icon icon, const QString& toolTip, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }
    icons::Icon iconKind() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    icons::Icon m_icon;
    // Set by enterEvent(), cleared by leaveEvent(), read by paintEvent().
    bool m_hovered = false;
};
