#pragma once

#include "services/png_encoder.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>

// Every side of an exported image lies within 1..kMaxExportSide pixels; a
// target width lies within kMinExportTargetWidth..kMaxExportSide.
inline constexpr int kMaxExportSide = 10000;
inline constexpr int kMinExportTargetWidth = 100;

// Output dimensions for a source of `size` (as rendered, not turned). The
// export is defined in landscape form first: the source's longer side taken
// as its width. Without a target width that form is scaled by `scale`; with
// a target width P, P is clamped to 100..10000, multiplied by `scale`,
// rounded and clamped to 100..10000 again, and the height follows the aspect
// ratio. Either way the result keeps the aspect ratio and is fitted inside
// 10000 x 10000 (never stretched), sides rounded half away from zero and at
// least 1. A portrait request gets that landscape size turned (height and
// width swapped), so a label means the same picture in both orientations.
// Nothing when a value is not finite or the size is empty.
std::optional<QSize> exportTargetSize(QSize size, std::optional<int> presetValue, double scale, bool landscape);

// Writes a baseline JPEG (libjpeg, 4:2:0) of 8-bit RGB rows as they arrive.
class JpegStreamWriter {
public:
    explicit JpegStreamWriter(ByteSink sink);
    ~JpegStreamWriter();
    JpegStreamWriter(const JpegStreamWriter&) = delete;
    JpegStreamWriter& operator=(const JpegStreamWriter&) = delete;

    // Starts a picture of `size` at `quality` (clamped to 0..100).
    bool begin(QSize size, int quality);
    // The next `count` rows of packed RGB, `stride` bytes apart.
    bool add(const uchar* rows, qsizetype stride, int count);
    bool finish();
    // Why a call returned false.
    const QString& error() const { return m_error; }

    struct State; // libjpeg's state (defined in the source)

private:
    std::unique_ptr<State> m_state;
    QString m_error;
};
