// Build step: turns start-up artwork PNGs into raw rasters that can be shown
// without decoding anything; --fade applies the splash logo's radial fade.
//
//   qb_bake_logo [--fade] <in.png> <out.qbraw>

#include "ui/logo_fade.h"
#include "ui/raw_image.h"

#include <QFile>
#include <QImage>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool fade = argc == 4 && std::strcmp(argv[1], "--fade") == 0;
    if (argc != (fade ? 4 : 3)) {
        std::fprintf(stderr, "usage: qb_bake_logo [--fade] <in.png> <out.qbraw>\n");
        return 2;
    }
    const char* input = argv[fade ? 2 : 1];
    const char* output = argv[fade ? 3 : 2];
    const QImage image(QString::fromLocal8Bit(input));
    if (image.isNull()) {
        std::fprintf(stderr, "qb_bake_logo: cannot read %s\n", input);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(output));
    if (!out.open(QIODevice::WriteOnly) || out.write(encodeRawImage(fade ? logo_fade::apply(image) : image)) < 0) {
        std::fprintf(stderr, "qb_bake_logo: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
