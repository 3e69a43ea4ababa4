/*
 * Paints a preset as a small rounded picture: a frame, then the preset's layout clipped to the
 * padded box inside it. The background comes from a cache shared by all views, or else from a
 * worker that the first paint starts; when the image arrives it is cached and the view repaints.
 * The layout is built when first needed and dropped on a resize.
 */
#include "screens/editor/presets/preset_miniature.h"

#include "features/presets/preset_background_helpers.h"

#include <QCache>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// Decoded backgrounds, reduced to a size fit for miniatures, so that a menu
// redraw does not decode every preset's image again.
constexpr QSize kMaxBackgroundPixels(640, 640);
// An image of 640 x 640 at four bytes a pixel takes about 1.6 MB, so some 30 of that size fit.
constexpr int kCacheBytes = 48 * 1024 * 1024;

// Embedded data wins over a path when both are set. A file's size and modification time are part
// of its key, so an overwritten file is decoded anew instead of matching its old entry. An empty
// key means there is no background to load.
QString backgroundKey(const PresetItem& preset)
{
    if (preset.backgroundImageB64 && !preset.backgroundImageB64->trimmed().isEmpty())
        return QStringLiteral("b64:%1:%2")
            .arg(preset.backgroundImageB64->size())
            .arg(qHash(*preset.backgroundImageB64), 0, 16);
    if (preset.backgroundImagePath && !preset.backgroundImagePath->trimmed().isEmpty()) {
        const QFileInfo info(*preset.backgroundImagePath);
        return QStringLiteral("path:%1:%2:%3")
            .arg(*preset.backgroundImagePath)
            .arg(info.size())
            .arg(info.lastModified().toMSecsSinceEpoch());
    }
    return {};
}

// Used on the GUI thread alone, by the constructor and the finished handler; the worker never
// touches it, so it has no lock.
QCache<QString, QImage>& backgroundCache()
{
    static QCache<QString, QImage> cache(kCacheBytes);
    return cache;
}

} // namespace

PresetMiniatureView::PresetMiniatureView(const PresetItem& preset, QSizeF window, int padding, int radius,
                                         QWidget* parent)
    : QWidget(parent), m_preset(preset), m_window(window), m_padding(std::max(0, padding)),
      m_radius(std::max(0, radius)), m_backgroundKey(backgroundKey(preset))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (m_backgroundKey.isEmpty()) {
        m_backgroundState = BackgroundState::ready;
    } else if (const QImage* hit = backgroundCache().object(m_backgroundKey)) {
        // QImage shares its pixels, so this copy is cheap and stays valid after the cache drops
        // the entry.
        m_background = *hit;
        m_backgroundState = BackgroundState::ready;
    }
}

PresetMiniatureView::~PresetMiniatureView() = default;

void PresetMiniatureView::loadBackground()
{
    // Every paint calls this, but only the first one without a cached image gets past here.
    if (m_backgroundState != BackgroundState::notLoaded)
        return;
    m_backgroundState = BackgroundState::loading;
    // Decoding a large photo takes longer than a frame: a worker does it on
    // its own copy while the plain colour shows.
    auto* watcher = new QFutureWatcher<QImage>(this);
    // The watcher is a child of the view, so if the view goes first this handler is never called,
    // while the worker finishes on its own copy.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_background = watcher->result();
        // QCache discards an entry that costs more than the whole cache, hence the upper bound.
        // The lower bound gives a null image a cost of 1; it is cached too, so a failed decode is
        // not repeated while the entry lasts.
        const int cost = int(std::clamp<qsizetype>(m_background.sizeInBytes(), 1, kCacheBytes));
        backgroundCache().insert(m_backgroundKey, new QImage(m_background), cost);
        m_backgroundState = BackgroundState::ready;
        update();
        Q_EMIT backgroundReady();
    });
    // Set after the connection, so that a quick finish is not missed.
    watcher->setFuture(QtConcurrent::run([preset = m_preset] {
        return preset_background::miniatureBackgroundImage(preset, kMaxBackgroundPixels);
    }));
}

QSizeF PresetMiniatureView::miniatureBox() const
{
    // At least 1 x 1, so a view smaller than its padding still gives the layout a box that is not
    // empty.
    return QSizeF(std::max(1, width() - 2 * m_padding), std::max(1, height() - 2 * m_padding));
}

const preset_preview::MiniatureLayout& PresetMiniatureView::layout() const
{
    if (!m_layout)
        m_layout = preset_preview::buildMiniatureLayout(m_preset, miniatureBox(), m_window);
    return *m_layout;
}

void PresetMiniatureView::resizeEvent(QResizeEvent* event)
{
    // The layout was computed for the old box; the next call of layout() builds it for the new
    // size.
    m_layout.reset();
    QWidget::resizeEvent(event);
}

void PresetMiniatureView::paintEvent(QPaintEvent*)
{
    loadBackground();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(frame, QColor::fromRgba(kFrameColor));

    const QSizeF box = miniatureBox();
    // Taking off the padding keeps both corners concentric: radius 14 with padding 4 gives 10.
    // Padding larger than the radius gives square corners.
    const double innerRadius = std::max(0, m_radius - m_padding);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(QPointF(m_padding, m_padding), box), innerRadius, innerRadius);
    // The clip is in widget coordinates, so it must be set before the translation that puts the
    // layout's origin at the box's corner.
    painter.setClipPath(inner);
    painter.translate(m_padding, m_padding);
    preset_preview::paintMiniature(painter, layout(), m_preset.backgroundColorValue, m_background);
}
