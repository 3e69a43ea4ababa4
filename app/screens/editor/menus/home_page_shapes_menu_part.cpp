#include "screens/editor/menus/home_page_shapes_menu_part.h"

#include "core/color_helpers.h"
#include "core/position_helpers.h"
#include "core/shape_limit_helpers.h"
#include "editor/editing_document.h"
#include "painters/shape_painter.h"
#include "screens/editor/editor_context.h"
#include "ui/bottom_sheet.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/jump_slider.h"
#include "ui/key_button.h"
#include "ui/menu_tile.h"
#include "ui/style.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Texts of the shapes menu.
namespace text {
const QString title = QStringLiteral("Nova Forma");
const QString close = QStringLiteral("Fechar");
const QString chooseType = QStringLiteral("Escolha o tipo:");
const QString sizePrefix = QStringLiteral("Tamanho: ");
const QString colorCaption = QStringLiteral("Cor da Forma");
const QString add = QStringLiteral("Adicionar na Tela");
QString limitReached(int limit)
{
    return QStringLiteral("Limite de formas atingido (máx %1 com esse tamanho)").arg(limit);
}
} // namespace text

constexpr QRgb kAccent = theme::kAccent;
// The slider works in thousandths of a logical pixel, so sizes stay continuous.
constexpr int kSliderScale = 1000;
constexpr double kMinTypeTile = 68.0;
constexpr double kMaxTypeTile = 80.0;
constexpr double kMinCircle = 28.0;
constexpr double kMaxCircle = 35.0;
// Type tiles narrower than this get a smaller preview and label.
constexpr double kNarrowTile = 74.0;

// The size as the label shows it: truncated to a whole number.
long long wholeSize(double size)
{
    return std::isfinite(size) ? static_cast<long long>(std::clamp(size, -1e15, 1e15)) : 0;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// One kind of marker: its preview above its label.
class TypeTile : public ChoiceButton {
public:
    TypeTile(ShapeType type, QWidget* parent) : ChoiceButton(parent), m_type(type)
    {
        setText(HomePageShapesMenuPart::shapeLabel(type));
        setAccessibleName(text());
        setToolTip(text());
        setSelected(false);
    }

    ShapeType type() const { return m_type; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isSelected();
        const QColor accent = QColor::fromRgba(kAccent);

        qreal face = selected ? 0.16 : 0.04;
        if (isDown())
            face += 0.10;
        else if (underMouse())
            face += 0.06;
        const qreal border = selected ? 2.0 : 1.0;
        const QRectF faceRect = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setBrush(selected ? withAlpha(accent, face) : withAlpha(Qt::white, face));
        painter.setPen(QPen(selected ? accent : withAlpha(Qt::white, 0.18), border));
        painter.drawRoundedRect(faceRect, 14, 14);
        if (showsFocusRing()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::white, 2.0));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
        }

        const bool narrow = width() < kNarrowTile;
        const qreal preview = narrow ? 31.0 : 35.0;
        const qreal top = 12.0;
        painter.save();
        painter.translate((width() - preview) / 2.0, top);
        ShapePainter(m_type, HomePageShapesMenuPart::kPreviewColor).paint(painter, QSizeF(preview, preview));
        painter.restore();

        const QFont font = theme::font(narrow ? 9.8 : 10.5, selected ? QFont::Bold : QFont::Medium);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(selected ? QColor(Qt::white) : withAlpha(Qt::white, 0.8));
        qreal y = top + preview + 8.0;
        for (const QString& line : MenuTile::wrapLabel(text(), font, width() - 8.0, 2)) {
            painter.drawText(QRectF(4.0, y, width() - 8.0, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                             line);
            y += metrics.height();
        }
    }

private:
    ShapeType m_type;
};

// One palette colour as a circle: a deep purple ring 3 wide when selected,
// else a grey ring 1 wide.
const QString kCloseToBackgroundTip = QStringLiteral("Cor próxima do fundo: o marcador pode sumir no chroma key");

class ColorSwatch : public ChoiceButton {
public:
    ColorSwatch(uint32_t color, QWidget* parent) : ChoiceButton(parent), m_color(color)
    {
        setAccessibleName(QColor::fromRgba(color).name(QColor::HexArgb));
        setSelected(false);
    }

