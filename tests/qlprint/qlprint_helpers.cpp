#include "tests/qlprint/qlprint_helpers.h"

#include <cmath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <glib.h>

#include "tests/support/files.h"
#ifdef __SANITIZE_ADDRESS__
// As in the program: fontconfig's patterns, kept to the end, are no leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
// Keeps LeakSanitizer from listing the suppressions it matched on standard error at exit.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace {

// Uses lstat, so a symbolic link is unlinked itself and what it points to stays untouched.
void remove_tree(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return;
    if (S_ISDIR(status.st_mode)) {
        // A test may have taken permissions away; without read, write and search rights the
        // directory could not be listed or emptied.
        chmod(path.c_str(), 0700);
        for (const std::string& entry : directory_entries(path))
            remove_tree(path + "/" + entry);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Counts bytes, not letters: a code page 437 letter takes one place, a UTF-8 one several. Longer
// text is cut to width.
std::string pad(const std::string& text, std::size_t width) {
    std::string line = text.substr(0, width);
    line.resize(width, ' ');
    return line;
}

// The standard output of a poppler tool run on pdf.
std::string tool_output(const std::vector<std::string>& argv) {
    int out[2];
    // Close-on-exec, so a program started meanwhile from another thread
    // cannot hold the pipe open.
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    const pid_t pid = spawn_program(
        {.argv = argv, .env = environment_with({}), .out = out[1], .search_path = true});
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        ADD_FAILURE() << argv[0] << " could not be started";
        return "";
    }
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[0] << " failed";
    return text;
}

// Reads the number after name=" and gives 0 if the attribute is absent. For xMin="36.0" the offset
// skips the 4 letters plus the equals sign and quote, and atof stops at the closing quote.
double attribute(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(name + "=\"");
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + name.size() + 2);
}

} // namespace

ScratchDir::ScratchDir() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array rather than
    // a pointer to a literal.
    char name[] = "/tmp/qlprint-test-XXXXXX";
    const char* made = mkdtemp(name);
    path = made ? made : "";
    EXPECT_FALSE(path.empty());
}

ScratchDir::~ScratchDir() {
    if (!path.empty()) remove_tree(path);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A dangling symbolic link counts as existing, since lstat does not follow it.
bool file_exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// Entries come in readdir's order, so a caller comparing lists must sort them. Hidden names are
// included, and a directory that cannot be opened gives an empty list.
std::vector<std::string> directory_entries(const std::string& path) {
    std::vector<std::string> entries;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") entries.push_back(name);
        }
        closedir(dir);
    }
    return entries;
}

// Each label is three fixed-width fields and a directive line, each ended by CR LF: 27 + 27 + 32 +
// 9 = 95 bytes, so three labels make 285. Missing lines become fields of spaces; lines past the
// third are ignored.
std::string label_job(const std::vector<std::vector<std::string>>& labels) {
    const std::size_t widths[3] = {25, 25, 30};
    std::string bytes;
    for (const std::vector<std::string>& lines : labels) {
        for (std::size_t i = 0; i < 3; ++i)
            bytes += pad(i < lines.size() ? lines[i] : "", widths[i]) + "\r\n";
        bytes += "\\v+.09i\r\n";
    }
    return bytes;
}

void write_script(const std::string& path, const std::string& text) {
    write_file(path, text);
    chmod(path.c_str(), 0755);
}

