/*
 * Builds the presets bottom sheet and keeps it in step with the preset library. openPresetsMenu()
 * makes the sheet with its fixed footer; rebuild() then swaps the whole scrolling body for a new
 * one from buildBody() and puts scroll positions and keyboard focus back. Requests from dialogs
 * and other parts go through scheduleRebuild(), which joins several into one redraw. Cards know
 * their preset by its index in the library's list, so a body fits just the list it was built from.
 * A preset chosen in the preview waits in m_pendingApply until the sheet has finished.
 */
#include "screens/editor/presets/home_page_presets_menu_part.h"

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "features/presets/preset_helpers.h"
#include "features/presets/preset_menu_filter_helper.h"
#include "features/presets/preset_menu_summary_helper.h"
#include "screens/editor/editor_context.h"
#include "screens/editor/presets/home_page_preset_actions_part.h"
#include "screens/editor/presets/home_page_preset_preview_part.h"
#include "screens/editor/presets/preset_card.h"
#include "screens/editor/presets/preset_carousel.h"
#include "screens/editor/presets/preset_miniature.h"
#include "screens/editor/presets/presets_menu_style.h"
#include "ui/bottom_sheet.h"
#include "ui/clamped_text.h"
#include "ui/dialog_frame.h"
#include "ui/icons.h"
#include "ui/key_button.h"
#include "ui/pill_controls.h"
#include "ui/scheduler.h"
#include "ui/scroll_row.h"
#include "ui/style.h"
#include "ui/tab_stops.h"
#include "ui/theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;
using namespace presets_menu_style;

namespace {

// Texts of the presets menu, its preview and its help.
namespace text {
const QString title = QStringLiteral("Presets");
const QString create = QStringLiteral("Criar Presets");
const QString help = QStringLiteral("O que é?");
const QString templates = QStringLiteral("Templates oficiais");
const QString mine = QStringLiteral("Meus presets");
const QString none = QStringLiteral("Nenhum preset salvo ainda.");
const QString hint = QStringLiteral("Toque em um card para ver a PREVIEW e aplicar.");
const QString close = QStringLiteral("Fechar");
const QString options = QStringLiteral("Opções");
const QString rename = QStringLiteral("Renomear");
const QString remove = QStringLiteral("Excluir");
const QString exportQbr = QStringLiteral("Exportar .qbr");
const QString previousRow = QStringLiteral("Anterior");
const QString nextRow = QStringLiteral("Próximo");
} // namespace text

constexpr int kTemplateCardRadius = 20;
constexpr int kUserCardRadius = 16;
// Room at each end of the user row when it has arrows: a button of 32 and a gap of 4.
constexpr int kRowPaddingWithArrows = 36;
constexpr int kRowPaddingPlain = 4;
constexpr int kUserCardDescriptionLines = 2;
// Room kept above and below what the keyboard focuses in the sheet.
constexpr int kFocusMargin = 8;

} // namespace

HomePagePresetsMenuPart::HomePagePresetsMenuPart(const EditorContext& context, const CanvasSizes& sizes,
                                                 PresetLibrary& library, ExportHandoffs& handoffs,
                                                 HomePagePresetActionsPart& actions,
                                                 HomePagePresetPreviewPart& preview, QObject* parent)
    : QObject(parent), m_context(context), m_sizes(sizes), m_library(library), m_handoffs(handoffs),
      m_actions(actions), m_preview(preview)
{
    // Scheduled, not drawn at once: one action can both emit this signal and run the `done`
    // callback given by a card, and the two then cost a single redraw.
    connect(&m_actions, &HomePagePresetActionsPart::presetsChanged, this, [this] { scheduleRebuild(); });
    connect(&m_preview, &HomePagePresetPreviewPart::backfillFinished, this, [this](bool replaced) {
        if (replaced)
            scheduleRebuild();
    });
}

HomePagePresetsMenuPart::~HomePagePresetsMenuPart() = default;

BottomSheet* HomePagePresetsMenuPart::sheet() const
{
    return m_sheet;
}

PresetCarousel* HomePagePresetsMenuPart::carousel() const
{
    return m_carousel;
}

QScrollArea* HomePagePresetsMenuPart::userRow() const
{
    return m_userRow;
}

