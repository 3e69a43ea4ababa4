/*
 * Builds Qt style sheet text from templates, filling in theme colours, radii and paddings; nothing
 * is kept between calls. Most functions return whole rules, many of them ending in focusRing(),
 * while a few return bare declarations for a single widget. Order within a sheet matters: of rules
 * equally specific the later one wins, which is why the focus rule follows hover and pressed.
 */
#include "ui/style.h"

#include <QColor>

namespace style {

QString accent()
{
    // name() gives #rrggbb, so any alpha in the theme colour is dropped.
    return QColor::fromRgba(theme::kAccent).name();
}

QString focusRing(const QString& selector)
{
    // Takes a single selector: in a list such as "A, B" the :focus would attach to B alone and A
    // would get the ring at all times. Both values go in with one arg() call, so neither is
    // searched for place markers.
    return QStringLiteral("%1:focus { border: 2px solid %2; outline: none; }").arg(selector, accent());
}

QString filledButton(int radius, const QString& padding)
{
    // The 2 px border is there from the start, transparent, so the focus only recolours it and the
    // text does not shift. Only the resting fill follows the theme; the hover, pressed and
    // disabled colours are written out and must be changed along with the accent. Radius 8 and
    // padding "6px 14px" give "border-radius: 8px; padding: 6px 14px;".
    return QStringLiteral("QPushButton { color: #0b1a22; background: %1; border: 2px solid transparent;"
                          " border-radius: %2px;"
                          " padding: %3; }"
                          "QPushButton:hover { background: #a6e5ff; }"
                          "QPushButton:pressed { background: #5fc4f0; }"
                          "QPushButton:focus { outline: none; border: 2px solid white; }"
                          "QPushButton:disabled { background: rgba(127, 216, 255, 0.45); color: #1b1f25; }")
        .arg(accent())
        .arg(radius)
        .arg(padding);
}

QString accentOutlinedButton(int radius, const QString& padding)
{
    // One arg() call fills both places of %1, the text and the focused border. The focus rule sets
    // fill and border and stands after hover and pressed, so it decides both on a focused button.
    return QStringLiteral(
               "QPushButton { color: %1; background: transparent;"
               // The accent at 35 % over the dialog background, opaque: a
               // translucent border shows darker joints where its rounded
               // corners meet the straight sides.
               " border: 2px solid #3e6071; border-radius: %2px;"
               " padding: %3; font-weight: 600; }"
               "QPushButton:hover { background: rgba(127, 216, 255, 0.10); }"
               "QPushButton:pressed { background: rgba(127, 216, 255, 0.20); }"
               "QPushButton:focus { outline: none; background: rgba(127, 216, 255, 0.14); border-color: %1; }"
               "QPushButton:disabled { color: rgba(255, 255, 255, 0.35);"
               " border-color: rgba(255, 255, 255, 0.12); }")
        .arg(accent())
        .arg(radius)
        .arg(padding);
}

QString primaryButton(int radius, const QString& padding)
{
    // The arg() calls bind before the +, so they fill only the template and not the text of
    // focusRing(). The ring is as wide as the transparent border it replaces.
    return QStringLiteral("QPushButton { color: white; background: %1; border: 2px solid transparent;"
                          " border-radius: %2px; padding: %3; }"
                          "QPushButton:hover { background: #7d62c6; }"
                          "QPushButton:pressed { background: #5a3fa3; }"
                          "QPushButton:disabled { background: rgba(255, 255, 255, 0.12);"
                          " color: rgba(255, 255, 255, 0.4); }")
               .arg(QColor::fromRgba(theme::kPrimary).name())
               .arg(radius)
               .arg(padding) +
           focusRing(QStringLiteral("QPushButton"));
}

QString outlinedButton(int radius, const QString& padding)
{
    // No theme colour goes into the template, so here %1 is the radius and %2 the padding.
    return QStringLiteral("QPushButton { color: white; background: transparent;"
                          " border: 1px solid rgba(255, 255, 255, 0.45); border-radius: %1px;"
                          " padding: %2; }"
                          "QPushButton:hover { background: rgba(255, 255, 255, 0.08); }"
                          "QPushButton:pressed { background: rgba(255, 255, 255, 0.16); }")
               .arg(radius)
               .arg(padding) +
           focusRing(QStringLiteral("QPushButton"));
}

QString destructiveButton(int radius, const QString& padding)
{
    // The border has the colour of the fill and turns white with the focus, without a change of
    // size. Hover and pressed change only the fill, so the border keeps the resting red.
    return QStringLiteral("QPushButton { color: white; background: #e53935;"
                          " border: 2px solid #e53935; border-radius: %1px; padding: %2;"
                          " font-weight: 700; }"
                          "QPushButton:hover { background: #ef5350; }"
                          "QPushButton:pressed { background: #c62828; }"
                          "QPushButton:focus { outline: none; border-color: white; }")
        .arg(radius)
        .arg(padding);
}

QString chipButton()
{
    return QStringLiteral("QPushButton { color: rgba(255, 255, 255, 0.72); background: transparent;"
                          " border: 1px solid rgba(255, 255, 255, 0.28); border-radius: 8px;"
                          " padding: 3px 8px; }"
                          "QPushButton:hover { background: rgba(255, 255, 255, 0.08); }"
                          "QPushButton:pressed { background: rgba(255, 255, 255, 0.14); }") +
           focusRing(QStringLiteral("QPushButton"));
}

QString overlayRoundButton(int radius)
{
    // A radius of half the button's side makes a circle, for example 20 for a side of 40; the size
    // itself is left to the caller.
    return QStringLiteral("QToolButton { color: white; background: rgba(0, 0, 0, 0.55);"
                          " border: 1px solid rgba(255, 255, 255, 0.25); border-radius: %1px; }"
                          "QToolButton:hover { background: rgba(0, 0, 0, 0.75); }"
                          "QToolButton:disabled { color: rgba(255, 255, 255, 0.25);"
                          " background: rgba(0, 0, 0, 0.25); }")
               .arg(radius) +
           focusRing(QStringLiteral("QToolButton"));
}

QString roundButton()
{
    // The focus rule is written out for both classes, as focusRing() takes one selector. The last
    // rule hides the arrow Qt draws on a tool button that has a menu. At a height of 32 px the 16
    // px radius gives half-circle ends.
    return QStringLiteral("QToolButton, QPushButton { color: white; background: rgba(255, 255, 255, 0.06);"
                          " border: 1px solid rgba(255, 255, 255, 0.22); border-radius: 16px; padding: 6px 12px; }"
                          "QToolButton:hover, QPushButton:hover { background: rgba(255, 255, 255, 0.14); }"
                          "QToolButton:disabled { color: rgba(255, 255, 255, 0.3); }"
                          "QToolButton:focus, QPushButton:focus { outline: none; border: 2px solid %1; }"
                          "QToolButton::menu-indicator { image: none; }")
        .arg(accent());
}

QString flatIconButton(const QString& selector, int radius, int padding)
{
    // The first arg() fills all three %1, the next two the radius and the padding. `selector` must
    // be a single one here as well, since :hover and :pressed are attached to it.
    return QStringLiteral("%1 { background: transparent; border: none; border-radius: %2px; padding: %3px; }"
                          "%1:hover { background: rgba(255, 255, 255, 0.10); }"
                          "%1:pressed { background: rgba(255, 255, 255, 0.18); }")
               .arg(selector)
               .arg(radius)
               .arg(padding) +
           focusRing(selector);
}

QString textInput(int radius, const QString& padding)
{
    // The list of a combo box opens in a popup of its own, so it gets an opaque background instead
    // of the translucent one. Each class has its own focusRing() call; these come after the hover
    // rule, so a focused field keeps the accent border under the mouse.
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit, QComboBox { color: white; background: rgba(255, 255, 255, 0.05);"
               " border: 1px solid rgba(255, 255, 255, 0.30); border-radius: %1px; padding: %2;"
               " selection-background-color: #2e6f8c; }"
               "QLineEdit:hover, QPlainTextEdit:hover, QComboBox:hover { border-color: rgba(255, 255, 255, 0.55); "
               "}"
               "QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: rgba(255, 255, 255, "
               "0.4); }"
               "QComboBox::drop-down { border: none; width: 24px; }"
               "QComboBox QAbstractItemView { color: white; background: #1b1f25; outline: none;"
               " border: 1px solid rgba(255, 255, 255, 0.18); selection-background-color: #2e6f8c; }")
               .arg(radius)
               .arg(padding) +
           focusRing(QStringLiteral("QLineEdit")) + focusRing(QStringLiteral("QPlainTextEdit")) +
           focusRing(QStringLiteral("QComboBox"));
}

QString progressBar()
{
    return QStringLiteral("QProgressBar { background: rgba(255, 255, 255, 0.12); border: none;"
                          " border-radius: 3px; }"
                          "QProgressBar::chunk { background: %1; border-radius: 3px; }")
        .arg(accent());
}

QString accentBadge()
{
    // Bare declarations without a selector: Qt applies them to the widget and to its children, and
    // they cannot be joined with the whole rules other functions return.
    return QStringLiteral("border: 1px solid %1; border-radius: 7px; padding: 1px 6px;").arg(accent());
}

QString transparentBackground()
{
    // Bare declarations too, so children of the widget are affected as well.
    return QStringLiteral("background: transparent;");
}

QString transparentScrollArea()
{
    // The viewport and the widget it shows, not the scroll bars' containers
    // (the scroll bars keep the kit's look).
    return QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport,"
                          " QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }");
}

QString dividerLine(double alpha)
{
    // Fixed notation with two decimals keeps small values out of exponent form: 0.1 becomes
    // "0.10".
    return QStringLiteral("background: rgba(255, 255, 255, %1); border: none;").arg(alpha, 0, 'f', 2);
}

} // namespace style
