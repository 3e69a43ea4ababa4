#pragma once

#include <QString>

// The resize handle being dragged on the selected marker. Runtime only.
enum class HandleType : int { none, topLeft, topRight, bottomLeft, bottomRight };

// "HandleType.topLeft", ...
QString handleTypeText(HandleType type);
