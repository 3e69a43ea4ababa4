#include "main/command_line.h"

#include <cstdio>

namespace {

const char* const kUsage =
    "Usage: Quellbrix [PROJECT.qbr]\n"
    "       Quellbrix --export PROJECT.qbr OUTPUT [--size LABEL] [--scale S] [--portrait]\n"
    "                 [--quality Q] [--canvas WxH] [--dpr R]\n"
    "       Quellbrix --help | --version\n";

} // namespace

std::optional<int> runCommandLine(const QStringList& args)
{
    if (args.isEmpty())
        return std::nullopt;
    const QString& first = args.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (first == QLatin1String("--version")) {
        std::printf("Quellbrix %s\n", QB_VERSION_TEXT);
        return 0;
    }
    return std::nullopt;
}
