/*
 * Builds the text widgets and the button style sheet of the presets menu, so that fonts and
 * colours are applied the same way throughout. The elided label and the badge are both made from
 * the plain label and then adjusted. The widgets belong to the parent passed in; with a null
 * parent the caller has to take care of them.
 */
#include "screens/home_page_presets_menu_style.h"

#include "ui/clamped_text.h"
#include "ui/theme.h"

#include <QLabel>
#include <algorithm>

namespace presets_menu_style {

QLabel* label(const QString& text, qreal size, int weight, QColor color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(theme::font(size, weight));
    // The palette is changed as a copy and set back, which leaves its other colours as they were.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QLabel* elidedLabel(const QString& text, qreal size, int weight, QColor color, int width, QWidget* parent)
{
    // Created empty because the text is measured with the label's own font. The cut is made once,
    // for this width; a negative width counts as 0, and the tooltip keeps the full text.
    QLabel* l = label(QString(), size, weight, color, parent);
    l->setText(QFontMetrics(l->font()).elidedText(text, Qt::ElideRight, std::max(0, width)));
    l->setToolTip(text);
    return l;
}

ClampedText* clampedText(const QString& text, int maxLines, qreal size, int weight, QColor color, QWidget* parent)
{
    auto* t = new ClampedText(text, maxLines, parent);
    t->setFont(theme::font(size, weight));
    QPalette p = t->palette();
    p.setColor(QPalette::WindowText, color);
    t->setPalette(p);
    return t;
}

QLabel* officialBadge(QWidget* parent)
{
    QLabel* badge = label(QStringLiteral("OFICIAL"), 10, QFont::Bold, QColor::fromRgba(kAccent), parent);
    badge->setObjectName(QStringLiteral("officialBadge"));
    badge->setStyleSheet(QStringLiteral("border: 1px solid #7fd8ff; border-radius: 7px; padding: 1px 6px;"));
    return badge;
}

QString roundButtonStyle()
{
    // Hover changes just the background and focus just the border, so a button can show both at
    // once.
    return QStringLiteral("QToolButton, QPushButton { color: white; background: rgba(255, 255, 255, 0.06);"
                          " border: 1px solid rgba(255, 255, 255, 0.22); border-radius: 16px; padding: 6px 12px; }"
                          "QToolButton:hover, QPushButton:hover { background: rgba(255, 255, 255, 0.14); }"
                          "QToolButton:disabled { color: rgba(255, 255, 255, 0.3); }"
                          "QToolButton:focus, QPushButton:focus { border: 2px solid #7fd8ff; }"
                          "QToolButton::menu-indicator { image: none; }");
}

} // namespace presets_menu_style
