#pragma once

#include "ui/scheduler.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>

// The first screen: the gold logo on black with four glowing dots that turn
// once; after three seconds it hands over to the page that follows it.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDuration{3000};
    static constexpr qreal kLogoWidthFraction = 0.62;
    static constexpr int kMinLogoWidth = 380;
    static constexpr int kMaxLogoWidth = 720;
    // Everything is shifted right by this fraction of the logo width.
    static constexpr qreal kShiftFraction = 0.058;
    // The square holding the dots, relative to the logo width.
    static constexpr qreal kDotSquareFraction = 0.39;
    static constexpr qreal kDotSquareOffsetX = -0.032;
    static constexpr qreal kDotSquareOffsetY = -0.065;
    static constexpr qreal kDotDiameter = 14;
    static constexpr qreal kDotInset = 6;
    static constexpr std::array<qreal, 4> kDotAngles{35, 145, 230, 310};

    static constexpr char kLogoResource[] = ":/assets/logo_dourado.png";
    static constexpr char kLogoResource2x[] = ":/assets/logo_dourado@2x.png";
    // The 1x logo with its fade applied at build time.
    static constexpr char kBakedLogoResource[] = ":/assets/logo_dourado.qbraw";

    // Builds the page that follows the splash. Like a page description, it is
    // given now and built when the splash hands over, so the start-up does not
    // wait for the page's widgets.
    using FollowerFactory = std::function<QWidget*()>;

    explicit SplashScreen(FollowerFactory follower, Scheduler& scheduler = Scheduler::system(),
                          QWidget* parent = nullptr);

    ~SplashScreen() override;

    // 62 % of the window width, clamped to 380..720.
    static int logoWidthFor(int windowWidth);
    // The dots' turn after `elapsed`: 0 to 2π, linear, once.
    static qreal rotationAt(std::chrono::milliseconds elapsed);

    // Builds the follower and hands it over (once; nothing afterwards).
    QWidget* takeFollower();

    qreal rotation() const;
    bool isAnimating() const;
    int logoWidth() const { return logoWidthFor(width()); }
    // The logo's rectangle and the dot centres, in widget coordinates.
    QRectF logoRect() const;
    std::array<QPointF, 4> dotCentres() const;
    // The logo faded by the radial mask, smoothly scaled to the given width
    // and pixel ratio.
    QImage fadedLogo(int width, qreal dpr) const;

Q_SIGNALS:
    // The three seconds are over while the splash is shown.
    void finished();
    void firstFramePainted();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void start();

    Scheduler* m_scheduler;
    FollowerFactory m_followerFactory;
    QImage m_logo;
    QPixmap m_fadedCache;
    int m_fadedCacheWidth = -1;
    qreal m_fadedCacheDpr = 0;
    QTimer m_frameTicker;
    qint64 m_startedAt = -1;
    Scheduler::TaskId m_timer = 0;
    bool m_painted = false;
};
