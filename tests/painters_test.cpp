#include "core/canvas_render_helpers.h"
#include "core/marker_geometry.h"
#include "painters/grid_painter.h"
#include "painters/shape_painter.h"
#include "support/test_support.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool painted(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 128;
}
bool clear(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) == 0;
}

ShapeItem shape(ShapeType type, double x, double y, double size)
{
    ShapeItem s;
    s.type = type;
    s.position = QPointF(x, y);
    s.size = size;
    s.color = 0xFFFF0000u;
    return s;
}

} // namespace

TEST(MarkerGeometry, WidthsInsetsAndInnerSquare)
{
    struct Case {
        ShapeType type;
        double side, width, inset, inner;
    } cases[] = {
        {ShapeType::square, 60, 3.6, 7.6, 44.8}, {ShapeType::cross, 60, 3.6, 3.6, 52.8},
        {ShapeType::circle, 20, 2, 6, 8},        {ShapeType::filledCircleCross, 100, 6, 10, 80},
        {ShapeType::square, 8, 2, 6, 0},         {ShapeType::x, 8, 2, 2, 4},
    };
    for (const auto& c : cases) {
        const auto g = MarkerGeometry::compute(c.type, QPointF(0, 0), c.side, c.side);
        EXPECT_NEAR(g.outlineWidth, c.width, 1e-9);
        EXPECT_NEAR(g.inset, c.inset, 1e-9);
        EXPECT_NEAR(g.inner.width(), c.inner, 1e-9);
        EXPECT_NEAR(g.inner.height(), c.inner, 1e-9);
    }
    EXPECT_NEAR(MarkerGeometry::compute(ShapeType::filledCircleCross, {}, 100, 100).crossPenWidth, 12, 1e-9);
}

TEST(ShapeDrawing, KindsLandWhereTheyShould)
{
    // Offscreen at (20, 10), side 100: inner square 30..110 x 20..100 (inset 10).
    struct Probe {
        ShapeType type;
        std::vector<QPoint> on, off;
    } probes[] = {
        {ShapeType::square, {{30, 60}, {70, 20}}, {{70, 60}, {24, 60}}},
        {ShapeType::circle, {{30, 60}, {70, 20}}, {{70, 60}, {32, 22}}},
        {ShapeType::filledCircle, {{70, 60}, {35, 60}}, {{32, 22}, {108, 98}}},
        {ShapeType::x, {{70, 60}, {30, 20}}, {{70, 20}, {30, 60}}},
        // x and cross: inset is the outline width, 6; lines run 26..114 / 16..104.
        {ShapeType::cross, {{70, 60}, {70, 18}, {24, 60}}, {{40, 30}, {70, 11}}},
        // Cross arms span 24.4..75.6 of the box; the circle outline at the inner edge.
        {ShapeType::filledCircleCross, {{70, 60}, {70, 38}, {48, 60}, {30, 60}}, {{70, 25}, {45, 45}}},
    };
    for (const auto& p : probes) {
        QImage image = blank(140, 120);
        QPainter painter(&image);
        paintShapeToCanvas(painter, shape(p.type, 20, 10, 100));
        painter.end();
        for (const QPoint& pt : p.on)
            EXPECT_TRUE(painted(image, pt.x(), pt.y()))
                << static_cast<int>(p.type) << " on " << pt.x() << "," << pt.y();
        for (const QPoint& pt : p.off)
            EXPECT_TRUE(clear(image, pt.x(), pt.y()))
                << static_cast<int>(p.type) << " off " << pt.x() << "," << pt.y();
        // Nothing outside the marker's box.
        for (int x = 0; x < 140; ++x) {
            EXPECT_TRUE(clear(image, x, 5));
            EXPECT_TRUE(clear(image, x, 114));
        }
    }
}

TEST(ShapeDrawing, ScreenPainterMatchesOffscreen)
{
    QImage screen = blank(100, 100);
    QImage offscreen = blank(100, 100);
    {
        QPainter painter(&screen);
        ShapePainter(ShapeType::filledCircleCross, 0xFF00FF00u).paint(painter, QSizeF(100, 100));
    }
    {
        QPainter painter(&offscreen);
        ShapeItem s = shape(ShapeType::filledCircleCross, 0, 0, 100);
        s.color = 0xFF00FF00u;
        paintShapeToCanvas(painter, s);
    }
    EXPECT_EQ(screen, offscreen);
    EXPECT_TRUE(ShapePainter(ShapeType::x, 1).shouldRepaint(ShapePainter(ShapeType::x, 2)));
    EXPECT_FALSE(ShapePainter(ShapeType::x, 1).shouldRepaint(ShapePainter(ShapeType::x, 1)));
}

TEST(ShapeDrawing, HiddenZeroTinyAndAbsurdMarkers)
{
    QImage image = blank(64, 64);
    QPainter painter(&image);
    ShapeItem hidden = shape(ShapeType::filledCircle, 0, 0, 60);
    hidden.isHidden = true;
    paintShapeToCanvas(painter, hidden);
    paintShapeToCanvas(painter, shape(ShapeType::filledCircle, 0, 0, 0));
    paintShapeToCanvas(painter, shape(ShapeType::filledCircle, 0, 0, -5));
    paintShapeToCanvas(painter, shape(ShapeType::square, 1e308, 1e308, 1e308));
    paintShapeToCanvas(painter, shape(ShapeType::square, 0, 0, std::numeric_limits<double>::infinity()));
    painter.end();
    EXPECT_EQ(image, blank(64, 64));
}

TEST(GridDrawing, LinesAtMultiplesIncludingTheEdge)
{
    for (double spacing : {16.0, 0.0, -3.0}) {
        QImage image = blank(101, 51);
        QPainter painter(&image);
        paintGridToCanvas(painter, QSizeF(100, 50), spacing);
        painter.end();
        std::vector<int> columns, rows;
        for (int x = 0; x <= 100; ++x)
            if (!clear(image, x, 25))
                columns.push_back(x);
        for (int y = 0; y <= 50; ++y)
            if (!clear(image, 8, y))
                rows.push_back(y);
        EXPECT_EQ(columns, (std::vector<int>{0, 16, 32, 48, 64, 80, 96})) << spacing;
        EXPECT_EQ(rows, (std::vector<int>{0, 16, 32, 48})) << spacing;
        const QRgb line = image.pixel(16, 25);
        EXPECT_NEAR(qAlpha(line), 41, 1); // white at 16 %
    }
    EXPECT_TRUE(GridPainter(16).shouldRepaint(GridPainter(20)));
    EXPECT_FALSE(GridPainter(16).shouldRepaint(GridPainter(16)));
}

TEST(ImageDecoding, DecodesOrRefuses)
{
    const QByteArray png = testsupport::qtPng(testsupport::solidImage(7, 5, Qt::blue));
    const auto image = decodeUiImageBytes(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(7, 5));
    EXPECT_FALSE(decodeUiImageBytes(QByteArray()));
    EXPECT_FALSE(decodeUiImageBytes(QByteArray("garbage bytes")));
    EXPECT_FALSE(decodeUiImageBytes(png.left(png.size() / 2)));
}
