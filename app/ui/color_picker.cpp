/*
 * Lets the user pick a colour from a saturation and value area and a hue slider, and shows the
 * result as RGB, HSV and HSL text. The state is a hue in degrees with saturation and value from 0
 * to 1. Mouse and keyboard input goes through setHsv(), which normalises it, repaints and emits
 * colorChanged(). Geometry is laid out in fixed design pixels: paintEvent() scales and centres it
 * in the widget, and toDesign() maps pointer positions back. m_focusPart tells which of the two
 * parts the keys act on.
 */
#include "ui/color_picker.h"

#include "ui/theme.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The design, in design pixels.
const QRectF kArea(0, 11, ColorPicker::kAreaWidth, ColorPicker::kAreaHeight);
const QRectF kHueTrack(324, 22, 336, 20);
constexpr double kHueGrab = 10; // extra height above and below the track that still grabs it
constexpr double kThumbRadius = 9;
constexpr double kValueTop = 78;
constexpr double kValueRowHeight = 50;
constexpr double kValueCaptionWidth = 60;

QColor focusColor()
{
    return QColor::fromRgba(theme::kDialogTitle);
}

} // namespace

ColorPicker::ColorPicker(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and the hover state would
    // not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setColor(Qt::white);
}

QColor ColorPicker::color() const
{
    return QColor::fromHsvF(float(m_hue / 360.0), float(m_saturation), float(m_value));
}

void ColorPicker::setColor(const QColor& color)
{
    const QColor hsv = color.toHsv();
    double hue = hsv.hsvHueF();
    // Qt reports a negative hue for greys, black and white. Keeping the old one leaves the slider
    // where it is: after a blue at 240, setting a grey still gives 240.
    hue = hue < 0 ? m_hue : hue * 360.0;
    // A colour set from code is not reported back, so an owner may call setColor() in answer to
    // colorChanged() without starting a loop.
    setHsv(hue, hsv.hsvSaturationF(), hsv.valueF(), false);
}

void ColorPicker::setHsv(double hue, double saturation, double value, bool report)
{
    // fmod() keeps the sign, so -30 stays -30 and becomes 330 in the next step, while 360 becomes
    // 0.
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360.0;
    saturation = std::clamp(saturation, 0.0, 1.0);
    value = std::clamp(value, 0.0, 1.0);
    // Input that changes nothing, such as an arrow key at the end of its range, causes neither a
    // repaint nor a signal.
    if (hue == m_hue && saturation == m_saturation && value == m_value)
        return;
    m_hue = hue;
    m_saturation = saturation;
    m_value = value;
    update();
    if (report)
        Q_EMIT colorChanged(color());
}

double ColorPicker::scaleFactor() const
{
    // The tighter dimension decides, and the design is never enlarged: half the design width gives
    // 0.5 even at full height.
    return std::min({1.0, width() / double(kDesignWidth), height() / double(kDesignHeight)});
}

QPointF ColorPicker::toDesign(QPointF widgetPoint) const
{
    const double s = scaleFactor();
    const QPointF offset((width() - kDesignWidth * s) / 2, (height() - kDesignHeight * s) / 2);
    // Undoes the translation and scaling of paintEvent(), so both must use the same offset. A
    // widget of zero size has a scale of 0, which must not become the divisor.
    return (widgetPoint - offset) / (s > 0 ? s : 1);
}

QRectF ColorPicker::areaRect() const
{
    const double s = scaleFactor();
    const QPointF offset((width() - kDesignWidth * s) / 2, (height() - kDesignHeight * s) / 2);
    // The opposite mapping to toDesign(): from design pixels to widget coordinates.
    return QRectF(offset + kArea.topLeft() * s, kArea.size() * s);
}

QRectF ColorPicker::hueRect() const
{
    const double s = scaleFactor();
    const QPointF offset((width() - kDesignWidth * s) / 2, (height() - kDesignHeight * s) / 2);
    return QRectF(offset + kHueTrack.topLeft() * s, kHueTrack.size() * s);
}

ColorPicker::Part ColorPicker::partAt(QPointF p) const
{
    if (kArea.contains(p))
        return Part::area;
    // The thumb's centre can sit on either end of the track, so the grab zone reaches past the
    // ends as well: from 315 to 669 across and from 12 to 52 down.
    if (kHueTrack.adjusted(-kThumbRadius, -kHueGrab, kThumbRadius, kHueGrab).contains(p))
        return Part::hue;
    return Part::none;
}

