/*
 * Reports failed checks, sets up the process-wide Qt application and scratch folder, and cuts the
 * fuzzer's bytes into fields. The readers share one offset that only moves forward and stops at
 * the size, so short input gives zeros or shorter arrays.
 */
#include "fuzz_support.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzzsupport {

void fail(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n  at %s:%d\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Must come before the constructor below, which loads the platform plugin; no display is
    // needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "quellbrix-fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

QString scratchFolder()
{
    // Removed by static destruction at a normal exit, which the abort in fail() skips.
    static std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            fail("the temporary folder can be created", __FILE__, __LINE__);
        return dir;
    }();
    return folder->path();
}

uint8_t Input::byte()
{
    return m_offset < m_size ? m_data[m_offset++] : 0;
}

QByteArray Input::take(size_t count)
{
    const size_t n = std::min(count, remaining());
    QByteArray bytes(reinterpret_cast<const char*>(m_data + m_offset), static_cast<qsizetype>(n));
    m_offset += n;
    return bytes;
}

QByteArray Input::takeUntil(char separator)
{
    size_t end = m_offset;
    while (end < m_size && m_data[end] != static_cast<uint8_t>(separator))
        ++end;
    QByteArray bytes = take(end - m_offset);
    // Not empty means the offset is on the separator: from "ab\0c", NUL-separated, the result is
    // "ab" and "c" remains.
    if (!empty())
        ++m_offset;
    return bytes;
}

QByteArray Input::rest()
{
    return take(remaining());
}

} // namespace fuzzsupport
