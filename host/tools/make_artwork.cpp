// Draws the product's artwork: the gold logo shown by the splash, the window
// icon and the Windows icon file. Run by hand (target qb_make_artwork) when the
// design changes; the outputs are committed.
//
//   qb_make_artwork <app/resources folder> <host/resources folder>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>
#include <cstdio>

namespace {

QLinearGradient goldGradient(QPointF top, QPointF bottom)
{
    QLinearGradient g(top, bottom);
    g.setColorAt(0.0, QColor(0xFF, 0xEE, 0xB5));
    g.setColorAt(0.35, QColor(0xF3, 0xC9, 0x62));
    g.setColorAt(0.7, QColor(0xD8, 0x9F, 0x34));
    g.setColorAt(1.0, QColor(0xA8, 0x74, 0x1C));
    return g;
}

// The emblem: a gold ring (the dots of the splash ride on it), a tracking
// marker inside (a disc with a thick cross), and the tail that makes it a Q.
void drawEmblem(QPainter& p, QPointF c, qreal r)
{
    const QLinearGradient gold = goldGradient(c - QPointF(0, r), c + QPointF(0, r));
    // Ring.
    QPainterPath ring;
    ring.addEllipse(c, r + r * 0.05, r + r * 0.05);
    ring.addEllipse(c, r - r * 0.05, r - r * 0.05);
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, gold);
    // Thin inner guide ring.
    p.setPen(QPen(QColor(0xE7, 0xB8, 0x4A, 140), r * 0.012));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.8, r * 0.8);
    // Tick marks at the quarter points, like a lens scale.
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 30);
        const qreal len = i % 3 == 0 ? r * 0.1 : r * 0.05;
        p.setPen(QPen(QColor(0xF3, 0xC9, 0x62), r * 0.018, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r * 0.8 - len, 0), QPointF(r * 0.8, 0));
        p.restore();
    }
    // Marker: disc with a thick cross cut out.
    QPainterPath disc;
    disc.addEllipse(c, r * 0.5, r * 0.5);
    QPainterPath across;
    QPainterPath down;
    const qreal arm = r * 0.09;
    across.addRect(QRectF(c.x() - r * 0.5, c.y() - arm, r, arm * 2));
    down.addRect(QRectF(c.x() - arm, c.y() - r * 0.5, arm * 2, r));
    p.fillPath(disc.subtracted(across.united(down)), gold);
    // Tail of the Q, leaving the ring towards the lower right.
    p.save();
    p.translate(c);
    p.rotate(45);
    QPainterPath tail;
    tail.addRoundedRect(QRectF(r * 0.82, -r * 0.075, r * 0.5, r * 0.15), r * 0.07, r * 0.07);
    p.fillPath(tail, goldGradient(QPointF(0, -r * 0.1), QPointF(0, r * 0.1)));
    p.restore();
}

QImage logo(qreal scale)
{
    // 3:2 canvas; the ring's centre and radius match the splash's dot circle
    // (centre 0.032 / 0.065 of the width left of and above the middle, radius
    // a little under 0.195 of the width).
    // Drawn on a 1200 x 800 design grid, output at 720 x 480 times `scale`
    // (the splash's largest logo width, and twice that for high-density screens).
    const int w = 1200;
    const int h = 800;
    QImage img(int(720 * scale), int(480 * scale), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(img.width() / qreal(w), img.height() / qreal(h));
    const QPointF c(w / 2.0 - 0.032 * w, h / 2.0 - 0.065 * w);
    // Soft warm glow behind the emblem.
    QRadialGradient glow(c, 330);
    glow.setColorAt(0.0, QColor(0xE7, 0xB8, 0x4A, 70));
    glow.setColorAt(1.0, QColor(0xE7, 0xB8, 0x4A, 0));
    p.fillRect(QRect(0, 0, w, h), glow);
    drawEmblem(p, c, 0.195 * w - 6 * w / 720.0);

    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(92);
    f.setWeight(QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    QPainterPath text;
    text.addText(0, 0, f, QStringLiteral("QUELLBRIX"));
    const QRectF tb = text.boundingRect();
    text.translate(w / 2.0 - tb.center().x(), 660 - tb.bottom());
    p.fillPath(text,
               goldGradient(QPointF(0, text.boundingRect().top()), QPointF(0, text.boundingRect().bottom())));
    p.end();
    return img;
}

QImage icon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bg;
    bg.addRoundedRect(QRectF(0, 0, size, size).adjusted(size * 0.03, size * 0.03, -size * 0.03, -size * 0.03),
                      size * 0.2, size * 0.2);
    p.fillPath(bg, QColor(0x14, 0x16, 0x1A));
    drawEmblem(p, QPointF(size * 0.46, size * 0.46), size * 0.33);
    p.end();
    return img;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An .ico holding PNG-compressed images (read by Windows Vista and later).
QByteArray ico(const QList<int>& sizes)
{
    QList<QByteArray> images;
    for (int s : sizes)
        images << png(icon(s));
    QByteArray out;
    auto u16 = [&out](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    u16(0);
    u16(1);
    u16(quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (int i = 0; i < sizes.size(); ++i) {
        const int s = sizes[i];
        out.append(char(s >= 256 ? 0 : s)).append(char(s >= 256 ? 0 : s));
        out.append(char(0)).append(char(0));
        u16(1);
        u16(32);
        u32(quint32(images[i].size()));
        u32(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& image : images)
        out += image;
    return out;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: qb_make_artwork APP_RESOURCES HOST_RESOURCES\n");
        return 2;
    }
    const QDir appDir(QString::fromLocal8Bit(argv[1]));
    const QDir hostDir(QString::fromLocal8Bit(argv[2]));
    bool ok = write(appDir.filePath(QStringLiteral("logo_dourado.png")), png(logo(1.0)));
    ok = write(appDir.filePath(QStringLiteral("logo_dourado@2x.png")), png(logo(2.0))) && ok;
    ok = write(appDir.filePath(QStringLiteral("quellbrix_icon.png")), png(icon(256))) && ok;
    ok = write(hostDir.filePath(QStringLiteral("quellbrix.ico")), ico({16, 24, 32, 48, 64, 256})) && ok;
    return ok ? 0 : 1;
}
