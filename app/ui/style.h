#pragma once

#include "ui/theme.h"

#include <QString>

// The style sheets of the kit's controls, in one place. Screens ask for a
// look by name (a filled button, a text field, a badge) instead of spelling
// out colours and borders; every focusable control wears the same focus ring
// in the accent colour. Buttons that wear a focus border keep a transparent
// one of the same width otherwise, so that taking the focus never changes
// their size (nor cuts their text).
namespace style {

// The accent as a style-sheet colour ("#7fd8ff").
QString accent();

// "SELECTOR:focus { border: 2px solid <accent>; }": the kit's focus ring.
QString focusRing(const QString& selector);

// The accent-filled button of a dialog's main action (dark text, white ring
// when focused, a faded face when disabled), with corners of `radius` and
// the given CSS padding.
QString filledButton(int radius, const QString& padding = QStringLiteral("8px 18px"));

// A dialog's secondary action: accent text on no face, in a faint accent
// outline that the focus turns into the accent ring (the same width, so
// nothing moves).
QString accentOutlinedButton(int radius, const QString& padding = QStringLiteral("6px 12px"));

// A button in the primary colour (white text): the sheet's main action.
QString primaryButton(int radius, const QString& padding = QStringLiteral("0 16px"));

// A transparent button with a light outline: a secondary action.
QString outlinedButton(int radius, const QString& padding = QStringLiteral("8px 18px"));

// A red button whose action removes something (only ever chosen on purpose).
QString destructiveButton(int radius, const QString& padding = QStringLiteral("6px 18px"));

// A small outlined chip holding a short text (a shortcut, a count).
QString chipButton();

// The round arrow buttons laid over pictures (dark, half transparent).
QString overlayRoundButton(int radius);

// The round arrow and option buttons of rows of cards.
QString roundButton();

// A transparent icon-only button of SELECTOR ("QPushButton", "QToolButton").
QString flatIconButton(const QString& selector, int radius, int padding);

// Text input: line edits, plain text edits and drop-downs of a form.
QString textInput(int radius = 10, const QString& padding = QStringLiteral("8px 10px"));

// A thin progress bar: a faint track, the done part in the accent colour.
QString progressBar();

// A flat outlined badge in the accent colour (its text colour is the label's).
QString accentBadge();

// Nothing drawn behind the widget (scroll areas over a panel).
QString transparentBackground();

// A scroll area and the widget it scrolls drawn on nothing, so the panel
// below shows through (the selectors keep the children's own looks).
QString transparentScrollArea();

// A one-pixel divider line of white at `alpha` (0..1).
QString dividerLine(double alpha);

} // namespace style
