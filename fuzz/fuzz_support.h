#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Helpers shared by the fuzz targets. Each target defines
// LLVMFuzzerTestOneInput; it is linked with libFuzzer in the fuzzing build and
// with replay_main.cpp (which runs it on the files of its seed corpus) in the
// test build.

// Ends the run with a report when a result is wrong: a fuzz target checks
// results, not only that nothing crashed.
#define FUZZ_CHECK(condition)                                                                                     \
    do {                                                                                                          \
        if (!(condition))                                                                                         \
            fuzzsupport::fail(#condition, __FILE__, __LINE__);                                                    \
    } while (0)

namespace fuzzsupport {

[[noreturn]] void fail(const char* condition, const char* file, int line);

// The process's Qt application (offscreen, created on first use): the image
// plugins, the SQL driver and the painters need one.
void ensureApplication();

// A folder of this process's own for files a target writes (under the
// system's temporary folder, removed at exit).
QString scratchFolder();

// Takes the fuzzer's bytes from the front.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_offset >= m_size; }
    size_t remaining() const { return m_size - m_offset; }
    // The next byte, 0 once the input is used up.
    uint8_t byte();
    // Up to `count` bytes.
    QByteArray take(size_t count);
    // The bytes up to the next `separator` (which is consumed), or all that
    // remain.
    QByteArray takeUntil(char separator);
    // Everything not taken yet.
    QByteArray rest();

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

} // namespace fuzzsupport
