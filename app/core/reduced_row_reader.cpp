/*
 * Shrinks a PNG or JPEG while it is being decoded, one source row at a time. open picks the
 * decoder by the leading bytes; its begin reads the header, checks the size limit and calls start,
 * which builds the Scaler. Each readRow then pulls the source rows its span needs through
 * readSourceRow, reduces them across, and adds them up weighted by the height they cover. A source
 * row shared by two output rows stays in the Scaler for the next call, so output comes strictly
 * from top to bottom. streamableSize runs just the header step on a temporary decoder.
 */
#include "core/reduced_row_reader.h"

#include "core/image_decode.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

// ---- the area filter

// Output column X takes the source columns its span [X * sx, (X + 1) * sx)
// covers, each weighted by the part of it inside the span; output rows take
// source rows the same way. Sums are kept in float, premultiplied.
struct ReducedRowReader::Scaler {
    Scaler(QSize source, QSize size, bool alpha)
        : source(source), size(size), alpha(alpha), sourceRow(static_cast<size_t>(source.width())),
          across(static_cast<size_t>(size.width()) * 4), sum(static_cast<size_t>(size.width()) * 4)
    {
        // The weights of one output column add up to 1. Reducing 5 columns to 2 gives sx = 2.5:
        // column 0 takes sources 0, 1, 2 with 0.4, 0.4, 0.2, and column 1 takes sources 2, 3, 4
        // with 0.2, 0.4, 0.4.
        const double sx = double(source.width()) / size.width();
        first.resize(static_cast<size_t>(size.width()));
        count.resize(static_cast<size_t>(size.width()));
        for (int x = 0; x < size.width(); ++x) {
            const double x0 = x * sx;
            // The last span ends at the exact width, because (x + 1) * sx may round to slightly
            // less or more.
            const double x1 = x + 1 == size.width() ? source.width() : (x + 1) * sx;
            const int from = static_cast<int>(std::floor(x0));
            const int to = std::min(static_cast<int>(std::ceil(x1)), source.width());
            first[static_cast<size_t>(x)] = from;
            count[static_cast<size_t>(x)] = to - from;
            for (int i = from; i < to; ++i)
                weights.push_back(
                    static_cast<float>((std::min<double>(i + 1, x1) - std::max<double>(i, x0)) / (x1 - x0)));
        }
    }

    // `across` = sourceRow reduced across.
    void reduceAcross()
    {
        // The weights lie one column after another, in the order the constructor pushed them, so w
        // runs on across columns and is not reset.
        const float* w = weights.data();
        float* out = across.data();
        for (int x = 0; x < size.width(); ++x) {
            const quint32* in = sourceRow.data() + first[static_cast<size_t>(x)];
            float a = 0, r = 0, g = 0, b = 0;
            for (int i = 0, n = count[static_cast<size_t>(x)]; i < n; ++i, ++w) {
                const quint32 p = in[i];
                const float pa = static_cast<float>(p >> 24);
                float pr = static_cast<float>((p >> 16) & 0xFF);
                float pg = static_cast<float>((p >> 8) & 0xFF);
                float pb = static_cast<float>(p & 0xFF);
                // Colour is scaled by alpha before averaging so that transparent pixels do not
                // tint the result: opaque red beside transparent green, equally weighted, gives
                // alpha 127.5, red 127.5 and green 0.
                if (alpha) {
                    const float k = pa * (1.0f / 255.0f);
                    pr *= k;
                    pg *= k;
                    pb *= k;
                }
                a += *w * pa;
                r += *w * pr;
                g += *w * pg;
                b += *w * pb;
            }
            out[0] = a;
            out[1] = r;
            out[2] = g;
            out[3] = b;
            out += 4;
        }
    }

    QSize source;
    QSize size;
    bool alpha;
    // First source column and number of source columns for each output column; weights holds their
    // shares in one flat run.
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
    std::vector<quint32> sourceRow;
    std::vector<float> across;
    // The output row being summed up, as alpha, red, green, blue per column, like across.
    std::vector<float> sum;
    int sourceY = 0;   // the source row held in `across` (when held) or read next
    bool held = false; // `across` holds source row sourceY, part of it still to be taken
};

ReducedRowReader::~ReducedRowReader() = default;

