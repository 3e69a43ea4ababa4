#pragma once

#include "core/scene.h"

#include <QByteArray>
#include <QSizeF>

// The benchmark's scene on a 1600 x 900 canvas: `markers` markers of every
// kind and four colours spread over a flat chroma-green backdrop, optionally
// over a photo-like JPEG background of `photoWidth` x `photoHeight`.
Scene benchExportScene(int markers, int photoWidth = 0, int photoHeight = 0);
inline const QSizeF kBenchCanvas(1600, 900);

// The scene as a project file, the way the editor saves it, on a canvas
// `canvasScale` times the benchmark canvas (markers scaled with it, so the
// picture is the same).
QByteArray benchProjectBytes(const Scene& scene, double canvasScale = 1.0);

// The same scene as SVG, with the same geometry as the program draws, in
// canvas units; a background image is embedded as a data URI (stretched over
// the canvas; the benchmark's photos are landscape, so never turned).
QByteArray benchSceneSvg(const Scene& scene);
