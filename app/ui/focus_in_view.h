#pragma once

class QScrollArea;

// Keeps the keyboard focus in view inside `area`: whenever a widget within
// its content takes the focus (by Tab, a click or the program), the content
// scrolls so that the whole widget shows; one taller than the view is left
// alone while it fills at least half of it, else its top is shown.
// Lasts as long as the area.
void keepFocusInView(QScrollArea* area);
