#pragma once

#include <QWidget>

// The dark bar across the top of the editor with the product name.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kBackground = 0xFF14161A;
    static constexpr const char* kText = "QUELLBRIX";

    explicit TitleBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
