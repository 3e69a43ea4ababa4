#pragma once

#include <QString>
#include <array>
#include <functional>

// The editor's menus and dialogs that other menus and controls open by name.
enum class Menu { functions, shapes, grid, layers, color, presets, import, exportFile, share };

// Opens menus by name: each menu registers how it opens, and whoever wants a
// menu asks the router for it instead of holding the menu itself. Adding a
// menu is one value of Menu, one registration and its tile.
class MenuRouter {
public:
    using Opener = std::function<void()>;

    // How `menu` opens (replaces an earlier registration).
    void add(Menu menu, Opener opener);
    // Opens `menu`; false (with a log line naming it) when nothing was registered for it.
    bool open(Menu menu) const;

    // A stable English name ("ShapesMenu", "ShareDialog") for logs and tests.
    static QString name(Menu menu);

private:
    static constexpr size_t kCount = size_t(Menu::share) + 1;
    std::array<Opener, kCount> m_openers;
};
