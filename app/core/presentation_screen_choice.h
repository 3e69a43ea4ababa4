#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

// Which display a presentation beside the editor goes to. Plain values, so
// the rule can be tried with made-up displays.
namespace presentation_screen {

// One connected display: its name (the output's, e.g. "HDMI-1"), where it is
// on the desktop in logical pixels, and its size in device pixels.
struct Display {
    QString name;
    QRect geometry;
    QSize pixels;

    bool operator==(const Display&) const = default;
};

// What to do when the user asks for the presentation on another display.
struct Choice {
    enum class Kind {
        none, // no display beside the editor's
        use,  // present on `display` at once
        ask,  // let the user pick one of `candidates`, `preselected` first in line
    };
    Kind kind = Kind::none;
    // Indexes into the list of displays given to choose().
    int display = -1;
    std::vector<int> candidates;
    int preselected = -1;

    bool operator==(const Choice&) const = default;
};

// The displays the editor is not on are the candidates (`editor` is the index
// of the editor's display, or -1 when unknown: then every display is one).
// One candidate is used at once. With several, the remembered display (by
// name) is used at once when `askWhenSeveral` is false and offered first when
// it is true; without a remembered display that is connected and a
// candidate, the user is asked, the first candidate offered first.
Choice choose(const std::vector<Display>& displays, int editor, const std::optional<QString>& remembered,
              bool askWhenSeveral);

// The display's size in device pixels as shown to the user: "1920 × 1080".
QString resolutionText(const Display& display);

} // namespace presentation_screen
