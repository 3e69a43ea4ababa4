/*
 * Defines both ends of the conversation between two instances: encoding a request as one text
 * line, and turning a received byte stream back into requests. ConnectionReader passes incoming
 * bytes to LineSplitter, then parses each completed line in order and collects the focus and open
 * messages. Unknown or malformed requests are skipped and the connection goes on, whereas invalid
 * UTF-8 or an overlong line closes it for good. The caller feeds push() as bytes arrive and calls
 * finish() once at the end of the stream.
 */
#include "main/instance_message.h"

#include "core/native_file_name.h"

#include <QStringDecoder>

namespace instancemessage {

QByteArray encode(const std::optional<QString>& path)
{
    // A missing path and a blank one both become a plain focus request.
    const QString trimmed = path ? path->trimmed() : QString();
    QByteArray line;
    if (trimmed.isEmpty()) {
        line = kFocus;
    } else {
        // Base64 also keeps line ends inside a file name from splitting the message in two.
        line = kOpenPrefix;
        // The path's own bytes, so a name that is not text arrives whole.
        line += nativefilename::toNative(trimmed).toBase64(QByteArray::Base64UrlEncoding);
    }
    line += '\n';
    return line;
}

std::optional<QByteArray> decodeBase64AnyAlphabet(const QByteArray& text)
{
    // Padded Base64 comes in groups of four characters. Empty text passes and decodes to no bytes.
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto valueOf = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+' || c == '-')
            return 62;
        if (c == '/' || c == '_')
            return 63;
        return -1;
    };
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        int values[4];
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only in the last group, only in its last two places,
                // and nothing but padding after it.
                if (!last || k < 2)
                    return std::nullopt;
                ++padding;
                values[k] = 0;
                continue;
            }
            if (padding > 0)
                return std::nullopt;
            values[k] = valueOf(c);
            if (values[k] < 0)
                return std::nullopt;
        }
        // Four 6-bit values make 24 bits, and each padding character drops one byte from the end.
        // "TWE=" gives 19, 22, 4 and 0, which is 0x4D6100; with one padding character, the bytes
        // 4D 61 ("Ma") are kept.
        const quint32 group = (quint32(values[0]) << 18) | (quint32(values[1]) << 12) | (quint32(values[2]) << 6) |
                              quint32(values[3]);
        out += char((group >> 16) & 0xFF);
        if (padding < 2)
            out += char((group >> 8) & 0xFF);
        if (padding < 1)
            out += char(group & 0xFF);
    }
    return out;
}

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error, instead of holding it back for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decodePathBytes(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    return decodeUtf8Strict(bytes);
#else
    return nativefilename::fromNative(bytes);
#endif
}

std::optional<Parsed> parseLine(const QByteArray& line)
{
    const std::optional<QString> text = decodeUtf8Strict(line);
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // Starts as `ignored`, so each early return below means "skip this line", while the empty
    // result above means "drop the connection".
    Parsed parsed;
    if (trimmed == QLatin1String(kFocus)) {
        parsed.kind = Parsed::Kind::focus;
        return parsed;
    }
    if (!trimmed.startsWith(QLatin1String(kOpenPrefix)))
        return parsed;
    // sizeof counts the terminating NUL, hence the minus one: 10 - 1 skips the nine characters of
    // the prefix.
    const QByteArray payload = trimmed.mid(int(sizeof(kOpenPrefix) - 1)).toUtf8();
    const std::optional<QByteArray> bytes = decodeBase64AnyAlphabet(payload);
    if (!bytes)
        return parsed;
    const std::optional<QString> path = decodePathBytes(*bytes);
    if (!path)
        return parsed;
    const QString trimmedPath = path->trimmed();
    if (!trimmedPath.endsWith(QLatin1String(".qbr"), Qt::CaseInsensitive))
        return parsed;
    parsed.kind = Parsed::Kind::open;
    parsed.path = trimmedPath;
    return parsed;
}

std::vector<QByteArray> LineSplitter::push(const QByteArray& bytes)
{
    std::vector<QByteArray> lines;
    if (m_overflowed)
        return lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        // The pending bytes may begin with the tail of an earlier call: "QBR_FO" followed by
        // "CUS\n" yields one line, "QBR_FOCUS".
        m_pending.append(bytes.constData() + start, i - start);
        // The limit covers finished lines as well. Lines completed before the overlong one are
        // still returned.
        if (m_pending.size() > kMaxLineBytes) {
            m_overflowed = true;
            m_pending.clear();
            return lines;
        }
        // A CR LF pair yields one empty extra line; receivers ignore blank lines.
        lines.push_back(m_pending);
        m_pending.clear();
        start = i + 1;
    }
    m_pending.append(bytes.constData() + start, bytes.size() - start);
    if (m_pending.size() > kMaxLineBytes) {
        m_overflowed = true;
        m_pending.clear();
    }
    return lines;
}

std::optional<QByteArray> LineSplitter::finish()
{
    if (m_overflowed || m_pending.isEmpty())
        return std::nullopt;
    QByteArray last = m_pending;
    m_pending.clear();
    return last;
}

bool ConnectionReader::take(const QByteArray& line, Step& step)
{
    const std::optional<Parsed> parsed = parseLine(line);
    if (!parsed)
        return false;
    if (parsed->kind != Parsed::Kind::ignored)
        step.messages.push_back(*parsed);
    return true;
}

ConnectionReader::Step ConnectionReader::push(const QByteArray& bytes)
{
    Step step;
    if (m_closed)
        return step;
    // Messages parsed before a bad line stay in the step and are delivered together with the close
    // request; the lines after it are discarded.
    for (const QByteArray& line : m_splitter.push(bytes)) {
        ++step.completedLines;
        if (!take(line, step)) {
            m_closed = true;
            step.close = true;
            return step;
        }
    }
    // Checked after the loop so that complete lines ahead of the overflow are still handled.
    if (m_splitter.overflowed()) {
        m_closed = true;
        step.close = true;
    }
    return step;
}

ConnectionReader::Step ConnectionReader::finish()
{
    Step step;
    if (m_closed)
        return step;
    m_closed = true;
    step.close = true;
    if (std::optional<QByteArray> last = m_splitter.finish()) {
        ++step.completedLines;
        // The result doesn't matter here, since the reader is closing either way.
        take(*last, step);
    }
    return step;
}

} // namespace instancemessage
