// Bad input never breaks qlprint: random and mutated job files and argument
// lists, run in-process many times and through the real program for the
// worst cases. Every run ends with a whole PDF, or with one line on stderr,
// exit status 2 and the last PDF as it was; never a crash, a hang, or a
// half-written file left behind.
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

#include "qlprint/input/job_file.h"
#include "qlprint/run.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

// Has a PDF header but no %%EOF line at its end, so is_whole_pdf rejects it: a run that reports
// success without replacing the file fails the check.
const std::string old_pdf = "%PDF-1.5 the last job\n";

struct Fuzzer {
    // A fixed seed, so a failing round comes back on the next run. Each draw moves the sequence
    // on: adding or dropping one changes every later job and argument list.
    std::mt19937 random{20240601};

    // From 0 to n - 1, so n must be at least 1; callers choosing a position in a text pass its
    // size plus one, which also holds for an empty text.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool chance(int percent) { return below(100) < percent; }

    std::string digits() {
        std::string text;
        // Usually 1 to 4 digits; one time in twenty up to 400, more than a double can hold.
        for (int n = 1 + below(chance(5) ? 400 : 4); n > 0; --n)
            text += char('0' + below(10));
        return text;
    }

    std::string length() {
        static const char* const odd[] = {"", "i", ".", "-1i", "1e9", "0", "0p", "abc", "1.2.3"};
        if (chance(20)) return odd[below(9)];
        std::string text = digits();
        if (chance(50)) text.insert(static_cast<std::size_t>(below(int(text.size()) + 1)), 1, '.');
        if (chance(70)) text += "icp"[below(3)];
        return text;
    }

    std::string directive() {
        if (chance(10)) return "\\v";
        return std::string("\\v") + (chance(50) ? "+" : "-") + length();
    }

    std::string bytes(int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += static_cast<char>(below(256));
        return text;
    }

    std::string job() {
        std::vector<std::vector<std::string>> labels;
        // No labels to four, each with up to 25 random bytes, a plain line and up to 30 NULs.
        for (int n = below(5); n > 0; --n)
            labels.push_back({bytes(below(26)), "Main St", std::string(below(31), '\0')});
        std::string text = label_job(labels);
        // A quarter are pure noise, returned before any piece is inserted; a quarter are a job cut
        // off anywhere, even inside a line; half go on whole.
        switch (below(4)) {
        case 0: return bytes(below(400)); // nothing like a job
        case 1: text = text.substr(0, static_cast<std::size_t>(below(int(text.size()) + 1))); break;
        default: break;
        }
        for (int n = below(6); n > 0; --n) {
            // The NUL is built by count because a "\0" literal would convert to an empty string.
            // The bound in below(7) must follow the number of pieces.
            static const std::string pieces[] = {"\r", "\n",   "\r\n",   std::string(1, '\0'),
                                                 "\\", "\xff", "\x1b[2J"};
            std::string piece;
            switch (below(5)) {
            case 0: piece = directive() + "\r\n"; break;
            case 1: piece = std::string(1 + below(chance(10) ? 20000 : 200), 'W'); break;
            case 2: piece = bytes(1 + below(20)); break;
            default: piece = pieces[below(7)]; break;
            }
            // The position is drawn afresh in the grown text, so a later piece can split an
            // earlier one.
            text.insert(static_cast<std::size_t>(below(int(text.size()) + 1)), piece);
        }
        return text;
    }

    std::vector<std::string> args() {
        static const char* const words[] = {"+fo",    "+pl",      "+lm",  "+pw",   "-tm", "-bm",
                                            "--help", "",         "Sans", "Times", "New", "Roman",
                                            "Bold",   "14",       "0",    "2000",  "0.5", "Mono",
                                            "Zoë",    "\xff\xfe", "px",   "-"};
        // The job file always comes first: RunsInProcess puts the directory before that element
        // alone. One list in ten names a file that is never written.
        std::vector<std::string> list{below(10) == 0 ? "missing.fil" : "name.fil"};
        if (chance(50)) {
            // The label program's command with some font.
            list.push_back("+fo");
            // Starts at index 8, past the options and the empty word, so 8 to 21 are font words,
            // sizes and oddities. Reordering or extending the table means changing these numbers
            // and the below(22) further down.
            for (int n = below(4); n > 0; --n)
                list.push_back(words[8 + below(14)]);
            for (const char* word : {"+pl", "1i", "+lm", ".5i", "-tm", "-bm"})
                list.push_back(word);
            return list;
        }
        for (int n = below(9); n > 0; --n) {
            if (chance(30))
                list.push_back(length());
            else
                list.push_back(words[below(22)]);
        }
        return list;
    }
};

// Whether bytes are a whole PDF as cairo ends one.
bool is_whole_pdf(const std::string& bytes) {
    // The size test must come before the subtraction: a bare "%PDF-" is 5 bytes, 5 - 6 would wrap
    // around, and compare would throw.
    return bytes.rfind("%PDF-", 0) == 0 && bytes.size() > 6 &&
           bytes.compare(bytes.size() - 6, 6, "%%EOF\n") == 0;
}

// The outcome's rules, for a run in dir whose PDF was old_pdf before.
void check_outcome(int status, const std::string& err, const ScratchDir& dir,
                   const std::string& what) {
    const std::string pdf = read_file(dir.file("labels.pdf"));
    // Any status other than these two falls into the else branch and fails there. Text on stderr
    // is held to one line only for a failed run; a printed one may have some.
    if (status == status_failed) {
        EXPECT_EQ(lines_of(err).size(), 1u) << what << err;
        EXPECT_EQ(pdf, old_pdf) << what;
    } else {
        EXPECT_EQ(status, status_printed) << what << err;
        EXPECT_TRUE(is_whole_pdf(pdf)) << what;
    }
    // No file half-written beside it.
    for (const std::string& entry : directory_entries(dir.path))
        EXPECT_TRUE(entry == "name.fil" || entry == "labels.pdf") << what << entry;
}

