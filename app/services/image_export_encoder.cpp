/*
 * Works out the pixel size of an exported picture and streams packed RGB rows through libjpeg into
 * a byte sink. A JPEG needs begin, then add for its rows from top to bottom, then finish; the
 * three share one State, whose buffer libjpeg fills and whose callbacks empty into the sink. A
 * libjpeg error and a refusing sink both end in false, but only the libjpeg error leaves a
 * message.
 */
#include "services/image_export_encoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

// Rounds half away from zero and clamps; none when the value is not finite.
std::optional<int> roundClamped(double value, int low, int high)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Clamped while still a double, because casting a value outside the range of int is undefined.
    return static_cast<int>(std::clamp(std::round(value), static_cast<double>(low), static_cast<double>(high)));
}

constexpr size_t kJpegOutBytes = 256 * 1024;

} // namespace

std::optional<QSize> exportTargetSize(QSize size, std::optional<int> presetValue, double scale, bool landscape)
{
    if (size.width() <= 0 || size.height() <= 0 || !std::isfinite(scale) || !(scale > 0))
        return std::nullopt;
    // Landscape form: the longer side across.
    const double w = std::max(size.width(), size.height());
    const double h = std::min(size.width(), size.height());
    double tw = 0;
    double th = 0;
    if (!presetValue) {
        tw = w * scale;
        th = h * scale;
    } else {
        const int preset = std::clamp(*presetValue, kMinExportTargetWidth, kMaxExportSide);
        // The scale applies to the width, and the height then follows the clamped width, so the
        // limits don't distort the picture: 1600 x 900 with preset 360 and scale 1 gives 360 x
        // 202.5, rounded to 360 x 203 if the limits allow that width.
        const auto width = roundClamped(preset * scale, kMinExportTargetWidth, kMaxExportSide);
        if (!width)
            return std::nullopt;
        tw = *width;
        th = tw * h / w;
    }
    // Fit inside the limit keeping the aspect ratio (th <= tw here).
    if (tw > kMaxExportSide) {
        // The height is scaled first, while tw still holds the unclamped width.
        th = th * kMaxExportSide / tw;
        tw = kMaxExportSide;
    }
    // The lower bound of 1 keeps a very thin picture from losing a side: 1000 x 1 at scale 0.4
    // gives a height of 0.4, which rounds to 0 and becomes 1.
    const auto outW = roundClamped(tw, 1, kMaxExportSide);
    const auto outH = roundClamped(th, 1, kMaxExportSide);
    if (!outW || !outH)
        return std::nullopt;
    return landscape ? QSize(*outW, *outH) : QSize(*outH, *outW);
}

// libjpeg reports errors through error_exit, which must not return: it jumps
// back to the call into libjpeg that failed (no C++ object lives between the
// two), which then reports the message.
struct JpegStreamWriter::State {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    std::vector<JOCTET> buffer = std::vector<JOCTET>(kJpegOutBytes);
    ByteSink sink;
    bool sinkFailed = false;
    bool created = false;
    // True from a successful begin until finish or a libjpeg error; add and finish refuse to run
    // otherwise.
    bool started = false;

    static State& of(j_common_ptr info) { return *static_cast<State*>(info->client_data); }

    static void errorExit(j_common_ptr info)
    {
        State& state = of(info);
        info->err->format_message(info, state.message);
        std::longjmp(state.jump, 1);
    }
    static void outputMessage(j_common_ptr) {}

    static void initDestination(j_compress_ptr info)
    {
        State& state = of(reinterpret_cast<j_common_ptr>(info));
        state.destination.next_output_byte = state.buffer.data();
        state.destination.free_in_buffer = state.buffer.size();
    }
    static boolean emptyBuffer(j_compress_ptr info)
    {
        State& state = of(reinterpret_cast<j_common_ptr>(info));
        // libjpeg hands over a full buffer whatever free_in_buffer says.
        state.pass(state.buffer.size());
        // Reports success even when the sink refused, since FALSE would ask libjpeg to suspend;
        // add and finish return the failure through sinkFailed.
        initDestination(info);
        return TRUE;
    }
    static void termDestination(j_compress_ptr info)
    {
        State& state = of(reinterpret_cast<j_common_ptr>(info));
        // Only the filled part of the last buffer goes out: with 200000 of 262144 bytes free,
        // 62144 are passed.
        state.pass(state.buffer.size() - state.destination.free_in_buffer);
    }
    void pass(size_t count)
    {
        // After one refusal the sink is not called again, and later output is dropped.
        if (!sinkFailed && count > 0 &&
            !sink(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(count)))
            sinkFailed = true;
    }
};

JpegStreamWriter::JpegStreamWriter(ByteSink sink) : m_state(std::make_unique<State>())
{
    m_state->sink = std::move(sink);
}

JpegStreamWriter::~JpegStreamWriter()
{
    if (m_state->created)
        jpeg_destroy_compress(&m_state->info);
}

bool JpegStreamWriter::begin(QSize size, int quality)
{
    State& s = *m_state;
    if (size.isEmpty() || s.started)
        return false;
    s.info.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = State::errorExit;
    s.errors.output_message = State::outputMessage;
    // Set before jpeg_create_compress, which can already fail and call errorExit, and which keeps
    // err and client_data while clearing the other fields.
    s.info.client_data = &s;
    if (setjmp(s.jump)) {
        m_error = QString::fromLocal8Bit(s.message);
        return false;
    }
    jpeg_create_compress(&s.info);
    s.created = true;
    s.destination.init_destination = State::initDestination;
    s.destination.empty_output_buffer = State::emptyBuffer;
    s.destination.term_destination = State::termDestination;
    s.info.dest = &s.destination;
    s.info.image_width = static_cast<JDIMENSION>(size.width());
    s.info.image_height = static_cast<JDIMENSION>(size.height());
    s.info.input_components = 3;
    s.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.info);
    jpeg_set_quality(&s.info, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&s.info, TRUE);
    s.started = true;
    return !s.sinkFailed;
}

bool JpegStreamWriter::add(const uchar* rows, qsizetype stride, int count)
{
    State& s = *m_state;
    if (!s.started || s.sinkFailed)
        return false;
    // Armed again in each method, because a jump into a begin that has returned would be
    // undefined.
    if (setjmp(s.jump)) {
        m_error = QString::fromLocal8Bit(s.message);
        s.started = false;
        return false;
    }
    for (int y = 0; y < count; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(rows + y * stride);
        jpeg_write_scanlines(&s.info, &row, 1);
    }
    return !s.sinkFailed;
}

bool JpegStreamWriter::finish()
{
    State& s = *m_state;
    if (!s.started || s.sinkFailed)
        return false;
    if (setjmp(s.jump)) {
        m_error = QString::fromLocal8Bit(s.message);
        s.started = false;
        return false;
    }
    // Writes what is still buffered through termDestination; libjpeg raises an error here if fewer
    // rows than image_height were added.
    jpeg_finish_compress(&s.info);
    s.started = false;
    return !s.sinkFailed;
}
