// What qlprint's tests share: a scratch directory, job files as the label
// program writes them, running the real program, and reading its PDFs back
// with poppler's tools.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// A fresh directory, removed with everything in it at the end of the test.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

void write_file(const std::string& path, const std::string& bytes);
// Writes text as an executable file: a stand-in program with its #! line.
void write_script(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
std::vector<std::string> directory_entries(const std::string& path);

// A job file as the label program writes it: per label the three lines
// padded with blanks to 25, 25 and 30 characters, then "\v+.09i", every
// line ending in CR LF. The lines are code page 437 bytes.
std::string label_job(const std::vector<std::vector<std::string>>& labels);

// UTF-8 text as UTF-16, little or big endian, with or without a byte
// order mark: a file as a spreadsheet saves it.
std::string utf16_bytes(const std::string& text, bool little, bool byte_order_mark);

struct RunResult {
    int status = -1; // the exit status; -1 when a signal or the time bound ended it
    int signal = 0;  // the signal that ended it, if one did
    std::string err; // what it wrote on stderr
    bool timed_out = false;
};

// Variables set for a program on top of the tests' own; an empty value
// unsets one.
using EnvVars = std::vector<std::pair<std::string, std::string>>;

// How long one run of a program may take before a test calls it hung. The
// slowest run of the suite (a page drawn at 4000 px, or a template
// database read whole) took 2 s under the sanitizers on two cores that
// four other busy loops shared; 60 s is thirty times that, and costs
// nothing while the run works.
constexpr int run_limit_seconds = 60;

// Runs argv[0] with the rest as its arguments in directory dir, its input
// from /dev/null, with QLPRINT_PDF set to pdf_env (unset when empty) and
// then env; killed after seconds. LPDEST,
// PRINTER, QLPRINT_WAIT and the stock settings are unset unless env sets
// them, so no printer of the tests' own environment gets a job; HOME is
// dir, XDG_CONFIG_HOME dir/.config, XDG_CACHE_HOME dir/.cache and
// XDG_DATA_DIRS dir/.local/share, so no configuration or template database
// but the test's own is read.
RunResult run_program(const std::vector<std::string>& argv, const std::string& dir,
                      const std::string& pdf_env = "", int seconds = run_limit_seconds,
                      const EnvVars& env = {});

// qlprint itself, from the build.
RunResult run_qlprint_binary(const std::vector<std::string>& args, const std::string& dir,
                             const std::string& pdf_env = "", const EnvVars& env = {});

// qlprint started as run_qlprint_binary starts it (its stderr to
// /dev/null), not waited for.
pid_t start_qlprint_binary(const std::vector<std::string>& args, const std::string& dir,
                           const EnvVars& env = {});

// qlprint started as start_qlprint_binary starts it, stopped (SIGSTOP)
// while it writes labels.pdf, sent signal, then continued: the wait status
// it ends with. It is caught where the PDF's hidden temporary has bytes
// in it and signal is not held, so the signal reaches the run before the
// temporary is renamed into place. A run not caught so (it ended first,
// or was stopped holding its signals for the rename) is let finish, the
// labels.pdf it made put back as it was, and another started, up to tries
// times; -1 when none was caught.
int signalled_while_writing(const std::vector<std::string>& args, const std::string& dir,
                            int signal, int tries = 20);

// The lines of err, without their ends.
std::vector<std::string> lines_of(const std::string& text);

// Read back from a PDF.
struct PdfInfo {
    int pages = -1;
    std::string page_size; // as pdfinfo says it: "288 x 72 pts"
};
PdfInfo pdf_info(const std::string& pdf);

// Each page's text lines as pdftotext reads them, blank lines dropped.
std::vector<std::vector<std::string>> pdf_page_lines(const std::string& pdf);

// The text pdftotext -layout reads in a rectangle of a page (from 1), in
// points from the page's top-left corner, rounded out to whole points.
std::string pdf_text_in(const std::string& pdf, int page, double x, double y, double width,
                        double height);

struct PdfFont {
    std::string name; // without the subset prefix: "DejaVuSans"
    bool embedded = false;
};
std::vector<PdfFont> pdf_fonts(const std::string& pdf);

struct PdfWord {
    int page = 0; // from 1
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::string text;
};
std::vector<PdfWord> pdf_words(const std::string& pdf);

// Every page's size and every word, from one reading.
struct PdfPageSize {
    double width = 0, height = 0; // in points
};
struct PdfText {
    std::vector<PdfPageSize> pages;
    std::vector<PdfWord> words;
};
PdfText pdf_text(const std::string& pdf);

// A page rendered grey at picture_dpi, 0 black to 255 white.
constexpr double picture_dpi = 150;
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> grey;
    // The darkest pixel in a box (in page points).
    int darkest_in(double x0, double y0, double x1, double y1) const;
    // ... within a pixel or two of the point.
    int darkest_near(double x, double y) const;
};

// The first page of the PDF in dir as pdftoppm renders it.
Picture rendered(const ScratchDir& dir, const std::string& pdf);