// Brackets keep an empty argument visible and show where each one ends.
std::string described(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args)
        text += "[" + arg + "] ";
    return text + "\n";
}

TEST(QlprintFuzz, JobFilesParseToWellFormedLabels) {
    Fuzzer fuzzer;
    for (int round = 0; round < 3000; ++round) {
        const std::string bytes = fuzzer.job();
        Reports reports;
        const Job job = parse_job(bytes, "name.fil", reports);
        // Counted over the whole job to bound the output by the input: an empty job may give one
        // line at most, so no few bytes can swell into many labels.
        std::size_t lines = 0;
        for (const Label& label : job.labels) {
            ASSERT_GE(label.lines.size(), 1u);
            ASSERT_LE(label.lines.size(), 3u);
            lines += label.lines.size();
            for (const std::string& line : label.lines) {
                ASSERT_LE(line.size(), 3u * max_line_characters); // at most 3 UTF-8 bytes each
                // The empty case is tested first, as back() on an empty string is undefined.
                ASSERT_TRUE(line.empty() || line.back() != ' ');
                ASSERT_EQ(line.find('\0'), std::string::npos);
            }
        }
        ASSERT_LE(lines, bytes.size() + 1);
    }
}

TEST(QlprintFuzz, RunsInProcess) {
    Fuzzer fuzzer;
    ScratchDir dir;
    int printed = 0, failed = 0;
    for (int round = 0; round < 150; ++round) {
        write_file(dir.file("name.fil"), fuzzer.job());
        // Put back every round, since a printed round replaces it and the next failed one is
        // compared with it.
        write_file(dir.file("labels.pdf"), old_pdf);
        const std::vector<std::string> args = fuzzer.args();
        // Relative to the scratch directory without changing into it.
        std::vector<std::string> placed = args;
        placed[0] = dir.file(args[0]);
        // An unnamed file outside the scratch directory, so check_outcome doesn't count it as a
        // leftover.
        std::FILE* err = std::tmpfile();
        ASSERT_NE(err, nullptr);
        const int status = run_qlprint(placed, dir.file("labels.pdf").c_str(), err);
        // Needed between writing and reading the same stream, as well as to start from its first
        // byte.
        std::rewind(err);
        std::string text;
        // An int, so that a byte 0xFF in the message is not taken for EOF.
        for (int c; (c = std::fgetc(err)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(err);
        check_outcome(status, text, dir, described(args));
        ++(status == status_printed ? printed : failed);
    }
    // Both roads are taken often, or the fuzzing tests little.
    EXPECT_GT(printed, 20);
    // More than 20 of the 150 rounds must end each way; a change to the generator that makes
    // nearly every job fail shows up here.
    EXPECT_GT(failed, 20);
}

TEST(QlprintFuzz, TheProgramOnTheWorstInputs) {
    Fuzzer fuzzer;
    const std::string megabyte_line = std::string(1 << 20, 'M');
    const struct {
        std::string job;
        std::vector<std::string> args;
    } cases[] = {
        {megabyte_line + "\r\n" + megabyte_line + "\r\n\r\n\\v+.09i\r\n", {"name.fil"}},
        {fuzzer.bytes(1 << 16), {"name.fil", "+fo", "Sans", "8"}},
        {"a\rb\rc\r\\v+.09i\r", {"name.fil"}},
        {label_job({{"a", "b", "c"}}) + "x\r\ny\r\nz\r\n\\v+" + std::string(100000, '9') + "i\r\n",
         {"name.fil"}},
        {label_job({{"a"}}), {"name.fil", "+pl", std::string(100000, '1')}},
        {label_job({{"a"}}), {"name.fil", "+fo", std::string(100000, 'F')}},
        {label_job({{"a"}}), {"missing.fil"}},
        {label_job({{"a"}}), {"."}},
        {label_job({{"a"}}), {"name.fil", "+pw", ".01p", "+lm", "0", "-tm", "-bm", "+pl", ".01p"}},
        {label_job({{"a"}}), {"name.fil", "+pw", "200i", "+pl", "200i", "+lm", "0"}},
        {std::string(20000, '\n'), {"name.fil", "+fo", "Mono", "1000"}},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        write_file(dir.file("name.fil"), c.job);
        write_file(dir.file("labels.pdf"), old_pdf);
        const RunResult run = run_qlprint_binary(c.args, dir.path);
        // Stops the test at a hang, before its status and files are judged as an outcome.
        ASSERT_FALSE(run.timed_out) << described(c.args);
        check_outcome(run.status, run.err, dir, described(c.args));
    }
    // Random ones through the program too, for what only a whole process
    // shows (a sanitizer's report at exit, the exit status itself).
    for (int round = 0; round < 12; ++round) {
        // The 65536 bytes drawn for the table above have moved the generator on, so these rounds
        // don't repeat the first ones of RunsInProcess.
        write_file(dir.file("name.fil"), fuzzer.job());
        write_file(dir.file("labels.pdf"), old_pdf);
        const std::vector<std::string> args = fuzzer.args();
        const RunResult run = run_qlprint_binary(args, dir.path);
        ASSERT_FALSE(run.timed_out) << described(args);
        check_outcome(run.status, run.err, dir, described(args));
    }
}

} // namespace