    uint32_t color() const { return m_color; }
    bool isCloseToBackground() const { return m_closeToBackground; }
    // Flags a colour a keyer would cut out together with the background.
    void setCloseToBackground(bool close)
    {
        if (m_closeToBackground == close)
            return;
        m_closeToBackground = close;
        setToolTip(close ? kCloseToBackgroundTip : QString());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal diameter = std::min(width(), height());
        const QRectF circle((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter);
        const bool selected = isSelected();
        const qreal ring = selected ? 3.0 : 1.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_color));
        painter.drawEllipse(circle);
        if (underMouse() && !selected) {
            painter.setBrush(withAlpha(Qt::white, 0.18));
            painter.drawEllipse(circle);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(selected ? HomePageShapesMenuPart::kSelectedRing
                                                      : HomePageShapesMenuPart::kPlainRing),
                            ring));
        painter.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        if (showsFocusRing()) {
            painter.setPen(QPen(QColor::fromRgba(kAccent), 2.0));
            const qreal inset = ring + 1.0;
            painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        }
        if (m_closeToBackground) {
            // A small warning sign over the top-right of the circle.
            const qreal badge = std::max(12.0, diameter * 0.45);
            const QRectF box(circle.right() - badge * 0.8, circle.top() - badge * 0.2, badge, badge);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 170));
            painter.drawEllipse(box);
            painter.setFont(icons::font(int(badge * 0.8)));
            painter.setPen(QColor::fromRgba(theme::kAmber));
            painter.drawText(box, Qt::AlignCenter, QString(icons::glyph(icons::Icon::warning)));
        }
    }

private:
    uint32_t m_color;
    bool m_closeToBackground = false;
};

// A row of equal items, centred: each item is as wide as `sizer` says for
// the row's width and the spacing; items are `itemHeight` high, or square
// when no height is given.
// A row of equal items spread over the width; on a window too narrow for
// all of them at their smallest, they wrap into balanced rows instead of
// running off the sheet's edge.
class EvenRow : public QWidget {
public:
    using Sizer = double (*)(double available, double spacing);

    EvenRow(Sizer sizer, double minItem, double maxItem, int spacing, std::optional<int> itemHeight,
            QWidget* parent)
        : QWidget(parent), m_sizer(sizer), m_minItem(minItem), m_maxItem(maxItem), m_spacing(spacing),
          m_itemHeight(itemHeight)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(rowHeight());
    }

    void add(QWidget* item) { m_items.push_back(item); }

    QSize sizeHint() const override { return {span(m_maxItem, count()), rowHeight()}; }
    QSize minimumSizeHint() const override { return {int(std::ceil(m_minItem)), rowHeight()}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int n = count();
        if (n == 0)
            return;
        const int rows = rowsFor(width());
        const int columns = (n + rows - 1) / rows;
        // As tall as its rows: a change of height lays the sheet out again.
        if (const int height = rows * rowHeight() + (rows - 1) * m_spacing; height != this->height())
            setFixedHeight(height);
        // One row: the menu's own sizing rule; wrapped rows share the width alike.
        const double item = rows == 1 ? m_sizer(width(), m_spacing)
                                      : std::clamp((width() - m_spacing * double(columns - 1)) / double(columns),
                                                   m_minItem, m_maxItem);
        const double itemHeight = m_itemHeight ? double(*m_itemHeight) : item;
        for (int row = 0; row < rows; ++row) {
            const int first = row * columns;
            const int inRow = std::min(columns, n - first);
            const double total = item * inRow + m_spacing * double(inRow - 1);
            const double left = std::max(0.0, (width() - total) / 2.0);
            const int top = row * (rowHeight() + m_spacing) + int(std::lround((rowHeight() - itemHeight) / 2.0));
            for (int i = 0; i < inRow; ++i) {
                const double x = left + double(i) * (item + m_spacing);
                const int x0 = int(std::lround(x));
                m_items[size_t(first + i)]->setGeometry(x0, top, int(std::lround(x + item)) - x0,
                                                        int(std::lround(itemHeight)));
            }
        }
    }