namespace {

// The environment run_program gives a program, as it says.
std::vector<std::string> program_environment(const std::string& dir, const std::string& pdf_env,
                                             const EnvVars& env) {
    EnvVars changes{{"QLPRINT_PDF", pdf_env}};
    for (const char* name :
         {"LPDEST", "PRINTER", "QLPRINT_WAIT", "QLPRINT_STOCK", "QLPRINT_START", "QLPRINT_OFFSET",
          "QLPRINT_PREVIEW", "QLPRINT_VALIGN", "QLPRINT_HOME_COUNTRY", "QLPRINT_MIN_SIZE",
          "QLPRINT_LANGUAGE", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_ADDRESS"})
        changes.emplace_back(name, "");
    // A locale of no language and no territory: English country lines and
    // no home country, whoever runs the tests.
    changes.emplace_back("LANG", "C.UTF-8");
    // Never the user's own configuration: the scratch directory is home.
    changes.emplace_back("HOME", dir);
    changes.emplace_back("XDG_CONFIG_HOME", dir + "/.config");
    changes.emplace_back("XDG_CACHE_HOME", dir + "/.cache");
    // No template database but one a test gives.
    changes.emplace_back("XDG_DATA_DIRS", dir + "/.local/share");
    changes.insert(changes.end(), env.begin(), env.end());
    return environment_with(changes);
}

} // namespace

pid_t start_qlprint_binary(const std::vector<std::string>& args, const std::string& dir,
                           const EnvVars& env) {
    std::vector<std::string> argv{QLPRINT_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn_program({.argv = argv, .env = program_environment(dir, "", env), .dir = dir});
}

namespace {

// Whether the PDF's hidden temporary in dir has bytes in it.
bool temporary_has_bytes(const std::string& dir) {
    for (const std::string& entry : directory_entries(dir)) {
        struct stat status {};
        if (entry.rfind(".labels.pdf.", 0) == 0 &&
            stat((dir + "/" + entry).c_str(), &status) == 0 && status.st_size > 0)
            return true;
    }
    return false;
}

// Whether the run pid has ended, without reaping it.
bool run_ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == pid;
}

// Waits, woken by each change in dir that watch reports, until the PDF's
// temporary has bytes in it. False when the run ended first, or none came
// within a minute.
bool temporary_written(int watch, pid_t pid, const std::string& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!temporary_has_bytes(dir)) {
        if (run_ended(pid) || std::chrono::steady_clock::now() > deadline) return false;
        // A run's end changes nothing in dir: it is looked for meanwhile.
        pollfd changed{watch, POLLIN, 0};
        if (poll(&changed, 1, 100) > 0) {
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
        }
    }
    return true;
}

// Whether the stopped process pid blocks signal: /proc's SigBlk, a mask
// in hexadecimal with signal n at bit n - 1.
bool holds_signal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0)
            return ((std::strtoull(line.c_str() + 7, nullptr, 16) >> (signal - 1)) & 1) != 0;
    return true; // not known to be free
}

int wait_status(pid_t pid, int options) {
    int status = 0;
    while (waitpid(pid, &status, options) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

int signalled_while_writing(const std::vector<std::string>& args, const std::string& dir,
                            int signal, int tries) {
    const std::string pdf = dir + "/labels.pdf";
    const bool had_pdf = file_exists(pdf);
    const std::string old_pdf = had_pdf ? read_file(pdf) : "";
    for (int attempt = 0; attempt < tries; ++attempt) {
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MODIFY) < 0) {
            if (watch >= 0) close(watch);
            return -1;
        }
        const pid_t pid = start_qlprint_binary(args, dir);
        const bool written = pid > 0 && temporary_written(watch, pid, dir);
        close(watch);
        if (pid <= 0) return -1;
        if (written) {
            kill(pid, SIGSTOP);
            // Once stopped, the temporary there is one not yet renamed.
            if (WIFSTOPPED(wait_status(pid, WUNTRACED))) {
                if (temporary_has_bytes(dir) && !holds_signal(pid, signal)) {
                    kill(pid, signal);
                    kill(pid, SIGCONT);
                    return wait_status(pid, 0);
                }
                kill(pid, SIGCONT);
                wait_status(pid, 0);
            }
        } else {
            kill(pid, SIGKILL);
            wait_status(pid, 0);
        }
        if (had_pdf)
            write_file(pdf, old_pdf);
        else
            unlink(pdf.c_str());
    }
    return -1;
}

