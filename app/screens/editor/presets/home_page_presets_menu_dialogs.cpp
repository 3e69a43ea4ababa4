// The presets menu's dialogs: a preset's preview (from which it is applied),
// the help, and the export of a user preset as a project file.
#include "screens/editor/presets/home_page_presets_menu_part.h"

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "features/presets/preset_menu_summary_helper.h"
#include "features/presets/preset_qbr_export.h"
#include "screens/editor/editor_context.h"
#include "screens/editor/presets/home_page_preset_actions_part.h"
#include "screens/editor/presets/home_page_preset_preview_part.h"
#include "screens/editor/presets/preset_miniature.h"
#include "screens/editor/presets/presets_menu_style.h"
#include "services/whole_file_writer.h"
#include "ui/bottom_sheet.h"
#include "ui/clamped_text.h"
#include "ui/dialog_frame.h"
#include "ui/style.h"
#include "ui/tab_stops.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

using namespace presets_menu_style;

namespace {

namespace text {
const QString close = QStringLiteral("Fechar");
const QString apply = QStringLiteral("Aplicar");
const QString helpTitle = QStringLiteral("Para que serve Presets?");
const QString helpBody = QStringLiteral("Salve suas modificações por dia ou por cena.\n\n"
                                        "Depois, leve seus presets para outros projetos pela exportação em JSON.");
const QString understood = QStringLiteral("Entendi");
const QString exportFailed = QStringLiteral("Erro ao exportar .qbr: ");
const QString saveCancelled = QStringLiteral("Salvamento cancelado");
} // namespace text

constexpr int kPreviewDescriptionLines = 3;

} // namespace

// Sizes the preview from the window. A window of 1000 by 700 gives a width of 460 (976 capped), a
// content height of 504 (0.72 of 700) and a miniature of 211 (0.42 of 504, cut to whole pixels). A
// window of 300 by 200 gives 280, 144 and 150, where the lower limits hold for the width and the
// miniature.
HomePagePresetsMenuPart::PreviewMetrics HomePagePresetsMenuPart::previewMetrics(QSizeF window)
{
    const double width = std::clamp(window.width() - 24, 280.0, 460.0);
    const double content = std::min(0.72 * window.height(), std::max(260.0, window.height() - 24));
    const double miniature = std::clamp(0.42 * content, 150.0, 240.0);
    return {int(width), int(content), int(miniature)};
}

