// The floors bench_merge times qlprint --merge against: programs that draw
// the same lines into a PDF of the same pages at one size, the font loaded
// once and each page's glyphs drawn in one call, doing no more than a
// program that draws those lines must.
//
// The shaping floor shapes each line once with Pango, as qlprint must
// (real glyphs and advances, with kerning and ligatures), the whole line
// one item in the one font it loaded, and hands cairo the page's text and
// clusters with its glyphs, so its PDF's text reads as qlprint's; it leaves
// out what qlprint also does: font fallback, fitting the size to each
// label, and reading CSV. The unshaped floor uses cairo alone, its glyphs
// looked up by cairo's toy font API without shaping (no kerning, ligatures
// or font fallback).
#pragma once

// Each draws the lines file at lines_path (an address's lines, a blank
// line after each) on 5160 sheets at 12 points into the PDF at pdf_path,
// each label's lines from its cell's margins down; 0 when it was written.
int unshaped_floor_program(const char* lines_path, const char* pdf_path);
int shaping_floor_program(const char* lines_path, const char* pdf_path);
