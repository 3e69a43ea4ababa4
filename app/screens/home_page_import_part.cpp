/*
 * Imports project files whose paths arrive from outside the menus, after asking the user. A path
 * comes from the command line or from the channel; both entry points clean it and meet in
 * handleExternalSharedQbrPath, which reads, decodes, asks and applies. m_isHandlingExternalQbr
 * stays set from the moment a path is taken up until the dialog is answered or the file is
 * refused, and receivePath drops paths that arrive meanwhile.
 */
#include "screens/home_page_import_part.h"

#include "core/editing_document.h"
#include "core/qbr_file.h"
#include "screens/home_page_host.h"
#include "services/qbr_path_channel.h"
#include "services/window_manager.h"
#include "ui/dialog_frame.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {

const QString kGone = QStringLiteral("Arquivo recebido não está mais acessível");
const QString kEmpty = QStringLiteral("Arquivo recebido está vazio");
const QString kInvalid = QStringLiteral("Arquivo recebido não é um projeto .qbr válido");
const QString kFailed = QStringLiteral("Falha ao abrir arquivo recebido: ");
const QString kAskTitle = QStringLiteral("Importar projeto recebido?");
const QString kAskText =
    QStringLiteral("O arquivo recebido parece ser um projeto do Quellbrix. Deseja importar agora?");

// The path as handed over: trimmed, without double quotes; nothing when it
// does not name a project file.
std::optional<QString> cleanProjectPath(const QString& text)
{
    QString path = text.trimmed();
    path.remove(QLatin1Char('"'));
    // Removing the quotes can expose inner blanks, so a second trim is needed: `" C:\a.QBR "` in
    // quotes ends as `C:\a.QBR`.
    path = path.trimmed();
    // Only a lowered copy is compared, so the returned path keeps its case.
    if (path.isEmpty() || !path.toLower().endsWith(QStringLiteral(".qbr")))
        return std::nullopt;
    return path;
}

// Reads a whole regular file of at most `limit` bytes, in chunks, so that a
// device or an endless stream is refused instead of filling the memory.
std::optional<QByteArray> readBounded(const QString& path, qint64 limit, QString& error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        error = QStringLiteral("não é um arquivo comum");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            error = file.errorString();
            return std::nullopt;
        }
        if (n == 0)
            break;
        // Checked before appending, so `bytes` never exceeds the limit, while a file of exactly
        // `limit` bytes passes. Counting what is read, not the reported size, also stops a file
        // that grows during the read.
        if (bytes.size() + n > limit) {
            error = QStringLiteral("arquivo grande demais (máx %1 MB)").arg(limit / (1024 * 1024));
            return std::nullopt;
        }
        bytes.append(chunk, n);
    }
    return bytes;
}

} // namespace

HomePageImportPart::HomePageImportPart(HomePageHost& host, WindowManager& windowManager, QObject* parent)
    : QObject(parent), m_host(host), m_windowManager(windowManager)
{
}

void HomePageImportPart::initializeDesktopExternalQbrImport(QbrPathChannel* stream)
{
    // Without this, a second call with the same channel would deliver each path twice.
    stopListening();
    m_stream = stream;
    if (m_stream)
        connect(m_stream, &QbrPathChannel::pathReceived, this, &HomePageImportPart::receivePath);
}

void HomePageImportPart::stopListening()
{
    if (m_stream)
        m_stream->disconnect(this);
    m_stream = nullptr;
}

void HomePageImportPart::receivePath(const QString& text)
{
    const std::optional<QString> path = cleanProjectPath(text);
    if (!path || !m_host.isPageOpen() || m_isHandlingExternalQbr)
        return;
    // Set before the delay, so that a second path arriving within those 180 ms is dropped too.
    m_isHandlingExternalQbr = true;
    // Separate try blocks: a failure to show the window prevents neither the focus attempt nor the
    // import.
    try {
        m_windowManager.show();
    } catch (...) {
    }
    try {
        m_windowManager.focus();
    } catch (...) {
    }
    m_host.scheduler().schedule(std::chrono::milliseconds(kReceivedSettleMs), this, [this, p = *path] {
        // The page may have closed during the delay. The flag is cleared here because `done` is
        // not reached on this way out.
        if (!m_host.isPageOpen()) {
            m_isHandlingExternalQbr = false;
            return;
        }
        handleExternalSharedQbrPath(p);
    });
}

void HomePageImportPart::handleInitialDesktopQbrOpenIfNeeded(const std::optional<QString>& initialQbrPath)
{
    if (m_initialQbrOpenHandled || !initialQbrPath || initialQbrPath->trimmed().isEmpty())
        return;
    // Set before the path is checked: a blank path leaves the single chance unused, but one with
    // the wrong extension uses it up.
    m_initialQbrOpenHandled = true;
    const std::optional<QString> path = cleanProjectPath(*initialQbrPath);
    if (!path || !m_host.isPageOpen())
        return;
    handleExternalSharedQbrPath(*path);
}

void HomePageImportPart::handleExternalSharedQbrPath(const QString& path)
{
    m_isHandlingExternalQbr = true;
    // Captures the path by value, since the dialog calls this after the function has returned.
    auto done = [this, path] {
        m_isHandlingExternalQbr = false;
        Q_EMIT externalPathHandled(path);
    };
    if (!QFileInfo::exists(path)) {
        m_host.showNotice(kGone);
        done();
        return;
    }
    QString error;
    const std::optional<QByteArray> bytes = readBounded(path, kMaxProjectBytes, error);
    // No value means the read failed; a file of zero bytes yields an empty array and is caught by
    // the next check.
    if (!bytes) {
        m_host.showNotice(kFailed + error);
        done();
        return;
    }
    if (bytes->isEmpty()) {
        m_host.showNotice(kEmpty);
        done();
        return;
    }
    const std::optional<Json> document = qbr::decodeQbrDataFromBytes(*bytes);
    if (!document) {
        m_host.showNotice(kInvalid);
        done();
        return;
    }
    if (!m_host.isPageOpen()) {
        done();
        return;
    }

    auto* question = new DialogFrame(m_host.pageWidget());
    question->setTitle(kAskTitle);
    question->setMessage(kAskText);
    question->addAction(QStringLiteral("Cancelar"), false);
    QPushButton* import = question->addAction(QStringLiteral("Importar"), true);
    // The decoded document travels with the handler, so changes to the file while the question is
    // open have no effect. Either answer ends in `done`.
    connect(question, &ModalOverlay::finished, this, [this, document = *document, done](const QVariant& answer) {
        if (answer.toBool() && m_host.isPageOpen()) {
            try {
                EditingDocument& doc = m_host.document();
                const qbr::ApplyOutcome outcome = qbr::applyImportedQbrData(document, doc.scene());
                // For any other outcome only its notice is shown; the scene is not applied and
                // nothing is saved.
                if (outcome.kind != qbr::ApplyOutcome::Kind::applied) {
                    m_host.showNotice(outcome.notice);
                } else {
                    doc.applyScene(outcome.scene);
                    m_host.saveConfig();
                    if (m_host.isPageOpen())
                        m_host.showNotice(qbr::importedNotice(qsizetype(outcome.scene.shapes.size())),
                                          NoticeDuration::twoSeconds);
                }
            } catch (const std::exception& e) {
                m_host.showNotice(kFailed + QString::fromUtf8(e.what()));
            }
        }
        done();
    });
    question->open();
    import->setDefault(true);
    import->setFocus();
}