bool ReducedRowReader::start(QSize source, QSize size, bool alpha)
{
    // The Scaler divides by the target sides, so empty ones must stop here. Enlarging is refused;
    // an equal size passes and copies with weight 1.
    if (source.isEmpty() || size.isEmpty() || size.width() > source.width() || size.height() > source.height())
        return false;
    m_size = size;
    m_format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    m_scaler = std::make_unique<Scaler>(source, size, alpha);
    return true;
}

bool ReducedRowReader::readRow(uchar* out)
{
    // A failure is remembered because the decoder cannot be resumed after an error. Rows past the
    // last one are refused as well.
    if (m_failed || !m_scaler || m_nextRow >= m_size.height())
        return false;
    Scaler& s = *m_scaler;
    const int y = m_nextRow;
    const double sy = double(s.source.height()) / s.size.height();
    const double y0 = y * sy;
    const double y1 = y + 1 == s.size.height() ? s.source.height() : (y + 1) * sy;
    std::fill(s.sum.begin(), s.sum.end(), 0.0f);
    for (;;) {
        // A row still held from the previous call is used again without reading. Going from 5 rows
        // to 2, output row 0 spans [0, 2.5) and takes source row 2 with weight 0.2; row 1 spans
        // [2.5, 5) and takes the other half of it, again 0.2.
        if (!s.held) {
            if (s.sourceY >= s.source.height())
                break;
            if (!readSourceRow(s.sourceRow.data())) {
                m_failed = true;
                return false;
            }
            s.reduceAcross();
            s.held = true;
        }
        const double top = std::max<double>(s.sourceY, y0);
        const double bottom = std::min<double>(s.sourceY + 1, y1);
        if (bottom > top) {
            const float w = static_cast<float>((bottom - top) / (y1 - y0));
            const float* in = s.across.data();
            float* acc = s.sum.data();
            for (size_t i = 0, n = s.sum.size(); i < n; ++i)
                acc[i] += w * in[i];
        }
        if (s.sourceY + 1 > y1)
            break; // the rest of this source row belongs to the next output row
        s.held = false;
        ++s.sourceY;
        // When the span ends exactly on a row boundary, nothing is held and the next source row is
        // not read yet: from 4 rows to 2, the first call stops with sourceY at 2.
        if (s.sourceY >= y1)
            break;
    }
    // out must be aligned for 32-bit words and have room for one per output column.
    auto* pixels = reinterpret_cast<quint32*>(out);
    const float* acc = s.sum.data();
    // Adding 0.5 makes the truncating cast round to nearest; the clamp absorbs small float errors
    // at both ends.
    auto level = [](float v) { return static_cast<quint32>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
    for (int x = 0; x < s.size.width(); ++x, acc += 4) {
        const quint32 a = s.alpha ? level(acc[0]) : 255u;
        // Premultiplied colour must not exceed its alpha, which separate rounding could otherwise
        // cause. For opaque output a is 255 and this changes nothing.
        const quint32 r = std::min(level(acc[1]), a);
        const quint32 g = std::min(level(acc[2]), a);
        const quint32 b = std::min(level(acc[3]), a);
        pixels[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    ++m_nextRow;
    return true;
}

// ---- PNG

namespace {

bool isPng(const QByteArray& bytes)
{
    // The length is tested first, as png_sig_cmp reads all 8 bytes.
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) == 0;
}

bool isJpeg(const QByteArray& bytes)
{
    // The casts matter where char is signed: 0xFF would otherwise compare as -1.
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

bool withinLimit(QSize size)
{
    // An invalid size from a failed header fails the first tests. The product is taken in 64 bits,
    // since 50000 x 50000 x 4 is 10,000,000,000 and does not fit an int.
    return size.width() > 0 && size.height() > 0 &&
           static_cast<qint64>(size.width()) * size.height() * 4 <= kMaxDecodedImageBytes;
}

constexpr size_t kCompressedPiece = 64 * 1024;

// libpng and libjpeg report errors by a long jump back to the call that
// failed; no C++ object with a destructor lives between the two.
class PngRows final : public ReducedRowReader {
public:
    explicit PngRows(const QByteArray& bytes) : m_bytes(bytes) {}

    ~PngRows() override
    {
        // header may have stopped at any step, so either pointer can still be null here.
        if (m_png)
            png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    }

    // Reads the header and sets the transforms; the source size, or invalid.
    QSize header(bool& alpha)
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &PngRows::error, &PngRows::warning);
        if (!m_png)
            return {};
        m_info = png_create_info_struct(m_png);
        if (!m_info)
            return {};
        // An error in the calls below returns here with a nonzero value. Each method that calls
        // into the decoder sets its own target, because a jump into a method that has already
        // returned is undefined.
        if (setjmp(png_jmpbuf(m_png)))
            return {};
        png_set_read_fn(m_png, this, &PngRows::read);
        // The compressed data is taken in small pieces as rows are read,
        // never a whole (possibly huge) IDAT chunk at once.
        png_set_compression_buffer_size(m_png, kCompressedPiece);
        png_read_info(m_png, m_info);
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        int depth = 0;
        int colour = 0;
        int interlace = 0;
        png_get_IHDR(m_png, m_info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
        // Interlaced rows arrive in several passes, so no row is final until late in the data. The
        // side limit also keeps the casts to int below in range.
        if (interlace != PNG_INTERLACE_NONE || width > 1000000 || height > 1000000)
            return {};
        alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(m_png, m_info, PNG_INFO_tRNS);
        // Expands palettes to RGB, low-depth grey to 8 bits and tRNS to a real alpha channel,
        // which is why tRNS counts as alpha above.
        png_set_expand(m_png);
        if (depth == 16)
            png_set_strip_16(m_png);
        if (!(colour & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(m_png);
            // 0xAARRGGBB words in the machine's byte order.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(m_png);
        // Opaque pixels have three bytes; the filler adds the fourth, so the bytes B, G, R, FF
        // read as the word 0xFFRRGGBB.
        if (!alpha)
            png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
#else
        png_set_swap_alpha(m_png);
        if (!alpha)
            png_set_filler(m_png, 0xFF, PNG_FILLER_BEFORE);
#endif
        png_read_update_info(m_png, m_info);
        // png_read_row writes this many bytes into a buffer of one 32-bit word per source column,
        // so any other row size would not match it.
        if (png_get_rowbytes(m_png, m_info) != static_cast<size_t>(width) * 4)
            return {};
        return QSize(static_cast<int>(width), static_cast<int>(height));
    }

    bool begin(QSize size)
    {
        bool alpha = false;
        const QSize source = header(alpha);
        // Order matters: header fills alpha and source, the limit is checked, and only then does
        // start allocate the row buffers.
        return withinLimit(source) && start(source, size, alpha);
    }

protected:
    bool readSourceRow(quint32* out) override
    {
        // Set anew for each row, as the call to header that set the previous target is over.
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_read_row(m_png, reinterpret_cast<png_bytep>(out), nullptr);
        return true;
    }

private:
    static void read(png_structp png, png_bytep data, size_t length)
    {
        auto* self = static_cast<PngRows*>(png_get_io_ptr(png));
        // Asking for more than is left is an error, not a short read. png_error does not return,
        // so the copy runs only when the bytes are there.
        if (length > static_cast<size_t>(self->m_bytes.size() - self->m_at))
            png_error(png, "truncated");
        std::memcpy(data, self->m_bytes.constData() + self->m_at, length);
        self->m_at += static_cast<qsizetype>(length);
    }
    static void error(png_structp png, png_const_charp)
    {
        // libpng requires that its error handler not return; the jump ends in the setjmp of the
        // method that was called last.
        png_longjmp(png, 1);
    }
    static void warning(png_structp, png_const_charp) {}

    QByteArray m_bytes;
    qsizetype m_at = 0;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// ---- JPEG

class JpegRows final : public ReducedRowReader {
public:
    explicit JpegRows(const QByteArray& bytes) : m_bytes(bytes) {}

    ~JpegRows() override
    {
        if (m_created)
            jpeg_destroy_decompress(&m_info);
    }

    // Reads the header; the source size, or invalid for a picture that is
    // not streamed (progressive, CMYK).
    QSize header()
    {
        // The error handler, client_data and the jump target are set before jpeg_create_decompress
        // because that call can already fail; it clears the rest of the structure but keeps err
        // and client_data.
        m_info.err = jpeg_std_error(&m_errors);
        // Replaces the library's default handler, which would end the whole process.
        m_errors.error_exit = &JpegRows::errorExit;
        m_errors.output_message = [](j_common_ptr) {};
        m_info.client_data = this;
        if (setjmp(m_jump))
            return {};
        jpeg_create_decompress(&m_info);
        m_created = true;
        jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char*>(m_bytes.constData()),
                     static_cast<unsigned long>(m_bytes.size()));
        if (jpeg_read_header(&m_info, TRUE) != JPEG_HEADER_OK)
            return {};
        // A progressive picture keeps every coefficient until its last scan.
        if (jpeg_has_multiple_scans(&m_info))
            return {};
        if (m_info.jpeg_color_space != JCS_GRAYSCALE && m_info.jpeg_color_space != JCS_YCbCr &&
            m_info.jpeg_color_space != JCS_RGB)
            return {};
        return QSize(static_cast<int>(m_info.image_width), static_cast<int>(m_info.image_height));
    }

    bool begin(QSize size)
    {
        const QSize claimed = header();
        if (!withinLimit(claimed) || size.isEmpty() || size.width() > claimed.width() ||
            size.height() > claimed.height())
            return false;
        // A new target for this method's own decoder calls, as header has returned by now.
        if (setjmp(m_jump))
            return false;
        // The blocks themselves are decoded reduced when the result stays at
        // least as large as the wanted size.
        m_info.scale_num = 1;
        m_info.scale_denom = 1;
        // The strongest reduction is tried first, with sides rounded up as the library does. For
        // 4000 x 3000 down to 600 x 400, 1/8 gives 500 x 375 and is too small, so 1/4 with 1000 x
        // 750 is taken and the Scaler does the rest.
        for (const unsigned denom : {8u, 4u, 2u}) {
            const qint64 w = (claimed.width() + denom - 1) / denom;
            const qint64 h = (claimed.height() + denom - 1) / denom;
            if (w >= size.width() && h >= size.height()) {
                m_info.scale_denom = denom;
                break;
            }
        }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        m_info.out_color_space = JCS_EXT_BGRA;
#else
        m_info.out_color_space = JCS_EXT_ARGB;
#endif
        m_info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&m_info);
        // From here the source is what the decoder delivers after its own reduction, not the
        // claimed size; these fields are set by jpeg_start_decompress.
        const QSize source(static_cast<int>(m_info.output_width), static_cast<int>(m_info.output_height));
        if (m_info.output_components != 4 || source.width() < size.width() || source.height() < size.height())
            return false;
        return start(source, size, false);
    }

protected:
    bool readSourceRow(quint32* out) override
    {
        if (setjmp(m_jump))
            return false;
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
        return jpeg_read_scanlines(&m_info, &row, 1) == 1;
    }

private:
    static void errorExit(j_common_ptr info)
    {
        // Like the PNG handler this must not return; client_data leads back to the reader whose
        // jump target is used.
        std::longjmp(static_cast<JpegRows*>(info->client_data)->m_jump, 1);
    }

    // Holds the shared bytes for as long as the decoder lives, since jpeg_mem_src reads them in
    // place.
    QByteArray m_bytes;
    jpeg_decompress_struct m_info{};
    jpeg_error_mgr m_errors{};
    std::jmp_buf m_jump{};
    bool m_created = false;
};

} // namespace

QSize ReducedRowReader::streamableSize(const QByteArray& bytes)
{
    if (isPng(bytes)) {
        PngRows png(bytes);
        bool alpha = false;
        const QSize size = png.header(alpha);
        return withinLimit(size) ? size : QSize();
    }
    if (isJpeg(bytes)) {
        JpegRows jpeg(bytes);
        const QSize size = jpeg.header();
        return withinLimit(size) ? size : QSize();
    }
    return {};
}

std::unique_ptr<ReducedRowReader> ReducedRowReader::open(const QByteArray& bytes, QSize size)
{
    if (isPng(bytes)) {
        auto png = std::make_unique<PngRows>(bytes);
        // When begin fails the reader is destroyed on leaving the branch and the other format is
        // not tried.
        if (png->begin(size))
            return png;
    } else if (isJpeg(bytes)) {
        auto jpeg = std::make_unique<JpegRows>(bytes);
        if (jpeg->begin(size))
            return jpeg;
    }
    return nullptr;
}
