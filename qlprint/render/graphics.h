// What render's units share of cairo and Pango: handles that release
// their object, and the stream that writes a surface into an output file.
#pragma once

#include <cairo.h>
#include <memory>
#include <pango/pango.h>
#include <string>

#include "qlprint/files.h"

struct Unref {
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
    void operator()(cairo_t* p) const { cairo_destroy(p); }
    void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
    void operator()(PangoAttrList* p) const { pango_attr_list_unref(p); }
    void operator()(gpointer p) const { g_object_unref(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Unref>;
using Context = std::unique_ptr<cairo_t, Unref>;
using FontDescription = std::unique_ptr<PangoFontDescription, Unref>;

// A cairo write function: the stream's bytes go to the OutputFile that
// closure points to; a failed write stops the stream.
cairo_status_t write_to_output(void* closure, const unsigned char* data, unsigned int length);

// Finishes the PDF surface and releases it; fails naming path when cairo
// could not make it, unless the file itself failed (its commit says why).
void finish_pdf(Surface& surface, const OutputFile& file, const std::string& path);
