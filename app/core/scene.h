#pragma once

#include "models/shape_item.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Initial values of a new editor scene.
inline constexpr uint32_t kInitialBackgroundColor = 0xFF00E676u;
inline constexpr double kInitialGridSize = 16.0;
inline constexpr double kMinGridSize = 4.0;
inline constexpr double kMaxGridSize = 200.0;

// The editable scene as plain data: what project files, exports and undo hold.
struct Scene {
    uint32_t backgroundColor = kInitialBackgroundColor;
    std::vector<ShapeItem> shapes;
    std::optional<int> selectedIndex;
    bool showGrid = false;
    bool snapToGrid = false;
    double gridSize = kInitialGridSize;
    QByteArray backgroundImageBytes;
    QString backgroundImagePath;
};

// The background image's encoded bytes: the scene's own bytes, else the
// contents of backgroundImagePath when that names a readable file; empty when
// there are none or reading fails.
QByteArray sceneBackgroundBytes(const Scene& scene);
