/*
 * Builds and runs a modal panel where the user checks a picture and picks how it is exported. The
 * choices live in m_data: the menus, sliders and tiles write a field there and call
 * refreshChoices, which derives labels, visible rows and selected tiles from it. The dialog writes
 * no file itself; it emits saveRequested, retryRequested and cancelSaveRequested, and is told the
 * results through setPreview, setSaving and setSaveProgress. While m_data.saving is set, those
 * handlers return early and closing is refused.
 */
#include "dialogs/export_preview_dialog.h"

#include "ui/blocking_layer.h"
#include "ui/choice_tile.h"
#include "ui/controls.h"
#include "ui/dialog_frame.h"
#include "ui/drop_down.h"
#include "ui/fitted_picture.h"
#include "ui/focus_in_view.h"
#include "ui/icons.h"
#include "ui/jump_slider.h"
#include "ui/style.h"
#include "ui/theme.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTransform>
#include <cmath>
#include <functional>

namespace {

namespace text {
const QString title = QStringLiteral("Visualizar exportação");
const QString close = QStringLiteral("Fechar");
const QString generating = QStringLiteral("Gerando prévia...");
const QString previewFailed = QStringLiteral("Não foi possível gerar a prévia.");
const QString retry = QStringLiteral("Tentar novamente");
const QString format = QStringLiteral("Formato:");
const QString size = QStringLiteral("Tamanho:");
const QString quality = QStringLiteral("Qualidade JPEG:");
const QString scale = QStringLiteral("Escala:");
const QString orientation = QStringLiteral("Orientação:");
const QString portrait = QStringLiteral("Retrato");
const QString landscape = QStringLiteral("Paisagem");
const QString fileName = QStringLiteral("Nome do arquivo (sem extensão)");
// Shared by two buttons with different effects: the one in the footer closes the dialog, the one
// on the saving layer asks for the running save to stop.
const QString cancel = QStringLiteral("Cancelar");
const QString save = QStringLiteral("Salvar");
const QString saving = QStringLiteral("Salvando...");
const QString wait = QStringLiteral("Aguarde um instante");
const QString page = QStringLiteral("Página:");
} // namespace text

// Glyphs of the icon font that have no name in icons::Icon.
constexpr char16_t kBrokenImageGlyph = 0xE3AD;

// Slider positions: quality 10..100 in steps of 5, scale 0.5..2.0 in steps of 0.1.
constexpr int kQualityStep = 5;
// The slider counts whole tenths, so position 13 is a scale of 1.3. Dividing an integer each time
// avoids the drift that repeated adding of 0.1 would bring.
constexpr int kScaleSteps = 10;

// Narrowest the size menu's button gets on a narrow dialog.
constexpr int kSizeButtonMinWidth = 120;

// Space at the sides of the header, the choices and the footer.
constexpr int kSideMargin = 20;

// Below this panel width the format and size choices stack.
constexpr int kChoiceRowWrapWidth = 760;

const QColor kAccent = QColor::fromRgba(theme::kDialogTitle);

// The colour is set through the palette and apart from the font, so the saving text can take a
// larger font later and keep its colour.
QLabel* bodyLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(theme::font(14));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 220));
    label->setPalette(palette);
    return label;
}

// Draws one glyph into a pixmap that stays sharp on scaled screens. The backing store has size *
// dpr pixels while painting uses logical units: 48 at a ratio of 2 gives 96 x 96 pixels, still
// drawn in a 48 x 48 square. The icon font must be loaded before it is asked for, and the fill is
// needed because a new pixmap holds undefined pixels.
QPixmap glyphPixmap(QChar glyph, const QColor& color, int size, qreal dpr)
{
    icons::ensureFontLoaded();
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(icons::font(size));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(glyph));
    return pixmap;
}

