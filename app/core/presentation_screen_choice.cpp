/*
 * Picks the display for a presentation from plain values: choose gathers the displays other than
 * the editor's, looks the remembered name up among them, and answers none, use or ask.
 */
#include "core/presentation_screen_choice.h"

namespace presentation_screen {

Choice choose(const std::vector<Display>& displays, int editor, const std::optional<QString>& remembered,
              bool askWhenSeveral)
{
    Choice choice;
    for (int i = 0; i < int(displays.size()); ++i)
        if (i != editor)
            choice.candidates.push_back(i);
    if (choice.candidates.empty())
        return choice;

    // Searched among the candidates only, so a remembered display that now holds the editor does
    // not count; of two with the same name the first wins.
    std::optional<int> rememberedIndex;
    if (remembered && !remembered->isEmpty())
        for (int i : choice.candidates)
            if (displays[size_t(i)].name == *remembered) {
                rememberedIndex = i;
                break;
            }

    if (choice.candidates.size() == 1 || (rememberedIndex && !askWhenSeveral)) {
        choice.kind = Choice::Kind::use;
        choice.display = rememberedIndex.value_or(choice.candidates.front());
        choice.candidates.clear();
        return choice;
    }
    choice.kind = Choice::Kind::ask;
    choice.preselected = rememberedIndex.value_or(choice.candidates.front());
    return choice;
}

QString resolutionText(const Display& display)
{
    return QStringLiteral("%1 × %2").arg(display.pixels.width()).arg(display.pixels.height());
}

} // namespace presentation_screen
