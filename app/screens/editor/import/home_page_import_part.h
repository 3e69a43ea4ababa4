#pragma once

#include "screens/editor/editor_context.h"

#include "core/bounded_file_read.h"
#include "core/image_import_check.h"
#include "models/json_helpers.h"
#include "ui/notices.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BottomSheet;
class DialogFrame;
class QMimeData;
class QWidget;
class QbrPathChannel;
class WindowManager;

// Bringing files into the editor: the import menu (a background image or a
// project file), files dropped on the window, the project file given on the
// command line and the ones handed over by later starts of the program.
//
// Files are read and decoded off the UI thread, in bounded chunks: a file too
// large to be an accepted image or project, a device or an endless stream is
// refused without filling the memory. Every import that changes the scene is
// one undo step, and the scene changes only after every check has passed.
// Notices are shown only while the page is open.
class HomePageImportPart : public QObject {
    Q_OBJECT
public:
    // Largest project file read: ample for an 8 MiB background in Base64
    // plus the most markers a scene can hold.
    static constexpr qint64 kMaxProjectBytes = kMaxProjectFileBytes;
    // Accepted image files, in bytes (inclusive), and their smallest picture.
    static constexpr qint64 kMinImportImageBytes = ::kMinImportImageBytes;
    static constexpr qint64 kMaxImportImageBytes = ::kMaxImportImageBytes;
    static constexpr int kMinImportImageSide = ::kMinImportImageSide;
    // A received path waits for the window to come forward, the start-up path
    // for the page's first frame to be drawn.
    static constexpr std::chrono::milliseconds kFrameWait{16};
    static constexpr std::chrono::milliseconds kReceivedSettle{180};

    // What the open-file dialog is asked for: a title and the accepted
    // extensions (lower case, no dot; empty: any file).
    struct OpenFileRequest {
        QString title;
        QStringList extensions;
    };
    // Shows an open-file dialog over `parent` and returns the chosen file's
    // path, empty when cancelled.
    using OpenFileDialog = std::function<QString(QWidget* parent, const OpenFileRequest& request)>;

    // The part acts through `context`; the rest must outlive it.
    HomePageImportPart(const EditorContext& context, const CanvasSizes& sizes, ConfigSaver& config,
                       WindowManager& windowManager, QObject* parent = nullptr);

    // The dialog used by the menu's entries (default: the system's).
    void setOpenFileDialog(OpenFileDialog dialog);
    static QString systemOpenFileDialog(QWidget* parent, const OpenFileRequest& request);

    // ---- the import menu
    // Opens the "Importar" sheet and returns it (it deletes itself once
    // closed): "Importar imagem" runs importImage(), "Importar projeto .qbr"
    // runs importQbr(); each closes the sheet first and starts its action
    // from the event loop. While one is open, the same sheet is returned.
    BottomSheet* openImportMenu();

    // Asks for an image (png, jpg, jpeg, webp) and imports it as the
    // background; a cancelled dialog does nothing.
    void importImage();
    // Imports the image file at `path` after the checks of
    // checkImportImageFile(): the extension (any letter case) must be an
    // accepted one, a file larger than kMaxImportImageBytes is refused
    // without being read whole, then the checks of handleImportedBytes().
    void importImageFile(const QString& path);
    // Checks image bytes as checkImportImageBytes() does (smallest size,
    // largest size, most pixels, decodes by content, smallest picture) and on success sets
    // them as the background, as one undo step, and marks the scene changed.
    // The settings are not saved.
    void handleImportedBytes(const QByteArray& bytes, const QString& path);

    // Asks for a project file (any type) and imports it.
    void importQbr();
    // Imports the project file at `path` (its name must end in ".qbr" in any
    // letter case), then saves the settings and shows the marker count.
    void importQbrFile(const QString& path);
    // Decodes project bytes and applies them; "Arquivo .qbr inválido" when
    // they are not a project.
    void parseAndApplyImportedQbrBytes(const QByteArray& bytes);

    // ---- drag and drop
    // The local file of a drag that this part would import: a project file or
    // an image with an accepted extension; nothing otherwise.
    static std::optional<QString> importableDroppedFile(const QMimeData* mime);
    // Imports a dropped file through the menu's paths.
    void importDroppedFile(const QString& path);

    // ---- files from outside
    // Starts listening for handed-over paths; stopListening() ends it.
    void initializeDesktopExternalQbrImport(QbrPathChannel* stream);
    void stopListening();
    // Takes up the command-line path, at most once per page. Call it once the
    // stored settings have been applied; it waits for a frame, then asks.
    void handleInitialDesktopQbrOpenIfNeeded(const std::optional<QString>& initialQbrPath);
    // Reads and checks a project file, asks "Importar projeto recebido?" and
    // imports it on "Importar". Emits externalPathHandled() and then runs
    // `finished` once it has been dealt with in any way.
    void handleExternalSharedQbrPath(const QString& path, std::function<void()> finished = {});

    bool isHandlingExternalQbr() const { return m_isHandlingExternalQbr; }
    // The question about a received file while it is open.
    DialogFrame* receivedQuestion() const;

Q_SIGNALS:
    // A received file has been dealt with (imported, refused or declined).
    void externalPathHandled(const QString& path);
    // An import from the menu or a drop has ended (applied or refused).
    void importFinished();

private:
    void receivePath(const QString& text);
    // Shows the outcome of an image's checks, applies an accepted image and
    // reports the import as finished.
    void finishImageImport(const ImageImportCheck& check);
    // Applies a decoded project: one undo step, then the settings are saved.
    // Refusals show their notice; a marker that cannot be read throws.
    void applyImportedQbrData(const Json& document);
    void applyDecodedFromMenu(const std::shared_ptr<const Json>& document);
    void notify(const QString& text, NoticeDuration duration = kDefaultNoticeDuration);

    EditorContext m_context;
    const CanvasSizes& m_sizes;
    ConfigSaver& m_config;
    WindowManager& m_windowManager;
    OpenFileDialog m_openFileDialog;
    QPointer<QbrPathChannel> m_stream;
    QPointer<BottomSheet> m_sheet;
    QPointer<DialogFrame> m_question;
    bool m_isHandlingExternalQbr = false;
    bool m_initialQbrOpenHandled = false;
};
