#pragma once

#include "core/scene.h"
#include "models/shape_type.h"

#include <QLatin1String>
#include <QString>
#include <QtGlobal>
#include <optional>

// A preference key with the type of its value and the value the editor
// starts with when the key is absent.
template <typename T> struct PreferenceKey {
    const char* name;
    T initial;

    QString key() const { return QString::fromLatin1(name); }
};

// The keys of the stored settings, in the order the scene is loaded and saved.
// Colours are ARGB integers; "selectedShape" is the ShapeType's number.
namespace prefkeys {

inline constexpr PreferenceKey<qint64> backgroundColor{"backgroundColor", qint64(kInitialBackgroundColor)};
inline constexpr PreferenceKey<bool> keepScreenOn{"keepScreenOn", false};
inline constexpr PreferenceKey<double> shapeSize{"shapeSize", 60.0};
inline constexpr PreferenceKey<qint64> selectedShape{"selectedShape", qint64(ShapeType::square)};
inline constexpr PreferenceKey<qint64> selectedShapeColor{"selectedShapeColor", qint64(0xFFFFFFFFu)};
inline constexpr PreferenceKey<bool> showGrid{"showGrid", false};
inline constexpr PreferenceKey<bool> snapToGrid{"snapToGrid", false};
inline constexpr PreferenceKey<double> gridSize{"gridSize", kInitialGridSize};
// Compact JSON array of the markers' objects.
inline constexpr PreferenceKey<const char*> shapes{"shapes", "[]"};
// Base64 of the background image file, for images up to kInlineImageLimit bytes.
inline constexpr PreferenceKey<const char*> backgroundImage{"backgroundImage", ""};
// Absolute path of the file holding a larger background image.
inline constexpr PreferenceKey<const char*> backgroundImagePath{"backgroundImagePath", ""};
// Compact JSON array of the presets' objects.
inline constexpr PreferenceKey<const char*> presets{"presets", "[]"};
// The display the presentation beside the editor was last put on, by name.
inline constexpr PreferenceKey<const char*> presentationScreen{"presentationScreen", ""};
// The official tracking templates have been added to the preset list.
inline constexpr PreferenceKey<bool> officialTrackingTemplatesAdded{"officialTrackingTemplatesAdded_v2", false};

// Largest background image stored inline, in bytes; larger ones go to a file.
inline constexpr qsizetype kInlineImageLimit = 307200;

// The stored grid spacing clamped to kMinGridSize..kMaxGridSize (core/scene.h);
// nothing for NaN.
std::optional<double> clampedGridSize(double stored);
// The marker kind a stored "selectedShape" names; nothing outside
// 0..kShapeTypeCount - 1.
std::optional<ShapeType> selectedShapeType(qint64 stored);
// The colour a stored ARGB integer names: its low 32 bits.
uint32_t argbFromStored(qint64 stored);

} // namespace prefkeys
