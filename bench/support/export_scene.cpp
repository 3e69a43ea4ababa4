#include "support/export_scene.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

QImage renderExportScene()
{
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x00, 0xB1, 0x40));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colors[] = {Qt::white, Qt::black, QColor(255, 0, 255), QColor(255, 200, 0)};
    for (int i = 0; i < 20; ++i) {
        const double side = 40 + (i * 37) % 90;
        const double x = 60 + (i % 5) * 300 + (i * 53) % 70;
        const double y = 60 + (i / 5) * 200 + (i * 29) % 50;
        const QRectF box(x, y, side, side);
        const QColor color = colors[i % 4];
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        switch (i % 5) {
        case 0: // filled circle
            painter.drawEllipse(box);
            break;
        case 1: // ring
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(color, side / 8));
            painter.drawEllipse(box.adjusted(side / 16, side / 16, -side / 16, -side / 16));
            break;
        case 2: { // cross, slightly turned
            painter.save();
            painter.translate(box.center());
            painter.rotate(15 + i);
            painter.drawRect(QRectF(-side / 2, -side / 10, side, side / 5));
            painter.drawRect(QRectF(-side / 10, -side / 2, side / 5, side));
            painter.restore();
            break;
        }
        case 3: // checker square
            painter.drawRect(box);
            painter.setBrush(color == Qt::black ? Qt::white : Qt::black);
            painter.drawRect(QRectF(box.topLeft(), box.size() / 2));
            painter.drawRect(QRectF(box.center(), box.size() / 2));
            break;
        default: { // triangle
            QPainterPath path;
            path.moveTo(box.center().x(), box.top());
            path.lineTo(box.bottomRight());
            path.lineTo(box.bottomLeft());
            path.closeSubpath();
            painter.drawPath(path);
            break;
        }
        }
    }
    painter.end();
    return image;
}

QByteArray exportScenePng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    renderExportScene().save(&buffer, "PNG");
    return bytes;
}