// Aims at two cards side by side after 72 is taken off the row. A row of 400 gives 164; a row of
// 1000 would give 464 and is held to 280; a row of 300 would give 114 and is raised to 140.
int HomePagePresetsMenuPart::userCardWidth(double rowWidth)
{
    return int(std::clamp((rowWidth - 72) / 2, 140.0, 280.0));
}

// Counts a gap after each card, the last one included, plus 8. Three cards of 164 take 492 before
// the gaps, so a row of 400 needs arrows; a total exactly equal to the row's width does not.
bool HomePagePresetsMenuPart::userRowNeedsArrows(int count, int cardWidth, double rowWidth)
{
    return count * cardWidth + count * kUserCardSpacing + 8 > rowWidth;
}

// The width follows the canvas's shape at a fixed height. A canvas taller than wide counts as
// square and one wider than 3:1 as 3:1, and the result stays 4 below the card's inner width. It
// can be 0 when that width is 4 or less, so the caller raises it to at least 1.
int HomePagePresetsMenuPart::userMiniatureWidth(double innerWidth, double aspect)
{
    const double a = std::clamp(aspect, 1.0, 3.0);
    return int(std::floor(std::min(std::max(0.0, innerWidth - 4), a * kUserMiniatureHeight)));
}

// The width the sheet's contents have to themselves: the window less both side margins and the
// vertical scroll bar. It stays at 1 or more, so the card sizes worked out from it never start
// from a negative row.
double HomePagePresetsMenuPart::rowWidth() const
{
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(1.0, m_sizes.windowSize().width() - 2 * kContentMargin - scrollBar);
}

