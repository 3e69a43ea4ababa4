#pragma once

#include <QByteArray>
#include <QString>

// File names as the system holds them, carried in a QString without loss.
//
// On Linux a file name is any string of bytes; Qt's own conversion reads the
// bytes as the locale's text and replaces those that are not (a name written
// in another encoding, like "\xff\xfe.qbr"), so the file can no longer be
// reached. Here each byte that is not part of well-formed UTF-8 is kept as
// the code unit U+DC00 plus the byte (U+DC80 to U+DCFF, which well-formed
// text never holds alone) and written back as that byte. Names that are
// well-formed text read and write exactly as Qt's own conversion does them.
//
// On Windows names are UTF-16 already and Qt passes them through unchanged;
// their byte form (for a message between instances) is UTF-8.
namespace nativefilename {

// The name for the system's bytes `bytes` (a command-line argument, a path
// handed over by another instance).
QString fromNative(const QByteArray& bytes);

// The system's bytes for a name made by fromNative() or typed as text.
QByteArray toNative(const QString& name);

// True when `name` keeps bytes that Qt's file classes cannot reach by name:
// such a file must be opened through toNative() and the system's calls.
bool needsNativeAccess(const QString& name);

// `name` made absolute against the current folder, without a round trip
// through Qt's conversion (which would replace kept bytes).
QString absolute(const QString& name);

} // namespace nativefilename
