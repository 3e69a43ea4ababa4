/*
 * Checks the rule that picks the display a presentation opens on. Each row of a table gives the
 * number of displays, the editor's display, a remembered name and whether the request came from
 * the menu. The expected answer is nowhere, one display to use, or a question with candidates and
 * a preselected one. Small helpers build the displays and the expected answers.
 */
#include "core/presentation_screen_choice.h"

#include <gtest/gtest.h>

using namespace presentation_screen;

namespace {

std::vector<Display> displays(int count)
{
    std::vector<Display> list;
    const QSize sizes[] = {{1920, 1080}, {1280, 720}, {3840, 2160}, {1024, 768}};
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const QSize size = sizes[i % 4];
        // Displays stand side by side without gaps: OUT1 starts at x = 1920 and OUT2 at 1920 +
        // 1280 = 3200.
        list.push_back({QStringLiteral("OUT%1").arg(i), QRect(QPoint(x, 0), size), size});
        x += size.width();
    }
    return list;
}

// The fields that do not matter for this kind must still hold these neutral values, because whole
// choices are compared.
Choice use(int display)
{
    return Choice{Choice::Kind::use, display, {}, -1};
}

Choice ask(std::vector<int> candidates, int preselected)
{
    return Choice{Choice::Kind::ask, -1, std::move(candidates), preselected};
}

} // namespace

TEST(PresentationScreenChoice, FollowsTheDisplaysTheEditorIsNotOn)
{
    struct Case {
        const char* what;
        int count;
        int editor;
        std::optional<QString> remembered;
        bool fromMenu;
        Choice expected;
    };
    // A remembered name counts only if it is connected and not the editor's display. With three
    // displays it is preselected from the menu but used at once otherwise; with two the single
    // other display wins anyway.
    const Case cases[] = {
        {"one display: nowhere to go", 1, 0, std::nullopt, true, Choice{}},
        {"one display, remembered is the editor's", 1, 0, QStringLiteral("OUT0"), false, Choice{}},
        {"two, editor on the first", 2, 0, std::nullopt, true, use(1)},
        {"two, editor on the second", 2, 1, std::nullopt, false, use(0)},
        {"two, remembered connected", 2, 0, QStringLiteral("OUT1"), true, use(1)},
        {"two, remembered is the editor's display", 2, 1, QStringLiteral("OUT1"), true, use(0)},
        {"two, remembered not connected", 2, 0, QStringLiteral("HDMI-9"), true, use(1)},
        {"three, nothing remembered: the chooser", 3, 0, std::nullopt, true, ask({1, 2}, 1)},
        {"three, editor in the middle", 3, 1, std::nullopt, false, ask({0, 2}, 0)},
        {"three, menu, remembered connected: offered first", 3, 0, QStringLiteral("OUT2"), true, ask({1, 2}, 2)},
        {"three, key, remembered connected: straight there", 3, 0, QStringLiteral("OUT2"), false, use(2)},
        {"three, key, remembered not connected: the chooser", 3, 0, QStringLiteral("HDMI-9"), false,
         ask({1, 2}, 1)},
        {"three, key, remembered is the editor's: the chooser", 3, 2, QStringLiteral("OUT2"), false,
         ask({0, 1}, 0)},
        {"three, empty remembered name", 3, 0, QString(), false, ask({1, 2}, 1)},
        {"editor's display unknown: every display counts", 2, -1, std::nullopt, false, ask({0, 1}, 0)},
    };
    for (const Case& c : cases) {
        const Choice got = choose(displays(c.count), c.editor, c.remembered, c.fromMenu);
        EXPECT_EQ(got, c.expected) << c.what << ": kind " << int(got.kind) << " display " << got.display
                                   << " preselected " << got.preselected;
    }
}

TEST(PresentationScreenChoice, ResolutionIsInDevicePixels)
{
    // The geometry is 1280 x 720 and the pixel size twice that, so the text shows which of the two
    // is used.
    Display display{QStringLiteral("HDMI-1"), QRect(1920, 0, 1280, 720), QSize(2560, 1440)};
    EXPECT_EQ(resolutionText(display), QStringLiteral("2560 × 1440"));
}