private:
    int count() const { return int(m_items.size()); }
    int rowHeight() const { return m_itemHeight.value_or(int(std::ceil(m_maxItem))); }
    int span(double item, int n) const { return int(std::ceil(item * n + m_spacing * std::max(0, n - 1))); }
    // Fewest rows whose items fit `width` at their smallest, balanced.
    int rowsFor(int width) const
    {
        const int n = std::max(1, count());
        int columns = n;
        while (columns > 1 && span(m_minItem, columns) > width)
            --columns;
        return (n + columns - 1) / columns;
    }

    Sizer m_sizer;
    double m_minItem;
    double m_maxItem;
    int m_spacing;
    std::optional<int> m_itemHeight;
    std::vector<QWidget*> m_items;
};

QLabel* caption(const QString& label, QWidget* parent)
{
    return controls::label(label, 13.5, QFont::DemiBold, withAlpha(Qt::white, 0.78), parent);
}

} // namespace

HomePageShapesMenuPart::HomePageShapesMenuPart(const EditorContext& context, const CanvasSizes& sizes,
                                               QObject* parent)
    : QObject(parent), m_context(context), m_sizes(sizes)
{
}

QString HomePageShapesMenuPart::shapeLabel(ShapeType type)
{
    switch (type) {
    case ShapeType::square:
        return QStringLiteral("Quadrado");
    case ShapeType::circle:
        return QStringLiteral("Círculo");
    case ShapeType::x:
        return QStringLiteral("X");
    case ShapeType::cross:
        return QStringLiteral("Cruz");
    case ShapeType::filledCircleCross:
        return QStringLiteral("Círculo e Cruz");
    case ShapeType::filledCircle:
        return QStringLiteral("Círculo Preenchido");
    }
    return QString();
}

bool HomePageShapesMenuPart::isCompact(QSizeF window)
{
    return window.height() < 520 || window.width() < 760;
}

qreal HomePageShapesMenuPart::maxHeightFraction(QSizeF window)
{
    return isCompact(window) ? 0.92 : 0.86;
}

double HomePageShapesMenuPart::typeTileWidth(double available, double spacing)
{
    return std::clamp((available - 5.0 * spacing) / 6.0, kMinTypeTile, kMaxTypeTile);
}

double HomePageShapesMenuPart::colorCircleDiameter(double available, double spacing)
{
    return std::clamp((available - 13.0 * spacing) / 14.0, kMinCircle, kMaxCircle);
}

bool HomePageShapesMenuPart::addShape()
{
    EditingDocument& document = m_context.document();
    const QSizeF window = m_sizes.windowSize();
    const int limit = maxShapesForCanvas(window.width(), window.height());
    const NewShapeDefaults defaults = document.defaults();
    ShapeItem shape;
    shape.type = defaults.type;
    shape.size = defaults.size;
    shape.color = defaults.color;
    if (document.shapeCount() < limit)
        shape.position =
            getNextNonOverlappingPosition(document.shapes(), window.height(), window.width(), defaults.size);
    if (!document.addShape(shape, limit)) {
        m_context.showNotice(text::limitReached(limit), NoticeDuration::oneSecond);
        return false;
    }
    return true;
}

