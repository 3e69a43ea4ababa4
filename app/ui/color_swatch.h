#pragma once

#include "ui/toggle_switch.h"

#include <QRgb>
#include <QWidget>
#include <cstdint>

// A colour to choose: a rounded square (palettes of a dialog) or a circle
// (rows of colours in a sheet). Its accessible name and tooltip are the
// colour's hex text. A selected swatch wears a deep purple ring 3 wide, an
// unselected one a thin outline; hover draws a light ring inside it and
// keyboard focus the kit's accent ring there. A colour that may vanish in
// front of the backdrop can carry a warning sign with its reason as tooltip.
class ColorSwatch : public ChoiceButton {
    Q_OBJECT
public:
    enum class Shape { roundedSquare, circle };

    static constexpr QRgb kSelectedRing = 0xFF673AB7;
    static constexpr QRgb kCircleOutline = 0xFF9E9E9E;
    static constexpr QRgb kSquareOutline = 0xFF000000;
    static constexpr qreal kSquareRadius = 6;

    ColorSwatch(uint32_t color, Shape shape, QWidget* parent = nullptr);

    uint32_t color() const { return m_color; }
    Shape shape() const { return m_shape; }

    bool isCloseToBackground() const { return m_warning; }
    // Shows or hides the warning sign; `why` is its tooltip.
    void setCloseToBackground(bool close, const QString& why = QString());

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString hexText() const;

    uint32_t m_color;
    Shape m_shape;
    bool m_warning = false;
};

// A colour shown, not chosen: a square with a black outline (the pending
// colour of a picker). Its "argb" property holds the colour.
class ColorPreview : public QWidget {
    Q_OBJECT
public:
    ColorPreview(int side, QWidget* parent = nullptr);

    uint32_t color() const { return m_color; }
    void setColor(uint32_t color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_color = 0;
};