BottomSheet* HomePagePresetsMenuPart::openPresetsMenu()
{
    // A second call while the sheet is up returns the same sheet. One that has finished but is not
    // yet destroyed does not count, and a new sheet replaces it.
    if (m_sheet && !m_sheet->isFinished())
        return m_sheet;
    // Drops a choice left from an earlier sheet, which would otherwise be applied when this one
    // closes.
    m_pendingApply.reset();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("presetsMenu"));
    m_bodyLayout = new QVBoxLayout(content);
    m_bodyLayout->setContentsMargins(kContentMargin, 0, kContentMargin, 0);

    BottomSheetOptions options;
    options.topRadius = theme::kSheetRadiusLarge;
    options.maxHeightFraction = kMaxHeightFraction;
    auto* sheet = new BottomSheet(m_context.pageWidget(), content, options);
    // Set before rebuild() is called below, which returns at once without a sheet.
    m_sheet = sheet;
    // The bar is permanently shown because rowWidth() takes its width off; a bar that came and
    // went would leave the cards sized for the wrong row.
    sheet->scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sheet->scrollArea()->setFocusPolicy(Qt::NoFocus);

    connect(sheet, &ModalOverlay::finished, this, [this](const QVariant&) {
        // Taken out and cleared first, so that a choice is used once. A sheet closed without one
        // has nothing pending and applies nothing.
        const std::optional<int> pending = m_pendingApply;
        m_pendingApply.reset();
        if (!pending)
            return;
        // The page may close during the delay, hence the check inside. The index is copied into
        // the lambda, since the member is already empty by then.
        m_context.scheduler().schedule(kApplyDelay, this, [this, index = *pending] {
            if (m_context.isPageOpen())
                m_actions.applyPreset(index);
        });
    });

    // Footer: the hint and "Fechar", below the scrolling content so that
    // they stay in view at any window height.
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("presetsSheetFooter"));
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(kContentMargin, 8, kContentMargin, 16);
    QLabel* hint = label(text::hint, 12.5, QFont::Normal, QColor(255, 255, 255, 150), footer);
    hint->setWordWrap(true);
    footerLayout->addWidget(hint, 1);
    auto* close = new QPushButton(text::close, footer);
    close->setObjectName(QStringLiteral("closePresetsButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(dialogTextButtonStyle());
    close->setFont(theme::font(14, QFont::DemiBold));
    footerLayout->addWidget(close);
    // Must be in place before rebuild(), as buildBody() puts this button at the end of the Tab
    // order.
    m_closeButton = close;
    connect(close, &QPushButton::clicked, sheet, [sheet] { sheet->dismiss(); });
    sheet->setFooter(footer);

    // Lets eventFilter() see the sheet being resized and redraw the cards for a new window width.
    sheet->installEventFilter(this);
    rebuild();
    sheet->open();
    // The keyboard starts on the template shown, else the first user preset.
    const auto cards = templateCards();
    if (m_carousel && !cards.empty())
        focusCard(cards[size_t(std::clamp(m_carousel->currentPage(), 0, int(cards.size()) - 1))]);
    else if (const auto users = userCards(); !users.empty())
        focusCard(users.front());
    return sheet;
}

// While one redraw is waiting, further requests are dropped, since that redraw reads the library
// when it runs and shows their changes as well.
void HomePagePresetsMenuPart::scheduleRebuild()
{
    if (!m_sheet || m_sheet->isFinished() || m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    m_context.scheduler().schedule(0ms, this, [this] {
        // Cleared before the redraw, so that a request raised during it is scheduled and not lost.
        // It is cleared even if the sheet has finished meanwhile and rebuild() does nothing;
        // otherwise the next sheet could never schedule one.
        m_rebuildScheduled = false;
        rebuild();
    });
}

void HomePagePresetsMenuPart::rebuild()
{
    if (!m_sheet || m_sheet->isFinished())
        return;
    // Keep the keyboard on the same control across the redraw (the same
    // preset's card or options, the same chip or button), showing its focus
    // as before.
    QString focusKey;
    // Cards and key buttons say themselves whether their ring is shown. For other widgets it is
    // taken as shown.
    bool focusRing = false;
    int focusRowPosition = -1;
    if (QWidget* focused = QApplication::focusWidget(); focused && m_body && m_body->isAncestorOf(focused)) {
        focusKey = focusStopKey(focused);
        if (auto* card = qobject_cast<PresetCard*>(focused))
            focusRing = card->showsFocusRing();
        else if (auto* button = qobject_cast<KeyButton*>(focused))
            focusRing = button->showsFocusRing();
        else
            focusRing = true;
        // Remembers the place in the row as well as the key, for the case that the card is gone
        // afterwards. The ancestor test makes a focused options button count as its card.
        const auto users = userCards();
        for (size_t i = 0; i < users.size(); ++i)
            if (users[i] == focused || users[i]->isAncestorOf(focused))
                focusRowPosition = int(i);
    }
    // Both positions are read before buildBody(), which points m_userRow at the new row.
    const int sheetScroll = m_sheet->scrollArea()->verticalScrollBar()->value();
    const int rowScroll = m_userRow ? m_userRow->horizontalScrollBar()->value() : 0;

    QWidget* body = buildBody();
    if (m_body) {
        m_bodyLayout->removeWidget(m_body);
        m_body->hide();
        // Deleted later, not here: a click on a chip or a card of this old body can lead straight
        // to rebuild(), and that widget is still in the middle of its signal.
        m_body->deleteLater();
    }
    m_body = body;
    m_bodyLayout->addWidget(body);
    body->show();
    if (m_sheet->isVisible())
        m_sheet->panel()->updateGeometry();
    // A scroll bar holds its value within its range, so a body that has become shorter ends up
    // scrolled to its end.
    m_sheet->scrollArea()->verticalScrollBar()->setValue(sheetScroll);
    if (m_userRow)
        m_userRow->horizontalScrollBar()->setValue(rowScroll);

    // The key is empty when the focus was outside the body, for example on the footer's button or
    // in a dialog, and the focus then stays where it is. The Tab reason brings the ring back, the
    // mouse reason leaves it off.
    if (!focusKey.isEmpty())
        restoreFocus(focusKey, focusRing ? Qt::TabFocusReason : Qt::MouseFocusReason, focusRowPosition);
}

// Looks for the same control in the new body, then for the card at the old place, then takes the
// first stop. A card's key holds its index: after preset 5 is deleted, the card that now has index
// 5 matches first if it is shown, and the place in the row counts when no key does.
void HomePagePresetsMenuPart::restoreFocus(const QString& key, Qt::FocusReason reason, int rowPosition)
{
    auto* body = qobject_cast<TabStopsWidget*>(m_body.data());
    if (!body)
        return;
    QWidget* target = nullptr;
    for (QWidget* stop : body->stops())
        if (stop && focusStopKey(stop) == key)
            target = stop;
    // A card that is gone (deleted, filtered away) hands the focus to the
    // card now at its place in the row; anything else gone to the first control.
    const auto users = userCards();
    // Held to the last card: place 4 in a row that now has four cards gives the card at place 3.
    if (!target && rowPosition >= 0 && !users.empty())
        target = users[size_t(std::min(rowPosition, int(users.size()) - 1))];
    if (!target && !body->stops().empty())
        target = body->stops().front();
    // Cards go through focusCard(), which also turns the carousel or scrolls the row; plain
    // setFocus() would leave a card outside the visible part.
    if (auto* card = qobject_cast<PresetCard*>(target))
        focusCard(card, reason);
    else if (target)
        target->setFocus(reason);
}

// Names a control so that it can be found again after a redraw. The options button on the card of
// preset 4 gives "userCard:4:presetOptionsButton", the card itself "userCard:4:", and a chip
// "folderChip:Dia 1".
QString HomePagePresetsMenuPart::focusStopKey(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* card = qobject_cast<PresetCard*>(w))
            return QStringLiteral("%1:%2:%3")
                .arg(card->objectName())
                .arg(card->presetIndex())
                .arg(w == widget ? QString() : widget->objectName());
    QString key = widget->objectName();
    // The chips share one object name, so the button's text is what tells them apart.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        key += QLatin1Char(':') + button->text();
    return key;
}

QWidget* HomePagePresetsMenuPart::buildBody()
{
    const std::vector<PresetItem>& presets = m_library.presets();
    // The list may have become shorter since the index was set. Index 7 in a list of five becomes
    // 4, and in an empty list there is no current preset.
    if (m_library.currentIndex() && *m_library.currentIndex() >= int(presets.size()))
        m_library.setCurrentIndex(presets.empty() ? std::nullopt : std::optional<int>(int(presets.size()) - 1));
    // The result holds positions in the library's full list, not in the filtered one, so a card's
    // index can be passed as it is to the preview and to the actions.
    const preset_menu_filter::PresetMenuFilterData data =
        preset_menu_filter::buildSortedMenuData(presets, m_library.selectedFolder());
    // The filter has fallen back to all folders although another was stored, so the stored choice
    // is cleared and library and chips agree again.
    if (data.selectedFolder == preset_menu_filter::kAllFolders && m_library.selectedFolder() &&
        *m_library.selectedFolder() != preset_menu_filter::kAllFolders)
        m_library.setSelectedFolder(std::nullopt);

    const double width = rowWidth();
    // Kept for eventFilter(), which skips a resize that leaves the window's width as it was.
    m_builtForWidth = int(m_sizes.windowSize().width());
    auto* body = new TabStopsWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // Header.
    auto* header = new QHBoxLayout;
    header->addWidget(label(text::title, 20, QFont::Bold, Qt::white, body), 1);
    auto* create = new PillButton(icons::Icon::folder, text::create, body);
    create->setObjectName(QStringLiteral("createPresetButton"));
    header->addWidget(create);
    auto* help = new PillButton(icons::Icon::help, QString(), body);
    help->setObjectName(QStringLiteral("presetsHelpButton"));
    help->setToolTip(text::help);
    help->setAccessibleName(text::help);
    header->addWidget(help);
    layout->addLayout(header);
    connect(create, &QAbstractButton::clicked, this,
            [this] { m_actions.createPreset([this] { scheduleRebuild(); }); });
    connect(help, &QAbstractButton::clicked, this, [this] { openHelp(); });
    // Tab goes through the sheet in the order of its layout.
    std::vector<QWidget*> tabOrder{create, help};

    // Templates.
    m_carousel = nullptr;
    if (!data.templateIndexes.empty()) {
        layout->addWidget(label(text::templates, 14, QFont::DemiBold, QColor(255, 255, 255, 200), body));
        auto* carousel = new PresetCarousel(body);
        carousel->setObjectName(QStringLiteral("templateCarousel"));
        carousel->setFixedHeight(kCarouselHeight);
        const int cardWidth = int(width * PresetCarousel::kViewportFraction) - PresetCarousel::kPageGap;
        for (int index : data.templateIndexes)
            carousel->addPage(buildTemplateCard(index, cardWidth, carousel));
        // m_templatePage outlives the body, so a redraw comes back to the template shown before.
        // It is clamped because there may be fewer templates now: page 6 with four templates
        // becomes 3.
        m_templatePage = std::clamp(m_templatePage, 0, carousel->count() - 1);
        carousel->setCurrentPage(m_templatePage, false);
        connect(carousel, &PresetCarousel::pageChanged, this, [this](int page) { m_templatePage = page; });
        layout->addWidget(carousel);
        m_carousel = carousel;
        tabOrder.push_back(carousel->previousButton());
        for (int i = 0; i < carousel->count(); ++i)
            tabOrder.push_back(carousel->page(i));
        tabOrder.push_back(carousel->nextButton());
    }

    // Folder chips.
    if (!data.folders.isEmpty()) {
        auto* chipRow = new ScrollRow(body);
        chipRow->setObjectName(QStringLiteral("folderChips"));
        chipRow->setFixedHeight(kChipRowHeight);
        chipRow->setStyleSheet(style::transparentBackground());
        auto* chips = new QWidget;
        auto* chipLayout = new QHBoxLayout(chips);
        chipLayout->setContentsMargins(0, 0, 0, 0);
        chipLayout->setSpacing(4);
        // The chip for all folders comes first and is stored as no selection, not under its label,
        // when it is clicked.
        QStringList labels{preset_menu_filter::kAllFolders};
        labels << data.folders;
        for (const QString& folder : labels) {
            auto* chip = new Chip(folder, chips);
            chip->setObjectName(QStringLiteral("folderChip"));
            chip->setChecked(folder == data.selectedFolder);
            chipLayout->addWidget(chip, 0, Qt::AlignVCenter);
            tabOrder.push_back(chip);
            connect(chip, &QAbstractButton::clicked, this, [this, folder] {
                selectFolder(folder == preset_menu_filter::kAllFolders ? std::nullopt
                                                                       : std::optional<QString>(folder));
            });
        }
        chipLayout->addStretch(1);
        chipRow->setRow(chips);
        layout->addWidget(chipRow);
    }

    // User presets.
    layout->addWidget(label(text::mine, 14, QFont::DemiBold, QColor(255, 255, 255, 200), body));
    m_userRow = nullptr;
    auto* area = new QWidget(body);
    area->setObjectName(QStringLiteral("userPresetArea"));
    // The height is the same with and without cards, so switching to an empty folder does not move
    // the rest of the sheet.
    area->setFixedHeight(kUserAreaHeight);
    auto* areaLayout = new QHBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    if (data.userIndexes.empty()) {
        QLabel* none = label(text::none, 14, QFont::Normal, QColor(255, 255, 255, 170), area);
        none->setObjectName(QStringLiteral("noPresetsLabel"));
        none->setAlignment(Qt::AlignCenter);
        areaLayout->addWidget(none);
    } else {
        const int cardWidth = userCardWidth(width);
        const int count = int(data.userIndexes.size());
        const bool arrows = userRowNeedsArrows(count, cardWidth, width);
        const int padding = arrows ? kRowPaddingWithArrows : kRowPaddingPlain;
        auto* scroll = new ScrollRow(area);
        scroll->setObjectName(QStringLiteral("userPresetRow"));
        scroll->setStyleSheet(style::transparentBackground());
        scroll->setWheelStep(cardWidth + kUserCardSpacing);
        scroll->setVisibleMargin(kUserCardSpacing);
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, (kUserAreaHeight - kUserCardHeight) / 2, 0, 0);
        rowLayout->setSpacing(kUserCardSpacing);
        // The cards' stops are collected apart, because the back arrow made further down has to
        // come before them in the Tab order.
        std::vector<QWidget*> rowOrder;
        for (int index : data.userIndexes) {
            QWidget* card = buildUserCard(index, cardWidth, row);
            rowLayout->addWidget(card, 0, Qt::AlignTop);
            rowOrder.push_back(card);
            if (auto* options = card->findChild<OptionsButton*>())
                rowOrder.push_back(options);
        }
        rowLayout->addStretch(1);
        scroll->setRow(row);

        // With arrows this adds nothing, as the button of 32 and the gap of 4 already fill the 36
        // of the padding.
        areaLayout->addSpacing(arrows ? 0 : padding);
        QToolButton* back = nullptr;
        QToolButton* forth = nullptr;
        if (arrows) {
            back = new QToolButton(area);
            back->setObjectName(QStringLiteral("userRowPrevious"));
            forth = new QToolButton(area);
            forth->setObjectName(QStringLiteral("userRowNext"));
            for (auto [button, glyph, tip] : {std::tuple{back, QChar(0x2039), text::previousRow},
                                              std::tuple{forth, QChar(0x203A), text::nextRow}}) {
                button->setText(glyph);
                button->setFont(theme::font(20, QFont::Bold));
                button->setToolTip(tip);
                button->setAccessibleName(tip);
                button->setFixedSize(kRowPaddingWithArrows - 4, kRowPaddingWithArrows - 4);
                button->setFocusPolicy(Qt::StrongFocus);
                button->setCursor(Qt::PointingHandCursor);
                button->setStyleSheet(roundButtonStyle());
            }
            areaLayout->addWidget(back, 0, Qt::AlignVCenter);
            areaLayout->addSpacing(4);
            tabOrder.push_back(back);
        }
        tabOrder.insert(tabOrder.end(), rowOrder.begin(), rowOrder.end());
        areaLayout->addWidget(scroll, 1);
        if (arrows) {
            areaLayout->addSpacing(4);
            areaLayout->addWidget(forth, 0, Qt::AlignVCenter);
            tabOrder.push_back(forth);
            const auto scrollBy = [this, scroll](int delta) {
                QScrollBar* bar = scroll->horizontalScrollBar();
                auto* animation = new QPropertyAnimation(bar, "value", scroll);
                animation->setDuration(int(kUserRowAnimation.count()));
                animation->setEasingCurve(QEasingCurve::OutCubic);
                animation->setStartValue(bar->value());
                // The end is clamped beforehand so that the easing runs to the row's real edge.
                // From 30 in a range of 0 to 500, a step of -200 ends at 0 and does not spend most
                // of its time beyond it.
                animation->setEndValue(std::clamp(bar->value() + delta, bar->minimum(), bar->maximum()));
                animation->start(QAbstractAnimation::DeleteWhenStopped);
            };
            // The row is the receiver, so these connections end with it and the lambda cannot
            // reach a deleted scroll area. The animation is its child for the same reason.
            connect(back, &QToolButton::clicked, scroll, [scrollBy] { scrollBy(-kUserRowScrollStep); });
            connect(forth, &QToolButton::clicked, scroll, [scrollBy] { scrollBy(kUserRowScrollStep); });
        } else {
            areaLayout->addSpacing(padding);
        }
        m_userRow = scroll;
    }
    layout->addWidget(area);

    QPushButton* close = m_closeButton;
    tabOrder.push_back(close);
    for (size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    body->setStops(std::vector<QPointer<QWidget>>(tabOrder.begin(), tabOrder.end()));
    // Whatever takes the keyboard focus is scrolled into view (eventFilter).
    for (QWidget* focusable : tabOrder)
        focusable->installEventFilter(this);
    QPointer<BottomSheet> sheet = m_sheet;
    // The close button lives in the sheet's footer, outside this body: Tab
    // pressed on it goes round the same stops.
    new TabRing(std::vector<QPointer<QWidget>>(tabOrder.begin(), tabOrder.end()), body);
    // Returned without a parent; rebuild() adds it to the sheet's layout, which takes it over.
    return body;
}

// `index` must lie inside the library's list, as the lookup is not checked; buildBody() passes
// indexes it has just got from the filter.
QWidget* HomePagePresetsMenuPart::buildTemplateCard(int index, int width, QWidget* parent)
{
    const PresetItem& preset = m_library.presets()[size_t(index)];
    auto* card = new PresetCard(index, m_library.currentIndex() == index, kTemplateCardRadius, parent);
    card->setObjectName(QStringLiteral("templateCard"));
    card->setAccessibleName(preset.name);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    PresetMiniatureView* miniature = m_preview.buildPresetThumbnail(
        preset, QSize(std::max(1, width - 20), kTemplateMiniatureHeight), 7, 22, card);
    // buildPresetThumbnail() fixes both sides. The width is freed again so that the picture
    // follows the page's width, while its height stays fixed.
    miniature->setMinimumWidth(1);
    miniature->setMaximumWidth(QWIDGETSIZE_MAX);
    miniature->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(miniature);
    auto* nameRow = new QHBoxLayout;
    QLabel* badge = officialBadge(card);
    // What is left for the name: in a card of 300 with a badge of 60, that is 300 - 24 - 60 - 8 =
    // 208.
    nameRow->addWidget(
        elidedLabel(preset.name, 14, QFont::Bold, Qt::white, width - 24 - badge->sizeHint().width() - 8, card), 1);
    nameRow->addWidget(badge);
    layout->addLayout(nameRow);
    layout->addWidget(
        label(preset_menu_summary::templateCardLine(preset), 12, QFont::Normal, QColor(255, 255, 255, 170), card));
    layout->addStretch(1);
    connect(card, &PresetCard::activated, this, [this](int i) { openPreview(i); });
    connect(card, &PresetCard::moveRequested, this, [this, card](int dx, int dy) { moveFocus(card, dx, dy); });
    return card;
}

// As with the template card, `index` must be valid for the current list. The signal handlers and
// menu entries keep this index, so the card has to be replaced once the list changes.
QWidget* HomePagePresetsMenuPart::buildUserCard(int index, int width, QWidget* parent)
{
    const PresetItem& preset = m_library.presets()[size_t(index)];
    auto* card = new PresetCard(index, m_library.currentIndex() == index, kUserCardRadius, parent);
    card->setObjectName(QStringLiteral("userCard"));
    card->setAccessibleName(preset.name);
    card->setFixedSize(width, kUserCardHeight);
    auto* layout = new QVBoxLayout(card);
    constexpr int margin = 8;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(4);

    // Widths of 140 to 280 from userCardWidth() leave 124 to 264 inside. A card too narrow for its
    // margins would use its whole width, which keeps the value positive.
    const int inner = width - 2 * margin > 0 ? width - 2 * margin : width;
    const QSizeF window = m_sizes.windowSize();
    const double aspect = preset_helpers::getPresetCanvasAspect(preset, window.width(), window.height());
    PresetMiniatureView* miniature = m_preview.buildPresetThumbnail(
        preset, QSize(std::max(1, userMiniatureWidth(inner, aspect)), kUserMiniatureHeight), 5, 18, card);
    layout->addWidget(miniature, 0, Qt::AlignHCenter);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(2);
    auto* options = new OptionsButton(text::options, card);
    options->setObjectName(QStringLiteral("presetOptionsButton"));
    PopupMenu* menu = options->menu();
    menu->setObjectName(QStringLiteral("presetOptionsMenu"));
    QAction* rename = menu->addAction(text::rename);
    QAction* remove = menu->addAction(text::remove);
    QAction* exportFile = menu->addAction(text::exportQbr);
    // The options button's own width and 4 more come off, so a long name is shortened and does not
    // push the button out of the card.
    nameRow->addWidget(
        elidedLabel(preset.name, 13.5, QFont::DemiBold, Qt::white, inner - options->sizeHint().width() - 4, card),
        1);
    nameRow->addWidget(options);
    layout->addLayout(nameRow);

    const QString description = preset.description.value_or(QString()).trimmed();
    if (!description.isEmpty()) {
        ClampedText* about = clampedText(description, kUserCardDescriptionLines, 11.5, QFont::Light,
                                         QColor(255, 255, 255, 170), card);
        about->setObjectName(QStringLiteral("presetDescription"));
        about->setToolTip(description);
        layout->addWidget(about);
    }
    layout->addWidget(
        label(preset_menu_summary::shapeCountText(preset), 11.5, QFont::Normal, QColor(255, 255, 255, 150), card));
    layout->addStretch(1);

    // Given as `done` to rename and delete, so the sheet is redrawn once their dialog has closed.
    // Export leaves the list alone and needs no redraw.
    const auto redraw = [this] { scheduleRebuild(); };
    connect(rename, &QAction::triggered, this, [this, index, redraw] { m_actions.renamePreset(index, redraw); });
    connect(remove, &QAction::triggered, this, [this, index, redraw] { m_actions.deletePreset(index, redraw); });
    connect(exportFile, &QAction::triggered, this, [this, index] { exportPreset(index); });
    connect(card, &PresetCard::activated, this, [this](int i) { openPreview(i); });
    connect(card, &PresetCard::deleteRequested, this,
            [this, redraw](int i) { m_actions.deletePreset(i, redraw); });
    connect(card, &PresetCard::moveRequested, this, [this, card](int dx, int dy) { moveFocus(card, dx, dy); });
    return card;
}

// Watches the sheet's size and the focus of the body's controls. It passes the events on and
// swallows none, so the widgets still handle them.
bool HomePagePresetsMenuPart::eventFilter(QObject* watched, QEvent* event)
{
    // The event type first: while the sheet is being destroyed (when it is no
    // longer a BottomSheet) reading m_sheet would be an invalid downcast.
    if (event->type() == QEvent::Resize && watched == m_sheet &&
        int(m_sizes.windowSize().width()) != m_builtForWidth)
        scheduleRebuild();
    // Focus gained by a mouse click is left out, as scrolling then would shift the control under
    // the pointer. The footer's button is watched too, but it lies outside m_body and needs no
    // scrolling.
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason &&
        m_sheet && m_body && watched->isWidgetType() && m_body->isAncestorOf(static_cast<QWidget*>(watched)))
        m_sheet->scrollArea()->ensureWidgetVisible(static_cast<QWidget*>(watched), 0, kFocusMargin);
    return QObject::eventFilter(watched, event);
}

