/*
 * Carries file names between system bytes and QString in both directions. Outside Windows,
 * fromNative marks bytes that are not text with special code units, needsNativeAccess detects
 * those marks, and toNative uses that answer to choose between Qt's encoder and its own. absolute
 * builds on fromNative so that the current folder's name keeps such bytes too.
 */
#include "core/native_file_name.h"

#include "models/utf8_sequence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>
#endif

namespace nativefilename {

namespace {

#ifndef Q_OS_WIN
constexpr char16_t kKeptByteBase = 0xDC00;

bool isKeptByte(QChar c)
{
    // Starts at 0x80 because lower bytes are valid UTF-8 by themselves and need no mark.
    return c.unicode() >= kKeptByteBase + 0x80 && c.unicode() <= kKeptByteBase + 0xFF;
}

#endif

} // namespace

QString fromNative(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes);
#else
    // What Qt makes of it, when that comes back to the same bytes (text in
    // the locale's encoding, the usual case).
    const QString decoded = QFile::decodeName(bytes);
    // Comparing the bytes after a round trip shows whether Qt's decoding lost anything.
    if (QFile::encodeName(decoded) == bytes)
        return decoded;
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p != end) {
        const int length = utf8SequenceLength(p, end);
        if (length == 0) {
            name += QChar(char16_t(kKeptByteBase + *p));
            ++p;
            continue;
        }
        name += QString::fromUtf8(reinterpret_cast<const char*>(p), length);
        p += length;
    }
    return name;
#endif
}

QByteArray toNative(const QString& name)
{
#ifdef Q_OS_WIN
    return name.toUtf8();
#else
    if (!needsNativeAccess(name))
        return QFile::encodeName(name);
    QByteArray bytes;
    bytes.reserve(name.size() * 3);
    qsizetype runStart = 0;
    // Runs one step past the end to flush the last stretch of text: for "a", U+DCFF, "b" it writes
    // "a" and 0xFF at i = 1, then "b" at i = 3.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isKeptByte(name.at(i)))
            continue;
        bytes += QStringView(name).mid(runStart, i - runStart).toUtf8();
        if (i < name.size())
            bytes += char(name.at(i).unicode() - kKeptByteBase);
        runStart = i + 1;
    }
    return bytes;
#endif
}

bool needsNativeAccess(const QString& name)
{
#ifdef Q_OS_WIN
    Q_UNUSED(name);
    return false;
#else
    for (QChar c : name)
        if (isKeptByte(c))
            return true;
    return false;
#endif
}

QString absolute(const QString& name)
{
    if (name.isEmpty() || !QFileInfo(name).isRelative())
        return name;
#ifdef Q_OS_WIN
    return QFileInfo(name).absoluteFilePath();
#else
    QByteArray folder(PATH_MAX, Qt::Uninitialized);
    // ERANGE means the path did not fit, so the buffer doubles and the call repeats; other errors
    // fall back to Qt.
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        if (errno != ERANGE)
            return QFileInfo(name).absoluteFilePath();
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    QString base = fromNative(folder);
    // The root folder already ends in a slash and must not get a second one.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name;
#endif
}

} // namespace nativefilename
