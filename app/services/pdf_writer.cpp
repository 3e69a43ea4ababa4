/*
 * Lays a picture out on a page and writes it as a one-page PDF through a sink, without holding the
 * picture in memory. pdfPagePlacement() computes the geometry that begin() turns into the page
 * objects and the head of the image stream. Compressed rows then pass through add() in picture
 * order, and finish() closes the stream and writes its length and the cross-reference table. All
 * output goes through put(), whose running m_offset supplies the object positions and the stream
 * length. The calls must therefore run begin(), add() for the pieces, finish(), stopping at the
 * first false.
 */
#include "services/pdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Common readers refuse a page side above this many units (200 inches).
constexpr double kMaxPageUnits = 14400;
constexpr double kPointsPerMillimetre = 72.0 / 25.4;
constexpr double kMarginMillimetres = 10;

// Object numbers of the document, in file order.
enum Object { catalog = 1, pages, page, contents, picture, pictureLength, objectCount = pictureLength };

// A number as PDF writes it: up to four decimals, no trailing zeros.
QByteArray pdfNumber(double value)
{
    // Four fixed decimals guarantee a decimal point, so stripping zeros cannot eat into the
    // integer part: 100 becomes "100.0000", then "100." and finally "100".
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    // A tiny negative value such as -0.00001 rounds to "-0.0000" and would be left as "-0".
    if (text == "-0")
        text = "0";
    return text;
}

QByteArray reference(int number)
{
    return QByteArray::number(number) + " 0 R";
}

} // namespace

PdfPagePlacement pdfPagePlacement(QSize pixels, PdfPageSize page, bool landscape)
{
    PdfPagePlacement placement;
    // At least 1, so that an empty size cannot cause a division by zero in the scale below.
    const double w = std::max(pixels.width(), 1);
    const double h = std::max(pixels.height(), 1);
    if (page == PdfPageSize::image) {
        const double longest = std::max(w, h);
        // Rounded up to the four decimals pdfNumber() writes, so that the divided side stays
        // within the limit. A side of 20000 gives 1.38888..., stored as 1.3889, and the page side
        // becomes about 14399.9 units.
        placement.unit = longest > kMaxPageUnits ? std::ceil(longest / kMaxPageUnits * 10000) / 10000 : 1.0;
        placement.page = QSizeF(w, h);
        placement.image = QRectF(0, 0, w, h);
        return placement;
    }
    QSizeF sheet = page == PdfPageSize::a4 ? QSizeF(210 * kPointsPerMillimetre, 297 * kPointsPerMillimetre)
                                           : QSizeF(8.5 * 72, 11 * 72);
    if (landscape)
        sheet.transpose();
    const double margin = kMarginMillimetres * kPointsPerMillimetre;
    const QSizeF room(sheet.width() - 2 * margin, sheet.height() - 2 * margin);
    // The tighter direction decides. For 1900 x 1000 pixels on upright A4 the room is 190 x 277
    // mm, so the width gives 0.1 mm a pixel; the picture is 190 x 100 mm with 98.5 mm above and
    // below.
    const double scale = std::min(room.width() / w, room.height() / h);
    const QSizeF shown(w * scale, h * scale);
    placement.page = sheet;
    placement.pointsPerPixel = scale;
    placement.image =
        QRectF(QPointF((sheet.width() - shown.width()) / 2, (sheet.height() - shown.height()) / 2), shown);
    return placement;
}

QString pdfPixelScaleText(const PdfPagePlacement& placement)
{
    // Two decimals, three below a tenth of a millimetre, with a decimal comma.
    const double mm = placement.millimetresPerPixel();
    return QStringLiteral("1 px = %1 mm").arg(QString::number(mm, 'f', mm < 0.1 ? 3 : 2).replace(u'.', u','));
}

PdfStreamWriter::PdfStreamWriter(ByteSink sink) : m_sink(std::move(sink)), m_offsets(objectCount, 0) {}

bool PdfStreamWriter::put(const QByteArray& bytes)
{
    // Counted here and nowhere else; bytes sent to the sink by another way would shift every later
    // offset.
    m_offset += bytes.size();
    return m_sink(bytes.constData(), bytes.size());
}

bool PdfStreamWriter::beginObject(int number)
{
    // Taken before the "obj" line is written, because the cross-reference entry must point at the
    // object number itself.
    m_offsets[static_cast<size_t>(number - 1)] = m_offset;
    return put(QByteArray::number(number) + " 0 obj\n");
}

