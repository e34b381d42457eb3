// The road from the PDF to the queue: a stand-in lp first on PATH records
// its arguments and a copy of the file it was given, against the test's
// own print server with raw queues (no driver, no sizes of their own); and
// every way the queue itself can stop a job, said before anything is sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "tests/qlprint/print/print_fixture.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

// Raw queues "labels" and "office", a job file, and bin/lp, which records
// and then says and returns what lp_ending says.
struct QlprintRoad : QlprintServer {
    void SetUp() override {
        QlprintServer::SetUp();
        if (IsSkipped()) return;
        for (const char* queue : {"labels", "office"})
            ASSERT_EQ(admin({"lpadmin", "-p", queue, "-v",
                             "capture:" + server.dir + "/out/" + queue + ".out", "-E"}),
                      0);
        write_file(dir.file("name.fil"), label_job({{"Jane Doe", "1 Main St", "Springfield"},
                                                    {"John Roe", "2 High St", "Shelbyville"}}));
        mkdir(dir.file("bin").c_str(), 0755);
        stand_in("exit 0");
    }
    void stand_in(const std::string& lp_ending) {
        write_script(dir.file("bin/lp"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > lp-args\n"
                                         "for last; do :; done\ncp \"$last\" printed.pdf\n" +
                                             lp_ending + "\n");
    }
    RunResult run(EnvVars more, const std::string& pdf_env = "") {
        const char* path = std::getenv("PATH");
        EnvVars all = env;
        all.emplace_back("PATH", dir.file("bin") + ":" + (path ? path : "/usr/bin:/bin"));
        all.insert(all.end(), more.begin(), more.end());
        unlink(dir.file("lp-args").c_str());
        return run_qlprint_binary({"name.fil", "+fo", "+pl", "1i", "+lm", ".5i", "-tm", "-bm"},
                                  dir.path, pdf_env, all);
    }
    std::string lp_args() { return read_file(dir.file("lp-args")); }
};

TEST_F(QlprintRoad, TheNamedDestinationGetsThePdfAtItsSize) {
    for (const EnvVars& env_of :
         {EnvVars{{"LPDEST", "labels"}, {"PRINTER", "office"}}, EnvVars{{"PRINTER", "labels"}}}) {
        const RunResult result = run(env_of);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(lp_args(),
                  "-d\nlabels\n-o\nprint-scaling=none\n-o\nmedia=Custom.4x1in\nlabels.pdf\n");
        EXPECT_EQ(pdf_info(dir.file("printed.pdf")).pages, 2);
    }
}

// On sheet stock the printer is given the sheet by its name, and the
// print command's roll-page options give way without a word.
TEST_F(QlprintRoad, SheetStockGoesToThePrinterAsTheSheet) {
    for (const auto& [stock, media] : {std::pair{"5160", "Letter"}, std::pair{"L7160", "A4"},
                                       std::pair{"5163", "Letter"}, std::pair{"L7159", "A4"}}) {
        const RunResult result = run({{"LPDEST", "labels"}, {"QLPRINT_STOCK", stock}});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "") << stock;
        EXPECT_EQ(lp_args(), std::string("-d\nlabels\n-o\nprint-scaling=none\n-o\nmedia=") + media +
                                 "\nlabels.pdf\n");
        EXPECT_EQ(pdf_info(dir.file("printed.pdf")).pages, 1);
    }
}

TEST_F(QlprintRoad, APdfPathThatLooksLikeAnOptionIsGivenAsAPath) {
    const RunResult result = run({{"LPDEST", "labels"}}, "-labels.pdf");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lines_of(lp_args()).back(), "./-labels.pdf");
}

TEST_F(QlprintRoad, NoDestinationNoLp) {
    for (const EnvVars& env_of : {EnvVars{}, EnvVars{{"PRINTER", "lp"}}}) {
        const RunResult result = run(env_of);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(file_exists(dir.file("lp-args")));
        EXPECT_EQ(pdf_info(dir.file("labels.pdf")).pages, 2);
    }
}

TEST_F(QlprintRoad, AFailingLpIsReportedWithItsMessage) {
    stand_in("echo 'lp: the printer is on fire' >&2\nexit 1");
    const RunResult result = run({{"LPDEST", "labels"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qlprint: lp: the printer is on fire (exit status 1); the labels are "
                          "in labels.pdf\n");
    EXPECT_TRUE(file_exists(dir.file("labels.pdf")));

    stand_in("kill -TERM $$");
    const RunResult killed = run({{"LPDEST", "labels"}});
    EXPECT_EQ(killed.status, 1);
    EXPECT_EQ(killed.err, "qlprint: lp: (ended by signal 15); the labels are in labels.pdf\n");

    // lp not there at all.
    EnvVars nowhere = env;
    nowhere.emplace_back("LPDEST", "labels");
    nowhere.emplace_back("PATH", dir.file("nothing"));
    const RunResult missing = run_qlprint_binary({"name.fil"}, dir.path, "", nowhere);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "qlprint: lp: cannot run: No such file or directory; the labels are "
                           "in labels.pdf\n");
}

// No server, no such queue, a queue that refuses jobs (an instance of it
// too): said in qlprint's own words, nothing sent, the PDF kept; a
// stopped queue takes the job, with the word that it waits.
TEST_F(QlprintRoad, WhatStopsAJobIsSaidBeforeItIsSent) {
    std::string err;
    ASSERT_EQ(admin({"cupsreject", "office"}, &err), 0) << err;
    ASSERT_EQ(admin({"cupsdisable", "labels"}, &err), 0) << err;
    const std::string gone = "127.0.0.1:" + std::to_string(free_port());
    const struct {
        EnvVars env;
        int status;
        std::string said;
    } cases[] = {
        {{{"LPDEST", "labels"}, {"CUPS_SERVER", gone}},
         1,
         "qlprint: no print server answers at " + gone +
             "; nothing printed, the labels are in labels.pdf\n"},
        {{{"LPDEST", "nowhere"}},
         1,
         "qlprint: the print server has no queue \"nowhere\"; nothing printed, the labels are in "
         "labels.pdf\n"},
        {{{"LPDEST", "office/x"}},
         1,
         "qlprint: \"office\" is not accepting jobs; cupsaccept office lets it take them; nothing "
         "printed, the labels are in labels.pdf\n"},
        {{{"LPDEST", "office"}},
         1,
         "qlprint: \"office\" is not accepting jobs; cupsaccept office lets it take them; nothing "
         "printed, the labels are in labels.pdf\n"},
        {{{"LPDEST", "labels"}},
         0,
         "qlprint: \"labels\" is stopped: the job waits there until cupsenable labels starts "
         "it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        unlink(dir.file("labels.pdf").c_str());
        const RunResult result = run(c.env);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.said);
        EXPECT_EQ(file_exists(dir.file("lp-args")), c.status == 0);
        EXPECT_EQ(pdf_info(dir.file("labels.pdf")).pages, 2);
    }
}

} // namespace
