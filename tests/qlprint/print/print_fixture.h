// The test's own print server in a scratch directory, skipped (saying
// why) where none can run here; queues are made with lpadmin against it,
// env naming it.
#pragma once

#include <gtest/gtest.h>

#include "tests/qlprint/qlprint_helpers.h"
#include "tests/support/files.h"
#include "tests/support/print_server.h"

struct QlprintServer : testing::Test {
    std::string lpadmin;
    ScratchDir dir;
    PrintServer server;
    EnvVars env;

    void SetUp() override {
        if (const std::string why = cannot_serve(lpadmin); !why.empty()) GTEST_SKIP() << why;
        if (const std::string why = start_server(dir.path, server); !why.empty())
            GTEST_SKIP() << why;
        env = {{"CUPS_SERVER", server.server()}};
    }

    // A program of the print system's (lpadmin, cupsdisable, ...) run
    // against the test's server: its exit status, its stderr in err.
    int admin(const std::vector<std::string>& argv, std::string* err = nullptr) {
        std::vector<std::string> command = argv;
        if (command[0] == "lpadmin")
            command[0] = lpadmin;
        else
            command[0] = find_program(command[0]);
        const RunResult run = run_program(command, dir.path, "", 30, env);
        if (err) *err = run.err;
        return run.status;
    }
};
