#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Icons by meaning, drawn from the bundled Material Icons font (Apache-2.0,
// see resources/fonts/LICENSE-MaterialIcons.txt).
namespace icons {

enum class Icon {
    add,
    arrowBack,
    cast,
    check,
    close,
    copy,
    dragHandle,
    edit,
    file,
    folder,
    fullscreen,
    fullscreenExit,
    grid,
    help,
    image,
    importFile,
    exportFile,
    info,
    layers,
    lock,
    lockOpen,
    menu,
    palette,
    pdf,
    refresh,
    save,
    screenOn,
    settings,
    shapes,
    share,
    star,
    trash,
    tune,
    undo,
    visibility,
    visibilityOff,
    warning,
};

// Every icon, for callers that list them.
const QList<Icon>& all();

// The glyph of an icon in the icon font.
QChar glyph(Icon icon);

// Registers the bundled font once; returns its family name (empty when the
// font could not be loaded).
QString ensureFontLoaded();

// The icon font at the given logical pixel size.
QFont font(int pixelSize);

// The icon drawn in `color` on a transparent square of `size` logical pixels,
// at the device pixel ratio `dpr`.
QPixmap pixmap(Icon icon, const QColor& color, int size, qreal dpr = 1.0);

QIcon icon(Icon icon, const QColor& color, int size = 24);

} // namespace icons