BottomSheet* HomePageShapesMenuPart::openShapesMenu()
{
    if (m_sheet && !m_sheet->isFinished())
        return m_sheet;

    const QSizeF window = m_sizes.windowSize();
    const bool compact = isCompact(window);
    EditingDocument& document = m_context.document();

    const BottomSheetOptions options{
        .maxHeightFraction = maxHeightFraction(window), .dismissOnTapOutside = false, .dismissOnDragDown = false};
    auto* sheet = new BottomSheet(m_context.pageWidget(), compact ? 16 : 20, compact ? 10 : 12, options);
    m_sheet = sheet;
    // Its choices take effect at once: closing it loses nothing.
    sheet->setClosesWithoutLoss(true);
    QWidget* content = sheet->content();
    QVBoxLayout* layout = sheet->column();
    // Tab goes straight to the controls, not to the scrolling frame around them.
    sheet->scrollArea()->setFocusPolicy(Qt::NoFocus);

    // Header: title and close button.
    auto* header = new QHBoxLayout;
    header->addWidget(controls::label(text::title, 18, QFont::Bold, Qt::white, content));
    header->addStretch(1);
    QToolButton* close = controls::iconToolButton(icons::Icon::close, Qt::white, 22, 7, text::close, content);
    connect(close, &QToolButton::clicked, sheet, [sheet] { sheet->dismiss(); });
    header->addWidget(close);
    layout->addLayout(header);

    layout->addWidget(controls::divider(content));
    layout->addWidget(caption(text::chooseType, content));

    // Type picker.
    const int typeSpacing = compact ? 12 : 15;
    auto* typeRow = new EvenRow(&HomePageShapesMenuPart::typeTileWidth, kMinTypeTile, kMaxTypeTile, typeSpacing,
                                compact ? 92 : 96, content);
    std::vector<TypeTile*> typeTiles;
    for (ShapeType type : kShapeTypes) {
        auto* tile = new TypeTile(type, typeRow);
        tile->setObjectName(QStringLiteral("shapeType%1").arg(int(type)));
        typeRow->add(tile);
        typeTiles.push_back(tile);
        connect(tile, &QAbstractButton::clicked, this, [&document, type] { document.setNewShapeType(type); });
    }
    layout->addWidget(typeRow);

    // Size.
    QLabel* sizeLabel = controls::label(QString(), 14, QFont::DemiBold, Qt::white, content);
    sizeLabel->setObjectName(QStringLiteral("shapeSizeLabel"));
    layout->addWidget(sizeLabel);
    auto* slider = new JumpSlider(content);
    slider->setObjectName(QStringLiteral("shapeSizeSlider"));
    slider->setAccessibleName(QStringLiteral("Tamanho"));
    slider->setRange(int(kMinShapeSize) * kSliderScale, int(kMaxShapeSize) * kSliderScale);
    slider->setSingleStep(kSliderScale);
    slider->setPageStep(10 * kSliderScale);
    connect(slider, &QSlider::valueChanged, this,
            [&document](int value) { document.setNewShapeSize(double(value) / kSliderScale); });
    layout->addWidget(slider);

    // Colour row.
    layout->addWidget(caption(text::colorCaption, content));
    auto* colorRow = new EvenRow(&HomePageShapesMenuPart::colorCircleDiameter, kMinCircle, kMaxCircle,
                                 compact ? 6 : 8, std::nullopt, content);
    std::vector<ColorSwatch*> swatches;
    for (size_t i = 0; i < kShapeColors.size(); ++i) {
        const uint32_t color = kShapeColors[i];
        auto* swatch = new ColorSwatch(color, colorRow);
        swatch->setObjectName(QStringLiteral("shapeColor%1").arg(i));
        colorRow->add(swatch);
        swatches.push_back(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [&document, color] { document.setNewShapeColor(color); });
    }
    layout->addWidget(colorRow);

    // Add button, below the scrolling choices so that it is always in view.
    const int margin = compact ? 16 : 20;
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("shapesSheetFooter"));
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(margin, 0, margin, margin);
    auto* add = new QPushButton(icons::icon(icons::Icon::add, Qt::white, 22), text::add, footer);
    add->setIconSize(QSize(22, 22));
    add->setFixedHeight(kAddButtonHeight);
    add->setAutoDefault(true);
    add->setCursor(Qt::PointingHandCursor);
    add->setFont(theme::font(15, QFont::DemiBold));
    add->setStyleSheet(style::primaryButton(14));
    connect(add, &QPushButton::clicked, this, [this] { addShape(); });
    footerLayout->addWidget(add);
    sheet->setFooter(footer);

    // Show the document's defaults, now and after every change.
    auto refresh = [&document, typeTiles, swatches, sizeLabel, slider] {
        const NewShapeDefaults& defaults = document.defaults();
        for (TypeTile* tile : typeTiles)
            tile->setSelected(tile->type() == defaults.type);
        for (ColorSwatch* swatch : swatches) {
            swatch->setSelected(swatch->color() == defaults.color);
            swatch->setCloseToBackground(isColorCloseToBackground(swatch->color(), document.backgroundColor()));
        }
        sizeLabel->setText(text::sizePrefix + QString::number(wholeSize(defaults.size)));
        const double scaled = std::clamp(defaults.size, kMinShapeSize, kMaxShapeSize) * kSliderScale;
        if (!std::isnan(scaled)) {
            const QSignalBlocker block(slider);
            slider->setValue(int(std::lround(scaled)));
        }
    };
    refresh();
    connect(&document, &EditingDocument::changed, content, refresh);

    sheet->open();
    return sheet;
}
