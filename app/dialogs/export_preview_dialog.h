#pragma once

#include "services/export_service.h"
#include "ui/modal_overlay.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

class ChoiceTile;
class FittedPicture;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QToolButton;

// The state of one opening of the export preview dialog.
struct ExportDialogData {
    std::vector<ExportFormat> allowedFormats; // the format menu, in order
    ExportFormat selectedFormat = ExportFormat::png;
    ExportSize selectedSize = ExportSize::original;
    double exportScale = 1.0;              // 0.5..2.0 in steps of 0.1
    double jpegQuality = 90;               // 10..100 in steps of 5
    bool landscape = true;                 // "Paisagem"; false for "Retrato"
    PdfPageSize page = PdfPageSize::image; // PDF only
    QString fileName;                      // without extension
    // The pixel size of the canvas rendering the preview shows: every size
    // text is worked out from it (export_service::outputPixelSize).
    std::optional<QSize> sourcePixelSize;
    bool previewLoading = true;
    bool previewIsLandscape = false; // the preview is at least as wide as high
    bool saving = false;

    // The values a new dialog starts from: ["pdf"] for a PDF request, else
    // ["png", "jpeg"], with the requested format selected when it is allowed
    // (else the first); "Original", 1.0, quality 90, landscape, and the file
    // name "chroma_" plus `nowMs` (milliseconds since the epoch).
    static ExportDialogData initial(const QString& requestedFormat, qint64 nowMs);
};

// The export preview dialog: the preview of the rendered scene and the
// choices of format, size (with the size each choice gives), JPEG quality,
// PDF page (with the printed size of a pixel), scale, orientation and file
// name, with "Cancelar" and "Salvar". It renders and saves nothing itself:
// the export part answers retryRequested(), saveRequested() and
// cancelSaveRequested() and tells it what happened. A tap outside does not
// close it; the close button, "Cancelar" and Escape do, except while saving,
// when a dimming card ("Salvando...") covers it and only the card's own
// progress bar and "Cancelar" button (shown once the save takes a while)
// react.
class ExportPreviewDialog : public ModalOverlay {
    Q_OBJECT
public:
    static constexpr qreal kSizeFraction = 0.88;
    static constexpr int kMaxWidth = 1080;
    static constexpr int kMaxHeight = 760;
    static constexpr int kRadius = 24;
    static constexpr int kPreviewMaxWidth = 920;
    static constexpr int kPreviewMaxHeight = 360;
    static constexpr int kLoadingPanelHeight = 260;
    static constexpr int kPreviewPanelHeight = 384;
    static constexpr int kSizeButtonMaxWidth = 340;
    static constexpr int kSavingCardWidth = 210;

    ExportPreviewDialog(QWidget* anchor, ExportDialogData data);

    const ExportDialogData& data() const { return m_data; }

    // A finished preview generation: the picture (the scene as exported, in
    // the canvas's orientation, fitted into the preview box) and the pixel
    // size of the canvas rendering, or nothing when it failed.
    void setPreview(std::optional<QImage> picture, std::optional<QSize> sourcePixelSize);
    bool hasPreview() const { return !m_preview.isNull(); }
    // A new generation has started ("Tentar novamente").
    void setPreviewLoading();
    // Enters or leaves the saving state.
    void setSaving(bool saving);
    // Sets the saving card's bar to `done` of `total` bands and shows its
    // "Cancelar" button; for saves that take a while.
    void setSaveProgress(int done, int total);

    // "PNG", "JPEG" or "PDF (A4)".
    static QString formatDisplayName(ExportFormat format);
    // The text of a size menu entry: "<label> - <size text>".
    QString sizeEntryText(ExportSize size) const;
    // The preview as shown (turned when its orientation differs from the
    // chosen one, scaled down to fit the preview box); null without one.
    QImage shownPreview() const;

    QRect panelRect(const QRect& area) const override;

    // The controls, for tests.
    QToolButton* closeButton() const { return m_close; }
    QComboBox* formatMenu() const { return m_format; }
    QComboBox* sizeMenu() const { return m_size; }
    QWidget* pageRow() const { return m_pageRow; }
    QComboBox* pageMenu() const { return m_page; }
    QLabel* pageScaleText() const { return m_pageScale; }
    QProgressBar* saveProgressBar() const { return m_saveProgress; }
    QPushButton* cancelSaveButton() const { return m_cancelSave; }
    QWidget* qualityRow() const { return m_qualityRow; }
    QSlider* qualitySlider() const { return m_quality; }
    QSlider* scaleSlider() const { return m_scale; }
    QLabel* scaleText() const { return m_scaleText; }
    ChoiceTile* portraitTile() const { return m_portrait; }
    ChoiceTile* landscapeTile() const { return m_landscape; }
    QLineEdit* fileNameField() const { return m_fileName; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* retryButton() const { return m_retry; }
    QWidget* savingLayer() const { return m_savingLayer; }
    QStackedWidget* previewPanel() const { return m_previewPanel; }
    FittedPicture* previewImage() const { return m_previewImage; }
    // The scrolling part between the fixed header and the fixed buttons.
    QScrollArea* scrollArea() const { return m_scroll; }

Q_SIGNALS:
    void retryRequested();
    void saveRequested();
    void cancelSaveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildPreviewPanel();
    QWidget* buildChoiceRow();
    QWidget* buildQualityRow();
    QWidget* buildPageRow();
    QWidget* buildScaleRow();
    QWidget* buildOrientationRow();
    QWidget* buildSavingLayer();
    void refreshPreview();
    void refreshSizeMenu();
    void refreshChoices();
    void closeUnlessSaving();

    ExportDialogData m_data;
    QImage m_preview;

    QWidget* m_header = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_footer = nullptr;
    QToolButton* m_close = nullptr;
    QStackedWidget* m_previewPanel = nullptr;
    FittedPicture* m_previewImage = nullptr;
    QPushButton* m_retry = nullptr;
    QBoxLayout* m_choiceLayout = nullptr;
    QComboBox* m_format = nullptr;
    QComboBox* m_size = nullptr;
    QWidget* m_qualityRow = nullptr;
    QSlider* m_quality = nullptr;
    QLabel* m_qualityText = nullptr;
    QWidget* m_pageRow = nullptr;
    QComboBox* m_page = nullptr;
    QLabel* m_pageScale = nullptr;
    QProgressBar* m_saveProgress = nullptr;
    QPushButton* m_cancelSave = nullptr;
    QSlider* m_scale = nullptr;
    QLabel* m_scaleText = nullptr;
    ChoiceTile* m_portrait = nullptr;
    ChoiceTile* m_landscape = nullptr;
    QLineEdit* m_fileName = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QWidget* m_savingLayer = nullptr;
};