// The picture of an orientation tile: a phone outline, upright or on its
// side, with its button as a dot.
ChoiceTile::PicturePainter phonePicture(bool landscape)
{
    // The flag is captured by value because the tile calls the painter long after this function
    // has returned.
    return [landscape](QPainter& painter, const QRectF& box, const QColor& ink) {
        const QSizeF phone = landscape ? QSizeF(40, 24) : QSizeF(24, 40);
        QRectF body(QPointF(0, 0), phone);
        body.moveCenter(box.center());
        painter.setPen(QPen(ink, 2.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(body, 4, 4);
        // The dot sits 5 inside the short edge: in a box centred on (50, 50) a landscape body ends
        // at x = 70 and the dot is at (65, 50).
        const QPointF dot = landscape ? QPointF(body.right() - 5, body.center().y())
                                      : QPointF(body.center().x(), body.bottom() - 5);
        painter.setBrush(ink);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(dot, 1.8, 1.8);
    };
}

ChoiceTile* orientationTile(const QString& label, bool landscape, QWidget* parent)
{
    ChoiceTile::Look look;
    look.pictureSide = 40;
    look.pictureTop = 14;
    look.labelSize = 13.5;
    look.preferredSize = QSize(132, 96);
    return new ChoiceTile(label, phonePicture(landscape), look, parent);
}

// A thin bar in the accent colour; without a range it runs back and forth.
QProgressBar* progressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(style::progressBar());
    return bar;
}

QProgressBar* busyIndicator(QWidget* parent)
{
    QProgressBar* bar = progressBar(parent);
    bar->setRange(0, 0); // no known end: the bar runs back and forth
    return bar;
}

} // namespace

// Sets up the choices for one opening of the dialog. A request for pdf leaves pdf as the single
// format; other text offers png and jpeg. The request is trimmed and lowercased first, so " PDF "
// counts as pdf. The time comes in as an argument, so equal arguments give equal data.
ExportDialogData ExportDialogData::initial(const QString& requestedFormat, qint64 nowMs)
{
    ExportDialogData data;
    const QString requested = requestedFormat.trimmed().toLower();
    data.allowedFormats = requested == QLatin1String("pdf")
                              ? std::vector<ExportFormat>{ExportFormat::pdf}
                              : std::vector<ExportFormat>{ExportFormat::png, ExportFormat::jpeg};
    // The list has at least one entry in both cases. Its first format stands when the loop below
    // finds no match, so an empty request ends up as png.
    data.selectedFormat = data.allowedFormats.front();
    for (const ExportFormat format : data.allowedFormats) {
        // jpeg is matched by the full word and not by its file extension; the other formats are
        // matched by their extension.
        if (requested ==
            (format == ExportFormat::jpeg ? QStringLiteral("jpeg") : export_service::formatExtension(format)))
            data.selectedFormat = format;
    }
    data.fileName = QStringLiteral("chroma_%1").arg(nowMs);
    return data;
}

