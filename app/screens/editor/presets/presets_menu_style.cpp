/*
 * Builds the ready-styled widgets and style strings of the presets menu; plain, elided and badge
 * labels go through label(), while clampedText() repeats the same font and palette steps on its
 * own widget type.
 */
#include "screens/editor/presets/presets_menu_style.h"

#include "ui/clamped_text.h"
#include "ui/style.h"
#include "ui/theme.h"

#include <QLabel>
#include <algorithm>

namespace presets_menu_style {

QLabel* label(const QString& text, qreal size, int weight, QColor color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(theme::font(size, weight));
    // Works on a copy of the palette, so the new colour reaches the label only through
    // setPalette() below.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QLabel* elidedLabel(const QString& text, qreal size, int weight, QColor color, int width, QWidget* parent)
{
    // Starts empty because the elision below must measure with the themed font this label already
    // carries; a negative width counts as 0.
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
    badge->setStyleSheet(style::accentBadge());
    return badge;
}

QString roundButtonStyle()
{
    return style::roundButton();
}

} // namespace presets_menu_style
