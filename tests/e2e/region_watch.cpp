// Watches two areas of the X screen while a command runs: grabs the first
// and right after it the second, again and again, and tells for each round
// whether each still shows what it showed before the command. Used to see
// that an edit in the editor reaches the presentation on the other monitor
// in the same frame.
//
//   e2e_region_watch DURATION_MS X,Y,W,H X,Y,W,H COMMAND [ARGS...]
//
// Prints one line per round ("<ms> <first changed 0|1> <second changed 0|1>")
// and then "first_changed_round <n or -1>", "second_changed_round <n or -1>",
// "first_changed_ms <ms or -1>", "second_changed_ms <ms or -1>" and "rounds <n>".

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <cstdio>

namespace {

QRect parseRect(const char* text)
{
    const QStringList parts = QString::fromLatin1(text).split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: e2e_region_watch DURATION_MS X,Y,W,H X,Y,W,H COMMAND [ARGS...]\n");
        return 2;
    }
    const int duration = std::atoi(argv[1]);
    const QRect areas[2] = {parseRect(argv[2]), parseRect(argv[3])};
    QStringList args;
    for (int i = 5; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // The root window spans every monitor; the primary screen grabs from it.
    QScreen* screen = QGuiApplication::primaryScreen();
    auto grab = [&](const QRect& r) {
        return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage before[2] = {grab(areas[0]), grab(areas[1])};

    QElapsedTimer clock;
    clock.start();
    QProcess::startDetached(QString::fromLocal8Bit(argv[4]), args);
    int firstRound[2] = {-1, -1};
    qint64 firstMs[2] = {-1, -1};
    int round = 0;
    while (clock.elapsed() < duration) {
        const qint64 at = clock.elapsed();
        bool changed[2];
        for (int i = 0; i < 2; ++i) {
            changed[i] = grab(areas[i]) != before[i];
            if (changed[i] && firstRound[i] < 0) {
                firstRound[i] = round;
                firstMs[i] = clock.elapsed();
            }
        }
        std::printf("%lld %d %d\n", static_cast<long long>(at), int(changed[0]), int(changed[1]));
        ++round;
    }
    std::printf("first_changed_round %d\nsecond_changed_round %d\nfirst_changed_ms %lld\nsecond_changed_ms "
                "%lld\nrounds %d\n",
                firstRound[0], firstRound[1], static_cast<long long>(firstMs[0]),
                static_cast<long long>(firstMs[1]), round);
    return 0;
}