RunResult run_program(const std::vector<std::string>& argv, const std::string& dir,
                      const std::string& pdf_env, int seconds, const EnvVars& env) {
    RunResult result;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return result;
    const pid_t pid = spawn_program(
        {.argv = argv, .env = program_environment(dir, pdf_env, env), .dir = dir, .err = err[1]});
    close(err[1]);
    if (pid < 0) {
        close(err[0]);
        return result;
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    char buffer[4096];
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long left_ms = seconds * 1000L - ((now.tv_sec - start.tv_sec) * 1000L +
                                                (now.tv_nsec - start.tv_nsec) / 1000000L);
        if (left_ms <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd ready{err[0], POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left_ms)) <= 0) continue;
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.err.append(buffer, static_cast<std::size_t>(n));
    }
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

RunResult run_qlprint_binary(const std::vector<std::string>& args, const std::string& dir,
                             const std::string& pdf_env, const EnvVars& env) {
    std::vector<std::string> argv{QLPRINT_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir, pdf_env, run_limit_seconds, env);
}

// A final newline adds no extra line, but blank lines inside the text are kept, so a one-line
// message counts as exactly 1.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

PdfInfo pdf_info(const std::string& pdf) {
    PdfInfo info;
    for (const std::string& line : lines_of(tool_output({"pdfinfo", pdf}))) {
        // Matching at position 0 ties the label to the start of the line; the 6 skips "Pages:",
        // and atoi passes over the padding.
        if (line.rfind("Pages:", 0) == 0) info.pages = std::atoi(line.c_str() + 6);
        if (line.rfind("Page size:", 0) == 0) {
            info.page_size = line.substr(10);
            info.page_size.erase(0, info.page_size.find_first_not_of(' '));
        }
    }
    return info;
}

// Blank lines are dropped but blank pages are kept as empty lists: "Ann\nTown\n\f\f" gives {Ann,
// Town} and {}.
std::vector<std::vector<std::string>> pdf_page_lines(const std::string& pdf) {
    std::vector<std::vector<std::string>> pages;
    std::string text = tool_output({"pdftotext", "-enc", "UTF-8", pdf, "-"});
    // Pages end in form feeds; the text after the last one is no page.
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1) {
        std::vector<std::string> lines;
        for (const std::string& line : lines_of(text.substr(start, feed - start)))
            if (!line.empty()) lines.push_back(line);
        pages.push_back(lines);
    }
    return pages;
}

std::vector<PdfFont> pdf_fonts(const std::string& pdf) {
    std::vector<PdfFont> fonts;
    const std::vector<std::string> lines = lines_of(tool_output({"pdffonts", pdf}));
    // The first two lines are the table's heading and its rule.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        if (words.size() < 7) continue;
        PdfFont font;
        // Drops a subset tag, as in ABCDEF+DejaVuSans. Without a plus sign, find gives npos, which
        // wraps to 0 when 1 is added, and the whole name is kept.
        font.name = words[0].substr(words[0].find('+') + 1);
        // The columns from the right: emb sub uni object ID.
        font.embedded = words[words.size() - 5] == "yes";
        fonts.push_back(font);
    }
    return fonts;
}

PdfText pdf_text(const std::string& pdf) {
    PdfText found;
    for (const std::string& line : lines_of(tool_output({"pdftotext", "-bbox", pdf, "-"}))) {
        if (line.find("<page ") != std::string::npos)
            found.pages.push_back({attribute(line, "width"), attribute(line, "height")});
        const std::size_t open = line.find("<word ");
        if (open == std::string::npos) continue;
        PdfWord word;
        // A page's tag comes before its words, so the number of pages seen so far is the current
        // page's number, counted from 1.
        word.page = static_cast<int>(found.pages.size());
        word.x_min = attribute(line, "xMin");
        word.y_min = attribute(line, "yMin");
        word.x_max = attribute(line, "xMax");
        word.y_max = attribute(line, "yMax");
        const std::size_t text = line.find('>', open) + 1;
        word.text = line.substr(text, line.find("</word>") - text);
        found.words.push_back(word);
    }
    return found;
}

