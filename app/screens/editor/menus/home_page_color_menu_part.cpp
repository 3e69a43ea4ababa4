/*
 * Builds the dialog in which a background colour is picked and, on confirmation, written to the
 * document. Swatches, picker and hex field pass a new colour to one another and to the preview,
 * and nothing reaches the document until applyHexText reads the hex field's text. The static size
 * functions turn the window's size into limits, which ColorMenuBody uses to work out its own size
 * hint again whenever the window is resized. The body must be given its parts before it becomes
 * the dialog's content, because its size hint is calculated from them.
 */
#include "screens/editor/menus/home_page_color_menu_part.h"

#include "core/color_helpers.h"
#include "editor/editing_document.h"
#include "screens/editor/editor_context.h"
#include "ui/color_picker.h"
#include "ui/color_swatch.h"
#include "ui/controls.h"
#include "ui/dialog_frame.h"
#include "ui/dialog_header.h"
#include "ui/flow_layout.h"
#include "ui/style.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Texts of the colour menu.
namespace text {
const QString title = QStringLiteral("Selecionar Cor de Fundo");
const QString presetPalette = QStringLiteral("Paleta pré-definida");
const QString customPalette = QStringLiteral("Paleta personalizada");
const QString hexLabel = QStringLiteral("Hexadecimal");
const QString cancel = QStringLiteral("Cancelar");
const QString apply = QStringLiteral("Aplicar");
const QString invalidHex = QStringLiteral("Hex inválido");
} // namespace text

// Room the dialog frame takes above and below its content.
constexpr int kFrameVerticalPadding = 42;
constexpr int kCompactHeight = 620;
constexpr int kCompactWidth = 420;

QLabel* caption(const QString& text, QWidget* parent)
{
    return controls::label(text, 14, QFont::DemiBold, QColor(255, 255, 255, 220), parent);
}

// The dialog's content: a fixed header and button row around a middle part
// that scrolls. It is as wide as the colour menu's content width and no
// taller than the dialog allows, both following the window.
class ColorMenuBody : public QWidget {
public:
    // The window size comes through a callback, so a size hint uses the size at that moment. The
    // watched widget only signals when to calculate again; it may be null, and then a resize
    // triggers nothing here.
    ColorMenuBody(std::function<QSizeF()> window, QWidget* watchedWindow)
        : m_window(std::move(window)), m_watched(watchedWindow)
    {
        if (m_watched)
            m_watched->installEventFilter(this);
    }
    ~ColorMenuBody() override
    {
        // The pointer is a QPointer, which turns null if the window is destroyed first, so the
        // filter is not removed from a deleted object.
        if (m_watched)
            m_watched->removeEventFilter(this);
    }

    void setParts(QWidget* header, QScrollArea* middle, QWidget* buttons)
    {
        // These are plain pointers without ownership. sizeHint() dereferences all three unchecked,
        // so this call has to come before anything asks the body for its size.
        m_header = header;
        m_middle = middle;
        m_buttons = buttons;
    }

    QSize sizeHint() const override
    {
        // Header and buttons get their full height and the middle part takes what it needs up to
        // the rest. Example: a 1000 x 800 window gives width 660 and a tallest dialog of 672. With
        // a header of 40, buttons of 36 and spacing 14, fixed is 104 and room is 672 - 42 - 104 =
        // 526. A middle wanting 700 is cut to 526 and scrolls, and the hint is 660 x 630.
        const QSizeF window = m_window();
        const int width = HomePageColorMenuPart::contentWidth(window);
        const int spacing = layout() ? layout()->spacing() : 0;
        const int fixed = m_header->sizeHint().height() + m_buttons->sizeHint().height() + 2 * spacing;
        QWidget* inner = m_middle->widget();
        // Content that wraps gets taller as it gets narrower, so its height is asked for at the
        // real width; the plain hint could belong to another width.
        int middle = inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
        const int room = HomePageColorMenuPart::maxDialogHeight(window) - kFrameVerticalPadding - fixed;
        // In a very low window room can be negative. The middle then shrinks to nothing, while
        // header and buttons still count in full.
        middle = std::max(0, std::min(middle, room));
        return {width, fixed + middle};
    }
    // A zero minimum lets the layout make the body smaller than its hint instead of forcing the
    // dialog to stay large.
    QSize minimumSizeHint() const override { return {0, 0}; }
    // The dialog asks for sizeHint(), which already fits the window.
    bool hasHeightForWidth() const override { return false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // updateGeometry() tells the enclosing layout that the old size hint is stale. The event
        // is only observed and still reaches the window.
        if (watched == m_watched && event->type() == QEvent::Resize)
            updateGeometry();
        return QWidget::eventFilter(watched, event);
    }

private:
    std::function<QSizeF()> m_window;
    QPointer<QWidget> m_watched;
    QWidget* m_header = nullptr;
    QScrollArea* m_middle = nullptr;
    QWidget* m_buttons = nullptr;
};

} // namespace

