#pragma once

#include <QByteArray>
#include <QRgb>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

// Takes the bytes of a file as an encoder produces them; returns false when
// they could not be taken, which stops the encoder.
using ByteSink = std::function<bool(const char* data, qsizetype size)>;

// A run of PNG-filtered rows (each led by its filter-type byte) compressed on
// its own: raw deflate data that ends on a byte boundary (sync flush), or
// ends the stream when it holds the picture's last rows. Runs joined in order
// behind a zlib header form the stream of a PNG's IDAT chunks, which is also
// a PDF Flate stream with /Predictor 15.
struct DeflatedRows {
    QByteArray data;
    quint32 adler = 1; // Adler-32 of the filtered bytes
    qint64 length = 0; // number of filtered bytes
};

// Filters rows of packed 8-bit samples with an adaptive per-row filter and
// compresses them with zlib (run-length matching, which suits flat rendered
// pictures). One object per thread; it is reused from run to run.
class FilteredRowCompressor {
public:
    // Rows of `width` pixels of `bytesPerPixel` samples (3 for RGB, 1 for
    // palette indices). Throws std::bad_alloc when zlib cannot start.
    FilteredRowCompressor(int width, int bytesPerPixel);
    ~FilteredRowCompressor();
    FilteredRowCompressor(const FilteredRowCompressor&) = delete;
    FilteredRowCompressor& operator=(const FilteredRowCompressor&) = delete;

    // `count` rows starting at `rows`, `stride` bytes apart. `previous` is the
    // row just above the first one (the filters look at it), null for the
    // picture's first row; `last` when these rows end the picture.
    DeflatedRows compress(const uchar* rows, qsizetype stride, int count, const uchar* previous, bool last);

private:
    struct State;
    int m_rowBytes;
    std::unique_ptr<State> m_state;
};

// Joins runs of DeflatedRows into one zlib stream: header(), the runs' data
// in order (each passed to add()), then trailer().
class ZlibStreamJoiner {
public:
    static QByteArray header();
    void add(const DeflatedRows& piece);
    QByteArray trailer() const;

private:
    quint32 m_adler = 1;
};

// The samples of a row of opaque 32-bit pixels as packed 8-bit RGB.
void packRgbRow(const QRgb* pixels, int width, uchar* out);

// Writes a PNG as its rows arrive: 8-bit RGB, or 8-bit indices into a
// palette of at most 256 opaque colours. The compressed runs go out in IDAT
// chunks of about a megabyte as they fill.
class PngStreamWriter {
public:
    explicit PngStreamWriter(ByteSink sink);

    // The signature, the header and the palette (empty: RGB).
    bool begin(QSize size, const std::vector<QRgb>& palette = {});
    // The next run of rows, in order.
    bool add(const DeflatedRows& piece);
    // The stream's checksum and the end chunk.
    bool finish();

private:
    bool chunk(const char type[4], const QByteArray& data);

    ByteSink m_sink;
    ZlibStreamJoiner m_joiner;
    QByteArray m_pending; // compressed bytes not yet in a chunk
    bool m_started = false;
};
