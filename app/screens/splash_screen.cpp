/*
 * Paints a logo with four dots that make one turn around it, and signals when the time is up. The
 * first show starts the clock, and the scheduler's time alone sets the angle; the frame ticker
 * merely asks for repaints, so late frames do not slow the turn. The first paint is a cheap
 * version that gets something on screen quickly, and later ones use a cached scaled logo and
 * gradients. Sizes and positions are derived from the widget's current size. The page that follows
 * is built when takeFollower() is called.
 */
#include "screens/splash_screen.h"

#include "core/image_decode.h"
#include "ui/logo_fade.h"
#include "ui/raw_image.h"
#include "ui/theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// Frame interval of the turning dots.
constexpr std::chrono::milliseconds kFrameInterval{16};

QImage loadFaded(const char* resource)
{
    return logo_fade::apply(loadBuiltInPng(QLatin1String(resource)));
}

// The faded logo at 1x, baked at build time: a copy, no decoding.
const QImage& logoImage()
{
    static const QImage image = loadRawImage(QLatin1String(SplashScreen::kBakedLogoResource));
    return image;
}

// The faded logo for high-density screens, decoded when first needed.
const QImage& logoImage2x()
{
    static const QImage image = loadFaded(SplashScreen::kLogoResource2x);
    return image;
}

} // namespace

SplashScreen::SplashScreen(FollowerFactory follower, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_scheduler(&scheduler), m_followerFactory(std::move(follower)), m_logo(logoImage())
{
    setAutoFillBackground(false);
    // Promises Qt that paintEvent covers every pixel, so Qt does not clear the widget first. The
    // full fill at the start of paintEvent keeps that promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frameTicker.setInterval(kFrameInterval);
    connect(&m_frameTicker, &QTimer::timeout, this, [this] {
        // The repaint is requested before the check, so the tick that stops the ticker still draws
        // the dots at their final angle.
        update();
        if (!isAnimating())
            m_frameTicker.stop();
    });
}

SplashScreen::~SplashScreen()
{
    // A value of 0 means that no task is pending: it was not started or has already run.
    if (m_timer)
        m_scheduler->cancel(m_timer);
    m_frameTicker.stop();
}

int SplashScreen::logoWidthFor(int windowWidth)
{
    // A window 1000 wide gives 620; 500 gives 310, raised to 380; 1400 gives 868, cut to 720.
    return std::clamp(int(std::lround(windowWidth * kLogoWidthFraction)), kMinLogoWidth, kMaxLogoWidth);
}

qreal SplashScreen::rotationAt(std::chrono::milliseconds elapsed)
{
    // Halfway, at 1500 of 3000 ms, t is 0.5 and the turn is π. The clamp holds late frames at a
    // full turn.
    const qreal t = std::clamp(qreal(elapsed.count()) / qreal(kDuration.count()), 0.0, 1.0);
    return t * 2 * M_PI;
}

QWidget* SplashScreen::takeFollower()
{
    // The member is emptied before the factory runs, so a repeated or nested call gets null. The
    // explicit reset is needed because a moved-from std::function may still hold something.
    FollowerFactory factory = std::move(m_followerFactory);
    m_followerFactory = nullptr;
    return factory ? factory() : nullptr;
}

qreal SplashScreen::rotation() const
{
    if (m_startedAt < 0)
        return 0;
    return rotationAt(std::chrono::milliseconds(m_scheduler->nowMs() - m_startedAt));
}

bool SplashScreen::isAnimating() const
{
    return m_startedAt >= 0 && m_scheduler->nowMs() - m_startedAt < kDuration.count();
}

void SplashScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Being hidden and shown again does not restart the animation or its timer.
    if (m_startedAt < 0)
        start();
}

void SplashScreen::start()
{
    m_startedAt = m_scheduler->nowMs();
    m_frameTicker.start();
    m_timer = m_scheduler->schedule(kDuration, this, [this] {
        // Cleared first, so the destructor does not cancel a task that has already run. If the
        // splash is hidden at this moment, `finished` is not emitted, and the timer is not set
        // again.
        m_timer = 0;
        if (isVisible())
            Q_EMIT finished();
    });
}

QRectF SplashScreen::logoRect() const
{
    const qreal l = logoWidth();
    // Without a logo a square is assumed, which avoids a division by zero and still gives the dots
    // a place.
    const qreal aspect = m_logo.isNull() ? 1.0 : qreal(m_logo.height()) / qreal(m_logo.width());
    const qreal h = l * aspect;
    // In a window 1000 wide the logo is 620 wide and its centre moves right by about 36, from 500
    // to 536.
    const QPointF centre = QRectF(rect()).center() + QPointF(kShiftFraction * l, 0);
    return QRectF(centre.x() - l / 2, centre.y() - h / 2, l, h);
}

