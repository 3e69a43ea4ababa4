/*
 * Builds the small widgets that menus and dialogs share. Each factory returns a widget already
 * owned by the given parent, so the caller only has to place it. Plain colours go in through the
 * palette, while states such as hover and focus come from style sheets, some of them fetched from
 * the style helpers.
 */
#include "ui/controls.h"
#include "ui/style.h"

#include "ui/theme.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace controls {

QLabel* label(const QString& text, qreal pixelSize, int weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(theme::font(pixelSize, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // A plain frame does not paint its Window colour by itself; without this the line would not
    // show.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 255, 28));
    line->setPalette(p);
    return line;
}

QString flatIconButtonStyle(const QString& type, int iconSize, int padding)
{
    // The radius is half the button's side, which makes it round: an icon of 22 with padding 7 is
    // 36 wide and gets 18.
    return style::flatIconButton(type, iconSize / 2 + padding, padding);
}

QToolButton* iconToolButton(icons::Icon icon, const QColor& color, int iconSize, int padding,
                            const QString& toolTip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icons::icon(icon, color, iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    // Tool buttons take focus from Tab alone by default; this adds focus by click.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(flatIconButtonStyle(QStringLiteral("QToolButton"), iconSize, padding));
    return button;
}

QString filledButtonStyle(int radius)
{
    return style::filledButton(radius);
}

QLineEdit* textField(const QString& text, const QString& caption, qreal pixelSize, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setAccessibleName(caption);
    field->setFont(theme::font(pixelSize));
    field->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: rgba(255, 255, 255, 0.06);"
                       " border: 1px solid rgba(255, 255, 255, 0.35); border-radius: 8px; padding: 8px 10px; }"
                       "QLineEdit:hover { border-color: rgba(255, 255, 255, 0.6); }"
                       "QLineEdit:focus { border: 2px solid %1; }")
            .arg(style::accent()));
    return field;
}

QLabel* fieldCaption(const QString& caption, QWidget* field, QWidget* parent)
{
    QLabel* l = label(caption, 12, QFont::DemiBold, QColor::fromRgba(theme::kAccent), parent);
    // With a buddy set, a mnemonic (&) in the caption moves the focus to the field.
    l->setBuddy(field);
    return l;
}

} // namespace controls
