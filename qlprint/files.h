// Files qlprint reads or writes whole. A file is read by one reader, with
// the rules its caller needs: a size cap, whether a FIFO or device is read
// to its end or refused, whether links are followed. An output file is
// written whole or not at all: the bytes go to a new file beside it, which
// takes its place by rename once complete, made only when the first bytes
// are written. The new file is removed on failure and on a fatal signal
// (qlprint/interrupt.h). It keeps the mode of the file it replaces.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// How a file is read.
struct ReadRules {
    std::size_t most = 0; // the most bytes taken
    // A FIFO or a device is read to its end, its open waiting for a
    // writer; else it is refused, and the open does not block, so a FIFO
    // without a writer cannot hang it.
    bool stream = false;
    // Never through a symbolic link, and only a file of this user's own:
    // for what qlprint itself left, such as its cache.
    bool own = false;
};

// Why a file was not read.
enum class ReadFault {
    none,
    cannot_open, // error says why
    directory,   // error is EISDIR
    not_regular, // a FIFO or device, refused
    not_own,     // another user's, refused with own
    too_large,   // more than most bytes
    cannot_read, // error says why
};

struct FileBytes {
    std::string bytes; // the file's bytes; with a cap, those up to it
    ReadFault fault = ReadFault::none;
    int error = 0;   // errno of the call that failed, else 0
    std::string why; // the fault in words for a message ("larger than 16 MB")
};

// The file at path read whole. A regular file larger than rules.most is
// refused; one that shrinks or grows while read gives what was read, up
// to the cap. A stream longer than the cap is refused.
FileBytes read_whole_file(const std::string& path, const ReadRules& rules);

// What is left to read of fd (standard input) up to its end: refused when
// more than most bytes.
FileBytes read_whole_stream(int fd, std::size_t most);

struct OutputFile {
    std::string path;      // where the file will be
    std::string temp_path; // where it is written meanwhile
    int fd = -1;
    mode_t mode = 0;    // what the new file is given, the umask already taken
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

// Whether a new output is made readable by its owner only (and not by
// mode less the umask): so it is when the run's input is private.
void set_private_outputs(bool on);

// Starts the file at path, to have mode less the umask (0600: private), or
// the mode of the file there now, within mode; fails when something else
// than a regular file is there. The new file is made with the first bytes.
void open_output(OutputFile& file, const std::string& path, mode_t mode = 0666);

// Appends bytes; a failure (the new file not made beside the old one, a
// write) is kept in file.error, to be reported by commit.
void write_output(OutputFile& file, const char* bytes, std::size_t size);

// Puts the complete file in its place, or fails and leaves the place as it was.
void commit_output(OutputFile& file);
