/*
 * Draws icons as text: glyph looks up the code point in a table, font supplies the icon font, and
 * pixmap paints the character in the wanted colour. The font is registered on first use, so
 * callers need no setup call, but a QGuiApplication must exist by then. The same table feeds all,
 * so an icon without a row is missing from that list.
 */
#include "ui/icons.h"

#include <QFontDatabase>
#include <QPainter>

namespace icons {

namespace {

struct Entry {
    Icon icon;
    char16_t codepoint;
};

// Code points of the Material Icons font.
constexpr Entry kEntries[] = {
    {Icon::add, 0xe145},
    {Icon::arrowBack, 0xe5c4},
    {Icon::check, 0xe5ca},
    {Icon::close, 0xe5cd},
    {Icon::copy, 0xe14d},
    {Icon::dragHandle, 0xe25d},
    {Icon::edit, 0xe3c9},
    {Icon::file, 0xe24d},
    {Icon::folder, 0xe2c7},
    {Icon::fullscreen, 0xe5d0},
    {Icon::fullscreenExit, 0xe5d1},
    {Icon::grid, 0xe3ec},
    {Icon::help, 0xe8fd},
    {Icon::image, 0xe3f4},
    {Icon::importFile, 0xe2c4},
    {Icon::exportFile, 0xe2c6},
    {Icon::info, 0xe88f},
    {Icon::layers, 0xe53b},
    {Icon::lock, 0xe897},
    {Icon::lockOpen, 0xe898},
    {Icon::menu, 0xe5d2},
    {Icon::palette, 0xe40a},
    {Icon::pdf, 0xe415},
    {Icon::refresh, 0xe5d5},
    {Icon::save, 0xe161},
    {Icon::screenOn, 0xe1ac},
    {Icon::settings, 0xe8b8},
    {Icon::shapes, 0xe574},
    {Icon::share, 0xe80d},
    {Icon::star, 0xe838},
    {Icon::trash, 0xe872},
    {Icon::tune, 0xe429},
    {Icon::undo, 0xe166},
    {Icon::visibility, 0xe8f4},
    {Icon::visibilityOff, 0xe8f5},
    {Icon::warning, 0xe002},
    {Icon::cast, 0xe307},
};

} // namespace

const QList<Icon>& all()
{
    // Built on the first call, in table order, which differs from the enum's: cast comes last
    // here.
    static const QList<Icon> list = [] {
        QList<Icon> l;
        for (const Entry& e : kEntries)
            l << e.icon;
        return l;
    }();
    return list;
}

QChar glyph(Icon icon)
{
    for (const Entry& e : kEntries) {
        if (e.icon == icon)
            return QChar(e.codepoint);
    }
    // An icon without a row falls back to the same glyph as close.
    return QChar(0xe5cd);
}

QString ensureFontLoaded()
{
    // Runs once, so a failed load is remembered as an empty name and not tried again.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QFont font(int pixelSize)
{
    QFont f(ensureFontLoaded());
    f.setPixelSize(pixelSize);
    // Keeps Qt from taking a missing glyph from some other font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QPixmap pixmap(Icon icon, const QColor& color, int size, qreal dpr)
{
    // The pixmap is sized in device pixels, 48 x 48 for size 24 at ratio 2; once the ratio is set,
    // the painter works in logical units, so a 24 x 24 rectangle covers it.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    painter.setFont(font(size));
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString(glyph(icon)));
    return pm;
}

QIcon icon(Icon which, const QColor& color, int size)
{
    QIcon result;
    // Two densities let QIcon pick a sharp one on ordinary and high-density screens.
    result.addPixmap(pixmap(which, color, size, 1.0));
    result.addPixmap(pixmap(which, color, size, 2.0));
    return result;
}

} // namespace icons
