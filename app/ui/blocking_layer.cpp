/*
 * Paints a translucent black rectangle over its whole area and accepts mouse and wheel events,
 * since Qt hands an ignored one on to the parent widget.
 */
#include "ui/blocking_layer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

BlockingLayer::BlockingLayer(QWidget* parent) : QWidget(parent) {}

void BlockingLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 102));
}

void BlockingLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void BlockingLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void BlockingLayer::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void BlockingLayer::wheelEvent(QWheelEvent* event)
{
    event->accept();
}
