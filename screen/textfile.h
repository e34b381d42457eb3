// The one text file the program may hold open: the label job file.
#pragma once

// Writes out what is buffered and closes the open file; does nothing when
// no file is open.
void close_file();

// Whether a file is open.
bool file_is_open();
