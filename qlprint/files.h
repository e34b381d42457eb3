// The output file, written whole or not at all: the bytes go to a new
// file beside it, which takes its place by rename once complete. The new
// file is removed on failure and on a fatal signal (qlprint/interrupt.h).
#pragma once

#include <string>

struct OutputFile {
    std::string path;      // where the file will be
    std::string temp_path; // where it is written meanwhile
    int fd = -1;
    int error = 0;      // errno of the first failed write; later writes are dropped
    std::string buffer; // the PDF comes in small pieces: written in large ones
    bool done = false;
    int signal_slot = -1; // where the new file is kept for the signal handler

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the new file unless it took its place.
    ~OutputFile();
};

// Whether the paths are one file: the same text, or the same device and
// inode (through links too).
bool same_file(const std::string& a, const std::string& b);

// Starts the file at path; fails when the new file cannot be made beside it.
void open_output(OutputFile& file, const std::string& path);

// Appends bytes; a failure is kept in file.error, to be reported by commit.
void write_output(OutputFile& file, const char* bytes, std::size_t size);

// Puts the complete file in its place, or fails and leaves the place as it was.
void commit_output(OutputFile& file);