// Needs a running sheet, because applying works by closing it. The previewed preset becomes the
// current one at once, even if the user then closes the preview without applying, and the rebuild
// marks its card in the sheet behind the dialog.
DialogFrame* HomePagePresetsMenuPart::openPreview(int index)
{
    const std::vector<PresetItem>& presets = m_library.presets();
    if (!m_sheet || m_sheet->isFinished() || index < 0 || index >= int(presets.size()))
        return nullptr;
    // A copy, so that the dialog's contents do not hang on the list staying unchanged through
    // rebuild().
    const PresetItem preset = presets[size_t(index)];
    m_library.setCurrentIndex(index);
    rebuild();

    const PreviewMetrics metrics = previewMetrics(m_sizes.windowSize());
    DialogOptions options;
    options.background = QColor::fromRgba(theme::kDialogBackground);
    options.widthFraction = 1.0;
    options.maxWidth = metrics.width;
    auto* dialog = new DialogFrame(m_context.pageWidget(), options);
    dialog->setObjectName(QStringLiteral("presetPreviewDialog"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const int innerWidth = metrics.width - 2 * DialogFrame::kPadding;
    auto* titleRow = new QHBoxLayout;
    int badgeWidth = 0;
    QLabel* badge = nullptr;
    if (preset.isTemplate) {
        badge = officialBadge(content);
        // The badge's width and a gap of 8 come off the name's room, so a long name is shortened
        // before it reaches the badge.
        badgeWidth = badge->sizeHint().width() + 8;
    }
    QLabel* name = elidedLabel(preset.name, 17, QFont::Bold, Qt::white, innerWidth - badgeWidth, content);
    name->setObjectName(QStringLiteral("previewName"));
    titleRow->addWidget(name, 1);
    if (badge)
        titleRow->addWidget(badge);
    column->addLayout(titleRow);

    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(style::transparentBackground());
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(10);
    innerLayout->addWidget(
        m_preview.buildPresetThumbnail(preset, QSize(innerWidth, metrics.miniatureHeight), 6, 18, inner), 0,
        Qt::AlignHCenter);
    // An absent description and one of blanks alone both end up empty here and get no widget.
    const QString description = preset.description.value_or(QString()).trimmed();
    if (!description.isEmpty()) {
        ClampedText* about = clampedText(description, kPreviewDescriptionLines, 13, QFont::Normal,
                                         QColor(255, 255, 255, 190), inner);
        about->setObjectName(QStringLiteral("previewDescription"));
        about->setAlignment(Qt::AlignHCenter);
        about->setToolTip(description);
        innerLayout->addWidget(about);
    }
    for (const preset_menu_summary::SummaryLine& line : preset_menu_summary::buildPresetSummary(preset)) {
        auto* row = new QHBoxLayout;
        QLabel* key = label(line.label, 13, QFont::Normal, QColor(255, 255, 255, 170), inner);
        QLabel* value = label(line.value, 13, QFont::DemiBold, Qt::white, inner);
        value->setObjectName(QStringLiteral("summary:") + line.label);
        row->addWidget(key, 1);
        row->addWidget(value);
        innerLayout->addLayout(row);
    }
    scroll->setWidget(inner);
    scroll->setMaximumHeight(metrics.contentHeight);
    // The area is as tall as its contents until the limit is reached: with a limit of 504,
    // contents of 300 ask for 300, while contents of 700 get 504 and scroll.
    scroll->setMinimumHeight(std::min(metrics.contentHeight, inner->sizeHint().height()));
    column->addWidget(scroll, 1);
    dialog->setContent(content);

    QPushButton* close = dialog->addAction(text::close, QVariant(false));
    // A QPushButton answers Enter with a click when it is auto-default or default; without this
    // the focused "Fechar" would answer Space alone.
    close->setAutoDefault(true);
    QPushButton* apply = dialog->addAction(text::apply, QVariant(true));
    apply->setObjectName(QStringLiteral("applyPresetButton"));
    apply->setAutoDefault(true);
    apply->setDefault(true);
    // Guarded, since the sheet may be destroyed while the dialog is still open; the handler then
    // does nothing.
    QPointer<BottomSheet> sheet = m_sheet;
    // Just the `true` of "Aplicar" goes on. The `false` of "Fechar" and an answer that is no bool,
    // such as an empty one, leave sheet and canvas as they are.
    connect(dialog, &ModalOverlay::finished, this, [this, sheet, index](const QVariant& answer) {
        if (answer.typeId() != QMetaType::Bool || !answer.toBool() || !sheet || sheet->isFinished())
            return;
        // Stored before dismiss(), because the sheet's finished handler in openPresetsMenu() reads
        // it and schedules the apply. In the other order the handler could find no index and drop
        // the choice.
        m_pendingApply = index;
        sheet->dismiss();
    });
    new TabRing({close, apply}, dialog);
    dialog->open();
    apply->setFocus(Qt::PopupFocusReason);
    return dialog;
}

DialogFrame* HomePagePresetsMenuPart::openHelp()
{
    auto* dialog = new DialogFrame(m_context.pageWidget());
    dialog->setObjectName(QStringLiteral("presetsHelpDialog"));
    dialog->setTitle(text::helpTitle);
    dialog->setMessage(text::helpBody);
    QPushButton* ok = dialog->addAction(text::understood, QVariant(true));
    ok->setAutoDefault(true);
    dialog->open();
    ok->setFocus(Qt::PopupFocusReason);
    return dialog;
}

// Runs in four stages: build the bytes, ask for a path, write the file, offer to share it.
// Failures and a cancelled dialog show a notice and return false; an index outside the list
// returns false silently.
bool HomePagePresetsMenuPart::exportPreset(int index)
{
    const std::vector<PresetItem>& presets = m_library.presets();
    if (index < 0 || index >= int(presets.size()))
        return false;
    const PresetItem preset = presets[size_t(index)];
    // Built before the path is asked for, so a preset that cannot be turned into a document fails
    // before the user has picked a file.
    const Result<QByteArray> bytes =
        preset_qbr_export::presetQbrDocument(preset, m_sizes.editingCanvasSize(), QDateTime::currentDateTime());
    if (!bytes) {
        m_context.showNotice(text::exportFailed + bytes.error());
        return false;
    }
    const SavePathChoice choice = pickUserSavePath(
        m_context.pageWidget(), preset_qbr_export::suggestedFileName(preset), QStringLiteral("qbr"), m_saveDialog);
    if (!choice) {
        m_context.showNotice(text::exportFailed + choice.error());
        return false;
    }
    const std::optional<QString> path = choice.value();
    // A dialog closed without a path is no error: it gets its own short notice. A path of blanks
    // counts as cancelled too, so nothing is written under such a name.
    if (!path || path->trimmed().isEmpty()) {
        m_context.showNotice(text::saveCancelled, NoticeDuration::twoSeconds);
        return false;
    }
    const Result<qint64> written = writeWholeFile(*path, *bytes);
    if (!written) {
        m_context.showNotice(text::exportFailed + written.error());
        return false;
    }
    SaveShareContext context;
    context.anchor = m_context.pageWidget();
    // The callbacks hold `this` and no local variable, so they can run after this method has
    // returned for as long as the part lives.
    context.isPageOpen = [this] { return m_context.isPageOpen(); };
    context.showNotice = [this](const QString& notice, NoticeDuration duration) {
        m_context.showNotice(notice, duration);
    };
    context.share = [this](const QString& file, const QString&, ShareService::Done reported) {
        // `reported` is handed on with the file, so the outcome of the share goes back to the code
        // that asked for it.
        m_handoffs.shareFile(file, std::move(reported));
    };
    saveThenOptionalShare(context, *path, QString());
    // True says that the file was written, whatever the user then does about sharing it.
    return true;
}
