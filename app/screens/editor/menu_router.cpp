/*
 * Keeps one opener per Menu value in an array indexed by that value; add() fills a slot and open()
 * calls it.
 */
#include "screens/editor/menu_router.h"

#include "services/shell_log.h"

void MenuRouter::add(Menu menu, Opener opener)
{
    // The array ends at Menu::share (index 8, so 9 slots); a value added after it would index past
    // the end.
    m_openers[size_t(menu)] = std::move(opener);
}

bool MenuRouter::open(Menu menu) const
{
    const Opener& opener = m_openers[size_t(menu)];
    // An unregistered slot holds an empty function, and calling that would throw.
    if (!opener) {
        qCWarning(lcShell).noquote() << "no way to open" << name(menu);
        return false;
    }
    opener();
    return true;
}

QString MenuRouter::name(Menu menu)
{
    switch (menu) {
    case Menu::functions:
        return QStringLiteral("FunctionsMenu");
    case Menu::shapes:
        return QStringLiteral("ShapesMenu");
    case Menu::grid:
        return QStringLiteral("GridMenu");
    case Menu::layers:
        return QStringLiteral("LayersMenu");
    case Menu::color:
        return QStringLiteral("ColorMenu");
    case Menu::presets:
        return QStringLiteral("PresetsMenu");
    case Menu::import:
        return QStringLiteral("ImportMenu");
    case Menu::exportFile:
        return QStringLiteral("ExportMenu");
    case Menu::share:
        return QStringLiteral("ShareDialog");
    }
    return QStringLiteral("Menu%1").arg(int(menu));
}
