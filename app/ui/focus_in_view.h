#pragma once

class QScrollArea;

// Keeps the keyboard focus in view inside `area`: whenever a widget within
// its content takes the focus (by Tab, a click or the program), the content
// scrolls so that the whole widget shows, or as much of its top as fits.
// Lasts as long as the area.
void keepFocusInView(QScrollArea* area);
