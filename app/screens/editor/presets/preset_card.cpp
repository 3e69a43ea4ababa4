/*
 * Paints a rounded, focusable card and turns clicks and keys into signals, leaving the response to
 * whoever is connected. A left press stores a flag and the pointer's screen position, which the
 * release checks before it emits the preset index. Focus events set a second flag that painting
 * reads to decide on the dashed ring.
 */
#include "screens/editor/presets/preset_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PresetCard::PresetCard(int presetIndex, bool highlighted, int radius, QWidget* parent)
    : QWidget(parent), m_presetIndex(presetIndex), m_highlighted(highlighted), m_radius(radius)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, so the lighter fill chosen through underMouse() follows
    // the pointer.
    setAttribute(Qt::WA_Hover);
}

QColor PresetCard::outlineColor() const
{
    return QColor::fromRgba(m_highlighted ? kHighlight : kOutline);
}

void PresetCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on this edge, so a 2.0 wide outline reaches 1 pixel outwards and the
    // inset keeps it from being clipped.
    const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = QColor::fromRgba(kFace);
    if (underMouse())
        fill = fill.lighter(118);
    painter.setBrush(fill);
    painter.setPen(QPen(outlineColor(), m_highlighted ? 2.0 : 1.2));
    painter.drawRoundedRect(face, m_radius, m_radius);
    if (m_keyboardFocus) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
        // The radius shrinks by the same 3 pixels as the rectangle, keeping the ring's corners
        // concentric with the face.
        painter.drawRoundedRect(face.adjusted(3, 3, -3, -3), m_radius - 3, m_radius - 3);
    }
}

void PresetCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPosition = event->globalPosition().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PresetCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // Cleared before the checks, so a release that fails them still ends the press.
        m_pressed = false;
        // Measured on the screen: a card dragged along with the pointer
        // (a scrolled row) has travelled although it stays under it.
        const QPoint travelled = event->globalPosition().toPoint() - m_pressPosition;
        // Manhattan length adds both axes: 3 across and 4 down counts as 7 against kClickSlop.
        if (rect().contains(event->position().toPoint()) && travelled.manhattanLength() <= kClickSlop)
            Q_EMIT activated(m_presetIndex);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PresetCard::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT activated(m_presetIndex);
        break;
    case Qt::Key_Delete:
        Q_EMIT deleteRequested(m_presetIndex);
        break;
    case Qt::Key_Left:
        Q_EMIT moveRequested(-1, 0);
        break;
    case Qt::Key_Right:
        Q_EMIT moveRequested(1, 0);
        break;
    case Qt::Key_Up:
        Q_EMIT moveRequested(0, -1);
        break;
    case Qt::Key_Down:
        Q_EMIT moveRequested(0, 1);
        break;
    case Qt::Key_Home:
        // Home and End share the arrows' signal, so receivers must accept horizontal steps larger
        // than one card.
        Q_EMIT moveRequested(-kToEnd, 0);
        break;
    case Qt::Key_End:
        Q_EMIT moveRequested(kToEnd, 0);
        break;
    default:
        // The base class ignores unhandled keys, letting them reach the parent; returning here
        // skips the accept below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PresetCard::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus that a click gave shows no ring; any other focus is the
    // keyboard's and is shown.
    m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    update();
}

void PresetCard::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}
