/*
 * Builds names and paths that end in a wanted extension, which normalizeExtension first brings to
 * one form.
 */
#include "core/file_name_helpers.h"

#include <QRegularExpression>

namespace {

// A dot followed by one or more characters that are not a dot, slash or
// backslash, at the very end.
QString withoutLastExtension(const QString& name)
{
    // Leaving out slashes keeps dots in folder names from matching: "a.b/photo" has no extension
    // to remove.
    static const QRegularExpression lastExtension(QStringLiteral(R"(\.[^./\\]+$)"));
    QString result = name;
    result.remove(lastExtension);
    return result;
}

} // namespace

QString normalizeExtension(const QString& extension)
{
    QString e = extension.trimmed();
    qsizetype dots = 0;
    while (dots < e.size() && e.at(dots) == QLatin1Char('.'))
        ++dots;
    return e.mid(dots).toLower();
}

QString ensureFilenameWithExt(const QString& name, const QString& extension)
{
    const QString e = normalizeExtension(extension);
    if (name.trimmed().isEmpty())
        return QStringLiteral("untitled.") + e;
    static const QRegularExpression separators(QStringLiteral(R"([/\\])"));
    const QString last = name.split(separators).constLast().trimmed();
    // Only the last extension goes: "in/a.tar.gz" with "png" gives "a.tar.png".
    return withoutLastExtension(last) + QLatin1Char('.') + e;
}

QString normalizePathWithExt(const QString& path, const QString& extension)
{
    const QString e = normalizeExtension(extension);
    // The dot is part of the test, so "mypng" does not count as ending in the extension "png".
    if (path.toLower().endsWith(QLatin1Char('.') + e))
        return path;
    return withoutLastExtension(path) + QLatin1Char('.') + e;
}
