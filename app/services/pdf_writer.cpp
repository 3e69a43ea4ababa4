#include "services/pdf_writer.h"

#include "services/png_encoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Common readers refuse a page side above this many units (200 inches).
constexpr double kMaxPageUnits = 14400;

// A number as PDF writes it: up to four decimals, no trailing zeros.
QByteArray pdfNumber(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// Collects numbered objects and writes the cross-reference table for them.
class PdfDocument {
public:
    // /UserUnit came with PDF 1.6.
    explicit PdfDocument(bool userUnit)
    {
        m_out.append(userUnit ? "%PDF-1.6\n" : "%PDF-1.4\n");
        // The comment of high bytes marks the file as binary for transfer tools.
        m_out.append("%\xE2\xE3\xCF\xD3\n");
    }

    // Reserves the next object number.
    int reserve()
    {
        m_offsets.push_back(-1);
        return static_cast<int>(m_offsets.size());
    }

    void addObject(int number, const QByteArray& body)
    {
        beginObject(number);
        m_out.append(body);
        m_out.append("\nendobj\n");
    }

    void addStream(int number, const QByteArray& dictionaryEntries, const QByteArray& data)
    {
        beginObject(number);
        m_out.append("<< ");
        m_out.append(dictionaryEntries);
        m_out.append(" /Length ");
        m_out.append(QByteArray::number(data.size()));
        m_out.append(" >>\nstream\n");
        m_out.append(data);
        m_out.append("\nendstream\nendobj\n");
    }

    QByteArray finish(int rootNumber)
    {
        const qsizetype xref = m_out.size();
        m_out.append("xref\n0 ");
        m_out.append(QByteArray::number(static_cast<qsizetype>(m_offsets.size()) + 1));
        m_out.append("\n0000000000 65535 f \n");
        for (const qsizetype offset : m_offsets) {
            m_out.append(QByteArray::number(offset).rightJustified(10, '0'));
            m_out.append(" 00000 n \n");
        }
        m_out.append("trailer\n<< /Size ");
        m_out.append(QByteArray::number(static_cast<qsizetype>(m_offsets.size()) + 1));
        m_out.append(" /Root ");
        m_out.append(reference(rootNumber));
        m_out.append(" >>\nstartxref\n");
        m_out.append(QByteArray::number(xref));
        m_out.append("\n%%EOF\n");
        return m_out;
    }

    static QByteArray reference(int number) { return QByteArray::number(number) + " 0 R"; }

private:
    void beginObject(int number)
    {
        m_offsets[static_cast<size_t>(number - 1)] = m_out.size();
        m_out.append(QByteArray::number(number));
        m_out.append(" 0 obj\n");
    }

    QByteArray m_out;
    std::vector<qsizetype> m_offsets;
};

// The dictionary entries of an 8-bit image compressed as PNG-filtered rows.
QByteArray imageEntries(int width, int height, int colors, const char* colorSpace)
{
    const QByteArray w = QByteArray::number(width);
    return "/Type /XObject /Subtype /Image /Width " + w + " /Height " + QByteArray::number(height) +
           " /ColorSpace " + colorSpace +
           " /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
           QByteArray::number(colors) + " /BitsPerComponent 8 /Columns " + w + " >>";
}

} // namespace

QByteArray buildSingleImagePdf(const QImage& image)
{
    if (image.isNull())
        return {};
    const int width = image.width();
    const int height = image.height();
    const bool translucent = hasTranslucentPixels(image);

    // A page larger than readers accept gets a larger unit (a multiple of
    // 1/72 inch): the same pixels on a page of at most kMaxPageUnits units.
    const int longest = std::max(width, height);
    const double unit = longest > kMaxPageUnits ? std::ceil(longest / kMaxPageUnits * 10000) / 10000 : 1.0;
    const bool userUnit = unit != 1.0;

    PdfDocument pdf(userUnit);
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int page = pdf.reserve();
    const int contents = pdf.reserve();
    const int picture = pdf.reserve();
    const int mask = translucent ? pdf.reserve() : 0;

    const QByteArray w = pdfNumber(width / unit);
    const QByteArray h = pdfNumber(height / unit);
    const QByteArray unitEntry = userUnit ? " /UserUnit " + pdfNumber(unit) : QByteArray();
    pdf.addObject(catalog, "<< /Type /Catalog /Pages " + PdfDocument::reference(pages) + " >>");
    pdf.addObject(pages, "<< /Type /Pages /Kids [" + PdfDocument::reference(page) + "] /Count 1 >>");
    pdf.addObject(page, "<< /Type /Page /Parent " + PdfDocument::reference(pages) + " /MediaBox [0 0 " + w + " " +
                            h + "]" + unitEntry + " /Resources << /XObject << /Im0 " +
                            PdfDocument::reference(picture) + " >> >> /Contents " +
                            PdfDocument::reference(contents) + " >>");
    // The image space is the unit square; scale it over the whole page.
    pdf.addStream(contents, QByteArray(), "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q");

    QByteArray entries = imageEntries(width, height, 3, "/DeviceRGB");
    if (translucent)
        entries += " /SMask " + PdfDocument::reference(mask);
    pdf.addStream(picture, entries, deflateFilteredRows(image, 3));
    if (translucent)
        pdf.addStream(mask, imageEntries(width, height, 1, "/DeviceGray"), deflateFilteredRows(image, 1));
    return pdf.finish(catalog);
}
