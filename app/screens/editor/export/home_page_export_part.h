#pragma once

#include "screens/editor/editor_context.h"

#include "dialogs/save_then_optional_share.h"
#include "painters/scene_export_renderer.h"
#include "services/export_service.h"
#include "ui/scheduler.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BottomSheet;
class ExportPreviewDialog;
class QbrFileNameDialog;

// The editor's export: the export menu, the preview dialog that saves PNG,
// JPEG and PDF files through the export service on a background worker, and
// the project file (.qbr) export with its name dialog. Every export ends in
// the save dialog and the offer to share the file.
class HomePageExportPart : public QObject {
    Q_OBJECT
public:
    // Waits before each of the three preview attempts.
    static constexpr std::chrono::milliseconds kCaptureDelays[3] = {
        std::chrono::milliseconds(10), std::chrono::milliseconds(30), std::chrono::milliseconds(60)};
    // Lets the keyboard focus (and an on-screen keyboard) go before saving.
    static constexpr std::chrono::milliseconds kFocusSettle{120};
    // A save still running after this long shows its progress and "Cancelar".
    static constexpr std::chrono::milliseconds kProgressAfter{300};
    // How often the progress shown is brought up to date.
    static constexpr std::chrono::milliseconds kProgressInterval{100};

    // The part acts through `context` and hands the preview state and written
    // files to `handoffs`; `sizes` and `handoffs` must outlive it.
    HomePageExportPart(const EditorContext& context, const CanvasSizes& sizes, ExportHandoffs& handoffs,
                       QObject* parent = nullptr);
    ~HomePageExportPart() override;

    // Replaces the system's save dialog (for tests).
    void setSaveDialog(SaveDialogFunction dialog) { m_saveDialog = std::move(dialog); }

    // What runs a save: export_service::exportSceneToFileInBackground unless
    // replaced (tests hold a save back this way).
    using ExportRunner = std::function<QFuture<Result<ExportedFile>>(Scene, ExportCanvas, ExportOptions, QString,
                                                                     std::shared_ptr<ExportControl>)>;
    void setExportRunner(ExportRunner runner) { m_exportRunner = std::move(runner); }

    // Opens the export menu ("Exportar cenário" with the PNG / JPEG, PDF and
    // .qbr entries) and returns its sheet; while one is open, that one. Each
    // entry closes the sheet, then starts its export.
    BottomSheet* openExportMenu();

    // Opens the preview dialog for "png" or "pdf" and starts generating the
    // preview; returns the dialog (it deletes itself once closed). The page
    // keeps the selection on taps of the empty canvas while it is open.
    ExportPreviewDialog* prepareAndPreviewExport(const QString& format);

    // Starts the project file export: the name dialog first (returned), then
    // the save dialog, the writing with its checks and the share offer.
    QbrFileNameDialog* exportAsQbr();

    // True from prepareAndPreviewExport until its dialog has closed.
    bool isExportPreviewOpen() const { return m_previewOpen; }

    // The editor canvas as the export rendering needs it: the canvas size,
    // the size stored coordinates refer to, the window size and the window's
    // device pixel ratio.
    ExportCanvas currentExportCanvas() const;

Q_SIGNALS:
    // A file was written and reported (before the share question is answered).
    void fileSaved(const QString& path);

private:
    struct PreviewSession;

    void loadPreviewIntoDialog(const std::shared_ptr<PreviewSession>& session);
    // Up to three attempts (kCaptureDelays), each after its wait, to draw the
    // preview; stops when the dialog closed or a newer load began.
    QCoro::Task<> capturePreview(std::shared_ptr<PreviewSession> session);
    void save(const std::shared_ptr<PreviewSession>& session);
    // Lets the focus go (kFocusSettle), shows the saving card, then saves.
    QCoro::Task<> saveOnceFocusSettled(std::shared_ptr<PreviewSession> session, QString path);
    void startSaving(const std::shared_ptr<PreviewSession>& session, const QString& path);
    // Shows the progress of save number `save` after kProgressAfter, then
    // every kProgressInterval while it runs.
    QCoro::Task<> followProgress(std::shared_ptr<PreviewSession> session, quint64 save);
    void writeQbr(const QString& fileName, const Scene& scene, QSizeF canvasSize);
    SaveShareContext shareContext();

    EditorContext m_context;
    const CanvasSizes& m_sizes;
    ExportHandoffs& m_handoffs;
    SaveDialogFunction m_saveDialog = systemSaveDialog;
    ExportRunner m_exportRunner = export_service::exportSceneToFileInBackground;
    QPointer<BottomSheet> m_sheet;
    bool m_previewOpen = false;
    // The waits of the sequences above, on the page's scheduler.
    ScheduledWaits m_waits;
};
