// The printer: which destination the environment names, the lp command
// that takes the PDF and when the program waits for Enter; and the font it reports using in place
// of one that is not there.
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "qlprint/interrupt.h"
#include "qlprint/length.h"
#include "qlprint/print/printer.h"
#include "qlprint/settings/options.h"
#include "qlprint/wait.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

// Null stands for an unset variable and "" for one set but empty, so the table tells the two
// apart. An empty LPDEST falls through to PRINTER, as in "" / "back", which gives back. The name
// lp means no destination when it comes from PRINTER, but is an ordinary queue name when it comes
// from LPDEST.
TEST(QlprintPrinter, TheDestinationIsLpdestElsePrinter) {
    struct Case {
        const char* lpdest;
        const char* printer;
        const char* destination; // null: none
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr}, {"front", nullptr, "front"}, {nullptr, "back", "back"},
        {"front", "back", "front"},  {nullptr, "lp", nullptr},    {"lp", "back", "lp"},
        {"", "back", "back"},        {"", "", nullptr},           {"", "lp", nullptr},
    };
    for (const Case& c : cases) {
        const auto destination = print_destination(c.lpdest, c.printer);
        const std::string what = std::string(c.lpdest ? c.lpdest : "(unset)") + " / " +
                                 (c.printer ? c.printer : "(unset)");
        // A null row must give an empty optional. The value_or calls keep a wrong result a plain
        // failure with its text, where value() would throw on an empty one.
        if (!c.destination)
            EXPECT_FALSE(destination) << what << ": " << destination.value_or("");
        else
            EXPECT_EQ(destination.value_or("(none)"), c.destination) << what;
    }
}

TEST(QlprintPrinter, TheMediaIsTheStandardNameElseThePageSizeInInches) {
    // The sizes go through parse_options, so these cases cover the reading of units and the
    // defaults as well as the naming.
    const auto media = [](const std::vector<std::string>& size_options) {
        std::vector<std::string> args{"name.fil"};
        args.insert(args.end(), size_options.begin(), size_options.end());
        const Options options = parse_options(args);
        return media_name(options.page_width, options.page_length);
    };
    EXPECT_EQ(media({}), "Custom.4x1in");
    EXPECT_EQ(media({"+pl", "1i", "+lm", ".5i", "-tm", "-bm"}), "Custom.4x1in");
    // 10 cm is 10 / 2.54 = 3.937 in and 36 points are 36 / 72 = 0.5 in: three decimals, with
    // trailing zeros dropped.
    EXPECT_EQ(media({"+pw", "10c", "+pl", "36p"}), "Custom.3.937x0.5in");
    // A number with no unit, the 8.5 here, is read as inches.
    EXPECT_EQ(media({"+pw", "8.5", "+pl", "11i"}), "Letter");
    EXPECT_EQ(media({"+pw", "210m", "+pl", "297m"}), "A4");
    // 8.27 x 11.69 in is 210.06 x 296.93 mm, so the match has to allow at least 0.07 mm of
    // difference.
    EXPECT_EQ(media({"+pw", "8.27i", "+pl", "11.69i"}), "A4"); // A4 in inches, rounded
    EXPECT_EQ(media({"+pw", "8.5i", "+pl", "14i"}), "na_legal_8.5x14in");
    EXPECT_EQ(media({"+pw", "148m", "+pl", "210m"}), "iso_a5_148x210mm");
    // Sideways is not the standard size: the PDF's page is what it is.
    EXPECT_EQ(media({"+pw", "11i", "+pl", "8.5i"}), "Custom.11x8.5in");
    // A size of a queue's own, to a hundredth of a millimetre.
    constexpr double mm = points_per_mm;
    // 40.484 is rounded to 40.48, and the 36 points below come out as 36 / 72 * 25.4 = 12.7 mm.
    EXPECT_EQ(custom_media_name(62 * mm, 40.484 * mm), "Custom.62x40.48mm");
    EXPECT_EQ(custom_media_name(62 * mm, 36), "Custom.62x12.7mm");
}

