/*
 * Runs the print command with many font texts and checks which arguments reach the print program.
 * The fixture sets up a scratch directory and a recording script on PATH; print() clears the old
 * records, runs the command and reads the new ones back. The results are compared with
 * expected_arguments, which splits a font at blanks and treats no other character as special, so
 * quotes, newlines and shell signs have to arrive as plain text. The last test places the length
 * limit on the command before quoting.
 */
#include "workflow/print_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "screen/command.h"
#include "screen/errors.h"
#include "screen/memory_backend.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// The arguments the print program gets for a font: its blank-separated
// words between "+fo" and "+pl".
std::vector<std::string> expected_arguments(const std::string& font) {
    std::vector<std::string> args = {"name.fil", "+fo"};
    std::size_t i = 0;
    while (i < font.size()) {
        // Only a blank separates words, and a run of blanks yields no empty argument. A tab or
        // newline stays inside its word: "Sans\ntouch pwned" gives "Sans\ntouch" and "pwned".
        if (font[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = font.find(' ', i);
        // The last word may have no blank after it and then ends with the text.
        if (end == std::string::npos) end = font.size();
        args.push_back(font.substr(i, end - i));
        i = end;
    }
    for (const char* a : {"+pl", "1i", "+lm", ".5i", "-tm", "-bm"})
        args.push_back(a);
    return args;
}

// Sets or removes an environment variable and puts the old state back on destruction. An empty
// optional means unset, so a variable that did not exist before is removed again and not left
// behind as an empty one.
struct ScopedVariable {
    std::string name;
    std::optional<std::string> saved;
    ScopedVariable(std::string n, std::optional<std::string> value) : name(std::move(n)) {
        // The old value is copied before set() runs, because setenv can invalidate the pointer
        // that getenv returned.
        if (const char* v = std::getenv(name.c_str())) saved = v;
        set(value);
    }
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ~ScopedVariable() { set(saved); }
};

// A fresh current directory holding the job file, and a stand-in print
// program first on PATH that records its arguments (each ended by a NUL, so
// that one holding a newline stays one) and a copy of the job file.
struct PrintCommandTest : ::testing::Test {
    fs::path home, dir, record;
    // These are restored when the fixture object is destroyed, which is after TearDown has removed
    // the directory.
    std::optional<ScopedVariable> path, comspec;
    void SetUp() override {
        use_memory_backend();
        home = fs::current_path();
        // mkdtemp writes the final name into this array, so it has to be writable.
        char name[] = "/tmp/qlabels-print-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        record = dir / "record";
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "work");
        fs::create_directories(record);
        // The record paths are absolute and lie outside the working directory, so the records do
        // not mix with files that a font text might create there.
        write_script(dir / "bin" / "qlprint", "printf '%s\\0' \"$@\" > " +
                                                  (record / "args").string() + "\ncp name.fil " +
                                                  (record / "name.fil").string() + "\n");
        fs::current_path(dir / "work");
        // The temporary stream is closed at the end of this statement, so the job file is complete
        // before a command reads it.
        std::ofstream("name.fil", std::ios::binary) << "Jane Doe\r\n";
        const char* old_path = std::getenv("PATH");
        // emplace builds the object in place. Assigning a temporary would restore the old PATH as
        // soon as that temporary was destroyed.
        path.emplace("PATH",
                     (dir / "bin").string() + ":" + (old_path ? old_path : "/usr/bin:/bin"));
        comspec.emplace("COMSPEC", std::nullopt);
    }
    void TearDown() override {
        // The process leaves the scratch directory before it is deleted, so the next test starts
        // from a current directory that exists.
        fs::current_path(home);
        fs::remove_all(dir);
    }
    static void write_script(const fs::path& path, const std::string& body) {
        write_executable(path, "#!/bin/sh\n" + body);
    }
    // Runs the print command for `font`; the arguments the print program
    // received, none when it did not run.
    std::vector<std::string> print(const std::string& font) {
        // Without this, the records of an earlier font in the same loop could pass for those of
        // this run.
        fs::remove(record / "args");
        fs::remove(record / "name.fil");
        run_print_command(font);
        return split_nul(file_contents(record / "args"));
    }
};

TEST(PrintCommand, AsTheFlowBuildsIt) {
    EXPECT_EQ(print_command("Sans"), "qlprint name.fil  +fo Sans +pl 1i +lm .5i -tm -bm");
    EXPECT_EQ(print_command(""), "qlprint name.fil  +fo  +pl 1i +lm .5i -tm -bm");
    EXPECT_EQ(print_command(" a, b "), "qlprint name.fil  +fo  a, b  +pl 1i +lm .5i -tm -bm");
}

TEST_F(PrintCommandTest, OrdinaryFontNamesReachTheInterpreterByteForByte) {
    // The interpreter records what it is given, then runs it.
    write_script(dir / "bin" / "interpreter", "printf '%s' \"$2\" > " +
                                                  (record / "shell_text").string() +
                                                  "\nexec /bin/sh -c \"$2\"\n");
    // The script sees "-c" as its first argument and the command text as its second, which is why
    // it records $2.
    comspec->set((dir / "bin" / "interpreter").string());
    const struct Case {
        std::string font;
        std::string utf8;
    } cases[] = {
        {"Sans", "Sans"},
        {"DejaVu Sans Mono", "DejaVu Sans Mono"},
        {"Liberation-Serif 10.5", "Liberation-Serif 10.5"},
        {"  two  blanks ", "  two  blanks "},
        {"", ""},
        {"Caf\x82 Cr\x8am", "Café Crèm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(print(c.font), expected_arguments(c.utf8));
        // The recorded text equals the plain command, so these names gain no quoting. The font's
        // code page 437 bytes arrive as UTF-8: 0x82 becomes é and 0x8A becomes è.
        EXPECT_EQ(file_contents(record / "shell_text"), print_command(c.utf8));
        EXPECT_EQ(file_contents(record / "name.fil"), "Jane Doe\r\n");
    }
}

TEST_F(PrintCommandTest, ShellSyntaxInTheFontReachesThePrintProgramAsText) {
    const std::string fonts[] = {
        "Sans; touch pwned",
        "Sans | touch pwned",
        "Sans && touch pwned",
        "Sans & touch pwned",
        "$(touch pwned)",
        "`touch pwned`",
        "Sans > pwned",
        "Sans < missing",
        "it's",
        "a 'quoted' name",
        "\"double\" quotes",
        "'",
        "''",
        "Sans\ntouch pwned",
        "Sans\ttouch pwned",
        "$HOME ${PATH} $0 $1 $$",
        "* ? [a-z] ~ ~root",
        "#comment here",
        "{a,b} !x a=b",
        "back\\slash \\",
        "'$(touch pwned)'\"`touch pwned`\"",
        "Sans\x01\x1b[2J",
    };
    for (const std::string& font : fonts) {
        SCOPED_TRACE(font);
        EXPECT_EQ(print(font), expected_arguments(font));
        EXPECT_EQ(file_contents(record / "name.fil"), "Jane Doe\r\n");
        // The commands would create "pwned" relative to the current directory, which is work; its
        // parent is checked as well.
        EXPECT_FALSE(fs::exists("pwned"));
        EXPECT_FALSE(fs::exists(dir / "pwned"));
    }
}

TEST_F(PrintCommandTest, TheLengthIsThatOfTheCommandAsBuilt) {
    // The command with an empty font has 45 characters, and 45 + 79 = 124 is the longest that
    // runs.
    const std::size_t room = command_max_length - print_command("").size();
    ASSERT_EQ(room, 79u);
    EXPECT_EQ(print(std::string(room, 'F')), expected_arguments(std::string(room, 'F')));
    // Quoted, this one is far longer; as built it fits.
    const std::string quotes(room, '\'');
    EXPECT_EQ(print(quotes), expected_arguments(quotes));

    try {
        // One more character makes 125, which is refused with error 5 instead of being cut short.
        print(std::string(room + 1, 'F'));
        ADD_FAILURE() << "a command of 125 characters ran";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number, 5);
        EXPECT_STREQ(e.where, "run_command");
    }
    // print() removed the old record before the error was thrown, so a file here could only come
    // from this run.
    EXPECT_FALSE(fs::exists(record / "args"));
}

} // namespace