// Builds the widgets from m_data, connects them and then fills them in. The builders read m_data
// for their starting positions, so it has to be complete before the body runs.
ExportPreviewDialog::ExportPreviewDialog(QWidget* anchor, ExportDialogData data)
    : ModalOverlay(anchor, new RoundedPanel(QColor::fromRgba(theme::kDialogBackground), kRadius,
                                            RoundedPanel::Corners::all)),
      m_data(std::move(data))
{
    // The ways out connected here, the close button and Cancel, and the Escape key all pass
    // through closeUnlessSaving, so a running save holds them back.
    setDismissOnTapOutside(false);
    // A fixed header (close button and title) and a fixed footer ("Cancelar",
    // "Salvar") around the choices, which scroll between them: the buttons
    // that finish the dialog stay in view whatever the window's height.
    auto* outer = new QVBoxLayout(panel());
    outer->setContentsMargins(0, kRadius / 2, 0, kRadius / 2);
    outer->setSpacing(6);

    m_header = new QWidget(panel());
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(kSideMargin - 8, 0, kSideMargin, 0);
    header->setSpacing(6);
    m_close = controls::iconToolButton(icons::Icon::close, Qt::white, 22, 7, text::close, m_header);
    header->addWidget(m_close);
    auto* title =
        controls::label(text::title, theme::kDialogTitleSize, theme::kDialogTitleWeight, kAccent, m_header);
    header->addWidget(title, 1);
    outer->addWidget(m_header);

    m_scroll = new QScrollArea(panel());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the viewport's width the same when the quality and page
    // rows come and go with the format.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(style::transparentScrollArea());
    // The scroll bar keeps clear of the panel's rounded edge.
    m_scroll->setContentsMargins(0, 0, 6, 0);
    keepFocusInView(m_scroll);
    outer->addWidget(m_scroll, 1);

    // setWidget takes ownership of this parentless widget and switches its background fill on, so
    // the fill has to be turned off after that call, not before.
    m_content = new QWidget;
    m_scroll->setWidget(m_content);
    // The scroll area fills its widget by default; the panel's colour and
    // rounded corners must show through.
    m_content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(m_content);
    // The right margin is 6 smaller because the scroll area already leaves 6 free on that side: 14
    // + 6 matches the 20 on the left, apart from the scroll bar.
    layout->setContentsMargins(kSideMargin, 4, kSideMargin - 6, 6);
    layout->setSpacing(10);

    layout->addWidget(buildPreviewPanel());
    layout->addWidget(buildChoiceRow());
    layout->addWidget(buildQualityRow());
    layout->addWidget(buildPageRow());
    layout->addWidget(buildScaleRow());
    layout->addWidget(buildOrientationRow());

    m_fileName = controls::textField(m_data.fileName, text::fileName, 14, m_content);
    auto* nameCaption = controls::fieldCaption(text::fileName, m_fileName, m_content);
    layout->addWidget(nameCaption);
    layout->addWidget(m_fileName);
    // textEdited fires for the user's typing and not for setText. The name is stored as typed,
    // without trimming or checking, so an empty one can reach the code that saves.
    connect(m_fileName, &QLineEdit::textEdited, this, [this](const QString& name) { m_data.fileName = name; });
    layout->addStretch(1);

    m_footer = new QWidget(panel());
    auto* actions = new QHBoxLayout(m_footer);
    actions->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    actions->addStretch(1);
    m_cancel = new QPushButton(text::cancel, m_footer);
    m_cancel->setStyleSheet(dialogTextButtonStyle());
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFont(theme::font(14, QFont::DemiBold));
    m_save = new QPushButton(text::save, m_footer);
    m_save->setStyleSheet(style::primaryButton(18, QStringLiteral("8px 22px")));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setFont(theme::font(14, QFont::DemiBold));
    // Lets Enter press the button while it has the focus, besides Space.
    m_save->setAutoDefault(true);
    actions->addWidget(m_cancel);
    actions->addWidget(m_save);
    outer->addWidget(m_footer);

    // The layer is a child of the panel but in none of its layouts, so that it can cover them. Its
    // geometry is therefore set by hand, in setSaving and in resizeEvent.
    m_savingLayer = buildSavingLayer();

    connect(m_close, &QToolButton::clicked, this, &ExportPreviewDialog::closeUnlessSaving);
    connect(m_cancel, &QPushButton::clicked, this, &ExportPreviewDialog::closeUnlessSaving);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_data.saving)
            Q_EMIT saveRequested();
    });
    // m_retry is made inside buildPreviewPanel, so that builder has to run before this connection.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (!m_data.saving)
            Q_EMIT retryRequested();
    });

    // Both refreshes write to rows, labels and tiles without null checks, so they come after the
    // last builder. A handler that fired during construction would reach widgets that do not exist
    // yet.
    refreshChoices();
    refreshPreview();
}

