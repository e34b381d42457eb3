// The template cache as the user's own file: one that cannot be written is
// left out with a note and nothing of it left behind, and one whose
// templates fail the checks a template file's get is set aside and the
// files read anew.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qlprint/stock/template_cache.h"
#include "qlprint/stock/template_database.h"
#include "tests/qlprint/qlprint_helpers.h"
#include "tests/qlprint/system_templates.h"

namespace {

// The fields of a cache line, split at its tabs.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

std::string join_tabs(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "\t") + field;
    return line;
}

TEST(QlprintTemplateCache, ACacheThatCannotBeWrittenIsLeftOutWithNothingBehind) {
    const ScratchDir dir;
    const std::string big(100000, 'x');
    // A file where the cache's folder would be (refused even to root).
    write_file(dir.file("file"), "");
    EXPECT_NE(write_cache_file(dir.file("file/qlprint/templates"), big), "");
    // A folder not writable (root writes it all the same).
    mkdir(dir.file("locked").c_str(), 0500);
    if (geteuid() != 0) {
        EXPECT_NE(write_cache_file(dir.file("locked/templates"), big), "");
        EXPECT_TRUE(directory_entries(dir.file("locked")).empty());
    }
    // A file-size limit, its signal set aside as the program sets it: the
    // write fails (EFBIG) and the file beside the cache is gone.
    mkdir(dir.file("limited").c_str(), 0700);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string why = write_cache_file(dir.file("limited/templates"), big);
        _exit(why.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(directory_entries(dir.file("limited")).empty());
}

// A print from the system's database whose cache cannot be written goes
// on, with one note, and leaves nothing in the cache's place.
TEST(QlprintTemplateCache, APrintGoesOnWhenTheCacheCannotBeWritten) {
    if (!have_system_templates()) GTEST_SKIP() << "no template database at " << system_templates;
    const ScratchDir dir;
    write_file(dir.file("name.fil"), label_job({{"Ann", "1 Road", "Town"}}));
    write_file(dir.file("cache"), "");
    EnvVars env = system_data;
    env.push_back({"XDG_CACHE_HOME", dir.file("cache")});
    for (int run = 0; run < 2; ++run) {
        const RunResult result =
            run_qlprint_binary({"name.fil", "+st", "Avery 5168"}, dir.path, "", env);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> lines = lines_of(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_NE(lines[0].find("template cache is not kept"), std::string::npos) << lines[0];
        EXPECT_TRUE(file_exists(dir.file("labels.pdf")));
    }
    EXPECT_EQ(read_file(dir.file("cache")), "");
}

// Every template of the system's database passes the cache's checks, so
// its cache is read back and not set aside each run.
TEST(QlprintTemplateCache, TheSystemDatabaseReadsBackFromItsCache) {
    if (!have_system_templates()) GTEST_SKIP() << "no template database at " << system_templates;
    const ScratchDir dir;
    const TemplatePlaces places{{std::string(system_templates)}, dir.file("templates")};
    const Database database = load_database(places);
    ASSERT_GT(database.stocks.size(), 100u);
    Database read;
    std::string problem;
    EXPECT_TRUE(read_cache_text(cache_text(database, "s"), "s", read, &problem)) << problem;
    EXPECT_EQ(problem, "");
    EXPECT_EQ(read.stocks.size(), database.stocks.size());
}

// A cache's stock line spoilt in one field: read back, it is refused with
// what is wrong, as its file would have been.
TEST(QlprintTemplateCache, ACachedTemplateAnswersToTheFilesChecks) {
    Database database;
    const Stock* avery = find_stock("5160");
    ASSERT_TRUE(avery);
    database.stocks = {*avery};
    const std::string text = cache_text(database, "s");
    const std::size_t at = text.find("stock\t");
    ASSERT_NE(at, std::string::npos);
    const std::vector<std::string> line = split_tabs(text.substr(at, text.size() - at - 1));
    // Positions in the line: the label's width 10, its margin 15, the grid count 19 and
    // each of the first grid's fields after it (columns, rows, left, top,
    // pitch across and down), the refusal last.
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::string>> fields;
        const char* problem;
    };
    const Case cases[] = {
        {"as written", {}, ""},
        {"a width not a number", {{10, "nan"}}, "a number is not a length"},
        {"a pitch not a number", {{24, "nan"}}, "a number is not a length"},
        {"an infinite margin", {{15, "inf"}}, "a number is not a length"},
        {"100 x 100 labels with no pitch",
         {{20, "100"}, {21, "100"}, {24, "0"}, {25, "0"}},
         "labels overlap"},
        {"no grid at all", {{19, "0"}, {20, ""}}, "no Layout"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> spoilt = line;
        for (const auto& [index, value] : c.fields)
            spoilt[index] = value;
        // A grid's columns emptied: the grid is taken out.
        if (spoilt[20].empty()) spoilt.erase(spoilt.begin() + 20, spoilt.begin() + 26);
        const std::string changed = text.substr(0, at) + join_tabs(spoilt) + "\n";
        Database read;
        std::string problem;
        const bool taken = read_cache_text(changed, "s", read, &problem);
        EXPECT_EQ(taken, *c.problem == '\0') << c.what;
        if (*c.problem)
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
        else
            EXPECT_EQ(problem, "") << c.what;
    }
}

// A spoilt cache in use: the print reads the files anew, says so once,
// and the cache written anew is read on the next run without a word.
TEST(QlprintTemplateCache, ASpoiltCacheIsSetAsideAndWrittenAnew) {
    const ScratchDir dir;
    mkdir(dir.file("templates").c_str(), 0700);
    write_file(dir.file("templates/mine.xml"), R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Mine" part="7" size="A4" _description="Seven">
    <Label-rectangle width="60mm" height="30mm">
      <Layout nx="3" ny="9" x0="15mm" y0="13.5mm" dx="60mm" dy="30mm"/></Label-rectangle>
  </Template>
</Glabels-templates>
)");
    const TemplatePlaces places{{dir.file("templates")}, dir.file("cache/templates")};
    EXPECT_EQ(load_database(places).notes, std::vector<std::string>{});
    const std::string cache = read_file(places.cache);
    const std::size_t at = cache.find("stock\t");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = cache.find('\n', at);
    std::vector<std::string> line = split_tabs(cache.substr(at, end - at));
    line[10] = "nan";
    write_file(places.cache, cache.substr(0, at) + join_tabs(line) + cache.substr(end));

    const Database anew = load_database(places);
    ASSERT_EQ(anew.notes.size(), 1u);
    EXPECT_NE(anew.notes[0].find("template \"Mine 7\": a number is not a length; the cache is set "
                                 "aside"),
              std::string::npos)
        << anew.notes[0];
    ASSERT_EQ(anew.stocks.size(), 1u);
    EXPECT_EQ(anew.stocks[0].label_width, 60 * 72 / 25.4);
    EXPECT_EQ(read_file(places.cache), cache);
    EXPECT_EQ(load_database(places).notes, std::vector<std::string>{});
}

} // namespace
