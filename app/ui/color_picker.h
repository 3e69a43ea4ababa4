#pragma once

#include <QColor>
#include <QWidget>

// A colour picker without alpha: a saturation/value area with square corners
// beside a hue slider, and the colour's values in RGB, HSV and HSL. The
// picker is laid out at kDesignWidth x kDesignHeight and drawn scaled down,
// never up, to fit its own size (centred).
//
// Mouse: press or drag in the area or on the slider. Keys: Tab moves from the
// area to the slider and on; the arrow keys move the area's point (left/right
// saturation, up/down value) or the hue, by 1 % or 1 degree, ten times as
// far with Shift.
class ColorPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 660;
    static constexpr int kDesignHeight = 232;
    static constexpr int kAreaWidth = 300;
    static constexpr int kAreaHeight = 210; // 70 % of the width

    enum class Part { none, area, hue };

    explicit ColorPicker(QWidget* parent = nullptr);

    // The colour shown, always opaque.
    QColor color() const;
    // Shows `color` with its alpha dropped; reports nothing. A grey keeps the
    // hue the slider had.
    void setColor(const QColor& color);

    // Hue in degrees 0..360 (exclusive), saturation and value 0..1.
    double hue() const { return m_hue; }
    double saturation() const { return m_saturation; }
    double value() const { return m_value; }

    // How much the design is scaled to fit: min(1, width / 660, height / 232).
    double scaleFactor() const;
    // The area and the slider in widget coordinates.
    QRectF areaRect() const;
    QRectF hueRect() const;
    // The part that has the keyboard, and the one under the mouse.
    Part focusedPart() const { return m_focusPart; }
    Part hoveredPart() const { return m_hoverPart; }

    // The value lines as shown, e.g. "0, 230, 118", "151°, 100%, 90%",
    // "151°, 100%, 45%".
    QString rgbText() const;
    QString hsvText() const;
    QString hslText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // The design height scaled to `width` (never above the design height).
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // Every change the user makes, with the new opaque colour.
    void colorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPointF toDesign(QPointF widgetPoint) const;
    Part partAt(QPointF designPoint) const;
    void pickAt(Part part, QPointF designPoint);
    void setHsv(double hue, double saturation, double value, bool report);

    double m_hue = 0;
    double m_saturation = 0;
    double m_value = 0;
    Part m_dragPart = Part::none;
    Part m_hoverPart = Part::none;
    Part m_focusPart = Part::area;
};