bool PdfStreamWriter::begin(QSize pixels, const PdfPagePlacement& placement, const std::vector<QRgb>& palette)
{
    // An index is one byte, hence at most 256 colours. Refused before anything is written.
    if (pixels.isEmpty() || palette.size() > 256)
        return false;
    const bool userUnit = placement.unit != 1.0;
    // /UserUnit came with PDF 1.6. The comment of high bytes marks the file
    // as binary for transfer tools.
    if (!put(QByteArray(userUnit ? "%PDF-1.6\n" : "%PDF-1.4\n") + "%\xE2\xE3\xCF\xD3\n"))
        return false;

    // Page and picture are both divided by the unit, which a reader multiplies back in, so the
    // printed size stays the same.
    const QByteArray pageW = pdfNumber(placement.page.width() / placement.unit);
    const QByteArray pageH = pdfNumber(placement.page.height() / placement.unit);
    const QByteArray unitEntry = userUnit ? " /UserUnit " + pdfNumber(placement.unit) : QByteArray();
    if (!beginObject(catalog) || !put("<< /Type /Catalog /Pages " + reference(pages) + " >>\nendobj\n"))
        return false;
    if (!beginObject(pages) || !put("<< /Type /Pages /Kids [" + reference(page) + "] /Count 1 >>\nendobj\n"))
        return false;
    if (!beginObject(page) ||
        !put("<< /Type /Page /Parent " + reference(pages) + " /MediaBox [0 0 " + pageW + " " + pageH + "]" +
             unitEntry + " /Resources << /XObject << /Im0 " + reference(picture) + " >> >> /Contents " +
             reference(contents) + " >>\nendobj\n"))
        return false;

    // The image space is the unit square; the matrix stretches it over the
    // picture's rectangle (PDF's y axis goes up).
    const QRectF r(placement.image.topLeft() / placement.unit, placement.image.size() / placement.unit);
    const double bottom = placement.page.height() / placement.unit - r.bottom();
    const QByteArray draw = "q " + pdfNumber(r.width()) + " 0 0 " + pdfNumber(r.height()) + " " +
                            pdfNumber(r.left()) + " " + pdfNumber(bottom) + " cm /Im0 Do Q";
    if (!beginObject(contents) ||
        !put("<< /Length " + QByteArray::number(draw.size()) + " >>\nstream\n" + draw + "\nendstream\nendobj\n"))
        return false;

    const QByteArray w = QByteArray::number(pixels.width());
    QByteArray colourSpace = "/DeviceRGB";
    // Samples per pixel, which the predictor needs to find the row length: three for RGB, one for
    // a palette index.
    int colours = 3;
    if (!palette.empty()) {
        colours = 1;
        QByteArray table;
        for (const QRgb colour : palette) {
            char hex[7];
            // Six hex digits plus the terminating zero; only the digits are appended, and alpha is
            // dropped.
            std::snprintf(hex, sizeof(hex), "%02X%02X%02X", qRed(colour), qGreen(colour), qBlue(colour));
            table.append(hex, 6);
        }
        // The number after the base space is the highest index, not the count: 256 colours give
        // 255.
        colourSpace = "[/Indexed /DeviceRGB " + QByteArray::number(static_cast<int>(palette.size()) - 1) + " <" +
                      table + ">]";
    }
    if (!beginObject(picture) ||
        !put("<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + QByteArray::number(pixels.height()) +
             " /ColorSpace " + colourSpace +
             " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
             QByteArray::number(colours) + " /BitsPerComponent 8 /Columns " + w + " >> /Length " +
             reference(pictureLength) + " >>\nstream\n"))
        return false;
    // The stream's length is unknown until the last piece, so the dictionary refers to a separate
    // object that finish() writes. Counting starts here, ahead of the zlib header, which belongs
    // to the stream.
    m_streamStart = m_offset;
    return put(ZlibStreamJoiner::header());
}

bool PdfStreamWriter::add(const DeflatedRows& piece)
{
    m_joiner.add(piece);
    return piece.data.isEmpty() || put(piece.data);
}

bool PdfStreamWriter::finish()
{
    if (!put(m_joiner.trailer()))
        return false;
    // Measured after the zlib trailer and before the line break that precedes "endstream", which
    // is not part of the data.
    const qint64 length = m_offset - m_streamStart;
    if (!put("\nendstream\nendobj\n"))
        return false;
    if (!beginObject(pictureLength) || !put(QByteArray::number(length) + "\nendobj\n"))
        return false;

    const qint64 xref = m_offset;
    // One entry more than the objects, as entry 0 heads the list of free ones. Entries have a
    // fixed 20 bytes, which is why offsets are padded to ten digits and a space precedes the line
    // break.
    QByteArray table = "xref\n0 " + QByteArray::number(objectCount + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : m_offsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<< /Size " + QByteArray::number(objectCount + 1) + " /Root " + reference(catalog) +
             " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return put(table);
}