// Builds the three pages of the preview: 0 while loading, 1 after a failure, 2 with the picture.
// refreshPreview and the height callback below use these numbers, so the order of the addWidget
// calls must not change. The pages are made without a parent because the stack takes ownership of
// them.
QWidget* ExportPreviewDialog::buildPreviewPanel()
{
    m_previewPanel = new QStackedWidget(m_content);

    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    auto* bar = busyIndicator(loading);
    bar->setFixedWidth(180);
    loadingLayout->addWidget(bar, 0, Qt::AlignHCenter);
    auto* generating = bodyLabel(text::generating, loading);
    loadingLayout->addWidget(generating, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);

    auto* failed = new QWidget;
    auto* failedLayout = new QVBoxLayout(failed);
    failedLayout->addStretch(1);
    auto* broken = new QLabel(failed);
    broken->setPixmap(glyphPixmap(QChar(kBrokenImageGlyph), QColor(255, 255, 255, 150), 48, devicePixelRatioF()));
    failedLayout->addWidget(broken, 0, Qt::AlignHCenter);
    failedLayout->addWidget(bodyLabel(text::previewFailed, failed), 0, Qt::AlignHCenter);
    m_retry = new QPushButton(text::retry, failed);
    m_retry->setStyleSheet(dialogTextButtonStyle());
    m_retry->setCursor(Qt::PointingHandCursor);
    failedLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);

    auto* shown = new QWidget;
    auto* shownLayout = new QVBoxLayout(shown);
    shownLayout->setContentsMargins(0, 0, 0, 0);
    // The panel keeps its height for a picture as high as the preview box, and
    // gives up what a picture narrowed by a small dialog no longer needs.
    m_previewImage = new FittedPicture(
        [this](int pictureHeight) {
            // Ignores heights reported while another page is up, which would otherwise undo the
            // loading height. The two constants differ by the room around the picture: a picture
            // of kPreviewMaxHeight gives the full panel height, and one 50 lower makes the panel
            // 50 lower.
            if (m_previewPanel->currentIndex() == 2)
                m_previewPanel->setFixedHeight(
                    std::min(kPreviewPanelHeight, pictureHeight + kPreviewPanelHeight - kPreviewMaxHeight));
        },
        shown);
    shownLayout->addWidget(m_previewImage);

    m_previewPanel->addWidget(loading);
    m_previewPanel->addWidget(failed);
    m_previewPanel->addWidget(shown);
    return m_previewPanel;
}

// Builds the format and size menus. Their entries carry the enum value as item data, so choices
// are read back by value and the order of the entries is free to change. resizeEvent turns the
// direction of m_choiceLayout when the panel is narrow.
QWidget* ExportPreviewDialog::buildChoiceRow()
{
    auto* row = new QWidget(m_content);
    m_choiceLayout = new QBoxLayout(QBoxLayout::LeftToRight, row);
    m_choiceLayout->setContentsMargins(0, 0, 0, 0);
    m_choiceLayout->setSpacing(12);

    auto* formatGroup = new QHBoxLayout;
    formatGroup->setSpacing(8);
    QLabel* formatLabel = bodyLabel(text::format, row);
    formatLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    formatGroup->addWidget(formatLabel);
    m_format = drop_down::create(text::format, row);
    for (const ExportFormat format : m_data.allowedFormats)
        m_format->addItem(formatDisplayName(format), static_cast<int>(format));
    // selectedFormat must be one of allowedFormats: otherwise findData returns -1 and the menu
    // shows no choice.
    m_format->setCurrentIndex(m_format->findData(static_cast<int>(m_data.selectedFormat)));
    formatGroup->addWidget(m_format, 0, Qt::AlignLeft);
    m_choiceLayout->addLayout(formatGroup);

    auto* sizeGroup = new QHBoxLayout;
    sizeGroup->setSpacing(8);
    QLabel* sizeLabel = bodyLabel(text::size, row);
    sizeLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    sizeGroup->addWidget(sizeLabel);
    m_size = drop_down::create(text::size, row);
    m_size->setMaximumWidth(kSizeButtonMaxWidth);
    m_size->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A narrow dialog may shorten it (the text is cut with an ellipsis).
    m_size->setMinimumWidth(kSizeButtonMinWidth);
    // The entries start without text because it depends on the source size, the scale and the
    // orientation; refreshSizeMenu writes it on each refreshChoices.
    for (const ExportSize size : export_service::sizes())
        m_size->addItem(QString(), static_cast<int>(size));
    m_size->setCurrentIndex(m_size->findData(static_cast<int>(m_data.selectedSize)));
    sizeGroup->addWidget(m_size, 1, Qt::AlignLeft);
    m_choiceLayout->addLayout(sizeGroup);
    m_choiceLayout->addStretch(1);

    // activated fires when the user picks an entry, not on setCurrentIndex, so setting up the menu
    // does not call this. Picking the same entry again just repeats the refresh.
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        if (m_data.saving)
            return;
        m_data.selectedFormat = static_cast<ExportFormat>(m_format->itemData(index).toInt());
        refreshChoices();
    });
    connect(m_size, &QComboBox::activated, this, [this](int index) {
        if (m_data.saving)
            return;
        m_data.selectedSize = static_cast<ExportSize>(m_size->itemData(index).toInt());
        refreshChoices();
    });
    return row;
}

