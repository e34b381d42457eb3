// The print program's speed: 1,000 labels from job file to PDF, the whole
// program and its work alone, and beside it paps, Pango's text-to-
// PostScript printer, on the same 3,000 text lines. paps is installed here
// when it is missing and this runs as root; where it cannot be, its figure
// is left out and said so.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "qlprint/run.h"

namespace {

constexpr int labels = 1000;

struct Files {
    std::string dir, job, text, pdf, ps;
};

std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// 1,000 different addresses as the label program writes them, and their
// 3,000 lines as plain UTF-8 text.
Files make_files() {
    char name[] = "/tmp/bench-qlprint-XXXXXX";
    Files files;
    files.dir = mkdtemp(name);
    files.job = files.dir + "/name.fil";
    files.text = files.dir + "/lines.txt";
    files.pdf = files.dir + "/labels.pdf";
    files.ps = files.dir + "/lines.ps";
    static const char* const first[] = {"John", "Mary", "Ann", "Peter", "Zo\x89", "Ren\x82"};
    static const char* const last[] = {"Smith", "Jones", "M\x81ller", "Brown", "Garc\xa1\x61"};
    static const char* const streets[] = {"Main Street", "Oak Avenue", "Elm Road", "High St"};
    static const char* const towns[] = {"Springfield, IL", "Shelbyville, IL", "Z\x81rich",
                                        "Capital City, ST"};
    std::string job, text;
    for (int k = 0; k < labels; ++k) {
        const std::string lines[3] = {
            std::string(first[k % 6]) + " " + last[k / 6 % 5],
            std::to_string(k + 1) + " " + streets[k % 4],
            std::string(towns[k / 4 % 4]) + " " + std::to_string(60000 + k),
        };
        const std::size_t widths[3] = {25, 25, 30};
        for (int i = 0; i < 3; ++i) {
            job += padded(lines[i], widths[i]) + "\r\n";
            // The same line for paps, in UTF-8 (only these three bytes are
            // outside ASCII).
            std::string utf8;
            for (char c : lines[i]) {
                switch (static_cast<unsigned char>(c)) {
                case 0x81: utf8 += "ü"; break;
                case 0x82: utf8 += "é"; break;
                case 0x89: utf8 += "ë"; break;
                case 0xa1: utf8 += "í"; break;
                default: utf8 += c;
                }
            }
            text += utf8 + "\n";
        }
        job += "\\v+.09i\r\n";
    }
    std::FILE* out = std::fopen(files.job.c_str(), "wb");
    std::fwrite(job.data(), 1, job.size(), out);
    std::fclose(out);
    out = std::fopen(files.text.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return files;
}

const Files& files() {
    static const Files made = make_files();
    return made;
}

// Runs argv with stdout to out (or nowhere) and stderr nowhere; its exit
// status, or -1.
int run(const std::vector<std::string>& argv, const std::string& dir, const std::string& out) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        const int to = out.empty() ? null : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        dup2(to, 1);
        dup2(null, 2);
        setenv("DEBIAN_FRONTEND", "noninteractive", 1);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_paps() {
    return run({"sh", "-c", "command -v paps"}, "/", "") == 0;
}

// paps, installed from the distribution when missing and this may.
bool find_or_install_paps() {
    if (have_paps()) return true;
    std::vector<std::string> apt = {"apt-get"};
    if (geteuid() != 0) apt = {"sudo", "-n", "apt-get"};
    std::vector<std::string> install = apt, update = apt;
    install.insert(install.end(), {"install", "-y", "-qq", "paps"});
    update.insert(update.end(), {"update", "-qq"});
    if (run(install, "/", "") == 0 && have_paps()) return true;
    return run(update, "/", "") == 0 && run(install, "/", "") == 0 && have_paps();
}

// The label program's command: qlprint name.fil  +fo  +pl 1i +lm .5i -tm -bm
const std::vector<std::string> print_args = {"name.fil", "+fo", "+pl", "1i",
                                             "+lm",      ".5i", "-tm", "-bm"};

// The whole program, as the label program runs it.
void BM_Qlprint1000Labels(benchmark::State& state) {
    std::vector<std::string> argv{QLPRINT_BIN};
    argv.insert(argv.end(), print_args.begin(), print_args.end());
    for (auto _ : state) {
        if (run(argv, files().dir, "") != 0) {
            state.SkipWithError("qlprint failed");
            return;
        }
    }
    state.counters["labels"] = labels;
}
BENCHMARK(BM_Qlprint1000Labels)->Unit(benchmark::kMillisecond)->UseRealTime();

// paps on the same lines, to PostScript.
void BM_Paps3000Lines(benchmark::State& state) {
    for (auto _ : state) {
        if (run({"paps", "--font=Sans", files().text}, files().dir, files().ps) != 0) {
            state.SkipWithError("paps failed");
            return;
        }
    }
    state.counters["lines"] = 3 * labels;
}

// The work alone, in this process: the fonts are loaded after the first
// round, as a long-running printer would have them.
void BM_Render1000Labels(benchmark::State& state) {
    std::vector<std::string> args = print_args;
    args[0] = files().job;
    for (auto _ : state) {
        if (run_qlprint(args, files().pdf.c_str(), stderr) != status_printed) {
            state.SkipWithError("printing failed");
            return;
        }
    }
    state.counters["labels"] = labels;
}
BENCHMARK(BM_Render1000Labels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The allocator as qlprint's own main sets it.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 4 << 20);
    benchmark::Initialize(&argc, argv);
    if (find_or_install_paps())
        benchmark::RegisterBenchmark("BM_Paps3000Lines", BM_Paps3000Lines)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    else
        std::fprintf(stderr, "paps is not installed and could not be: its figure is left out\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    run({"rm", "-rf", files().dir}, "/", "");
}