std::vector<PdfWord> pdf_words(const std::string& pdf) {
    return pdf_text(pdf).words;
}

// Takes a rectangle in points from the top left and returns its lowest grey value, 0 being black.
// Both edge pixels are included, parts outside the picture are skipped, and a rectangle wholly
// outside gives 255.
int Picture::darkest_in(double x0, double y0, double x1, double y1) const {
    const double scale = picture_dpi / 72;
    int dark = 255;
    for (int j = static_cast<int>(y0 * scale); j <= static_cast<int>(y1 * scale); ++j)
        for (int i = static_cast<int>(x0 * scale); i <= static_cast<int>(x1 * scale); ++i)
            if (i >= 0 && j >= 0 && i < width && j < height)
                dark = std::min<int>(dark, grey[static_cast<std::size_t>(j * width + i)]);
    return dark;
}

int Picture::darkest_near(double x, double y) const {
    // Two pixels expressed in points, which allows for rounding when the page was drawn.
    constexpr double near = 2 * 72 / picture_dpi;
    return darkest_in(x - near, y - near, x + near, y + near);
}

Picture rendered(const ScratchDir& dir, const std::string& pdf) {
    // Writes page.pgm into dir, replacing an earlier one, and draws just the first page. exec puts
    // pdftoppm in the shell's place, so the status and any kill are its own. The path stands in
    // single quotes and must contain none.
    const RunResult run = run_program({"/bin/sh", "-c",
                                       "exec pdftoppm -r " + std::to_string(int(picture_dpi)) +
                                           " -gray -singlefile '" + pdf + "' page"},
                                      dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = read_file(dir.file("page.pgm"));
    Picture picture;
    int maximum = 0, used = 0;
    // %n is not counted in sscanf's result, so a full header gives 3.
    if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &picture.width, &picture.height, &maximum,
                    &used) != 3)
        return {};
    // Exactly one whitespace byte separates header and pixels. For "P5\n600 150\n255\n" used is 14
    // and the pixels start at 15; skipping more could swallow a pixel whose value happens to be a
    // whitespace code.
    picture.grey.assign(bytes.begin() + used + 1, bytes.end());
    EXPECT_EQ(picture.grey.size(), static_cast<std::size_t>(picture.width * picture.height));
    return picture;
}

std::string pdf_text_in(const std::string& pdf, int page, double x, double y, double width,
                        double height) {
    // pdftotext takes whole numbers here, so the box is rounded outwards to cover the area asked
    // for: x 18.5 and width 10.2 give left 18 and w 29 - 18 = 11.
    const int left = static_cast<int>(std::floor(x)), top = static_cast<int>(std::floor(y));
    const int w = static_cast<int>(std::ceil(x + width)) - left;
    const int h = static_cast<int>(std::ceil(y + height)) - top;
    return tool_output({"pdftotext", "-layout", "-enc", "UTF-8", "-f", std::to_string(page), "-l",
                        std::to_string(page), "-x", std::to_string(left), "-y", std::to_string(top),
                        "-W", std::to_string(w), "-H", std::to_string(h), pdf, "-"});
}

std::string utf16_bytes(const std::string& text, bool little, bool byte_order_mark) {
    glong units = 0;
    gunichar2* utf16 =
        g_utf8_to_utf16(text.c_str(), static_cast<glong>(text.size()), nullptr, &units, nullptr);
    std::string out = byte_order_mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (glong i = 0; utf16 && i < units; ++i) {
        const char high = static_cast<char>(utf16[i] >> 8),
                   low = static_cast<char>(utf16[i] & 0xFF);
        out += little ? std::string{low, high} : std::string{high, low};
    }
    g_free(utf16);
    return out;
}