std::array<QPointF, 4> SplashScreen::dotCentres() const
{
    const qreal l = logoWidth();
    const QPointF square = logoRect().center() + QPointF(kDotSquareOffsetX * l, kDotSquareOffsetY * l);
    // Half the side of the square less the inset: for a logo 620 wide, 120.9 - 6 = 114.9.
    const qreal radius = kDotSquareFraction * l / 2 - kDotInset;
    const qreal turn = rotation();
    std::array<QPointF, 4> centres;
    for (size_t i = 0; i < kDotAngles.size(); ++i) {
        // Angles grow clockwise on screen (y points down).
        const qreal a = qDegreesToRadians(kDotAngles[i]) + turn;
        centres[i] = square + QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    return centres;
}

QImage SplashScreen::fadedLogo(int width, qreal dpr) const
{
    const QImage& source = dpr > 1.0 ? logoImage2x() : m_logo;
    if (source.isNull() || width <= 0)
        return QImage();
    const qreal aspect = qreal(source.height()) / qreal(source.width());
    // The size is in device pixels: width 620 at ratio 2 gives an image 1240 pixels wide.
    const QSize size(int(std::lround(width * dpr)), int(std::lround(width * aspect * dpr)));
    QImage out = source;
    if (size != source.size())
        out = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The ratio makes the image draw at its logical width again. QImage detaches on this change,
    // so the shared source keeps its own ratio.
    out.setDevicePixelRatio(dpr);
    return out;
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(theme::kPageBackground));
    const QRectF logo = logoRect();
    if (!m_painted) {
        // The first frame scales the stored logo as it draws it: no copy of
        // it, no scaled image to allocate. The next frame (the dots turn at
        // once) brings the smoothly scaled one.
        if (!m_logo.isNull())
            painter.drawImage(logo, m_logo);
    } else {
        const int l = logoWidth();
        const qreal dpr = devicePixelRatioF();
        // Scaling is costly, so it is repeated just when the width or the pixel ratio changes, as
        // after a resize or a move to another screen.
        if (m_fadedCacheWidth != l || m_fadedCacheDpr != dpr) {
            m_fadedCache = QPixmap::fromImage(fadedLogo(l, dpr));
            m_fadedCacheWidth = l;
            m_fadedCacheDpr = dpr;
        }
        if (!m_fadedCache.isNull())
            painter.drawPixmap(logo.topLeft(), m_fadedCache);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor gold = QColor::fromRgba(theme::kGold);
    const qreal core = kDotDiameter / 2;
    if (!m_painted) {
        // The first frame shows plain dots: Qt's first gradient fill starts
        // its worker threads, which would hold this frame back. The next
        // frame brings the halo and the shine.
        painter.setBrush(gold);
        // Drawn with a radius of 7, the same as the bright dots of later frames, so the dots do
        // not jump in size.
        for (const QPointF& centre : dotCentres())
            painter.drawEllipse(centre, core, core);
        update();
    } else {
        for (const QPointF& centre : dotCentres()) {
            // A soft halo, then the bright dot.
            QRadialGradient glow(centre, core * 2.4);
            // The halo fades from half-transparent gold to nothing at radius 16.8, which is 2.4
            // times 7. Its outer colour is clear gold so that the hue stays the same on the way
            // out.
            QColor inner = gold;
            inner.setAlpha(150);
            QColor outer = gold;
            outer.setAlpha(0);
            glow.setColorAt(0.0, inner);
            glow.setColorAt(1.0, outer);
            painter.setBrush(glow);
            painter.drawEllipse(centre, core * 2.4, core * 2.4);
            // The gradient's centre lies 2.1 pixels up and left of the dot's, which puts the
            // highlight there; beyond its radius the gradient continues in plain gold.
            QRadialGradient dot(centre - QPointF(core * 0.3, core * 0.3), core);
            dot.setColorAt(0.0, QColor(0xFF, 0xF3, 0xC4));
            dot.setColorAt(1.0, gold);
            painter.setBrush(dot);
            painter.drawEllipse(centre, core, core);
        }
    }
    // The painter is closed before the signal, so slots run with none active on this widget. The
    // flag changes here, after both halves of the frame have read it, and before the signal, so a
    // repaint caused by a slot takes the full path.
    painter.end();
    if (!m_painted) {
        m_painted = true;
        Q_EMIT firstFramePainted();
    }
}
