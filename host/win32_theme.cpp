/*
 * Sets a window's title bar to dark or light from a per-user registry value, once on request and
 * again, through a window subclass, on each colorization message until the window is destroyed.
 */
#include "win32_theme.h"

#include <windows.h>

#include <commctrl.h>
#include <dwmapi.h>

namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr UINT_PTR kThemeSubclassId = 0x51424852; // "QBHR"
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

LRESULT CALLBACK themeSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        applyTitleBarTheme(window);
    else if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(window, themeSubclassProc, kThemeSubclassId);
    // Both handled messages still travel down the subclass chain, so the window's own procedure
    // sees them too.
    return ::DefSubclassProc(window, message, wparam, lparam);
}

} // namespace

void applyTitleBarTheme(void* window)
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD,
                                          nullptr, &light, &size);
    if (status != ERROR_SUCCESS)
        return;
    // The value says "light", so it is inverted: a stored 0 gives TRUE, a stored 1 gives FALSE.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(static_cast<HWND>(window), kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

void followTitleBarTheme(void* window)
{
    // Needed up front, because the subclass reacts only to later messages.
    applyTitleBarTheme(window);
    ::SetWindowSubclass(static_cast<HWND>(window), themeSubclassProc, kThemeSubclassId, 0);
}
