#include "engine/render/JpegWriter.h"

#include "foundation/LoggingCategories.h"

#include <QFile>
#include <QFileInfo>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg's default error handler ends the process; this one jumps back to the writer.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void outputMessage(j_common_ptr)
{ }

// Streams the compressed data into an open QFile, so that the path is opened by Qt
// (Unicode file names on every platform).
struct FileDestination {
    jpeg_destination_mgr pub;
    QFile *file;
    JOCTET buffer[64 * 1024];
};

void initDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<FileDestination *>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<FileDestination *>(cinfo->dest);
    const qint64 size = qint64(sizeof dest->buffer);
    if (dest->file->write(reinterpret_cast<const char *>(dest->buffer), size) != size)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<FileDestination *>(cinfo->dest);
    const qint64 size = qint64(sizeof dest->buffer - dest->pub.free_in_buffer);
    if (size > 0 && dest->file->write(reinterpret_cast<const char *>(dest->buffer), size) != size)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    if (!dest->file->flush())
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Compresses an RGB888 image into file. Kept free of objects with destructors, because
// an error leaves it through longjmp. On failure the library's message is copied to
// message (JMSG_LENGTH_MAX bytes).
bool compress(const QImage &rgb, QFile &file, int quality, char *message)
{
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    FileDestination dest;
    dest.file = &file;

    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = outputMessage;
    err.message[0] = '\0';

    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&cinfo);
        return false;
    }

    jpeg_create_compress(&cinfo);
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyOutputBuffer;
    dest.pub.term_destination = termDestination;
    cinfo.dest = &dest.pub;

    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    // Rows go out top row first, the order QImage keeps them in.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool JpegWriter::write(const QImage &image, const QString &path, int quality)
{
    if (image.isNull() || image.depth() <= 15) {
        qCWarning(lcRender) << "JPEG writer refuses image of depth" << image.depth() << "for"
                            << path;
        return false;
    }
    const QImage rgb = image.format() == QImage::Format_RGB888
        ? image
        : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        qCWarning(lcRender) << "cannot convert image for" << path;
        return false;
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcRender) << "cannot open" << path << file.errorString();
        return false;
    }

    char message[JMSG_LENGTH_MAX] = {};
    const bool compressed = compress(rgb, file, quality, message);
    file.close();
    if (!compressed || file.error() != QFileDevice::NoError) {
        qCWarning(lcRender) << "JPEG not written to" << path << message << file.errorString();
        if (QFileInfo(path).isFile()) // never unlink a device or anything else we opened
            file.remove();
        return false;
    }
    return true;
}
