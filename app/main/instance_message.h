#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The line-based messages one instance sends to the running one.
namespace instancemessage {

inline constexpr char kFocus[] = "QBR_FOCUS";
inline constexpr char kOpenPrefix[] = "QBR_OPEN:";

// Longest line a receiver buffers; a connection sending more without a line end
// is dropped.
inline constexpr int kMaxLineBytes = 64 * 1024;

// The line (with its trailing line feed) that asks the running instance to
// come to the front and, when `path` is non-blank, to open the trimmed path,
// sent as the path's own bytes (core/native_file_name.h: UTF-8 for names that
// are text).
QByteArray encode(const std::optional<QString>& path);

struct Parsed {
    enum class Kind { ignored, focus, open };
    Kind kind = Kind::ignored;
    QString path; // set for open
};

// Interprets one received line (without its line end): trimmed, keywords
// compared exactly, the open payload decoded from padded Base64 (either
// alphabet) and then by decodePathBytes(), trimmed, and accepted only when it
// ends with ".qbr". Invalid UTF-8 in the line itself gives nothing: the
// caller drops the connection.
std::optional<Parsed> parseLine(const QByteArray& line);

// RFC 4648 Base64 with padding; accepts the standard and the URL-safe
// alphabet (also mixed). Nothing on any malformed input.
std::optional<QByteArray> decodeBase64AnyAlphabet(const QByteArray& text);

// A path from its bytes in a message: on Linux any bytes, kept whole
// (core/native_file_name.h); on Windows strict UTF-8, nothing otherwise.
std::optional<QString> decodePathBytes(const QByteArray& bytes);

// Strict UTF-8 decoding; nothing when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8Strict(const QByteArray& bytes);

// Splits a byte stream into lines ended by LF, CR or CR LF. Keeps at most
// kMaxLineBytes of an unfinished line; beyond that it reports an overflow and
// takes no more input.
class LineSplitter {
public:
    // Appends bytes and returns the lines completed by them.
    std::vector<QByteArray> push(const QByteArray& bytes);
    // The unfinished last line at the end of the stream, if any.
    std::optional<QByteArray> finish();
    bool overflowed() const { return m_overflowed; }

private:
    QByteArray m_pending;
    bool m_overflowed = false;
};

// What the listener makes of one connection's byte stream: its lines split
// and parsed in order. A line that is not UTF-8 or an unfinished line over
// kMaxLineBytes ends the connection; nothing after it is read.
class ConnectionReader {
public:
    struct Step {
        std::vector<Parsed> messages; // of the lines completed, in order; ignored lines left out
        int completedLines = 0;       // lines ended by these bytes, up to the one that closed
        bool close = false;           // the connection must be closed now
    };
    // Bytes arrived. Nothing once closed.
    Step push(const QByteArray& bytes);
    // The stream ended: the unfinished last line's message, if any. The
    // reader is closed afterwards.
    Step finish();
    bool closed() const { return m_closed; }

private:
    // Parses one line into `step`; false when it ends the connection.
    bool take(const QByteArray& line, Step& step);

    LineSplitter m_splitter;
    bool m_closed = false;
};

} // namespace instancemessage
