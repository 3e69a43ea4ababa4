#include "ui/controls.h"

#include "ui/theme.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace controls {

namespace {
constexpr QRgb kAccent = 0xFF7FD8FF;
} // namespace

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
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 255, 28));
    line->setPalette(p);
    return line;
}

QString flatIconButtonStyle(const QString& type, int iconSize, int padding)
{
    return QStringLiteral("%1 { background: transparent; border: none; border-radius: %2px; padding: %3px; }"
                          "%1:hover { background: rgba(255, 255, 255, 0.10); }"
                          "%1:pressed { background: rgba(255, 255, 255, 0.18); }"
                          "%1:focus { border: 2px solid #7fd8ff; }")
        .arg(type)
        .arg(iconSize / 2 + padding)
        .arg(padding);
}

QToolButton* iconToolButton(icons::Icon icon, const QColor& color, int iconSize, int padding,
                            const QString& toolTip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icons::icon(icon, color, iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(flatIconButtonStyle(QStringLiteral("QToolButton"), iconSize, padding));
    return button;
}

QString filledButtonStyle(int radius)
{
    return QStringLiteral("QPushButton { color: #0b1a22; background: #7fd8ff; border: none; border-radius: %1px;"
                          " padding: 8px 18px; }"
                          "QPushButton:hover { background: #a6e5ff; }"
                          "QPushButton:pressed { background: #5fc4f0; }"
                          "QPushButton:focus { border: 2px solid white; }")
        .arg(radius);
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
                       "QLineEdit:focus { border: 2px solid #7fd8ff; }"));
    return field;
}

QLabel* fieldCaption(const QString& caption, QWidget* field, QWidget* parent)
{
    QLabel* l = label(caption, 12, QFont::DemiBold, QColor::fromRgba(kAccent), parent);
    l->setBuddy(field);
    return l;
}

} // namespace controls
