// vCard files as address books and phones export them, kept byte for byte
// in vcards/ beside this file: each NAME.vcf with NAME.labels, the lines of
// each label and the notes for each choice of options, read in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "qlprint/diagnostics.h"
#include "qlprint/input/merge_source.h"

namespace {

const std::filesystem::path vcards = std::filesystem::path(__FILE__).parent_path() / "vcards";

std::string bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One "== key=value; ..." section of a .labels file: the options, then the
// labels (a blank line between two) and "note: " lines, the reports.
struct Expected {
    std::string options;
    MergeChoice choice;
    std::vector<std::vector<std::string>> labels;
    std::vector<std::string> notes;
};

MergeChoice choice_of(const std::string& options) {
    MergeChoice choice;
    std::istringstream words(options);
    std::string word;
    while (std::getline(words, word, ';')) {
        word.erase(0, word.find_first_not_of(' '));
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        if (key == "type")
            choice.type = value;
        else if (key == "home-country")
            choice.home_country = value;
        else if (key == "language")
            choice.language = value;
        else
            ADD_FAILURE() << "no option " << key;
    }
    return choice;
}

std::vector<Expected> expected_of(const std::filesystem::path& path) {
    std::vector<Expected> sections;
    std::istringstream text(bytes_of(path));
    std::string line;
    bool between = true;
    while (std::getline(text, line)) {
        if (line.starts_with("#")) continue;
        if (line.starts_with("==")) {
            const std::string options = line.size() > 3 ? line.substr(3) : "";
            sections.push_back({options, choice_of(options), {}, {}});
            between = true;
        } else if (sections.empty()) {
            ADD_FAILURE() << path << ": a line before the first ==";
        } else if (line.starts_with("note: ")) {
            sections.back().notes.push_back(line.substr(6));
        } else if (line.empty()) {
            between = true;
        } else {
            if (between) sections.back().labels.emplace_back();
            sections.back().labels.back().push_back(line);
            between = false;
        }
    }
    return sections;
}

TEST(QlprintVcardExports, EachExportReadsAsItsLabelsSay) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(vcards)) {
        if (entry.path().extension() != ".vcf") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        const std::string bytes = bytes_of(entry.path());
        std::filesystem::path labels = entry.path();
        labels.replace_extension(".labels");
        const std::vector<Expected> sections = expected_of(labels);
        EXPECT_FALSE(sections.empty()) << labels << " says nothing";
        for (const Expected& expected : sections) {
            SCOPED_TRACE(name + " " + expected.options);
            Reports reports;
            try {
                std::vector<std::vector<std::string>> read;
                for (const MergeRecord& record : parse_merge(bytes, expected.choice, name, reports))
                    read.push_back(record.lines);
                EXPECT_EQ(read, expected.labels);
                EXPECT_EQ(reports.lines, expected.notes);
            } catch (const Failure& failure) {
                ADD_FAILURE() << failure.message;
            }
        }
    }
    EXPECT_GE(files, 7) << vcards;
}

} // namespace