// The slider works in units of 5, so its range is 2 to 20 and position 17 means a quality of 85.
// The row is shown for jpeg alone.
QWidget* ExportPreviewDialog::buildQualityRow()
{
    m_qualityRow = new QWidget(m_content);
    auto* layout = new QHBoxLayout(m_qualityRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bodyLabel(text::quality, m_qualityRow));
    m_quality = new JumpSlider(m_qualityRow);
    m_quality->setRange(10 / kQualityStep, 100 / kQualityStep); // 18 steps
    m_quality->setPageStep(1);
    // Set before the signal is connected, so rounding to a step does not write back. A quality of
    // 92 puts the handle at 18, which is 90, while m_data keeps 92 and the label shows 92 until
    // the slider is moved.
    m_quality->setValue(static_cast<int>(std::lround(m_data.jpegQuality / kQualityStep)));
    layout->addWidget(m_quality, 1);
    m_qualityText = bodyLabel(QString(), m_qualityRow);
    m_qualityText->setMinimumWidth(40);
    layout->addWidget(m_qualityText);
    connect(m_quality, &QSlider::valueChanged, this, [this](int value) {
        if (m_data.saving)
            return;
        m_data.jpegQuality = value * kQualityStep;
        refreshChoices();
    });
    return m_qualityRow;
}

// Builds the page choice for pdf; refreshChoices hides the row for the other formats. The page
// does not alter the preview picture, so a change needs refreshChoices but not refreshPreview.
QWidget* ExportPreviewDialog::buildPageRow()
{
    m_pageRow = new QWidget(m_content);
    auto* layout = new QHBoxLayout(m_pageRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* label = bodyLabel(text::page, m_pageRow);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(label);
    m_page = drop_down::create(text::page, m_pageRow);
    for (const PdfPageSize page : export_service::pages())
        m_page->addItem(export_service::pageLabel(page), static_cast<int>(page));
    m_page->setCurrentIndex(m_page->findData(static_cast<int>(m_data.page)));
    layout->addWidget(m_page, 0, Qt::AlignLeft);
    // The printed size of a pixel, so markers can be printed at a known size.
    m_pageScale = bodyLabel(QString(), m_pageRow);
    layout->addWidget(m_pageScale);
    layout->addStretch(1);
    connect(m_page, &QComboBox::activated, this, [this](int index) {
        if (m_data.saving)
            return;
        m_data.page = static_cast<PdfPageSize>(m_page->itemData(index).toInt());
        refreshChoices();
    });
    return m_pageRow;
}

QWidget* ExportPreviewDialog::buildScaleRow()
{
    auto* row = new QWidget(m_content);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bodyLabel(text::scale, row));
    m_scale = new JumpSlider(row);
    m_scale->setRange(5, 20); // 0.5 to 2.0: 15 steps
    m_scale->setPageStep(1);
    // As with the quality, the value is set before connecting. A scale of 1.25 puts the handle at
    // 13, yet m_data holds 1.25 until the user moves it.
    m_scale->setValue(static_cast<int>(std::lround(m_data.exportScale * kScaleSteps)));
    layout->addWidget(m_scale, 1);
    m_scaleText = bodyLabel(QString(), row);
    m_scaleText->setMinimumWidth(52);
    layout->addWidget(m_scaleText);
    connect(m_scale, &QSlider::valueChanged, this, [this](int value) {
        if (m_data.saving)
            return;
        m_data.exportScale = static_cast<double>(value) / kScaleSteps;
        refreshChoices();
    });
    return row;
}