// No folder means all folders. The redraw is immediate, though the call comes from a chip of the
// body being replaced; rebuild() delays that body's deletion and puts the focus on the new chip of
// the same name.
void HomePagePresetsMenuPart::selectFolder(std::optional<QString> folder)
{
    m_library.setSelectedFolder(std::move(folder));
    rebuild();
}

// Keeps the order of the pages, so that a card's place here serves as its page number in
// focusCard().
std::vector<PresetCard*> HomePagePresetsMenuPart::templateCards() const
{
    std::vector<PresetCard*> cards;
    if (m_carousel)
        for (int i = 0; i < m_carousel->count(); ++i)
            if (auto* card = qobject_cast<PresetCard*>(m_carousel->page(i)))
                cards.push_back(card);
    return cards;
}

std::vector<PresetCard*> HomePagePresetsMenuPart::userCards() const
{
    std::vector<PresetCard*> cards;
    if (m_userRow && m_userRow->widget())
        for (auto* card : m_userRow->widget()->findChildren<PresetCard*>(Qt::FindDirectChildrenOnly))
            cards.push_back(card);
    // Sorted by position on screen, since moveFocus() and restoreFocus() take a card's place in
    // this list as its place in the row.
    std::sort(cards.begin(), cards.end(), [](PresetCard* a, PresetCard* b) { return a->x() < b->x(); });
    return cards;
}

