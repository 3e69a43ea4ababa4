/*
 * Gives each HandleType value a fixed text, its enumerator name after "HandleType."; a value
 * outside the five cases yields a null string.
 */
#include "models/handle_type.h"

QString handleTypeText(HandleType type)
{
    switch (type) {
    case HandleType::none:
        return QStringLiteral("HandleType.none");
    case HandleType::topLeft:
        return QStringLiteral("HandleType.topLeft");
    case HandleType::topRight:
        return QStringLiteral("HandleType.topRight");
    case HandleType::bottomLeft:
        return QStringLiteral("HandleType.bottomLeft");
    case HandleType::bottomRight:
        return QStringLiteral("HandleType.bottomRight");
    }
    return {};
}