QWidget* ExportPreviewDialog::buildOrientationRow()
{
    auto* row = new QWidget(m_content);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(bodyLabel(text::orientation, row));
    m_portrait = orientationTile(text::portrait, false, row);
    m_landscape = orientationTile(text::landscape, true, row);
    layout->addWidget(m_portrait);
    layout->addWidget(m_landscape);
    layout->addStretch(1);
    // Orientation is the one choice that also changes the picture, hence the extra refreshPreview.
    // Choosing the selected tile again does no harm, since both refreshes start from m_data and
    // not from what is on screen.
    auto choose = [this](bool landscape) {
        if (m_data.saving)
            return;
        m_data.landscape = landscape;
        refreshChoices();
        refreshPreview();
    };
    connect(m_portrait, &QAbstractButton::clicked, this, [choose] { choose(false); });
    connect(m_landscape, &QAbstractButton::clicked, this, [choose] { choose(true); });
    return row;
}

// Builds the cover shown during a save, hidden at first. It belongs to the panel and not to the
// header, content or footer, so it stays enabled when setSaving disables those and its button can
// still be pressed.
QWidget* ExportPreviewDialog::buildSavingLayer()
{
    auto* layer = new BlockingLayer(panel());
    auto* centre = new QVBoxLayout(layer);
    auto* card = new RoundedPanel(QColor(0x26, 0x2B, 0x33), 16, RoundedPanel::Corners::all, layer);
    card->setFixedWidth(kSavingCardWidth);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 18, 18, 18);
    cardLayout->setSpacing(10);
    // It runs back and forth until the save reports how far it got.
    m_saveProgress = busyIndicator(card);
    cardLayout->addWidget(m_saveProgress);
    auto* saving = bodyLabel(text::saving, card);
    saving->setFont(theme::font(15, QFont::DemiBold));
    saving->setAlignment(Qt::AlignHCenter);
    cardLayout->addWidget(saving);
    auto* wait = bodyLabel(text::wait, card);
    wait->setAlignment(Qt::AlignHCenter);
    cardLayout->addWidget(wait);
    // For a save that takes a while: a way out.
    m_cancelSave = new QPushButton(text::cancel, card);
    m_cancelSave->setStyleSheet(dialogTextButtonStyle());
    m_cancelSave->setCursor(Qt::PointingHandCursor);
    m_cancelSave->setFont(theme::font(14, QFont::DemiBold));
    // Stays hidden until setSaveProgress gets its first report, so a save that reports no progress
    // offers no cancel button.
    m_cancelSave->hide();
    cardLayout->addWidget(m_cancelSave, 0, Qt::AlignHCenter);
    // A click only passes the wish on. The layer stays up until setSaving(false) is called, even
    // if the save takes a while to stop.
    connect(m_cancelSave, &QPushButton::clicked, this, [this] {
        if (m_data.saving)
            Q_EMIT cancelSaveRequested();
    });
    centre->addWidget(card, 0, Qt::AlignCenter);
    layer->hide();
    return layer;
}

QString ExportPreviewDialog::formatDisplayName(ExportFormat format)
{
    return format == ExportFormat::pdf ? QStringLiteral("PDF (A4)") : export_service::formatName(format);
}

