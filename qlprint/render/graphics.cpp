/*
 * Links cairo's output to an OutputFile, whose error field tells both functions of a failed write.
 */
#include "qlprint/render/graphics.h"

#include "qlprint/diagnostics.h"

cairo_status_t write_to_output(void* closure, const unsigned char* data, unsigned int length) {
    auto& file = *static_cast<OutputFile*>(closure);
    write_output(file, reinterpret_cast<const char*>(data), length);
    return file.error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void finish_pdf(Surface& surface, const OutputFile& file, const std::string& path) {
    // Finishing writes the rest of the PDF through the stream, so file must still be open here.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    surface.reset();
    if (status != CAIRO_STATUS_SUCCESS && file.error == 0)
        fail(path + ": " + cairo_status_to_string(status));
}
