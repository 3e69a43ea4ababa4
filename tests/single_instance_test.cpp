/*
 * Checks how one running instance takes over from later starts. Arguments yield a project path,
 * `encode` turns it or its absence into one text line, and on the receiving side the bytes pass
 * through `LineSplitter`, `parseLine` and `ConnectionReader`. `SingleInstanceServer` then raises
 * focus or open signals, which `connectSingleInstance` turns into window requests and channel
 * deliveries. The protocol tests need no sockets; the listener tests use real local sockets in
 * temporary folders, with client and server sharing one thread, so results show up only while
 * events run. That is why outcomes are awaited with `waitUntil`, and absences are checked after
 * `settle`.
 */
#include "core/native_file_name.h"
#include "main/app_main.h"
#include "main/instance_message.h"
#include "main/qbr_path.h"
#include "main/single_instance.h"
#include "services/qbr_path_channel.h"
#include "services/window_manager.h"

#include "support/test_support.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

using namespace instancemessage;

using testsupport::waitUntil;

namespace {

// Bounds only the blocking socket calls such as `waitForConnected`; the `waitUntil` calls for
// expected results rely on their own default.
constexpr int kWaitMs = 3000;

// Lets queued work run for a moment (for "nothing else happens" checks).
void settle(int ms = 100)
{
    // The condition never holds, so the wait lasts its full time and anything late or duplicated
    // can still arrive before the caller's next check.
    waitUntil([] { return false; }, ms);
}

// Padding is kept, since the receiver refuses a payload without it: the 8 bytes of "/a/b.qbr"
// become 12 characters ending in one "=".
QByteArray urlB64(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

} // namespace

// --- Command line ---------------------------------------------------------

TEST(ResolveInitialQbrPath, PicksTheFirstProjectArgument)
{
    struct Case {
        QStringList args;
        std::optional<QString> expected;
    };
    // Quotes are dropped wherever they stand, not just at the ends, and outer spaces are trimmed
    // before the extension is compared without regard to case. Only the end of the argument
    // counts, so "cena.qbr.bak" fails, while a bare ".qbr" passes and "qbr" without its dot does
    // not.
    const std::vector<Case> cases = {
        {{"--verbose", "\"C:\\Cenas\\Estudio.QBR\""}, QString("C:\\Cenas\\Estudio.QBR")},
        {{"  cena.qbr  "}, QString("cena.qbr")},
        {{"cena.qbr.bak"}, std::nullopt},
        {{}, std::nullopt},
        {{"a.txt", "one.qbr", "two.qbr"}, QString("one.qbr")},
        {{"\"my \"scene\".Qbr\""}, QString("my scene.Qbr")},
        {{"\".qbr"}, QString(".qbr")},
        {{"qbr"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveInitialQbrPath(c.args), c.expected) << c.args.join('|').toStdString();
}

// --- Messages --------------------------------------------------------------

TEST(InstanceMessage, EncodesFocusOrOpen)
{
    // No path and a blank path give the same message, so a caller need not check for blanks before
    // encoding.
    EXPECT_EQ(encode(std::nullopt), QByteArray("QBR_FOCUS\n"));
    EXPECT_EQ(encode(QString("   ")), QByteArray("QBR_FOCUS\n"));
    // "?>?" gives '/' and '+' in the standard alphabet: the URL-safe one is used.
    const QString path = QString::fromUtf8(" /tmp/ç?>?.qbr ");
    // The outer spaces of the path are trimmed before encoding, so they are absent from the
    // expected payload.
    const QByteArray line = encode(path);
    EXPECT_EQ(line, "QBR_OPEN:" + urlB64(QString::fromUtf8("/tmp/ç?>?.qbr").toUtf8()) + "\n");
    // The bytes 70 2f c3 a7 3f 3e inside this path read "cC/Dpz8+" in the standard alphabet and
    // "cC_Dpz8-" in the URL-safe one, so both checks would catch the wrong alphabet.
    EXPECT_FALSE(line.contains('+'));
    EXPECT_FALSE(line.contains('/'));
    // What is sent is understood by the receiver.
    const auto parsed = parseLine(line.chopped(1));
    // `parseLine` takes a line without its end, hence the chopped line feed. The assertion stops
    // the test before an empty optional is dereferenced.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, Parsed::Kind::open);
    EXPECT_EQ(parsed->path, QString::fromUtf8("/tmp/ç?>?.qbr"));

#ifndef Q_OS_WIN
    // A name that is not UTF-8 travels as its own bytes and comes back whole.
    const QString notText = nativefilename::fromNative("/tmp/\xff\xfe cena.qbr");
    // The expected payload is built from the raw bytes, so `encode` has to turn the string back
    // into its native form. A plain UTF-8 conversion would not give back ff and fe.
    const QByteArray raw = encode(notText);
    EXPECT_EQ(raw, "QBR_OPEN:" + urlB64("/tmp/\xff\xfe cena.qbr") + "\n");
    const auto back = parseLine(raw.chopped(1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, Parsed::Kind::open);
    EXPECT_EQ(back->path, notText);
    EXPECT_EQ(nativefilename::toNative(back->path), QByteArray("/tmp/\xff\xfe cena.qbr"));
#endif
}

// `parseLine` has two ways to say no: an empty optional for bytes that are not UTF-8, which ends a
// connection, and `ignored` for readable text that is no valid message, after which the connection
// goes on.
TEST(InstanceMessage, ParsesLinesByTheReceiverRules)
{
    using K = Parsed::Kind;
    const QByteArray tricky = QString::fromUtf8("/tmp/ç?>?.qbr").toUtf8();
    struct Case {
        QByteArray line;
        K kind;
        QString path;
    };
    // The command word is case-sensitive but may have blanks around it. Inside the payload, the
    // path is trimmed too, and its extension matches in any case: "  /a/B.QBR " opens as
    // "/a/B.QBR". Ignored lines must leave the path empty.
    const std::vector<Case> cases = {
        {"QBR_FOCUS", K::focus, {}},
        {"  \tQBR_FOCUS  ", K::focus, {}},
        {"qbr_focus", K::ignored, {}},
        {"QBR_FOCUS now", K::ignored, {}},
        {"", K::ignored, {}},
        {"HELLO", K::ignored, {}},
        {"QBR_OPEN:" + urlB64("/a/b.qbr"), K::open, "/a/b.qbr"},
        {"QBR_OPEN:" + urlB64(tricky), K::open, QString::fromUtf8(tricky)},
        {"QBR_OPEN:" + tricky.toBase64(), K::open, QString::fromUtf8(tricky)}, // standard alphabet
        {"QBR_OPEN:" + urlB64("  /a/B.QBR "), K::open, "/a/B.QBR"},
        {"QBR_OPEN:" + urlB64("/a/b.txt"), K::ignored, {}},
        {"QBR_OPEN:" + urlB64("/a/b.qbr").replace("=", ""), K::ignored, {}}, // padding required
        {"QBR_OPEN:***", K::ignored, {}},
        {"QBR_OPEN:", K::ignored, {}},
#ifdef Q_OS_WIN
        {"QBR_OPEN:" + urlB64("\xff\xfe.qbr"), K::ignored, {}}, // payload not UTF-8
#else
        // A file name that is not text arrives whole, as its bytes.
        {"QBR_OPEN:" + urlB64("/a/\xff\xfe.qbr"), K::open, nativefilename::fromNative("/a/\xff\xfe.qbr")},
#endif
        {"qbr_open:" + urlB64("/a/b.qbr"), K::ignored, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseLine(c.line);
        ASSERT_TRUE(parsed) << c.line.toStdString();
        EXPECT_EQ(parsed->kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(parsed->path, c.path) << c.line.toStdString();
    }
    // A line that is not UTF-8 itself is refused as a whole.
    EXPECT_FALSE(parseLine("QBR_FOCUS\xc3"));
    // These three bytes would decode to U+D800, which strict UTF-8 forbids although the bit
    // pattern is well formed.
    EXPECT_FALSE(parseLine("\xed\xa0\x80")); // encoded surrogate
}

TEST(InstanceMessage, DecodesPaddedBase64InEitherAlphabet)
{
    // An empty `bytes` value means a valid text that decodes to nothing; `nullopt` means the text
    // is refused.
    struct Case {
        QByteArray text;
        std::optional<QByteArray> bytes;
    };
    // The two alphabets may even mix within one text: "-/+_" has the values 62, 63, 62, 63, which
    // pack into fb ff bf. Padding must complete a group of four and may stand only at the very
    // end. "Y===" is refused because one character carries 6 bits, less than a byte. "YW J" and
    // "YWJ\n" have a valid length, so they fail on the blank and the line feed alone.
    const std::vector<Case> cases = {
        {"", QByteArray()},
        {"YQ==", QByteArray("a")},
        {"YWI=", QByteArray("ab")},
        {"YWJj", QByteArray("abc")},
        {"-_-_", QByteArray::fromHex("fbffbf")},
        {"+/+/", QByteArray::fromHex("fbffbf")},
        {"-/+_", QByteArray::fromHex("fbffbf")},
        {"YQ", std::nullopt},
        {"YQ=", std::nullopt},
        {"Y===", std::nullopt},
        {"YQ==YQ==", std::nullopt},
        {"Y=Q=", std::nullopt},
        {"YW J", std::nullopt},
        {"YWJ\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeBase64AnyAlphabet(c.text), c.bytes) << c.text.toStdString();
}

TEST(LineSplitter, SplitsOnLfCrAndCrLfAcrossChunks)
{
    LineSplitter splitter;
    std::vector<QByteArray> lines;
    for (const QByteArray& chunk :
         {QByteArray("one\ntw"), QByteArray("o\r"), QByteArray("\nthree\rfo"), QByteArray("ur")}) {
        for (QByteArray& l : splitter.push(chunk))
            lines.push_back(l);
    }
    // CR and LF each end a line by themselves, so a CR LF pair yields an extra empty line, here
    // with the pair split between two chunks. That does no harm later, because `parseLine` reports
    // an empty line as ignored.
    const std::vector<QByteArray> expected = {"one", "two", "", "three"};
    EXPECT_EQ(lines, expected);
    // The unfinished rest is handed out once; a second `finish` has nothing left to give.
    EXPECT_EQ(splitter.finish(), QByteArray("four"));
    EXPECT_EQ(splitter.finish(), std::nullopt);
}

TEST(LineSplitter, StopsAtTheLineLimit)
{
    LineSplitter atLimit;
    // The limit counts the bytes before the line end, so a line of exactly `kMaxLineBytes` is
    // still delivered.
    EXPECT_EQ(atLimit.push(QByteArray(kMaxLineBytes, 'a') + "\n").size(), 1u);
    EXPECT_FALSE(atLimit.overflowed());

    LineSplitter endless;
    // Eight quarters add up to about twice the limit without any line end, so the overflow has to
    // be noticed while the line is still growing. Otherwise a peer could make the buffer grow
    // without bound.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(endless.push(QByteArray(kMaxLineBytes / 4, 'a')).empty());
    EXPECT_TRUE(endless.overflowed());
    // Overflow is final: neither a later line end nor a valid line after it revives the splitter,
    // and `finish` does not return the oversized rest.
    EXPECT_TRUE(endless.push("\nQBR_FOCUS\n").empty());
    EXPECT_EQ(endless.finish(), std::nullopt);

    LineSplitter longLine;
    // The same holds when the end of the long line and a valid line arrive in one chunk: one byte
    // too many and neither is delivered.
    EXPECT_TRUE(longLine.push(QByteArray(kMaxLineBytes + 1, 'a') + "\nQBR_FOCUS\n").empty());
    EXPECT_TRUE(longLine.overflowed());
}

TEST(ConnectionReader, DeliversLinesUntilOneEndsTheConnection)
{
    using instancemessage::ConnectionReader;
    const QByteArray open = "QBR_OPEN:" + QByteArray("/a.qbr").toBase64(QByteArray::Base64UrlEncoding);
    // The lines before a line that is not UTF-8 are delivered; nothing after it.
    ConnectionReader bad;
    ConnectionReader::Step step = bad.push("QBR_FOCUS\nHELLO\n" + open + "\n\xff\nQBR_FOCUS\n");
    // "HELLO" is ignored and yields no message, so just the focus and the open remain from the
    // lines before the bad one.
    ASSERT_EQ(step.messages.size(), 2u);
    EXPECT_EQ(step.messages[0].kind, Parsed::Kind::focus);
    EXPECT_EQ(step.messages[1].path, QStringLiteral("/a.qbr"));
    // Every line taken from the splitter counts, also the ignored "HELLO" and the refused one that
    // closes: focus, HELLO, open and ff make four. The last focus line is never reached.
    EXPECT_EQ(step.completedLines, 4);
    EXPECT_TRUE(step.close && bad.closed());
    // A closed reader swallows further input and the final `finish`, so a caller that still has
    // bytes to pass on cannot cause late messages.
    EXPECT_TRUE(bad.push("QBR_FOCUS\n").messages.empty());
    EXPECT_TRUE(bad.finish().messages.empty());

    // A line over the limit closes; the unfinished last line counts at the end.
    ConnectionReader longLine;
    EXPECT_TRUE(longLine.push(QByteArray(kMaxLineBytes + 1, 'a')).close);
    ConnectionReader last;
    // The message is cut after "QBR_O" and never gets a line end, so both pushes only buffer it.
    // `finish` then parses the joined rest, and its step asks for closing even though the line was
    // valid.
    EXPECT_TRUE(last.push(open.left(5)).messages.empty());
    EXPECT_FALSE(last.push(open.mid(5)).close);
    step = last.finish();
    ASSERT_EQ(step.messages.size(), 1u);
    EXPECT_EQ(step.messages[0].path, QStringLiteral("/a.qbr"));
    EXPECT_TRUE(step.close);
}

// --- The listener ------------------------------------------------------------

class SingleInstanceServerTest : public ::testing::Test {
protected:
    // The server is connected but not started here, so that each test can first set the idle time
    // or put a file at the socket's path.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_name = m_dir.filePath("instance.sock");
        QObject::connect(&m_server, &SingleInstanceServer::focusRequested, [this] { ++m_focus; });
        QObject::connect(&m_server, &SingleInstanceServer::openRequested,
                         [this](const QString& p) { m_opened << p; });
    }

    // A client that sends raw bytes and stays connected.
    std::unique_ptr<QLocalSocket> connectRaw()
    {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(m_name);
        // The client can connect before the server has handled it, since the system queues the
        // connection until events run. `EXPECT` is used because the `ASSERT` macros need a
        // function that returns void.
        EXPECT_TRUE(socket->waitForConnected(kWaitMs));
        return socket;
    }

    void write(QLocalSocket& socket, const QByteArray& bytes)
    {
        socket.write(bytes);
        // Hands the bytes to the system at once, without waiting for the event loop to write them.
        socket.flush();
    }

    // True when a well-formed hand-off still gets through.
    bool stillServes()
    {
        // Counting from the present size lets this run after other paths have been opened; exactly
        // one more must arrive, and it must be this one.
        const int before = m_opened.size();
        if (!singleinstance::sendMessage(m_name, QString("/still/serving.qbr")))
            return false;
        return waitUntil([&] { return m_opened.size() == before + 1; }) && m_opened.last() == "/still/serving.qbr";
    }

    // Declared before the server and so destroyed after it: the folder still exists when the
    // server removes its socket file.
    QTemporaryDir m_dir;
    QString m_name;
    SingleInstanceServer m_server;
    int m_focus = 0;
    QStringList m_opened;
};

TEST_F(SingleInstanceServerTest, SecondStartHandsOverInsteadOfListening)
{
    ASSERT_TRUE(m_server.start(m_name));
    SingleInstanceServer second;
    // A refusal here means that a live instance holds the name, and the second start is then
    // expected to send its message instead.
    EXPECT_FALSE(second.start(m_name));

    EXPECT_TRUE(singleinstance::sendMessage(m_name, QString("/p/Cena.qbr")));
    EXPECT_TRUE(singleinstance::sendMessage(m_name, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return m_opened.size() == 1 && m_focus == 1; }));
    // The counts are already right at this point; the pause is there to expose a message delivered
    // twice.
    settle();
    EXPECT_EQ(m_opened, QStringList{"/p/Cena.qbr"});
    EXPECT_EQ(m_focus, 1);
}

TEST_F(SingleInstanceServerTest, HandlesEveryLineOfOneConnection)
{
    ASSERT_TRUE(m_server.start(m_name));
    auto client = connectRaw();
    // Five commands with mixed line ends: "/a.qbr" opens, the LF of its CR LF makes an ignored
    // empty line, the lower-case focus is ignored, the next one counts, "/b.QBR" opens despite the
    // blanks around it, and "/c.txt" is ignored. That gives two opens and one focus.
    write(*client, "QBR_OPEN:" + urlB64("/a.qbr") + "\r\nqbr_focus\rQBR_FOCUS\n  QBR_OPEN:" + urlB64("/b.QBR") +
                       "  \nQBR_OPEN:" + urlB64("/c.txt") + "\n");
    ASSERT_TRUE(waitUntil([&] { return m_opened.size() == 2 && m_focus == 1; }));
    // A last line without a line end still counts when the peer closes.
    write(*client, "QBR_OPEN:" + urlB64("/d.qbr"));
    client->disconnectFromServer();
    ASSERT_TRUE(waitUntil([&] { return m_opened.size() == 3; }));
    EXPECT_EQ(m_opened, (QStringList{"/a.qbr", "/b.QBR", "/d.qbr"}));
    EXPECT_TRUE(waitUntil([&] { return m_server.openConnections() == 0; }));
}

TEST_F(SingleInstanceServerTest, BadInputDropsOnlyThatConnection)
{
    // Set before the start, and short enough for the silent peer below to be dropped within the
    // wait.
    m_server.setIdleTimeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(m_server.start(m_name));

    // An over-long line: the connection is closed, nothing is reported.
    auto flooder = connectRaw();
    write(*flooder, QByteArray(kMaxLineBytes + 10, 'A'));
    EXPECT_TRUE(waitUntil([&] { return flooder->state() == QLocalSocket::UnconnectedState; }));

    // Invalid UTF-8: what came before is handled, what comes after is not.
    auto garbled = connectRaw();
    write(*garbled, "QBR_FOCUS\n\xff\xfe\nQBR_OPEN:" + urlB64("/late.qbr") + "\n");
    EXPECT_TRUE(waitUntil([&] { return garbled->state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(m_focus, 1);

    // Garbage Base64 is ignored and the connection stays usable.
    auto sloppy = connectRaw();
    // "%%%%" has a valid length, so it is refused for its characters. Unlike bad UTF-8, this costs
    // only the one line.
    write(*sloppy, "QBR_OPEN:%%%%\nQBR_OPEN:" + urlB64("/ok.qbr") + "\n");
    EXPECT_TRUE(waitUntil([&] { return m_opened.contains("/ok.qbr"); }));

    // A peer that says nothing is let go after the idle time.
    auto silent = connectRaw();
    EXPECT_TRUE(waitUntil([&] { return silent->state() == QLocalSocket::UnconnectedState; }));

    // Checked only after the waits above, so a path wrongly read after the invalid bytes would
    // have had time to arrive.
    EXPECT_FALSE(m_opened.contains("/late.qbr"));
    EXPECT_TRUE(stillServes());
}

TEST_F(SingleInstanceServerTest, StaysResponsiveUnderManyConnections)
{
    ASSERT_TRUE(m_server.start(m_name));
    std::vector<std::unique_ptr<QLocalSocket>> crowd;
    for (int i = 0; i < singleinstance::kMaxConnections * 3; ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        // No waiting for the connection here, because connections beyond the limit may be turned
        // away.
        socket->connectToServer(m_name);
        crowd.push_back(std::move(socket));
    }
    settle(200);
    EXPECT_LE(m_server.openConnections(), singleinstance::kMaxConnections);
    // Destroying the clients closes their ends. The server must notice this and free the slots, or
    // no later start could get through.
    crowd.clear();
    ASSERT_TRUE(waitUntil([&] { return m_server.openConnections() == 0; }));
    EXPECT_TRUE(stillServes());
}

TEST_F(SingleInstanceServerTest, TakesOverTheSocketOfACrashedInstance)
{
    // A socket file that nobody listens on, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_name);
    // Strictly less, so that at least one zero byte of the cleared address remains as the end of
    // the path.
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // `bind` creates the socket file, but `listen` is never called, so a client finds the file and
    // is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // Closing the descriptor does not remove the file; without this check the test could pass on
    // an unused path.
    ASSERT_TRUE(QFileInfo::exists(m_name));

    // The failed hand-off shows that nobody answers at this path, the condition under which
    // `start` may replace the file.
    EXPECT_FALSE(singleinstance::sendMessage(m_name, QString("/x.qbr")));
    ASSERT_TRUE(m_server.start(m_name));
    EXPECT_TRUE(stillServes());
}

TEST_F(SingleInstanceServerTest, KeepsAFileThatIsNoSocketAndRemovesItsOwnSocketWhenItEnds)
{
    {
        QFile notASocket(m_name);
        ASSERT_TRUE(notASocket.open(QIODevice::WriteOnly));
        notASocket.write("kept");
    }
    // `start` may clear away a dead socket but not a file of another kind: it fails and leaves the
    // content as it was.
    EXPECT_FALSE(m_server.start(m_name));
    QFile kept(m_name);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    kept.close();
    ASSERT_TRUE(QFile::remove(m_name));

    // Declared outside the block so that the client outlives the server and can see its connection
    // end.
    QLocalSocket stillOpen;
    {
        SingleInstanceServer server;
        ASSERT_TRUE(server.start(m_name));
        stillOpen.connectToServer(m_name);
        ASSERT_TRUE(stillOpen.waitForConnected(kWaitMs));
        // Waits until the server itself has accepted the client; until then the connection is
        // merely queued and would not test the closing of a served one.
        ASSERT_TRUE(waitUntil([&] { return server.openConnections() == 1; }));
        EXPECT_EQ(server.fullServerName(), m_name);
        // With the mask applied, an empty result means that neither the group nor others can read
        // or write the socket.
        EXPECT_EQ(QFileInfo(m_name).permissions() &
                      (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
    }
    EXPECT_FALSE(QFileInfo::exists(m_name));
    // A connection still being served is closed with its listener.
    EXPECT_TRUE(stillOpen.state() == QLocalSocket::UnconnectedState || stillOpen.waitForDisconnected(kWaitMs));
    EXPECT_TRUE(m_server.start(m_name));
}

TEST_F(SingleInstanceServerTest, NeitherServingNorHandingOverIsReported)
{
    const QString unreachable = m_dir.filePath("missing-folder/instance.sock");
    // A failed `start` does not tell whether another instance is there or the path is unusable.
    // Only the failed `sendMessage` as well shows that this process can neither serve nor hand
    // over.
    EXPECT_FALSE(m_server.start(unreachable));
    EXPECT_FALSE(m_server.isListening());
    EXPECT_FALSE(singleinstance::sendMessage(unreachable, QString("/x.qbr")));
}

TEST(SingleInstanceName, IsPrivateToTheUser)
{
    const QString name = singleinstance::defaultSocketName();
    EXPECT_TRUE(name.contains("quellbrix", Qt::CaseInsensitive));
    const QFileInfo folder(QFileInfo(name).absolutePath());
    ASSERT_TRUE(folder.exists());
    EXPECT_EQ(folder.ownerId(), ::getuid());
    // The execute bits are included here, unlike in the socket check, because on a folder they
    // grant access to the entries inside.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

// --- Bring to front and the path channel -----------------------------------

class FakeWindowManager : public WindowManager {
public:
    // Fixed by the test: `restore` does not clear it, so the answer stays the same however often
    // it is asked.
    bool minimized = false;
    QStringList failing; // requests that fail
    // Every request in order, also those that then fail, so a test can tell a failed attempt from
    // one never made.
    QStringList calls;

    Result<bool> isMinimized() override
    {
        if (!request("isMinimized"))
            return Result<bool>::failure("isMinimized unsupported");
        return Result<bool>::success(minimized);
    }
    Status restore() override { return status("restore"); }
    Status show() override { return status("show"); }
    Status focus() override { return status("focus"); }
    Status maximize() override { return status("maximize"); }

private:
    bool request(const QString& name)
    {
        calls << name;
        return !failing.contains(name);
    }
    Status status(const QString& name)
    {
        // The request's name goes into the error text, which lets a test see which of several
        // failures was reported.
        return request(name) ? Status::success() : Status::failure(name + " unsupported");
    }
};

TEST(BringWindowToFront, AttemptsEachRequestOnItsOwn)
{
    struct Case {
        bool minimized;
        QStringList failing;
        QStringList expectedCalls;
        // Empty when the whole sequence is expected to succeed.
        QString firstFailure;
    };
    // No failure stops the later requests, and the first error is the one returned: with "restore"
    // and "show" failing, "focus" is still tried and "restore unsupported" comes back. If the
    // minimized state cannot be read, "restore" is skipped even though the window is minimized,
    // and the failed query is the error.
    const std::vector<Case> cases = {
        {false, {}, {"isMinimized", "show", "focus"}, {}},
        {true, {}, {"isMinimized", "restore", "show", "focus"}, {}},
        {true, {"isMinimized"}, {"isMinimized", "show", "focus"}, "isMinimized unsupported"},
        {true, {"restore", "show"}, {"isMinimized", "restore", "show", "focus"}, "restore unsupported"},
        {false, {"show", "focus"}, {"isMinimized", "show", "focus"}, "show unsupported"},
    };
    for (const Case& c : cases) {
        FakeWindowManager wm;
        wm.minimized = c.minimized;
        wm.failing = c.failing;
        const Status result = bringWindowToFront(wm);
        EXPECT_EQ(wm.calls, c.expectedCalls) << c.failing.join(',').toStdString();
        EXPECT_EQ(result.ok(), c.firstFailure.isEmpty());
        EXPECT_EQ(result.error(), c.firstFailure);
    }
}

TEST(PrepareWindow, ShowsFocusesAndMaximizesAndStopsAtTheFirstFailure)
{
    FakeWindowManager wm;
    EXPECT_TRUE(prepareWindow(wm).ok());
    EXPECT_EQ(wm.calls, (QStringList{"show", "focus", "maximize"}));
    FakeWindowManager failing;
    // Unlike `bringWindowToFront`, this sequence gives up at once: after the failed "focus",
    // "maximize" is never requested.
    failing.failing = {"focus"};
    EXPECT_EQ(prepareWindow(failing).error(), QStringLiteral("focus unsupported"));
    EXPECT_EQ(failing.calls, (QStringList{"show", "focus"}));
}

TEST(QbrPathChannel, DeliversLaterInOrderAndDropsWhatNobodyHears)
{
    QbrPathChannel channel;
    channel.publish("/lost.qbr"); // nobody listens yet
    QStringList heard;
    auto connection =
        QObject::connect(&channel, &QbrPathChannel::pathReceived, [&](const QString& p) { heard << p; });
    // Both paths are published before any event runs, so the order checked below is that of the
    // channel's queue.
    channel.publish("/one.qbr");
    channel.publish("/two.qbr");
    EXPECT_TRUE(heard.isEmpty()); // asynchronous
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QStringList{"/one.qbr", "/two.qbr"}));
    // With the listener gone, the next path has to vanish; the pause gives a wrong delivery the
    // time to show.
    QObject::disconnect(connection);
    channel.publish("/after.qbr");
    settle();
    EXPECT_EQ(heard.size(), 2);
}

TEST(ConnectSingleInstance, FocusAndOpenReachTheWindowAndTheChannel)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("s.sock");
    SingleInstanceServer server;
    ASSERT_TRUE(server.start(name));
    FakeWindowManager wm;
    wm.minimized = true;
    QbrPathChannel channel;
    connectSingleInstance(server, wm, channel);
    QStringList heard;
    QObject::connect(&channel, &QbrPathChannel::pathReceived, [&](const QString& p) {
        heard << p;
        // The window was brought forward before the path went out.
        EXPECT_TRUE(wm.calls.contains("focus"));
    });

    ASSERT_TRUE(singleinstance::sendMessage(name, std::nullopt));
    // Four calls make up the full sequence for a minimized window, so waiting for the count
    // ensures that the comparison sees it whole.
    ASSERT_TRUE(waitUntil([&] { return wm.calls.size() == 4; }));
    EXPECT_EQ(wm.calls, (QStringList{"isMinimized", "restore", "show", "focus"}));
    EXPECT_TRUE(heard.isEmpty());

    // Cleared so that the count of "focus" below covers the open request alone.
    wm.calls.clear();
    ASSERT_TRUE(singleinstance::sendMessage(name, QString("/dir/Projeto.qbr")));
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
    settle();
    EXPECT_EQ(heard, QStringList{"/dir/Projeto.qbr"});
    // Opening a project brings the window forward once, not once for the open and again for a
    // separate focus.
    EXPECT_EQ(wm.calls.count("focus"), 1);

    // A path that is not a project brings nothing forward.
    wm.calls.clear();
    QLocalSocket raw;
    raw.connectToServer(name);
    ASSERT_TRUE(raw.waitForConnected(kWaitMs));
    // Written as a raw line so that the receiver has to reject the extension itself.
    raw.write("QBR_OPEN:" + urlB64("/dir/notes.txt") + "\n");
    raw.flush();
    // Nothing is expected, so there is no condition to wait for; the longer pause gives the line
    // time to be read and ignored.
    settle(200);
    EXPECT_TRUE(wm.calls.isEmpty());
}
