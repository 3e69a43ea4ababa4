// The single-instance hand-off as the running instance receives it: a byte
// stream arriving in arbitrary chunks is split into lines and each line
// parsed. Whatever the chunking, the messages are those of the whole stream
// read line by line, up to the first line over the limit or not in UTF-8; no
// message comes from beyond them. A path encoded by a starting instance parses
// back to the same path, is delivered through the path channel unchanged, and
// the command-line path rule finds only project files.

#include "fuzz_support.h"
#include "main/instance_message.h"
#include "main/qbr_path.h"
#include "services/qbr_path_channel.h"

#include <QCoreApplication>
#include <vector>

using instancemessage::ConnectionReader;
using instancemessage::Parsed;

namespace {

struct Outcome {
    std::vector<Parsed> messages;
    bool closed = false;
};

bool sameMessages(const std::vector<Parsed>& a, const std::vector<Parsed>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].path != b[i].path)
            return false;
    return true;
}

// Feeds the stream in chunks whose sizes come from a small generator seeded
// by `seed`, then ends it.
Outcome readChunked(const QByteArray& stream, uint32_t seed)
{
    ConnectionReader reader;
    Outcome outcome;
    const auto take = [&](const ConnectionReader::Step& step) {
        outcome.messages.insert(outcome.messages.end(), step.messages.begin(), step.messages.end());
        outcome.closed = outcome.closed || step.close;
    };
    uint32_t state = seed * 2654435761u + 1;
    qsizetype at = 0;
    while (at < stream.size() && !reader.closed()) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Mostly small chunks, now and then a large one.
        const qsizetype chunk = (state & 7) == 0 ? qsizetype(state >> 8) % (2 * instancemessage::kMaxLineBytes)
                                                 : qsizetype(state >> 8) % 64;
        take(reader.push(stream.mid(at, chunk + 1)));
        at += chunk + 1;
    }
    take(reader.finish());
    FUZZ_CHECK(reader.closed());
    // Nothing is taken after the end.
    FUZZ_CHECK(reader.push("QBR_FOCUS\n").messages.empty());
    return outcome;
}

// The stream pushed in one piece, then ended.
Outcome readWhole(const QByteArray& stream)
{
    ConnectionReader reader;
    Outcome outcome;
    for (const ConnectionReader::Step& step : {reader.push(stream), reader.finish()}) {
        outcome.messages.insert(outcome.messages.end(), step.messages.begin(), step.messages.end());
        outcome.closed = outcome.closed || step.close;
    }
    return outcome;
}

// The stream read whole, line by line, without the reader.
std::vector<Parsed> expectedMessages(const QByteArray& stream)
{
    std::vector<Parsed> messages;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= stream.size(); ++i) {
        const bool end = i == stream.size();
        if (!end && stream[i] != '\n' && stream[i] != '\r')
            continue;
        const QByteArray line = stream.mid(start, i - start);
        start = i + 1;
        if (end && line.isEmpty())
            break;
        if (line.size() > instancemessage::kMaxLineBytes)
            break;
        const std::optional<Parsed> parsed = instancemessage::parseLine(line);
        if (!parsed)
            break;
        if (parsed->kind != Parsed::Kind::ignored)
            messages.push_back(*parsed);
    }
    return messages;
}

bool isProjectPath(const QString& path)
{
    return path.endsWith(QLatin1String(".qbr"), Qt::CaseInsensitive);
}

void checkStream(const QByteArray& stream, uint32_t seed)
{
    const Outcome chunked = readChunked(stream, seed);
    const Outcome whole = readWhole(stream);
    FUZZ_CHECK(chunked.closed && whole.closed);
    FUZZ_CHECK(sameMessages(chunked.messages, whole.messages));
    FUZZ_CHECK(sameMessages(chunked.messages, expectedMessages(stream)));
    for (const Parsed& message : chunked.messages) {
        if (message.kind == Parsed::Kind::focus) {
            FUZZ_CHECK(message.path.isEmpty());
            continue;
        }
        FUZZ_CHECK(message.kind == Parsed::Kind::open);
        FUZZ_CHECK(!message.path.isEmpty() && message.path == message.path.trimmed());
        FUZZ_CHECK(isProjectPath(message.path));
        // What was accepted is what a starting instance sends for that path.
        const QByteArray line = instancemessage::encode(message.path);
        const std::optional<Parsed> again = instancemessage::parseLine(line.left(line.size() - 1));
        FUZZ_CHECK(again && again->kind == Parsed::Kind::open && again->path == message.path);
    }
}

// A starting instance's message for `path` reaches the running one intact.
void checkRoundTrip(const QString& path, uint32_t seed)
{
    const QByteArray line = instancemessage::encode(path);
    FUZZ_CHECK(line.endsWith('\n'));
    const QByteArray body = line.left(line.size() - 1);
    FUZZ_CHECK(!body.contains('\n') && !body.contains('\r'));
    for (const char c : body)
        FUZZ_CHECK(c > ' ' && c < 127);

    const QString trimmed = path.trimmed();
    const Outcome received = readChunked(line, seed);
    if (body.size() > instancemessage::kMaxLineBytes) {
        // Too long to be taken: the connection is dropped without a message.
        FUZZ_CHECK(received.messages.empty());
        return;
    }
    if (trimmed.isEmpty()) {
        FUZZ_CHECK(received.messages.size() == 1 && received.messages[0].kind == Parsed::Kind::focus);
        return;
    }
    if (!isProjectPath(trimmed)) {
        FUZZ_CHECK(received.messages.empty());
        return;
    }
    FUZZ_CHECK(received.messages.size() == 1);
    FUZZ_CHECK(received.messages[0].kind == Parsed::Kind::open && received.messages[0].path == trimmed);

    // The running instance hands it to the page through the channel.
    QbrPathChannel channel;
    QStringList delivered;
    QObject::connect(&channel, &QbrPathChannel::pathReceived, [&](const QString& p) { delivered << p; });
    channel.publish(received.messages[0].path);
    QCoreApplication::processEvents();
    FUZZ_CHECK(delivered == QStringList{trimmed});
}

// The command-line rule: the first argument that, trimmed and without double
// quotes, names a project file.
void checkArguments(const QByteArray& text)
{
    const QStringList args = QString::fromUtf8(text).split(QLatin1Char('\n'));
    const std::optional<QString> found = resolveInitialQbrPath(args);
    std::optional<QString> expected;
    for (const QString& arg : args) {
        QString candidate = arg.trimmed();
        candidate.remove(QLatin1Char('"'));
        if (isProjectPath(candidate)) {
            expected = candidate;
            break;
        }
    }
    FUZZ_CHECK(found == expected);
    if (found)
        FUZZ_CHECK(!found->contains(QLatin1Char('"')) && hasQbrExtension(*found));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::ensureApplication();
    return 0;
}

// Input: a seed byte for the chunking, a path up to the first NUL, then the
// stream (also read as command-line arguments, one a line).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input input(data, size);
    const uint32_t seed = input.byte();
    const QByteArray path = input.takeUntil('\0');
    const QByteArray stream = input.rest();
    checkStream(stream, seed);
    checkRoundTrip(QString::fromUtf8(path), seed);
    checkArguments(stream);
    return 0;
}
