/*
 * Fills a grid with markers and brings up an editor page that shows them. The constructor pumps
 * events after the load, so work queued by then runs before a benchmark starts timing.
 */
#include "support/editor_bench_setup.h"

#include <QApplication>

namespace benchsetup {

Scene crowdedScene(double shift)
{
    Scene scene;
    for (int i = 0; i < kMarkers; ++i) {
        ShapeItem s;
        s.type = ShapeType(i % 6);
        // Marker 1999 sits in column 49, row 39, at (1862 + shift, 936).
        s.position = QPointF((i % 50) * 38.0 + shift, (i / 50) * 24.0);
        s.size = 30 + (i % 5) * 6;
        s.color = (i % 3 == 0) ? 0xFFFFFFFFu : 0xFFF44336u;
        scene.shapes.push_back(s);
    }
    return scene;
}

CrowdedEditor::CrowdedEditor()
{
    HomePageEnvironment e;
    e.preferencesFolder = folders.filePath("prefs");
    e.documentsFolder = folders.filePath("docs");
    e.wakeLock = &wakeLock;
    e.windowManager = &window;
    page = std::make_unique<MyHomePage>(std::nullopt, nullptr, e);
    page->resize(1920, 1080);
    page->show();
    page->document().load(crowdedScene(), page->document().defaults());
    QApplication::processEvents();
}

} // namespace benchsetup
