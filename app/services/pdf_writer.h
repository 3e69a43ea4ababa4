#pragma once

#include "services/png_encoder.h"

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <vector>

// The page a PDF export is printed on.
enum class PdfPageSize {
    image,  // a page as large as the picture: one point a pixel, no margins
    a4,     // 210 x 297 mm
    letter, // 8.5 x 11 in
};

// Where the picture lies on the page, in points (1/72 in) from the page's
// lower left corner.
struct PdfPagePlacement {
    QSizeF page;               // the page in points
    QRectF image;              // the picture on it
    double unit = 1;           // /UserUnit: points per page unit (above 1 for huge pages)
    double pointsPerPixel = 1; // the printed size of a pixel
    double millimetresPerPixel() const { return pointsPerPixel * 25.4 / 72.0; }
};

// The page for a picture of `pixels`: for `image`, the picture's own size in
// points with no margins (a page side above 14,400 units, which common
// readers refuse, gets a /UserUnit instead); for A4 and Letter, the sheet
// upright or on its side (`landscape`) with the picture fitted inside 10 mm
// margins, keeping its proportions, and centred.
PdfPagePlacement pdfPagePlacement(QSize pixels, PdfPageSize page, bool landscape);

// The printed size of a pixel on that page: "1 px = 0,12 mm".
QString pdfPixelScaleText(const PdfPagePlacement& placement);

// Writes a one-page PDF holding one picture as its rows arrive: the picture
// is the same zlib stream of PNG-filtered rows as a PNG's (DeflatedRows in
// order), embedded losslessly as an 8-bit RGB or indexed image with
// /FlateDecode and /Predictor 15, and drawn over `placement.image`.
class PdfStreamWriter {
public:
    explicit PdfStreamWriter(ByteSink sink);

    bool begin(QSize pixels, const PdfPagePlacement& placement, const std::vector<QRgb>& palette = {});
    bool add(const DeflatedRows& piece);
    bool finish();

private:
    bool put(const QByteArray& bytes);
    bool beginObject(int number);

    ByteSink m_sink;
    ZlibStreamJoiner m_joiner;
    qint64 m_offset = 0;
    qint64 m_streamStart = 0;
    std::vector<qint64> m_offsets;
};
