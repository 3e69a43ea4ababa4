#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// True when the text ends with ".qbr", in any letter case.
bool hasQbrExtension(const QString& path);

// The first argument that names a project file: each argument is trimmed and
// stripped of every double quote; the first result ending with ".qbr" (any
// letter case) is returned with its letter case unchanged.
std::optional<QString> resolveInitialQbrPath(const QStringList& args);