// lp's output is read until lp ends, not until the last process holding
// the pipe (a child it left behind) lets go; all it wrote is kept.
TEST(QlprintPrinter, TheCommandIsReadUntilItEnds) {
    const ScratchDir dir;
    struct Case {
        const char* what;
        std::string script;
        std::string said; // what run_print_command gives back
    };
    const std::string sleeper = dir.file("sleeper"), lp = dir.file("lp");
    // The first 2000 bytes of its lines, joined, the last blank dropped.
    std::string full;
    while (full.size() < 2000)
        full += "full ";
    full.resize(1999);
    const Case cases[] = {
        {"a child left holding its output",
         "#!/bin/sh\n(sleep 3 & echo $! > '" + sleeper + "')\necho 'no such queue'\nexit 2\n",
         lp + ": no such queue (exit status 2)"},
        {"a child left, the job taken",
         "#!/bin/sh\n(sleep 3 & echo $! > '" + sleeper + "')\necho 'request id is q-1'\n", ""},
        {"more output than a pipe holds", "#!/bin/sh\nyes 'full' | head -c 200000\nexit 1\n",
         lp + ": " + full + " (exit status 1)"},
    };
    for (const Case& c : cases) {
        unlink(sleeper.c_str());
        write_script(lp, c.script);
        EXPECT_EQ(run_print_command({lp}), c.said) << c.what;
        if (!file_exists(sleeper)) continue;
        // The child still sleeps (not ended, nor a zombie no one reaps):
        // it was not waited for. End it.
        const std::string pid = read_file(sleeper);
        const std::string stat = read_file("/proc/" + pid.substr(0, pid.find('\n')) + "/stat");
        const std::size_t state = stat.rfind(") ");
        EXPECT_TRUE(state != std::string::npos && stat[state + 2] != 'Z') << c.what << ": " << stat;
        kill(std::stoi(pid), SIGKILL);
    }
}

// The run ignores SIGXFSZ for its own writes; lp, which inherits an
// ignored signal across exec, gets it back as the run was given it.
TEST(QlprintPrinter, LpGetsTheFileSizeSignalAsTheRunWasGivenIt) {
    const auto before = std::signal(SIGXFSZ, SIG_DFL);
    ignore_file_size_signal();
    const std::string said =
        run_print_command({"/bin/sh", "-c", "grep SigIgn /proc/self/status; exit 1"});
    std::signal(SIGXFSZ, before);
    const std::size_t at = said.find("SigIgn:");
    ASSERT_NE(at, std::string::npos) << said;
    const unsigned long long ignored = std::stoull(said.substr(at + 7), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0u) << said;
}

TEST(QlprintPrinter, WhenTheProgramWaits) {
    // An error sets both flags and a notice just the first, so the messages mode waits for either
    // while the errors mode looks for the second.
    const Told nothing{false, false}, notice{true, false}, error{true, true};
    EXPECT_EQ(wait_mode(nullptr), WaitMode::messages);
    // The words are matched with their case: "Never" is not "never" and falls back to the default,
    // as an unset variable does.
    EXPECT_EQ(wait_mode("Never"), WaitMode::messages);
    EXPECT_EQ(wait_mode("errors"), WaitMode::errors);
    EXPECT_EQ(wait_mode("never"), WaitMode::never);
    EXPECT_FALSE(should_wait(WaitMode::messages, nothing));
    EXPECT_TRUE(should_wait(WaitMode::messages, notice));
    EXPECT_TRUE(should_wait(WaitMode::messages, error));
    EXPECT_FALSE(should_wait(WaitMode::errors, notice));
    EXPECT_TRUE(should_wait(WaitMode::errors, error));
    EXPECT_FALSE(should_wait(WaitMode::never, error));
}

TEST(QlprintFonts, AFontNotThereIsNamedWithTheOneUsed) {
    struct Case {
        std::vector<std::string> font;
        std::string err;
    };
    // Style and size words are left out of the name reported. In a comma list a later family that
    // exists is used without a word. The rows need the DejaVu fonts installed, with DejaVu Sans as
    // the fallback.
    const Case cases[] = {
        {{"NoSuchFont"},
         "qlprint: font \"NoSuchFont\" not found; printed in \"DejaVu Sans\" instead\n"},
        {{"NoSuchFont", "Bold", "12"},
         "qlprint: font \"NoSuchFont\" not found; printed in \"DejaVu Sans\" instead\n"},
        {{"DejaVu", "Serif"}, ""},
        {{"dejavu", "serif", "bold"}, ""},
        // A face listed under two family names, the second its own.
        {{"DejaVu", "Sans", "Condensed"}, ""},
        {{"NoSuchFont,DejaVu", "Serif"}, ""},
        {{"Sans"}, ""},
        {{"Serif"}, ""},
        {{"Monospace", "Bold"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        write_file(dir.file("name.fil"), label_job({{"Ann"}}));
        std::vector<std::string> args{"name.fil", "+fo"};
        // The font's words follow +fo as separate arguments, so they have to come last; the {} row
        // leaves +fo bare.
        args.insert(args.end(), c.font.begin(), c.font.end());
        const RunResult run = run_qlprint_binary(args, dir.path);
        // A missing font is a notice and not a failure: the status stays 0 and the label is still
        // made.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.err) << args.size();
        EXPECT_EQ(pdf_info(dir.file("labels.pdf")).pages, 1);
    }
}

} // namespace
