#pragma once

#include "core/scene.h"
#include "models/json_helpers.h"

#include <QByteArray>
#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <optional>

namespace qbr {

inline const QString kFileNotCreated = QStringLiteral("Arquivo não foi criado");
inline const QString kFileSavedEmpty = QStringLiteral("Arquivo salvo vazio");
inline const QString kInvalidFileNotice = QStringLiteral("Arquivo .qbr inválido");
inline const QString kNotQbrNotice = QStringLiteral("Arquivo selecionado não é um .qbr válido");
inline const QString kNoShapeListNotice = QStringLiteral("Arquivo .qbr sem lista de formas");

// "chroma_<milliseconds since the epoch>.qbr"
QString suggestedFileName(const QDateTime& now);

// The trimmed name without a trailing ".qbr" (any letter case).
QString projectNameFromFileName(const QString& fileName);

// Local time as YYYY-MM-DDTHH:MM:SS.mmm (no zone).
QString exportedAtText(const QDateTime& localTime);

// The whole document: "meta", "project", "shapes".
Json buildDocument(const Scene& scene, const QString& projectName, QSizeF canvasSize,
                   const QByteArray& backgroundBytes, const QDateTime& localTime);

// UTF-8 text of the document: two-space indentation, no trailing newline.
QByteArray serializeDocument(const Json& document);

// Reads and validates file bytes: bytes holding a NUL are refused (a NUL
// would end the text early); malformed UTF-8 becomes U+FFFD; the result
// must be an object whose "meta" (missing counts as empty) is an object with
// "format" exactly "qbr", and whose "shapes" is an array. Nothing otherwise.
std::optional<Json> decodeQbrDataFromBytes(const QByteArray& bytes);

// The object holding the scene settings: "project" when it is an object,
// else the top-level object itself (the older layout).
const Json& settingsObject(const Json& document);

// What applying a decoded document gives.
struct ApplyOutcome {
    enum class Kind { applied, notQbr, noShapeList };
    Kind kind = Kind::applied;
    Scene scene;    // the new scene when applied
    QString notice; // the notice to show (success text or the refusal)
};

// The scene that replaces `current` when the document is imported. Settings
// the file lacks keep their current values; the background image is replaced
// (or removed) by the file's. Throws FormatError when "meta" is not an object
// or a marker object cannot be read; `current` is never touched.
ApplyOutcome applyImportedQbrData(const Json& document, const Scene& current);

// "Projeto .qbr importado com sucesso (N forma[s])"
QString importedNotice(qsizetype shapeCount);

} // namespace qbr
