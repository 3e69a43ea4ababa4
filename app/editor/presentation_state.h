#pragma once

#include <QSizeF>
#include <optional>

// What the presentation shows, beside the document: whether the editing UI
// is hidden (presenting), the size stored coordinates refer to (the editing
// canvas as measured last; the presented canvas scales the scene from it),
// and whether the hint on how to leave the presentation is shown. The
// presentation's choreography changes it and announces each change; every
// view of the scene reads it.
struct PresentationState {
    bool uiHidden = false;
    std::optional<QSizeF> referenceCanvasSize;
    bool hintShown = false;

    bool operator==(const PresentationState&) const = default;
};
