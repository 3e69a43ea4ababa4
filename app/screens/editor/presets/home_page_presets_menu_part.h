#pragma once

#include "screens/editor/editor_context.h"

#include "dialogs/save_then_optional_share.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSizeF>
#include <chrono>
#include <optional>
#include <vector>

class BottomSheet;
class DialogFrame;
class HomePagePresetActionsPart;
class HomePagePresetPreviewPart;
class PresetCard;
class PresetLibrary;
class PresetCarousel;
class QVBoxLayout;
class QWidget;

// The presets menu: a sheet with the official templates in a carousel, the
// user's presets in a row filtered by folder chips, "Criar Presets", help,
// per-card options (Renomear, Excluir, Exportar .qbr) and the preview dialog
// from which a preset is applied once the sheet has closed. It is redrawn
// from the live preset list after every change.
//
// Keyboard: Tab follows the layout (header, carousel, folder chips, user row
// with each card's options, "Fechar"); Left/Right move through the carousel or
// the user row, Home/End to its ends, Up/Down between them, Enter opens the
// preview, Delete asks to delete a user preset, Escape closes. What takes the
// focus is scrolled into view, and shows it. The rows also scroll by wheel,
// Shift+wheel and drag.
class HomePagePresetsMenuPart : public QObject {
    Q_OBJECT
public:
    static constexpr double kMaxHeightFraction = 0.85;
    static constexpr int kCarouselHeight = 348;
    static constexpr int kTemplateMiniatureHeight = 258;
    static constexpr int kChipRowHeight = 38;
    static constexpr int kUserAreaHeight = 228;
    static constexpr int kUserCardHeight = 204;
    static constexpr int kUserCardSpacing = 12;
    static constexpr int kUserMiniatureHeight = 102;
    static constexpr int kUserRowScrollStep = 260;
    static constexpr std::chrono::milliseconds kUserRowAnimation{180};
    // Applying waits this long after the sheet has closed.
    static constexpr std::chrono::milliseconds kApplyDelay{260};
    static constexpr int kContentMargin = 20;

    // The part acts through `context` and `actions` and draws with `preview`; all
    // must outlive it.
    HomePagePresetsMenuPart(const EditorContext& context, const CanvasSizes& sizes, PresetLibrary& library,
                            ExportHandoffs& handoffs, HomePagePresetActionsPart& actions,
                            HomePagePresetPreviewPart& preview, QObject* parent = nullptr);
    ~HomePagePresetsMenuPart() override;

    // Opens the sheet (or returns the one open). The carousel opens at the
    // page last shown, clamped to the templates there are.
    BottomSheet* openPresetsMenu();
    BottomSheet* sheet() const;

    // Makes `index` the current preset and opens its preview: miniature,
    // description, the six-line summary, "Fechar" and "Aplicar". "Aplicar"
    // closes the preview and the sheet, then applies the preset kApplyDelay
    // later if the page is still open. Nothing for an index outside the list
    // or without an open sheet.
    DialogFrame* openPreview(int index);
    // "Para que serve Presets?" with its single button "Entendi".
    DialogFrame* openHelp();

    // "Exportar .qbr" of a card: asks where to save (a file named after the
    // preset), writes the preset as a project file through the project-file
    // writer, then reports "Arquivo salvo: " and offers to share it. A
    // failure shows "Erro ao exportar .qbr: " with the reason; cancelling
    // shows "Salvamento cancelado". True when the file was written.
    bool exportPreset(int index);
    // The save dialog used by exportPreset (tests give their own).
    void setSaveDialog(SaveDialogFunction dialog) { m_saveDialog = std::move(dialog); }

    // Draws the open sheet again from the live list.
    void rebuild();

    // The carousel page last shown; outlives the sheet.
    int templatePage() const { return m_templatePage; }
    PresetCarousel* carousel() const;
    QScrollArea* userRow() const;
    // The cards as shown: templates in carousel order, user presets in row order.
    std::vector<PresetCard*> templateCards() const;
    std::vector<PresetCard*> userCards() const;

    // clamp((row width - 72) / 2, 140, 280).
    static int userCardWidth(double rowWidth);
    // n cards of `cardWidth` 12 apart, plus 8, are wider than the row.
    static bool userRowNeedsArrows(int count, int cardWidth, double rowWidth);
    // The miniature's width on a user card: the whole part of
    // min(max(0, inner width - 4), aspect x 102), aspect clamped to 1..3.
    static int userMiniatureWidth(double innerWidth, double aspect);

    // The preview dialog's width, content height limit and miniature height
    // for a window.
    struct PreviewMetrics {
        int width;
        int contentHeight;
        int miniatureHeight;
    };
    static PreviewMetrics previewMetrics(QSizeF window);

protected:
    // A change of the sheet's width lays the cards out again; what takes the
    // focus other than by a click is scrolled into view.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildBody();
    QWidget* buildTemplateCard(int index, int width, QWidget* parent);
    QWidget* buildUserCard(int index, int width, QWidget* parent);
    void scheduleRebuild();
    void selectFolder(std::optional<QString> folder);
    void moveFocus(PresetCard* from, int dx, int dy);
    // Gives `card` the focus and brings it into view; keyboard focus
    // (Tab as the reason) shows the focus ring.
    void focusCard(PresetCard* card, Qt::FocusReason reason = Qt::OtherFocusReason);
    double rowWidth() const;
    // Gives the focus, after a redraw, to the control that `key`
    // (focusStopKey) names, else to the card at `rowPosition` of the user row
    // (when not negative), else to the first control.
    void restoreFocus(const QString& key, Qt::FocusReason reason, int rowPosition);
    // What a focusable control is, across redraws: a card by its preset, a
    // card's options by theirs, anything else by its name and text.
    static QString focusStopKey(QWidget* widget);

    EditorContext m_context;
    const CanvasSizes& m_sizes;
    PresetLibrary& m_library;
    ExportHandoffs& m_handoffs;
    HomePagePresetActionsPart& m_actions;
    HomePagePresetPreviewPart& m_preview;
    QPointer<BottomSheet> m_sheet;
    QPointer<QWidget> m_body;
    // "Fechar", in the sheet's footer (kept across rebuilds of the body).
    QPointer<QPushButton> m_closeButton;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPointer<PresetCarousel> m_carousel;
    QPointer<QScrollArea> m_userRow;
    int m_templatePage = 0;
    std::optional<int> m_pendingApply;
    bool m_rebuildScheduled = false;
    int m_builtForWidth = 0;
    SaveDialogFunction m_saveDialog = systemSaveDialog;
};
