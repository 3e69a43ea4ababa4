/*
 * Builds repeatable test scenes and turns one scene into either project-file bytes or an SVG
 * drawing. Marker layout and photo pixels come from index and coordinate arithmetic, with no
 * random source, so equal arguments give equal scenes. The SVG path asks the shared canvas and
 * marker geometry helpers for sizes and positions, then writes the matching elements as text.
 */
#include "support/export_scene.h"

#include "core/canvas_geometry.h"
#include "core/marker_geometry.h"
#include "core/qbr_file.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <cmath>

namespace {

QByteArray number(double value)
{
    // Fixed notation with a dot, whatever the locale, so a value such as 0.00001 becomes 0.0000
    // and not an exponent.
    return QByteArray::number(value, 'f', 4);
}

QByteArray colour(uint32_t argb)
{
    // HexRgb drops the alpha byte: 0xFF00B140 becomes #00b140, and a translucent colour would come
    // out opaque.
    return QColor::fromRgba(argb).name(QColor::HexRgb).toLatin1();
}

QByteArray photoJpeg(int width, int height)
{
    QImage photo(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        // Red and blue wrap at 256 through the mask; green needs none, since 127 ± 120 stays
        // within 7 to 247.
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x / 7 + y / 5) & 0xFF, int(127 + 120 * std::sin(x * 0.01 + y * 0.013)), (x / 3) & 0xFF);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(photo);
    return bytes;
}

} // namespace

Scene benchExportScene(int markers, int photoWidth, int photoHeight)
{
    Scene scene;
    scene.backgroundColor = 0xFF00B140u;
    const uint32_t colours[] = {0xFFFFFFFFu, 0xFF000000u, 0xFFFF00FFu, 0xFFFFC800u};
    const int columns = 10;
    // Rounds up so a part-filled last row counts: 25 markers give 34 / 10 = 3 rows.
    const int rows = (markers + columns - 1) / columns;
    for (int i = 0; i < markers; ++i) {
        ShapeItem shape;
        shape.type = static_cast<ShapeType>(i % kShapeTypeCount);
        // Sizes run from 40 to 99; 37 shares no factor with 60, so 60 markers in a row all differ
        // in size.
        shape.size = 40 + (i * 37) % 60;
        // The modulo terms nudge markers off the grid. With 25 markers, marker 12 is in column 2,
        // row 1: x = 30 + 310 + 6 = 346, y = 30 + 273.3 + 23 = 326.3.
        shape.position = QPointF(30 + (i % columns) * 155 + (i * 53) % 30,
                                 30 + (i / columns) * (820.0 / std::max(rows, 1)) + (i * 29) % 25);
        shape.color = colours[i % 4];
        scene.shapes.push_back(shape);
    }
    // A zero or negative side leaves the image bytes empty, and the SVG then shows the plain
    // background colour.
    if (photoWidth > 0 && photoHeight > 0)
        scene.backgroundImageBytes = photoJpeg(photoWidth, photoHeight);
    return scene;
}

QByteArray benchProjectBytes(const Scene& scene, double canvasScale)
{
    // Works on a copy, as the caller's scene is const. Positions, sizes and canvas grow by one
    // factor, which keeps the layout in proportion: at scale 2 a size of 40 becomes 80. The photo
    // bytes pass through unscaled.
    Scene scaled = scene;
    for (ShapeItem& shape : scaled.shapes) {
        shape.position *= canvasScale;
        shape.size *= canvasScale;
    }
    return qbr::serializeDocument(qbr::buildDocument(scaled, QStringLiteral("bench"), kBenchCanvas * canvasScale,
                                                     scene.backgroundImageBytes, QDateTime::currentDateTime()));
}

QByteArray benchSceneSvg(const Scene& scene)
{
    const QSizeF canvas = kBenchCanvas;
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                     "width=\"" +
                     number(canvas.width()) + "\" height=\"" + number(canvas.height()) + "\" viewBox=\"0 0 " +
                     number(canvas.width()) + " " + number(canvas.height()) + "\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"" + colour(scene.backgroundColor) + "\"/>\n";
    if (!scene.backgroundImageBytes.isEmpty())
        svg += "<image width=\"" + number(canvas.width()) + "\" height=\"" + number(canvas.height()) +
               "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/jpeg;base64," +
               scene.backgroundImageBytes.toBase64() + "\"/>\n";
    // SVG paints in document order, so later shapes in the list cover earlier ones, and all of
    // them cover the background.
    for (const ShapeItem& shape : scene.shapes) {
        if (shape.isHidden)
            continue;
        const double side = canvas_geometry::renderedShapeSize(shape, canvas, canvas);
        const QPointF topLeft = canvas_geometry::renderedShapePosition(shape, canvas, canvas, false);
        const MarkerGeometry g = MarkerGeometry::compute(shape.type, topLeft, side);
        const QRectF r = g.inner;
        const QByteArray c = colour(shape.color);
        const QByteArray stroke =
            "fill=\"none\" stroke=\"" + c + "\" stroke-width=\"" + number(g.outlineWidth) + "\"";
        auto line = [&](double x1, double y1, double x2, double y2, const QByteArray& style) {
            return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\"" +
                   number(y2) + "\" " + style + "/>\n";
        };
        // Left unclosed on purpose: each case that uses it appends its own paint attributes and
        // the closing tag.
        const QByteArray ellipse = "<ellipse cx=\"" + number(r.center().x()) + "\" cy=\"" +
                                   number(r.center().y()) + "\" rx=\"" + number(r.width() / 2) + "\" ry=\"" +
                                   number(r.height() / 2) + "\" ";
        // Square caps extend each line end by half the stroke width, so the strokes reach past the
        // inner rectangle.
        const QByteArray squareCap = stroke + " stroke-linecap=\"square\"";
        switch (shape.type) {
        case ShapeType::square:
            svg += "<rect x=\"" + number(r.x()) + "\" y=\"" + number(r.y()) + "\" width=\"" + number(r.width()) +
                   "\" height=\"" + number(r.height()) + "\" " + stroke + " stroke-linejoin=\"miter\"/>\n";
            break;
        case ShapeType::circle:
            svg += ellipse + stroke + "/>\n";
            break;
        case ShapeType::x:
            svg += line(r.left(), r.top(), r.right(), r.bottom(), squareCap);
            svg += line(r.right(), r.top(), r.left(), r.bottom(), squareCap);
            break;
        case ShapeType::cross:
            svg += line(r.center().x(), r.top(), r.center().x(), r.bottom(), squareCap);
            svg += line(r.left(), r.center().y(), r.right(), r.center().y(), squareCap);
            break;
        case ShapeType::filledCircleCross: {
            svg += ellipse + stroke + "/>\n";
            const QByteArray round =
                "stroke=\"" + c + "\" stroke-width=\"" + number(g.crossPenWidth) + "\" stroke-linecap=\"round\"";
            // Trims both ends of each arm, leaving a length of the inner side minus 2a before the
            // round caps.
            const double a = g.crossArmInset;
            svg += line(r.center().x(), r.top() + a, r.center().x(), r.bottom() - a, round);
            svg += line(r.left() + a, r.center().y(), r.right() - a, r.center().y(), round);
            break;
        }
        case ShapeType::filledCircle:
            svg += ellipse + "fill=\"" + c + "\"/>\n";
            break;
        }
    }
    svg += "</svg>\n";
    return svg;
}