void ColorPicker::pickAt(Part part, QPointF p)
{
    if (part == Part::area) {
        const double s = (p.x() - kArea.left()) / kArea.width();
        // Widget y grows downwards while value grows upwards, so the top edge gives 1 and the
        // bottom edge 0.
        const double v = 1.0 - (p.y() - kArea.top()) / kArea.height();
        setHsv(m_hue, s, v, true);
    } else if (part == Part::hue) {
        // The track starts at 324 and is 336 wide, so x = 492 gives 0.5, a hue of 180.
        const double t = std::clamp((p.x() - kHueTrack.left()) / kHueTrack.width(), 0.0, 1.0);
        // The right end is the same red as the left end.
        setHsv(std::min(t * 360.0, 359.999), m_saturation, m_value, true);
    }
}

QString ColorPicker::rgbText() const
{
    const QColor c = color();
    return QStringLiteral("%1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue());
}

QString ColorPicker::hsvText() const
{
    // A hue of 359.999 rounds to 360, which the remainder turns into 0.
    return QStringLiteral("%1°, %2%, %3%")
        .arg(qRound(m_hue) % 360)
        .arg(qRound(m_saturation * 100))
        .arg(qRound(m_value * 100));
}

QString ColorPicker::hslText() const
{
    // HSL from HSV, keeping the slider's hue for greys.
    const double l = m_value * (1.0 - m_saturation / 2.0);
    // At black and white the divisor would be 0, so saturation is set to 0 there. For example, an
    // HSV saturation of 0.5 and value of 0.8 give a lightness of 0.6 and a saturation of 0.2 / 0.4
    // = 0.5.
    const double s = (l <= 0.0 || l >= 1.0) ? 0.0 : (m_value - l) / std::min(l, 1.0 - l);
    return QStringLiteral("%1°, %2%, %3%").arg(qRound(m_hue) % 360).arg(qRound(s * 100)).arg(qRound(l * 100));
}

QSize ColorPicker::sizeHint() const
{
    return QSize(kDesignWidth, kDesignHeight);
}

QSize ColorPicker::minimumSizeHint() const
{
    return QSize(kDesignWidth / 4, kDesignHeight / 4);
}

int ColorPicker::heightForWidth(int width) const
{
    // Half the design width needs half the design height, rounded up; beyond the design width the
    // height stops growing.
    return int(std::ceil(kDesignHeight * std::min(1.0, width / double(kDesignWidth))));
}

void ColorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = scaleFactor();
    // From here on everything is drawn in design pixels.
    painter.translate((width() - kDesignWidth * s) / 2, (height() - kDesignHeight * s) / 2);
    painter.scale(s, s);
    const bool focused = hasFocus();

    // Saturation grows to the right, value upwards.
    painter.fillRect(kArea, QColor::fromHsvF(float(m_hue / 360.0), 1, 1));
    // Two gradients over the pure hue build the whole area: white fades out towards the right,
    // then black fades in towards the bottom. The order matters, as black has to cover the white
    // for the bottom edge to be black throughout.
    QLinearGradient toWhite(kArea.topLeft(), kArea.topRight());
    toWhite.setColorAt(0, Qt::white);
    toWhite.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(kArea, toWhite);
    QLinearGradient toBlack(kArea.topLeft(), kArea.bottomLeft());
    toBlack.setColorAt(0, QColor(0, 0, 0, 0));
    toBlack.setColorAt(1, Qt::black);
    painter.fillRect(kArea, toBlack);
    if (focused && m_focusPart == Part::area) {
        painter.setPen(QPen(focusColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(kArea.adjusted(-2, -2, 2, 2));
    }
    // The inverse of pickAt(), so the thumb lands under the pointer that chose the colour.
    const QPointF areaPoint(kArea.left() + m_saturation * kArea.width(),
                            kArea.top() + (1 - m_value) * kArea.height());
    const double areaThumb = kThumbRadius * (m_hoverPart == Part::area || m_dragPart == Part::area ? 1.25 : 1.0);
    painter.setBrush(Qt::NoBrush);
    // A wide black ring under a narrow white one keeps the thumb visible on light and dark colours
    // alike.
    painter.setPen(QPen(Qt::black, 3));
    painter.drawEllipse(areaPoint, areaThumb, areaThumb);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawEllipse(areaPoint, areaThumb, areaThumb);

    QLinearGradient rainbow(kHueTrack.topLeft(), kHueTrack.topRight());
    // Stops every 60 degrees are enough because RGB changes linearly between them. The last stop
    // wraps to index 0, which closes the track with the red it began with.
    for (int i = 0; i <= 6; ++i)
        rainbow.setColorAt(i / 6.0, QColor::fromHsvF(float(i % 6) / 6.0f, 1, 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(rainbow);
    painter.drawRoundedRect(kHueTrack, kHueTrack.height() / 2, kHueTrack.height() / 2);
    if (focused && m_focusPart == Part::hue) {
        painter.setPen(QPen(focusColor(), 2));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = kHueTrack.adjusted(-3, -3, 3, 3);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    const QPointF huePoint(kHueTrack.left() + m_hue / 360.0 * kHueTrack.width(), kHueTrack.center().y());
    const double hueThumb =
        (kHueTrack.height() / 2 + 3) * (m_hoverPart == Part::hue || m_dragPart == Part::hue ? 1.2 : 1.0);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(QColor::fromHsvF(float(m_hue / 360.0), 1, 1));
    painter.drawEllipse(huePoint, hueThumb, hueThumb);

    // The values, one line per model.
    const std::pair<const char*, QString> rows[] = {{"RGB", rgbText()}, {"HSV", hsvText()}, {"HSL", hslText()}};
    for (int i = 0; i < 3; ++i) {
        // Rows start every 50 pixels and are 40 high, at 78, 128 and 178, which leaves gaps of 10.
        const QRectF row(kHueTrack.left(), kValueTop + i * kValueRowHeight, kHueTrack.width(),
                         kValueRowHeight - 10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 14));
        painter.drawRoundedRect(row, 8, 8);
        painter.setFont(theme::font(15, QFont::Bold));
        painter.setPen(QColor::fromRgba(theme::kDialogTitle));
        // In a row 336 wide the right edge moves in by 264, so the caption runs from 12 to 72,
        // where the value text begins.
        painter.drawText(row.adjusted(12, 0, 0, 0).adjusted(0, 0, -(row.width() - kValueCaptionWidth - 12), 0),
                         Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(rows[i].first));
        painter.setFont(theme::font(15));
        painter.setPen(QColor(255, 255, 255, 230));
        painter.drawText(row.adjusted(12 + kValueCaptionWidth, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         rows[i].second);
    }
}

void ColorPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF p = toDesign(event->position());
    m_dragPart = partAt(p);
    if (m_dragPart == Part::none) {
        // A press beside both parts goes on to the parent widget and starts no drag.
        event->ignore();
        return;
    }
    // Set before setFocus(), whose focusInEvent() leaves the part alone for a mouse reason.
    m_focusPart = m_dragPart;
    setFocus(Qt::MouseFocusReason);
    pickAt(m_dragPart, p);
    // setHsv() skips the repaint when the colour stays the same, but the focus ring and the thumb
    // size may have changed.
    update();
    event->accept();
}

void ColorPicker::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = toDesign(event->position());
    if (m_dragPart != Part::none) {
        // A drag keeps working when it leaves the part: the point is held at the edge.
        if (m_dragPart == Part::area)
            pickAt(Part::area, QPointF(std::clamp(p.x(), kArea.left(), kArea.right()),
                                       std::clamp(p.y(), kArea.top(), kArea.bottom())));
        else
            pickAt(Part::hue, p);
        event->accept();
        return;
    }
    const Part hover = partAt(p);
    // The cursor and the repaint are needed only when the pointer crosses into another part, not
    // on each move.
    if (hover != m_hoverPart) {
        m_hoverPart = hover;
        setCursor(hover == Part::none ? Qt::ArrowCursor : Qt::CrossCursor);
        update();
    }
}

void ColorPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragPart == Part::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The last press or move has already set the colour; only the enlarged thumb may have to
    // shrink.
    m_dragPart = Part::none;
    update();
    event->accept();
}

void ColorPicker::leaveEvent(QEvent* event)
{
    m_hoverPart = Part::none;
    update();
    QWidget::leaveEvent(event);
}

void ColorPicker::keyPressEvent(QKeyEvent* event)
{
    // A step is one degree of hue or one hundredth of saturation or value, ten times that with
    // Shift.
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 10.0 : 1.0;
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = step;
        break;
    case Qt::Key_Down:
        dy = -step;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // On the slider Right and Up both raise the hue. The clamp makes the keys stop at the ends,
    // where setHsv() alone would wrap -1 to 359; saturation and value rely on its clamping.
    if (m_focusPart == Part::hue)
        setHsv(std::clamp(m_hue + dx + dy, 0.0, 359.999), m_saturation, m_value, true);
    else
        setHsv(m_hue, m_saturation + dx / 100.0, m_value + dy / 100.0, true);
    event->accept();
}

void ColorPicker::focusInEvent(QFocusEvent* event)
{
    // Focus enters at the end it comes from: the area with Tab, the slider with Shift+Tab. For
    // other reasons the last part stays current.
    if (event->reason() == Qt::TabFocusReason)
        m_focusPart = Part::area;
    else if (event->reason() == Qt::BacktabFocusReason)
        m_focusPart = Part::hue;
    update();
    QWidget::focusInEvent(event);
}

void ColorPicker::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

bool ColorPicker::focusNextPrevChild(bool next)
{
    // Tab walks the area, then the slider, then leaves; Shift+Tab the other way.
    if (hasFocus() && next && m_focusPart == Part::area) {
        m_focusPart = Part::hue;
        update();
        return true;
    }
    if (hasFocus() && !next && m_focusPart == Part::hue) {
        m_focusPart = Part::area;
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}