HomePageColorMenuPart::HomePageColorMenuPart(const EditorContext& context, const CanvasSizes& sizes,
                                             QObject* parent)
    : QObject(parent), m_context(context), m_sizes(sizes)
{
}

bool HomePageColorMenuPart::isCompact(QSizeF window)
{
    // One short side is enough, and the limits themselves are not compact: 420 x 620 gets the
    // normal layout, 419 x 900 the compact one.
    return window.height() < kCompactHeight || window.width() < kCompactWidth;
}

int HomePageColorMenuPart::contentWidth(QSizeF window)
{
    // The cast drops the fraction: a window 401 wide gives 352.88 and so 352. From a width of 750
    // upwards the cap of 660 applies.
    return std::max(0, int(std::min(window.width() * 0.88, double(kMaxContentWidth))));
}

int HomePageColorMenuPart::maxDialogHeight(QSizeF window)
{
    // The share changes at the compact limit, so the height jumps there: with a wide enough
    // window, a height of 619 allows 569, while 620 allows 520.
    return std::max(0, int(window.height() * (isCompact(window) ? 0.92 : 0.84)));
}

bool HomePageColorMenuPart::applyHexText(const EditorContext& context, const QString& text)
{
    // Being static, this needs no living part, so the dialog's handlers can call it with their own
    // copy of the context. The result tells them whether to close the dialog.
    const std::optional<uint32_t> color = applyColorFromHex(text);
    if (!color) {
        context.showNotice(text::invalidHex, NoticeDuration::fourSeconds);
        return false;
    }
    context.document().chooseBackgroundColor(*color);
    return true;
}

