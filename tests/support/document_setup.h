#pragma once

#include "editor/editing_document.h"

#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

// Changes the document's scene by `change` and loads the result as the
// settings load does (no undo step, marked unchanged, background decoded);
// a selection that still names a marker stays.
inline void loadInto(EditingDocument& doc, const std::function<void(Scene&)>& change)
{
    Scene scene = doc.scene();
    const std::optional<int> selected = scene.selectedIndex;
    change(scene);
    doc.load(scene, doc.defaults(), BackgroundPicture::read(scene));
    if (selected)
        doc.select(selected);
}

// Loads `shapes` as the document's markers.
inline void loadShapes(EditingDocument& doc, std::vector<ShapeItem> shapes)
{
    loadInto(doc, [&](Scene& scene) { scene.shapes = std::move(shapes); });
}

// Loads `bytes` as the document's background image.
inline void loadBackgroundBytes(EditingDocument& doc, QByteArray bytes)
{
    loadInto(doc, [&](Scene& scene) {
        scene.backgroundImageBytes = std::move(bytes);
        scene.backgroundImagePath.clear();
    });
}

} // namespace testsupport
