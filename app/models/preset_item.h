#pragma once

#include "models/json_helpers.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// A saved scene layout: user preset or generated tracking template.
struct PresetItem {
    QString name = QStringLiteral("Preset");
    std::optional<QString> description;
    uint32_t backgroundColorValue = 0xFF69F0AEu;
    std::vector<Json> shapesJson; // marker objects, kept uninterpreted
    // Base64 text (ASCII), kept as bytes: a photo's runs to megabytes.
    std::optional<QByteArray> backgroundImageB64;
    std::optional<QString> backgroundImagePath;
    std::optional<QByteArray> thumbnailB64;
    std::optional<double> canvasWidth;
    std::optional<double> canvasHeight;
    bool showGrid = false;
    bool snapToGrid = false;
    double gridSize = 16.0;
    bool isTemplate = false;
    // The key of the stored photo this preset refers to, set only while that
    // photo could not be read (its row missing or damaged): the preset then
    // has no background image, and the reference is stored back as it was.
    // Not part of the JSON object.
    std::optional<QString> backgroundImageKey;

    // All thirteen keys in declaration order; absent optionals as null; grid and
    // canvas sizes as floating-point numbers.
    Json toJson() const;

    // Reads a stored object with defaults for missing or null keys; gridSize is
    // clamped to 4..200. Throws FormatError for a value of the wrong JSON type.
    static PresetItem fromJson(const Json& json);

    bool operator==(const PresetItem&) const = default;
};

// The stored form of a preset list: the compact JSON text of the array of
// their toJson() objects, in UTF-8, the same text a JSON library prints for
// it, written straight into one buffer (Base64 images are copied in bulk).
//
// With `photoKeys` (one entry per preset), a preset whose entry is set has its
// photo stored elsewhere: its "backgroundImageB64" is written as null and
// followed by "backgroundImageKey" with the entry.
QByteArray presetListToJsonUtf8(const std::vector<PresetItem>& presets,
                                const std::vector<std::optional<QString>>* photoKeys = nullptr);
