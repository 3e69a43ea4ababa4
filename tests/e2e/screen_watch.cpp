// Watches the whole screen while a command runs: grabs it again and again
// and tells, frame by frame, whether it still shows what it showed before the
// command, only the canvas colour, or anything else.
//
//   e2e_screen_watch DURATION_MS CANVAS_RGB_HEX COMMAND [ARGS...]
//
// Prints one line per frame ("<ms> same|canvas|other <share of other pixels>")
// and then "first_canvas_ms <ms or -1>" and "other_frames <count>". A centred
// band (the double-click hint) and the top band of the window manager's title
// bar are not looked at.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <cstdio>
#include <vector>

namespace {

constexpr int kStep = 4; // every 4th pixel of every 4th row

std::vector<QRgb> sample(const QImage& image)
{
    std::vector<QRgb> pixels;
    for (int y = 0; y < image.height(); y += kStep) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += kStep)
            pixels.push_back(line[x] | 0xFF000000u);
    }
    return pixels;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: e2e_screen_watch DURATION_MS CANVAS_RGB_HEX COMMAND [ARGS...]\n");
        return 2;
    }
    const int duration = std::atoi(argv[1]);
    const QRgb canvas = QString::fromLatin1(argv[2]).toUInt(nullptr, 16) | 0xFF000000u;
    QStringList args;
    for (int i = 4; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QScreen* screen = QGuiApplication::primaryScreen();
    auto grab = [&] { return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); };

    const QImage first = grab();
    const std::vector<QRgb> before = sample(first);
    const int width = first.width();
    const int height = first.height();
    const QRect ignored(width / 2 - 450, height / 2 - 60, 900, 120);
    // The window manager's title bar (about 20 pixels) goes when the window
    // manager gets to the full-screen request, a frame later on a loaded
    // machine; the program's own title bar and controls reach far lower.
    constexpr int kWindowManagerTitle = 24;

    QElapsedTimer clock;
    clock.start();
    QProcess::startDetached(QString::fromLocal8Bit(argv[3]), args);
    qint64 firstCanvas = -1;
    int others = 0;
    while (clock.elapsed() < duration) {
        const qint64 at = clock.elapsed();
        const QImage frame = grab();
        const std::vector<QRgb> now = sample(frame);
        bool same = now == before;
        long other = 0;
        long counted = 0;
        size_t i = 0;
        for (int y = 0; y < height; y += kStep) {
            for (int x = 0; x < width; x += kStep, ++i) {
                if (ignored.contains(x, y) || y < kWindowManagerTitle)
                    continue;
                ++counted;
                if (now[i] != canvas)
                    ++other;
            }
        }
        const char* kind = same ? "same" : (other == 0 ? "canvas" : "other");
        if (!same && other == 0 && firstCanvas < 0)
            firstCanvas = at;
        if (!same && other != 0) {
            ++others;
            // QB_SCREEN_WATCH_DUMP names a folder for the frames that show
            // something else, to look at.
            const QString dump = qEnvironmentVariable("QB_SCREEN_WATCH_DUMP");
            if (!dump.isEmpty())
                frame.save(QStringLiteral("%1/frame_%2.png").arg(dump).arg(at));
        }
        std::printf("%lld %s %.2f\n", static_cast<long long>(at), kind, 100.0 * double(other) / double(counted));
    }
    std::printf("first_canvas_ms %lld\nother_frames %d\n", static_cast<long long>(firstCanvas), others);
    return 0;
}
