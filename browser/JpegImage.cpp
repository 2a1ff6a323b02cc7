/*
 * Converts pictures to and from JPEG bytes in memory through libjpeg. Both directions replace the
 * library's error exit with one that formats the message and longjmps back to a setjmp in the
 * calling function. That handler releases the library state and any buffer, then throws
 * std::runtime_error with the message. Pictures cross as 8-bit RGB, three bytes a pixel, one scan
 * line at a time.
 */
#include "browser/JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg reports errors through a callback that must not return; we jump back and throw
// from C++ frames only, so no destructor is skipped inside the library.
struct TJpegError {
    // Must stay the first member: the jpeg_error_mgr pointer libjpeg holds is cast back to
    // TJpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info)
{
    auto* err = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Replaces the library's message output, so warnings and trace messages are not printed.
void QuietMessage(j_common_ptr, int) {}

}  // namespace

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    if (image.isNull())
        throw std::runtime_error("No picture to encode");
    // RGB888 drops alpha and gives three bytes a pixel, matching input_components 3 and JCS_RGB
    // below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);

    jpeg_compress_struct cinfo;
    TJpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = ErrorExit;
    // Filled by the memory destination and released with free; still null if an error comes before
    // any output.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // setjmp returns 0 when first called and 1 when ErrorExit jumps back here.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error(err.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality is clamped, so 0 becomes 1 and 150 becomes 100; TRUE forces baseline quantization
    // tables.
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The const_cast only fits libjpeg's non-const row type; the row is only read.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

QImage DecodeJpeg(const QByteArray& bytes)
{
    jpeg_decompress_struct cinfo;
    TJpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = ErrorExit;
    err.mgr.emit_message = QuietMessage;
    // Volatile: assigned between setjmp and a possible longjmp.
    QImage* volatile result = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete result;
        throw std::runtime_error(err.message);
    }
    // Thrown directly, so the setjmp handler does not run for empty input.
    if (bytes.isEmpty())
        throw std::runtime_error("Empty JPEG file");
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Asks for RGB output; a layout that still gives other than three components is refused below.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        throw std::runtime_error("Unsupported JPEG colour layout");
    }
    // Kept on the heap behind the volatile pointer so the longjmp handler can delete it; longjmp
    // would skip a local QImage's destructor.
    result = new QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    // Null when QImage cannot allocate width times height times three bytes.
    if (result->isNull()) {
        jpeg_destroy_decompress(&cinfo);
        delete result;
        throw std::runtime_error("JPEG picture too large");
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = result->scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // A cut or corrupt file decodes with warnings and grey rows: that is a damaged picture.
    const long warnings = err.mgr.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    if (warnings > 0) {
        delete result;
        throw std::runtime_error("Damaged JPEG data");
    }
    QImage out = *result;
    delete result;
    return out;
}
