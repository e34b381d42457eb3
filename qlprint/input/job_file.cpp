/*
 * Turns a job file's bytes into labels. read_job_file hands the bytes to parse_job, which first
 * cuts them into line views, then walks these in blocks, decoding text lines to UTF-8 and reading
 * the line after them as a move. A block cut short or a directive that cannot be read goes to
 * reports and its label is kept. repeat_labels is a separate step on a finished job.
 */
#include "qlprint/input/job_file.h"

#include <optional>

#include "qlprint/files.h"
#include "qlprint/length.h"
#include "qlprint/text.h"
#include "screen/cp437.h"

namespace {

// The move of a directive line "\v+N" or "\v-N", or nothing.
std::optional<double> directive_move(std::string_view line) {
    // The size is tested first, so line[2] may be read. A length that parse_length does not take
    // gives nothing, which parse_job then reports as not a move.
    if (line.size() < 3 || line[0] != '\\' || line[1] != 'v') return std::nullopt;
    if (line[2] != '+' && line[2] != '-') return std::nullopt;
    const std::optional<double> length = parse_length(line.substr(3));
    if (!length) return std::nullopt;
    return line[2] == '+' ? *length : -*length;
}

// The bytes that show as a blank in code page 437; a line's trailing ones
// are dropped, those it starts with kept.
constexpr std::string_view blanks{" \0\xff", 3};

// One text line's bytes shown as their code page 437 characters in UTF-8:
// NUL as a blank, trailing blanks dropped.
std::string decode_line(std::string_view bytes) {
    std::string text;
    // Trimmed here too, since a line that parse_job cut at its limit can end in a blank again. The
    // byte is unsigned so that 0x80 and up do not become negative indexes.
    for (unsigned char byte : trimmed_end(bytes, blanks))
        text += cp437_utf8[byte];
    return text;
}

// A short, printable excerpt of a line for a report.
std::string excerpt(std::string_view bytes) {
    constexpr std::size_t shown = 20;
    std::string text = decode_line(bytes.substr(0, shown));
    // Measured on the whole line, not on the cut: 18 letters and ten blanks get no dots, 21
    // letters do.
    if (trimmed_end(bytes, blanks).size() > shown) text += "...";
    return text;
}

} // namespace

Job parse_job(std::string_view bytes, const std::string& name, Reports& reports) {
    // The lines, each without its LF and a CR before it; after a last LF
    // there is no further line.
    const std::size_t block = lines_per_label + 1;
    // 65535 labels of four lines are 262140 lines; the test below comes before a line is stored,
    // so that many are taken and one more fails.
    const std::size_t max_lines = static_cast<std::size_t>(max_labels) * block;
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        if (lines.size() == max_lines)
            fail(name + " holds more than " + std::to_string(max_labels) + " labels");
        // With no further LF, end is npos and the rest is the last line; a CR at its end then
        // stays in it.
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }

    Job job;
    // Six lines make blocks at 0 and 4: the second has two text lines and no directive (index 7),
    // so it is reported and its move stays 0.
    for (std::size_t first = 0; first < lines.size(); first += block) {
        Label label;
        label.first_line = static_cast<int>(first) + 1;
        const int number = static_cast<int>(job.labels.size()) + 1;
        const std::size_t text_end = std::min(first + lines_per_label, lines.size());
        for (std::size_t i = first; i < text_end; ++i) {
            std::string_view line = trimmed_end(lines[i], blanks);
            // One byte is one character in code page 437, so a cut made before decoding cannot
            // split one.
            if (line.size() > static_cast<std::size_t>(max_line_characters)) {
                report(reports, "label " + std::to_string(number) + ", line " +
                                    std::to_string(i - first + 1) + ": only its first " +
                                    std::to_string(max_line_characters) + " of " +
                                    std::to_string(line.size()) + " characters are printed");
                line = line.substr(0, max_line_characters);
            }
            label.lines.push_back(decode_line(line));
        }
        const std::size_t directive = first + lines_per_label;
        if (directive >= lines.size()) {
            report(reports, name + ": the last label (line " + std::to_string(first + 1) +
                                ") has " + std::to_string(lines.size() - first) +
                                " of its 4 lines; printed as it is");
        } else if (const std::optional<double> move =
                       directive_move(trimmed_end(lines[directive], blanks))) {
            label.move = *move;
        } else {
            report(reports, name + " line " + std::to_string(directive + 1) +
                                ": not a move (\\v+N or \\v-N), skipped: \"" +
                                excerpt(lines[directive]) + "\"");
        }
        job.labels.push_back(std::move(label));
    }
    return job;
}

Job read_job_file(const std::string& path, Reports& reports) {
    const FileBytes file = read_whole_file(path, {.most = max_job_bytes});
    if (file.fault != ReadFault::none) fail(path + ": " + file.why);
    return parse_job(file.bytes, path, reports);
}

void repeat_labels(Job& job, int copies) {
    if (copies <= 1) return;
    // Tested before any label is copied: 40000 labels twice are 80000 and fail.
    const std::size_t total = job.labels.size() * static_cast<std::size_t>(copies);
    if (total > static_cast<std::size_t>(max_labels))
        fail(std::to_string(job.labels.size()) + " labels of " + std::to_string(copies) +
             " copies each are " + std::to_string(total) + " labels, more than the " +
             std::to_string(max_labels) + " a run prints");
    std::vector<Label> repeated;
    repeated.reserve(total);
    for (const Label& label : job.labels)
        for (int k = 0; k < copies; ++k)
            repeated.push_back(label);
    job.labels = std::move(repeated);
}
