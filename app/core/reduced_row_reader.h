#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <memory>

// Reads an encoded picture row by row, reduced while it is read to a smaller
// size with an area filter (each output pixel the mean of the source area it
// covers, in premultiplied colour), holding a few rows and never the whole
// raster. PNG (not interlaced, any bit depth and colour type; 16-bit samples
// cut to 8 bits) and sequential JPEG (grey, YCbCr or RGB; reduced by 2, 4 or
// 8 while its blocks are decoded when that stays at or above the wanted size)
// are read this way; other pictures are not (open answers nothing), and are
// left to decodeImageBytes.
class ReducedRowReader {
public:
    // The size the bytes claim when they are a picture this reader streams;
    // invalid otherwise. Reads the header only.
    static QSize streamableSize(const QByteArray& bytes);

    // A reader of `bytes` reduced to `size` (each side from 1 to the claimed
    // side); nothing when the bytes are not streamable or `size` is out of
    // that range. The bytes are shared, not copied.
    static std::unique_ptr<ReducedRowReader> open(const QByteArray& bytes, QSize size);

    virtual ~ReducedRowReader();

    QSize size() const { return m_size; }
    // Format_RGB32 for an opaque picture, Format_ARGB32_Premultiplied when it
    // has alpha.
    QImage::Format format() const { return m_format; }
    // The row the next readRow writes.
    int nextRow() const { return m_nextRow; }

    // Writes the next output row (size().width() pixels of format()) to
    // `out`. False when the bytes end early or are corrupt, and for every
    // call after that.
    bool readRow(uchar* out);

protected:
    ReducedRowReader() = default;

    // The decoder's side: the source size, whether it has alpha, and its
    // rows in order as non-premultiplied 0xAARRGGBB.
    virtual bool readSourceRow(quint32* out) = 0;
    bool start(QSize source, QSize size, bool alpha);

private:
    struct Scaler;
    QSize m_size;
    QImage::Format m_format = QImage::Format_RGB32;
    int m_nextRow = 0;
    bool m_failed = false;
    std::unique_ptr<Scaler> m_scaler;
};
