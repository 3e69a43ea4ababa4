/*
 * Paints a small picture of a preset inside a rounded frame. The background is fetched once, at
 * construction, from a cache shared by all miniatures; the layout is computed at the first paint
 * and again after a resize.
 */
#include "screens/home_page_preset_miniature.h"

#include "features/presets/preset_background_helpers.h"

#include <QCache>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Decoded backgrounds, reduced to a size fit for miniatures, so that a menu
// redraw does not decode every preset's image again.
constexpr QSize kMaxBackgroundPixels(640, 640);
// Costs are counted in bytes: a 640 by 640 image at 4 bytes per pixel takes 1,638,400, so about 30
// fit.
constexpr int kCacheBytes = 48 * 1024 * 1024;

QString backgroundKey(const PresetItem& preset)
{
    if (preset.backgroundImageB64 && !preset.backgroundImageB64->trimmed().isEmpty())
        return QStringLiteral("b64:%1:%2")
            .arg(preset.backgroundImageB64->size())
            .arg(qHash(*preset.backgroundImageB64), 0, 16);
    if (preset.backgroundImagePath && !preset.backgroundImagePath->trimmed().isEmpty()) {
        // Size and modification time are part of the key, so an edited file is decoded anew.
        const QFileInfo info(*preset.backgroundImagePath);
        return QStringLiteral("path:%1:%2:%3")
            .arg(*preset.backgroundImagePath)
            .arg(info.size())
            .arg(info.lastModified().toMSecsSinceEpoch());
    }
    return {};
}

QImage cachedBackground(const PresetItem& preset)
{
    static QCache<QString, QImage> cache(kCacheBytes);
    const QString key = backgroundKey(preset);
    if (key.isEmpty())
        return {};
    // Returns a copy, since a later insert may evict the cached object; QImage copies share their
    // pixels.
    if (const QImage* hit = cache.object(key))
        return *hit;
    QImage image = preset_background::miniatureBackgroundImage(preset, kMaxBackgroundPixels);
    // A null image has 0 bytes but costs 1, so a failed decode is remembered too.
    const int cost = std::max<qsizetype>(1, image.sizeInBytes());
    // QCache discards an object costing more than its maximum, hence the cap. It owns the new
    // image.
    cache.insert(key, new QImage(image), std::min(cost, kCacheBytes));
    return image;
}

} // namespace

PresetMiniatureView::PresetMiniatureView(const PresetItem& preset, QSizeF window, int padding, int radius,
                                         QWidget* parent)
    : QWidget(parent), m_preset(preset), m_window(window), m_padding(std::max(0, padding)),
      m_radius(std::max(0, radius)), m_background(cachedBackground(preset))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSizeF PresetMiniatureView::miniatureBox() const
{
    // Width 10 with padding 8 would give -6; the floor keeps it at 1.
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
    m_layout.reset();
    QWidget::resizeEvent(event);
}

void PresetMiniatureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(frame, QColor::fromRgba(kFrameColor));

    const QSizeF box = miniatureBox();
    // Radius 12 with padding 4 gives 8, which keeps both curves concentric.
    const double innerRadius = std::max(0, m_radius - m_padding);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(QPointF(m_padding, m_padding), box), innerRadius, innerRadius);
    // Must precede the translation, because `inner` already includes the padding.
    painter.setClipPath(inner);
    painter.translate(m_padding, m_padding);
    preset_preview::paintMiniature(painter, layout(), m_preset.backgroundColorValue, m_background);
}
