// The command line as a table: the label program's own command (split by
// the command interpreter, its two blanks with it), fonts of many words or
// none, and every way a length or an option can be wrong.
#include <gtest/gtest.h>

#include <sstream>

#include "qlprint/diagnostics.h"
#include "qlprint/layout/label_box.h"
#include "qlprint/length.h"
#include "qlprint/settings/options.h"

namespace {

// The words of a command line as a POSIX shell splits them (no quoting).
std::vector<std::string> shell_words(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The arguments of a command line, without the program's name.
std::vector<std::string> arguments(const std::string& command) {
    std::vector<std::string> words = shell_words(command);
    words.erase(words.begin());
    return words;
}

std::string failure_of(const std::vector<std::string>& args) {
    try {
        check_room(roll_box(parse_options(args)));
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "";
}

TEST(QlprintLength, ReadsNumbersWithUnits) {
    const struct {
        const char* text;
        double points;
    } cases[] = {
        {"1i", 72},    {".5i", 36},      {"1", 72},       {"0.25", 18},    {"2.54c", 72},
        {"72p", 72},   {"5.", 360},      {"0", 0},        {"200i", 14400}, {"0009p", 9},
        {"25.4m", 72}, {"5080m", 14400}, {"508c", 14400},
    };
    for (const auto& c : cases) {
        const std::optional<double> length = parse_length(c.text);
        ASSERT_TRUE(length) << c.text;
        EXPECT_NEAR(*length, c.points, 1e-9) << c.text;
    }
}

TEST(QlprintLength, RefusesWhatIsNoLength) {
    for (const char* text : {"",        "i",
                             ".",       ".i",
                             "1.2.3",   "-1i",
                             "+1i",     "1x",
                             "1ii",     "1 i",
                             " 1i",     "1e3",
                             "0x10",    "1I",
                             "1M",      "1mm",
                             "5080.1m", "nan",
                             "inf",     "200.01i",
                             "14401p",  "99999999999999999999999999999999999999999i"})
        EXPECT_FALSE(parse_length(text)) << '"' << text << '"';
    // A number too long for any double is out of range, not a crash.
    EXPECT_FALSE(parse_length(std::string(400, '9')));
}

TEST(QlprintOptions, TheLabelProgramsOwnCommand) {
    // Its two blanks before +fo and a font of three words.
    const Options options =
        parse_options(arguments("qlprint name.fil  +fo Times New Roman +pl 1i +lm .5i -tm -bm"));
    EXPECT_EQ(options.job_file, "name.fil");
    EXPECT_EQ(options.font, "Times New Roman");
    EXPECT_DOUBLE_EQ(options.page_length, 72);
    EXPECT_DOUBLE_EQ(options.left_margin, 36);
    EXPECT_DOUBLE_EQ(options.page_width, 288);
    EXPECT_FALSE(options.top_margin);
    EXPECT_FALSE(options.bottom_margin);
}

TEST(QlprintOptions, Fonts) {
    const struct {
        std::vector<std::string> args;
        const char* font;
    } cases[] = {
        // An empty font: the command then has two blanks after +fo.
        {arguments("qlprint name.fil  +fo  +pl 1i +lm .5i -tm -bm"), ""},
        {{"name.fil", "+fo", "Times New Roman", "+pl", "1i"}, "Times New Roman"},
        {{"name.fil", "+fo", "", "+pl", "1i"}, ""},
        {{"name.fil", "+fo", "DejaVu", "", "Sans"}, "DejaVu Sans"},
        {{"name.fil", "+fo", "Times", "14"}, "Times 14"},
        {{"name.fil", "+fo"}, ""},
        {{"name.fil"}, ""},
        // Words like options are font words; only the real options end it.
        {{"name.fil", "+fo", "--help", "-x", "+zz", "-tm"}, "--help -x +zz"},
        {{"name.fil", "+fo", "Zoë", "Sans"}, "Zoë Sans"},
        // The last +fo counts.
        {{"name.fil", "+fo", "Serif", "+fo", "Mono"}, "Mono"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_options(c.args).font, c.font) << c.font;
}

TEST(QlprintOptions, DefaultsAndLengths) {
    const Options defaults = parse_options({"job"});
    EXPECT_DOUBLE_EQ(defaults.page_length, 72);
    EXPECT_DOUBLE_EQ(defaults.page_width, 288);
    EXPECT_DOUBLE_EQ(defaults.left_margin, 18);
    EXPECT_TRUE(defaults.top_margin);
    EXPECT_TRUE(defaults.bottom_margin);
    EXPECT_DOUBLE_EQ(printable_height(roll_box(defaults)), 72 - 9);
    EXPECT_DOUBLE_EQ(top_edge(roll_box(defaults)), 4.5);
    EXPECT_DOUBLE_EQ(printable_width(roll_box(defaults)), 288 - 36);

    const Options given = parse_options({"job", "+pw", "10.16c", "+pl", "144p", "+lm", "0", "-bm"});
    EXPECT_NEAR(given.page_width, 288, 1e-9);
    EXPECT_DOUBLE_EQ(given.page_length, 144);
    EXPECT_DOUBLE_EQ(given.left_margin, 0);
    EXPECT_DOUBLE_EQ(printable_height(roll_box(given)), 144 - 4.5);
}

TEST(QlprintOptions, FailuresNameTheOption) {
    const struct {
        std::vector<std::string> args;
        const char* named; // what the one line must hold
    } cases[] = {
        {{}, "no job file"},
        {{""}, "no job file"},
        {{"job", "+pl"}, "+pl"},
        {{"job", "+pl", "1x"}, "+pl"},
        {{"job", "+pl", "-tm"}, "+pl"},
        {{"job", "+lm", ""}, "+lm"},
        {{"job", "+pw", "1e2"}, "+pw"},
        {{"job", "+pl", "0"}, "+pl"},
        {{"job", "+pl", ".1i"}, "+pl"}, // less than its two margins
        {{"job", "+pw", "300i"}, "+pw"},
        {{"job", "+lm", "2i"}, "+lm"}, // no room left on a 4 inch page
        {{"job", "+pw", "1i", "+lm", ".5i"}, "+lm"},
        {{"job", "+xx"}, "+xx"},
        {{"job", "--help"}, "--help"},
        {{"job", "-tm", "extra"}, "extra"},
        {{"job", "+fo", "Bad\xff"}, "+fo"},
        {{"job", "+fo", "\xc3"}, "+fo"},
        {{"job", "+fo", "\xed\xa0\x80"}, "+fo"}, // a surrogate
        {{"job", "+fo", "\xc0\xaf"}, "+fo"},     // an overlong form
    };
    for (const auto& c : cases) {
        const std::string message = failure_of(c.args);
        EXPECT_NE(message.find(c.named), std::string::npos)
            << "wanted \"" << c.named << "\" in \"" << message << '"';
    }
    // A page with the margins off has room down to the smallest length.
    EXPECT_EQ(failure_of({"job", "+pl", ".1i", "-tm", "-bm"}), "");
}

} // namespace