void HomePagePresetsMenuPart::focusCard(PresetCard* card, Qt::FocusReason reason)
{
    if (!card)
        return;
    card->setFocus(reason);
    // A card can be out of view in two ways: sideways in the carousel or the user row, handled
    // here, and up or down in the sheet, handled at the end.
    if (m_carousel && m_carousel->isAncestorOf(card)) {
        const auto cards = templateCards();
        const auto it = std::find(cards.begin(), cards.end(), card);
        if (it != cards.end())
            m_carousel->setCurrentPage(int(it - cards.begin()));
    } else if (m_userRow) {
        m_userRow->ensureWidgetVisible(card, kUserCardSpacing, 0);
    }
    if (m_sheet)
        m_sheet->scrollArea()->ensureWidgetVisible(card, 0, kFocusMargin);
}

// Arrow movement between cards. A sideways step stays in its row and stops at the ends: from the
// last of five cards, +1 is clamped to the same card and nothing happens.
void HomePagePresetsMenuPart::moveFocus(PresetCard* from, int dx, int dy)
{
    const auto templates = templateCards();
    const auto users = userCards();
    const bool inCarousel = std::find(templates.begin(), templates.end(), from) != templates.end();
    const auto& row = inCarousel ? templates : users;
    const auto at = std::find(row.begin(), row.end(), from);
    if (at == row.end())
        return;
    if (dx != 0) {
        const int next = std::clamp(int(at - row.begin()) + dx, 0, int(row.size()) - 1);
        if (row[size_t(next)] != from)
            focusCard(row[size_t(next)], Qt::TabFocusReason);
        // Leaves even if the focus did not move, so a sideways request never goes on to change
        // rows.
        return;
    }
    // Down from a template goes to the first user card, and up from a user card to the template
    // now shown, not the first one. Without a card in the other row the focus stays.
    if (dy > 0 && inCarousel && !users.empty())
        focusCard(users.front(), Qt::TabFocusReason);
    else if (dy < 0 && !inCarousel && !templates.empty() && m_carousel)
        focusCard(templates[size_t(std::clamp(m_carousel->currentPage(), 0, int(templates.size()) - 1))],
                  Qt::TabFocusReason);
}
