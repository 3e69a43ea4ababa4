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

// Most JSON values a project's text may hold: room for the most markers a
// scene can have, each with many more keys than it has now, while the memory
// a text can take stays bounded (a value kept costs some tens of bytes).
inline constexpr size_t kMaxProjectJsonValues = 1'000'000;

// What decoding project bytes gave.
struct DecodedProject {
    // The validated top-level object; nothing when the bytes are refused.
    std::optional<Json> document;
    // Set when the bytes are refused because "shapes" holds more markers (its
    // elements that are objects) than a scene may have: how many it holds.
    std::optional<size_t> tooManyShapes;
};

// Reads and validates file bytes: bytes holding a NUL are refused (a NUL
// would end the text early); malformed UTF-8 becomes U+FFFD; the result
// must be an object whose "meta" (missing counts as empty) is an object with
// "format" exactly "qbr", and whose "shapes" is an array of at most
// kMaxShapeCount markers. A text of more than kMaxProjectJsonValues values is
// refused before it is read whole (said as too many markers when "shapes"
// holds more than the limit).
DecodedProject decodeProject(const QByteArray& bytes);

// decodeProject's document: nothing for every refusal.
std::optional<Json> decodeQbrDataFromBytes(const QByteArray& bytes);

// The refusal of a project with `count` markers, naming the limit.
QString tooManyShapesNotice(size_t count);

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
