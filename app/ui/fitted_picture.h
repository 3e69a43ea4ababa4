#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

// A picture in a frame (rounded, a translucent dark fill, a thin light
// border), centred and scaled down to the room it is given, so a narrow
// window shows all of it instead of cutting it off. Tells `fitHeight` how
// tall the picture shows at the widget's width, so that its owner can give
// up the height a narrowed picture no longer needs.
class FittedPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 6;

    explicit FittedPicture(std::function<void(int)> fitHeight, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // Where the picture is drawn in the widget (empty without a picture).
    QRectF pictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reportHeight();

    QImage m_image;
    std::function<void(int)> m_fitHeight;
};