// sourcePixelSize is empty until a preview has arrived, and is handed on like that; the text for
// an unknown size is left to sizeText.
QString ExportPreviewDialog::sizeEntryText(ExportSize size) const
{
    return export_service::sizeLabel(size) + QStringLiteral(" - ") +
           export_service::sizeText(m_data.sourcePixelSize, size, m_data.exportScale, m_data.landscape);
}

// Makes the picture to show from m_preview, which itself stays unchanged, so switching the
// orientation back and forth loses no quality.
QImage ExportPreviewDialog::shownPreview() const
{
    if (m_preview.isNull())
        return {};
    QImage image = m_preview;
    // The turn comes before the size check because the width and height limits apply to the
    // picture as it is shown. A square preview counts as landscape and is turned for portrait.
    if (m_data.previewIsLandscape != m_data.landscape)
        image = image.transformed(QTransform().rotate(90));
    // Shrinks only; a picture that already fits keeps its size.
    if (image.width() > kPreviewMaxWidth || image.height() > kPreviewMaxHeight)
        image = image.scaled(kPreviewMaxWidth, kPreviewMaxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Takes the outcome of a preview run. No picture and a null picture both count as a failure: the
// source size is dropped as well, so the size texts do not describe a picture that is not there.
// Choices are refreshed too because they depend on that size.
void ExportPreviewDialog::setPreview(std::optional<QImage> picture, std::optional<QSize> sourcePixelSize)
{
    m_preview = picture ? std::move(*picture) : QImage();
    m_data.sourcePixelSize = m_preview.isNull() ? std::nullopt : sourcePixelSize;
    m_data.previewIsLandscape = !m_preview.isNull() && m_preview.width() >= m_preview.height();
    m_data.previewLoading = false;
    refreshChoices();
    refreshPreview();
}

// A picture from an earlier run stays on screen meanwhile, since refreshPreview prefers it to the
// loading page. After a failure there is none, so the loading page appears.
void ExportPreviewDialog::setPreviewLoading()
{
    m_data.previewLoading = true;
    refreshPreview();
}

// Switches the dialog between choosing and saving. It must be called with false when the save
// ends, whether it worked or not, or the dialog can no longer be closed by its buttons or Escape.
void ExportPreviewDialog::setSaving(bool saving)
{
    m_data.saving = saving;
    for (QWidget* part : {m_header, m_content, m_footer})
        part->setEnabled(!saving);
    // The hidden layer may not have the panel's current size yet, so it is fitted before it is
    // shown.
    m_savingLayer->setGeometry(panel()->rect());
    m_savingLayer->setVisible(saving);
    // Clears what the previous save left behind: the bar returns to its endless run and the cancel
    // button waits for a new first report.
    m_saveProgress->setRange(0, 0);
    m_cancelSave->hide();
    if (saving) {
        m_savingLayer->raise();
        // Disabled widgets lose the focus. The dialog takes it so that key presses still arrive at
        // keyPressEvent.
        setFocus(Qt::OtherFocusReason);
    }
}

// Shows how far a save has got. A report that arrives after the save has ended is dropped.
void ExportPreviewDialog::setSaveProgress(int done, int total)
{
    if (!m_data.saving)
        return;
    // A range of 0 to 0 would make the bar run endlessly again, so a total of 0 becomes 1. Counts
    // outside the range are clamped: 7 of 5 shows as 5.
    m_saveProgress->setRange(0, std::max(total, 1));
    m_saveProgress->setValue(std::clamp(done, 0, std::max(total, 1)));
    // The focus moves to the button on the first report alone; later ones leave it where the user
    // has put it.
    if (m_cancelSave->isHidden()) {
        m_cancelSave->show();
        m_cancelSave->setFocus(Qt::OtherFocusReason);
    }
}

// Picks the page from the state: a picture first, then loading, else failure. For the picture, the
// page is switched before the image is set because the height callback acts on page 2 alone, and
// the full height is set first so that a height chosen for an earlier picture does not stay.
void ExportPreviewDialog::refreshPreview()
{
    if (!m_preview.isNull()) {
        m_previewPanel->setCurrentIndex(2);
        m_previewPanel->setFixedHeight(kPreviewPanelHeight);
        m_previewImage->setImage(shownPreview());
    } else if (m_data.previewLoading) {
        m_previewPanel->setCurrentIndex(0);
        m_previewPanel->setFixedHeight(kLoadingPanelHeight);
    } else {
        m_previewPanel->setCurrentIndex(1);
        m_previewPanel->setFixedHeight(kLoadingPanelHeight);
    }
}

// Rewrites the texts in place, which keeps the selected entry. The tooltip repeats the current one
// in full because the button may cut it short.
void ExportPreviewDialog::refreshSizeMenu()
{
    for (int i = 0; i < m_size->count(); ++i)
        m_size->setItemText(i, sizeEntryText(static_cast<ExportSize>(m_size->itemData(i).toInt())));
    m_size->setToolTip(m_size->currentText());
}

// Brings the controls in line with m_data. It leaves slider positions and menu selections alone,
// so it does not set off the handlers that call it. Call it after a change to the format, size,
// scale, orientation, page, quality or source size.
void ExportPreviewDialog::refreshChoices()
{
    refreshSizeMenu();
    m_qualityRow->setVisible(m_data.selectedFormat == ExportFormat::jpeg);
    m_pageRow->setVisible(m_data.selectedFormat == ExportFormat::pdf);
    // Without a source size there is no output size either, and pageScaleText is given the empty
    // value.
    const auto output = m_data.sourcePixelSize
                            ? export_service::outputPixelSize(*m_data.sourcePixelSize, m_data.selectedSize,
                                                              m_data.exportScale, m_data.landscape)
                            : std::nullopt;
    m_pageScale->setText(export_service::pageScaleText(output, m_data.page, m_data.landscape));
    const int quality = static_cast<int>(std::trunc(m_data.jpegQuality));
    m_qualityText->setText(QString::number(quality));
    m_quality->setToolTip(QString::number(quality));
    // In doubles 0.57 * 100 comes out just under 57 and would be cut to 56; the tiny addition
    // prevents that without lifting a real fraction to the next number.
    m_scaleText->setText(QStringLiteral("%1%").arg(static_cast<int>(std::trunc(m_data.exportScale * 100 + 1e-9))));
    m_scale->setToolTip(QString::number(m_data.exportScale, 'f', 2));
    m_portrait->setSelected(!m_data.landscape);
    m_landscape->setSelected(m_data.landscape);
}

void ExportPreviewDialog::closeUnlessSaving()
{
    if (!m_data.saving)
        dismiss();
}

// Takes a fraction of the area for each side, capped at a maximum, and centres the result. Integer
// division puts an odd pixel on the right or bottom: 101 spare pixels become 50 on the left and 51
// on the right.
QRect ExportPreviewDialog::panelRect(const QRect& area) const
{
    const int width = std::min(static_cast<int>(area.width() * kSizeFraction), kMaxWidth);
    const int height = std::min(static_cast<int>(area.height() * kSizeFraction), kMaxHeight);
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width,
                 height);
}

// Escape is accepted even when a save keeps the dialog open, so it does not travel on to a parent
// widget that might act on it. Other keys go to the base class.
void ExportPreviewDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeUnlessSaving();
        event->accept();
        return;
    }
    ModalOverlay::keyPressEvent(event);
}

// relayout comes before the lines that read the panel's size, so that they see the new one. A
// panel 759 wide stacks the two menus, one of 760 sets them side by side. The saving layer is
// fitted here as well, since the window can change size during a save.
void ExportPreviewDialog::resizeEvent(QResizeEvent* event)
{
    ModalOverlay::resizeEvent(event);
    relayout();
    m_choiceLayout->setDirection(panel()->width() < kChoiceRowWrapWidth ? QBoxLayout::TopToBottom
                                                                        : QBoxLayout::LeftToRight);
    m_savingLayer->setGeometry(panel()->rect());
}