DialogFrame* HomePageColorMenuPart::openColorMenu()
{
    // The QPointer turns null once the dialog is deleted. A dialog that has finished but still
    // exists does not count as open, so a new one is built.
    if (m_dialog && !m_dialog->isFinished())
        return m_dialog;

    const EditorContext context = m_context;
    // m_sizes is a reference, so this is the address of the sizes object itself and not of a
    // member of the part. The body's callback therefore keeps working without the part.
    const CanvasSizes* sizes = &m_sizes;
    // The colour as the canvas shows it: a stored colour with alpha opens as
    // the opaque colour it gives, so "Aplicar" keeps what the user sees.
    const uint32_t initial = backdropColor(context.document().backgroundColor());
    // Read once while building: the spacings chosen from it stay as they are if the window is
    // resized later, whereas the body's size follows the window.
    const bool compact = isCompact(sizes->windowSize());

    DialogOptions options;
    options.dismissOnTapOutside = false;
    // The limit covers the padding on both sides too, so the content itself can still reach its
    // full width.
    options.maxWidth = kMaxContentWidth + 2 * DialogFrame::kPadding;
    auto* dialog = new DialogFrame(context.pageWidget(), options);
    dialog->setObjectName(QStringLiteral("colorMenu"));
    m_dialog = dialog;

    auto* body = new ColorMenuBody([sizes] { return sizes->windowSize(); }, context.pageWidget()->window());
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(compact ? 10 : 14);

    auto* header = new QWidget(body);
    auto* headerRow = new DialogHeader(text::title, dialog, header);
    headerRow->titleLabel()->setWordWrap(true);
    header->setLayout(headerRow);
    bodyLayout->addWidget(header);

    // The scrolling middle: palette, picker, preview and hex field.
    auto* scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    // The area resizes the middle widget to its viewport. With the horizontal bar off, the content
    // has to fit the width and scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent because scroll->setWidget() below takes ownership of it.
    auto* middle = new QWidget;
    middle->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(middle);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(compact ? 8 : 12);

    layout->addWidget(caption(text::presetPalette, middle));
    auto* palette = new QWidget(middle);
    auto* paletteFlow = new FlowLayout(palette, kSwatchSpacing);
    // Kept for later: the click handlers need the preview, picker and hex field, which do not
    // exist yet at this point.
    std::vector<ColorSwatch*> swatches;
    for (uint32_t color : kBackgroundPalette) {
        auto* swatch = new ColorSwatch(color, ColorSwatch::Shape::roundedSquare, palette);
        swatch->setFixedSize(kSwatchSize, kSwatchSize);
        swatch->setObjectName(QStringLiteral("paletteSwatch"));
        paletteFlow->addWidget(swatch);
        swatches.push_back(swatch);
    }
    layout->addWidget(palette);

    auto* divider = new QFrame(middle);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(style::dividerLine(0.14));
    layout->addWidget(divider);
    layout->addWidget(caption(text::customPalette, middle));
    auto* picker = new ColorPicker(middle);
    picker->setObjectName(QStringLiteral("colorPicker"));
    picker->setColor(QColor::fromRgba(initial));
    layout->addWidget(picker);

    auto* previewRow = new QHBoxLayout;
    previewRow->setSpacing(14);
    auto* preview = new ColorPreview(kPreviewSize, middle);
    preview->setObjectName(QStringLiteral("colorPreview"));
    preview->setColor(initial);
    previewRow->addWidget(preview, 0, Qt::AlignBottom);
    auto* hexColumn = new QVBoxLayout;
    hexColumn->setSpacing(4);
    QLineEdit* hex = controls::textField(colorHexText(initial), text::hexLabel, 16, middle);
    hex->setObjectName(QStringLiteral("hexField"));
    hexColumn->addWidget(controls::fieldCaption(text::hexLabel, hex, middle));
    hexColumn->addWidget(hex);
    previewRow->addLayout(hexColumn, 1);
    layout->addLayout(previewRow);
    layout->addStretch(1);
    scroll->setWidget(middle);
    // The stretch factor gives spare height to the scroll area rather than to the header or
    // buttons.
    bodyLayout->addWidget(scroll, 1);

    // "Cancelar" and "Aplicar".
    auto* buttons = new QWidget(body);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(8);
    buttonLayout->addStretch(1);
    auto* cancel = new QPushButton(text::cancel, buttons);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setStyleSheet(dialogTextButtonStyle());
    cancel->setFont(theme::font(14, QFont::DemiBold));
    cancel->setAutoDefault(true);
    cancel->setCursor(Qt::PointingHandCursor);
    auto* apply = new QPushButton(text::apply, buttons);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setStyleSheet(controls::filledButtonStyle(18));
    apply->setFont(theme::font(14, QFont::Bold));
    apply->setAutoDefault(true);
    apply->setDefault(true);
    apply->setCursor(Qt::PointingHandCursor);
    buttonLayout->addWidget(cancel);
    buttonLayout->addWidget(apply);
    bodyLayout->addWidget(buttons);

    body->setParts(header, scroll, buttons);
    dialog->setContent(body);

    // The pending colour lives in the preview; every source keeps the others in step.
    const auto choose = [preview, picker, hex](uint32_t color) {
        // Setting the field's text from code does not emit textEdited, so this does not run the
        // typing handler below.
        preview->setColor(color);
        picker->setColor(QColor::fromRgba(color));
        hex->setText(colorHexText(color));
    };
    for (ColorSwatch* swatch : swatches)
        connect(swatch, &QAbstractButton::clicked, dialog, [choose, swatch] { choose(swatch->color()); });
    connect(picker, &ColorPicker::colorChanged, dialog, [preview, hex](const QColor& color) {
        preview->setColor(color.rgba());
        hex->setText(colorHexText(color.rgba()));
    });
    // The field is not rewritten here, so the user's text and cursor stay untouched while typing.
    // Text that gives no colour leaves preview and picker at the last one that did.
    connect(hex, &QLineEdit::textEdited, dialog, [preview, picker](const QString& text) {
        if (const std::optional<uint32_t> color = previewColorFromHex(text)) {
            preview->setColor(*color);
            picker->setColor(QColor::fromRgba(*color));
        }
    });
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->dismiss(); });
    // The dialog may outlive the part: it acts through the context.
    const auto applyNow = [context, hex, dialog] {
        // The field's text decides, not the previewed colour. If it is rejected the dialog stays
        // open, so that the user can correct it.
        if (applyHexText(context, hex->text()))
            dialog->finish(true);
    };
    connect(apply, &QPushButton::clicked, dialog, applyNow);
    connect(hex, &QLineEdit::returnPressed, dialog, applyNow);

    dialog->open();
    hex->setFocus(Qt::OtherFocusReason);
    return dialog;
}
