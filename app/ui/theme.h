#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRgb>

class QApplication;

// The application's look: colours, type and shapes shared by every screen.
namespace theme {

// The scheme's primary colour (derived from the deep purple seed 0xFF673AB7)
// and the text drawn on it.
inline constexpr QRgb kPrimary = 0xFF6B4EB8;
inline constexpr QRgb kOnPrimary = 0xFFFFFFFF;

inline constexpr QRgb kPageBackground = 0xFF000000;

// The accent: titles, focus rings, highlighted and active controls.
inline constexpr QRgb kAccent = 0xFF7FD8FF;

// Dialogs.
inline constexpr QRgb kDialogBackground = 0xFF1B1F25;
inline constexpr QRgb kDialogTitle = kAccent;
inline constexpr QRgb kDialogBody = 0xB3FFFFFF; // white at 70 %
inline constexpr qreal kDialogTitleSize = 17.0;
inline constexpr int kDialogTitleWeight = 800;
inline constexpr qreal kDialogBodySize = 13.5;
inline constexpr qreal kDialogBodyLineHeight = 1.25;
inline constexpr int kDialogRadius = 18;

// Bottom sheets.
inline constexpr QRgb kSheetBackground = 0xFF1B1F25;
inline constexpr QRgb kSheetBackgroundDeep = 0xFF14161A;
inline constexpr int kSheetRadius = 18;
inline constexpr int kSheetRadiusLarge = 22;

// The dimming behind modal sheets and dialogs.
inline constexpr QRgb kScrim = 0x8A000000;

// Notices at the bottom of the window.
inline constexpr QRgb kNoticeBackground = 0xFF313033;
inline constexpr QRgb kNoticeText = 0xFFF4EFF4;
inline constexpr qreal kNoticeTextSize = 14.0;

// Accents.
inline constexpr QRgb kAmber = 0xFFFFC107;
inline constexpr QRgb kGold = 0xFFE7B84A;
// Text that confirms something done ("Mensagem copiada.").
inline constexpr QRgb kSuccess = 0xFF8BE28B;

// A font of `pixelSize` logical pixels (fractions kept) and the given weight.
QFont font(qreal pixelSize, int weight = QFont::Normal);
QFont dialogTitleFont();
QFont dialogBodyFont();

// Rich text of `plain` (escaped) with the dialog body's line height.
QString dialogBodyHtml(const QString& plain);

// The palette of the whole application: black pages, the seed's accents.
QPalette palette();

// Applies the palette, the locale (English, United States, for Qt's own
// texts) and the scroll bars' look. The icon font loads on first use.
void apply(QApplication& app);

} // namespace theme
