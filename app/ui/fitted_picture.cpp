/*
 * Shows an image centred in a padded frame, shrunk to fit but never enlarged. A new image or a new
 * size also reports, through the callback, the height the picture needs at the present width, so
 * that the owner can adjust the room it gives.
 */
#include "ui/fitted_picture.h"

#include <QPainter>

FittedPicture::FittedPicture(std::function<void(int)> fitHeight, QWidget* parent)
    : QWidget(parent), m_fitHeight(std::move(fitHeight))
{
}

void FittedPicture::setImage(const QImage& image)
{
    m_image = image;
    updateGeometry();
    update();
    reportHeight();
}

QSize FittedPicture::sizeHint() const
{
    return m_image.size() + QSize(2 * kPadding, 2 * kPadding);
}

QSize FittedPicture::minimumSizeHint() const
{
    return {2 * kPadding + 1, 2 * kPadding + 1};
}

QRectF FittedPicture::pictureRect() const
{
    if (m_image.isNull())
        return {};
    const QSize room = size() - QSize(2 * kPadding, 2 * kPadding);
    // An image of 800 x 400 in a room of 400 x 400 is shown at 400 x 200; one that fits keeps its
    // size.
    QSize shown = m_image.size();
    if (shown.width() > room.width() || shown.height() > room.height())
        shown = shown.scaled(room, Qt::KeepAspectRatio);
    QRectF picture(QPointF(0, 0), QSizeF(shown));
    picture.moveCenter(QRectF(rect()).center());
    return picture;
}

void FittedPicture::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    const QRectF picture = pictureRect();
    const QRectF frame = picture.adjusted(-kPadding, -kPadding, kPadding, kPadding);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(QPen(QColor(255, 255, 255, 46), 1));
    painter.setBrush(QColor(0, 0, 0, 89));
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.drawImage(picture, m_image);
}

void FittedPicture::resizeEvent(QResizeEvent*)
{
    reportHeight();
}

void FittedPicture::reportHeight()
{
    // Past this test the room is at least one pixel wide.
    if (!m_fitHeight || m_image.isNull() || width() <= 2 * kPadding)
        return;
    const int room = width() - 2 * kPadding;
    // Multiplying first keeps the ratio in whole numbers: 1000 x 333 in a room of 500 gives 166.
    // The result depends on the width alone, so a height change made by the callback leads to the
    // same report again. Padding is not included.
    const int shown = m_image.width() > room ? m_image.height() * room / m_image.width() : m_image.height();
    m_fitHeight(shown);
}
