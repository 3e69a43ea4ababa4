// The reference: the least a Qt Widgets program does to show a window.
#include "first_frame_clock.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::black);
        if (!m_reported) {
            m_reported = true;
            reportFirstFrame();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle("Minimal");
    window.resize(1280, 720);
    window.showMaximized();
    return app.exec();
}
