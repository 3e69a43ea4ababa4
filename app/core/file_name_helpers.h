#pragma once

#include <QString>

// Trims, strips leading dots and lower-cases an extension: "PNG", ".png" and
// "..png" all give "png".
QString normalizeExtension(const QString& extension);

// The file name to suggest in a save dialog: the last path piece of `name`,
// trimmed, with its last extension replaced by `extension`; "untitled.<ext>"
// for a blank name.
QString ensureFilenameWithExt(const QString& name, const QString& extension);

// `path` forced to end in ".<ext>": unchanged when it already does (any
// letter case), else its last extension replaced or the extension appended.
QString normalizePathWithExt(const QString& path, const QString& extension);
