// The one text file the program may hold open: the label job file. Names
// are code page 437 text, used as given (Linux names are case-sensitive)
// and handed to the file system in UTF-8. Every failure is a numbered
// error, where it arose the operation's name.
#pragma once

#include <string_view>

// Creates the named file for writing, relative to the current directory
// (however deep it lies: the directory is held by a descriptor, and the
// name is never made a full path);
// an existing file is emptied. 55 while a file is open, 52 for an empty
// name, 64 for a name holding a code below 32 or one of " + , : ; < = > [ ] |,
// else the file system's refusal (76 no such directory, 75 access refused,
// 67 no file handle or room for another file, ...).
//
// The name is never followed through a symbolic link, and only a regular
// file of the user's own with no other name is emptied: anything else (a
// link, a hard-linked file, a pipe, a device, another user's file) is left
// untouched and refused with 76. The file is locked (an exclusive lock of
// its open file description) from here until release_file_lock, a later
// create_file, discard_file or the end of the program; a file that another
// program holds locked is left untouched and refused with 55.
void create_file(std::string_view name);

// Appends the text's bytes unchanged (NUL bytes too), then bytes 13 and 10.
// Lines are buffered and written out when the buffer is full; a write-out
// that fails (61 disk full, ...) raises before this line is taken, keeps
// what it could not write, and the same call made again goes on from there:
// a retry neither loses nor doubles a byte. 52 when no file is open.
void write_line(std::string_view text);

// Writes out whatever is buffered and closes the open file; does nothing
// when no file is open. A write-out that fails raises and leaves the file
// open with what is still buffered, so a retry loses nothing.
void close_file();

// Closes the open file without writing out what is still buffered and
// removes it, since it was cut short; lets the lock go. Never raises: for a
// fresh start after the file could not be written.
void discard_file();

// Lets go of the lock of the last file created (after it has been printed
// and deleted, say). Does nothing when none is held.
void release_file_lock();

// Async-signal-safe, for the fatal-signal handlers: removes the file while
// it is being written (from its creation until close_file has written it
// whole), so a program killed half way leaves no half a job.
void remove_unfinished_file();

// Whether the file last created is still there under its name, in the
// directory it was created in (gone with that directory, say, or deleted by
// another program): false once its lock is let go.
bool created_file_remains();

// Whether a file is open.
bool file_is_open();

// Deletes every file that matches the name; * and ? are wildcards, and a
// wildcard never picks a directory. 53 when nothing matches (a directory
// that does not exist included), 64 for a rejected name, 75 for a file that
// may not be deleted.
void delete_file(std::string_view name);
