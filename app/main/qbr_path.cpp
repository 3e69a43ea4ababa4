/*
 * Picks the start-up project path out of the arguments by its extension alone; whether such a file
 * exists is not checked.
 */
#include "main/qbr_path.h"

bool hasQbrExtension(const QString& path)
{
    return path.endsWith(QLatin1String(".qbr"), Qt::CaseInsensitive);
}

std::optional<QString> resolveInitialQbrPath(const QStringList& args)
{
    for (const QString& arg : args) {
        QString candidate = arg.trimmed();
        candidate.remove(QLatin1Char('"'));
        if (hasQbrExtension(candidate))
            return candidate;
    }
    return std::nullopt;
}
