#pragma once

#include <QByteArray>
#include <QImage>

// A 1600 x 900 picture that looks like a rendered export: a flat chroma-green
// backdrop with twenty antialiased tracking markers of several kinds.
QImage renderExportScene();

// The scene as PNG bytes written by Qt's encoder, as the export preview is.
QByteArray exportScenePng();
