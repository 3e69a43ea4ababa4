/*
 * Lets the user set the type, size and colour of the next marker, and adds markers with them. The
 * controls keep no choice of their own: a click or a slider move writes a default into the
 * document, whose changed signal runs refresh, and refresh sets the tiles, swatches, label and
 * slider from the document again. addShape reads the same defaults, so it does not depend on the
 * sheet being open. The choice between compact and roomy layout is made once, from the window size
 * at opening.
 */
#include "screens/editor/menus/home_page_shapes_menu_part.h"

#include "core/color_helpers.h"
#include "core/position_helpers.h"
#include "core/shape_limit_helpers.h"
#include "editor/editing_document.h"
#include "painters/shape_painter.h"
#include "screens/editor/editor_context.h"
#include "ui/bottom_sheet.h"
#include "ui/choice_tile.h"
#include "ui/color_swatch.h"
#include "ui/controls.h"
#include "ui/even_row.h"
#include "ui/icons.h"
#include "ui/jump_slider.h"
#include "ui/style.h"
#include "ui/theme.h"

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

// The slider works in thousandths of a logical pixel, so sizes stay continuous.
constexpr int kSliderScale = 1000;
// These limits and the two for the circles serve twice, in the clamps of the width functions and
// as the limits handed to the rows, so the two uses must stay in step.
constexpr double kMinTypeTile = 68.0;
constexpr double kMaxTypeTile = 80.0;
constexpr double kMinCircle = 28.0;
constexpr double kMaxCircle = 35.0;

// The size as the label shows it: truncated to a whole number.
long long wholeSize(double size)
{
    // 47.9 shows as 47. Infinity and NaN show as 0, and the clamp keeps huge values within what
    // long long can hold, since converting a larger double is undefined.
    return std::isfinite(size) ? static_cast<long long>(std::clamp(size, -1e15, 1e15)) : 0;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// One kind of marker: its preview above its label.
ChoiceTile* typeTile(ShapeType type, QWidget* parent)
{
    // The shape painter is given a size but no position, so the origin is moved to the box's
    // corner first. The colour offered by the tile is ignored: previews use kPreviewColor.
    const auto picture = [type](QPainter& painter, const QRectF& box, const QColor&) {
        painter.translate(box.topLeft());
        ShapePainter(type, HomePageShapesMenuPart::kPreviewColor).paint(painter, box.size());
    };
    return new ChoiceTile(HomePageShapesMenuPart::shapeLabel(type), picture, ChoiceTile::Look{}, parent);
}

const QString kCloseToBackgroundTip = QStringLiteral("Cor próxima do fundo: o marcador pode sumir no chroma key");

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
    // One short side is enough: 1200 x 500 and 700 x 900 are both compact, while exactly 760 x 520
    // is not.
    return window.height() < 520 || window.width() < 760;
}

qreal HomePageShapesMenuPart::maxHeightFraction(QSizeF window)
{
    return isCompact(window) ? 0.92 : 0.86;
}

double HomePageShapesMenuPart::typeTileWidth(double available, double spacing)
{
    // Six tiles have five gaps. With 500 available and a spacing of 15 the width is (500 - 75) /
    // 6, about 70.8. With 300 it would be 37.5 and is raised to 68, so the tiles then need more
    // than the row has. The 6 and 5 must follow the length of kShapeTypes.
    return std::clamp((available - 5.0 * spacing) / 6.0, kMinTypeTile, kMaxTypeTile);
}

double HomePageShapesMenuPart::colorCircleDiameter(double available, double spacing)
{
    // Fourteen circles have thirteen gaps: 560 available with a spacing of 8 gives (560 - 104) /
    // 14, about 32.6. A colour added to kShapeColors needs both numbers changed.
    return std::clamp((available - 13.0 * spacing) / 14.0, kMinCircle, kMaxCircle);
}

bool HomePageShapesMenuPart::addShape()
{
    EditingDocument& document = m_context.document();
    const QSizeF window = m_sizes.windowSize();
    // Worked out anew at every call, so resizing the window can change how many markers fit.
    const int limit = maxShapesForCanvas(window.width(), window.height());
    const NewShapeDefaults defaults = document.defaults();
    ShapeItem shape;
    shape.type = defaults.type;
    shape.size = defaults.size;
    shape.color = defaults.color;
    // The search for a free spot is run only when there is room for the marker; at the limit the
    // position keeps its initial value. The function takes the height before the width.
    if (document.shapeCount() < limit)
        shape.position =
            getNextNonOverlappingPosition(document.shapes(), window.height(), window.width(), defaults.size);
    // Called at the limit too: the document gets the same limit and does the refusing, and its
    // answer decides whether the notice appears.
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
    // The row receives the width function itself, so tile widths can be worked out from the space
    // it has rather than fixed here.
    auto* typeRow = new EvenRow(&HomePageShapesMenuPart::typeTileWidth, kMinTypeTile, kMaxTypeTile, typeSpacing,
                                compact ? 92 : 96, content);
    std::vector<std::pair<ChoiceTile*, ShapeType>> typeTiles;
    for (ShapeType type : kShapeTypes) {
        ChoiceTile* tile = typeTile(type, typeRow);
        tile->setObjectName(QStringLiteral("shapeType%1").arg(int(type)));
        typeRow->add(tile);
        typeTiles.emplace_back(tile, type);
        // Capturing the reference binds to the document itself, so it stays good after this
        // function returns. The type is copied, because the loop variable does not last.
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
    // The range is 30000 to 200000, so a value of 47500 stands for a size of 47.5.
    slider->setRange(int(kMinShapeSize) * kSliderScale, int(kMaxShapeSize) * kSliderScale);
    // An arrow key moves the size by 1, a page step by 10.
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
        auto* swatch = new ColorSwatch(color, ColorSwatch::Shape::circle, colorRow);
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
    // The part is the context because the callback uses it: if the part goes first, the connection
    // goes too.
    connect(add, &QPushButton::clicked, this, [this] { addShape(); });
    footerLayout->addWidget(add);
    sheet->setFooter(footer);

    // Show the document's defaults, now and after every change.
    auto refresh = [&document, typeTiles, swatches, sizeLabel, slider] {
        const NewShapeDefaults& defaults = document.defaults();
        for (const auto& [tile, type] : typeTiles)
            tile->setSelected(type == defaults.type);
        for (ColorSwatch* swatch : swatches) {
            // An exact match, so a default colour that is not among the swatches leaves none
            // selected.
            swatch->setSelected(swatch->color() == defaults.color);
            // Tested again at every change, since the background colour may be what changed.
            swatch->setCloseToBackground(isColorCloseToBackground(swatch->color(), document.backgroundColor()),
                                         kCloseToBackgroundTip);
        }
        sizeLabel->setText(text::sizePrefix + QString::number(wholeSize(defaults.size)));
        // The label shows the true size while the slider stops at its ends: a default of 250 reads
        // "250" with the slider at 200.
        const double scaled = std::clamp(defaults.size, kMinShapeSize, kMaxShapeSize) * kSliderScale;
        // NaN passes through the clamp and cannot be rounded to a usable number, so the slider
        // then stays where it was.
        if (!std::isnan(scaled)) {
            // Without the blocker, setValue would emit valueChanged and write the clamped, rounded
            // size back into the document, turning a 250 into 200 just by showing it.
            const QSignalBlocker block(slider);
            slider->setValue(int(std::lround(scaled)));
        }
    };
    refresh();
    // The content widget is the context, so refresh stops when the controls inside it go.
    connect(&document, &EditingDocument::changed, content, refresh);

    sheet->open();
    return sheet;
}
