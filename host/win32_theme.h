#pragma once

// Title bar in the user's light or dark app theme.
//
// Reads "AppsUseLightTheme" from the current user's Personalize key and sets
// the window's immersive dark mode attribute to match; an unreadable value
// changes nothing.
void applyTitleBarTheme(void* window);

// Applies the theme now and again whenever the window receives
// WM_DWMCOLORIZATIONCOLORCHANGED.
void followTitleBarTheme(void* window);
