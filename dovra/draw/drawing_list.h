// The list of the drawings since the window was last cleared, kept in a file
// for a grader: with DOVRA_DRAWINGS set to a file's path, every drawing's
// description goes there, whether or not the program's log is on, and a
// clear empties the file. At the end of a run it holds the drawings of the
// last picture, which a grader compares with those of a reference program.
// The log window and the log's mirror (DOVRA_LOG) are not touched.
#pragma once

namespace dovra {

// True when the drawings are kept: the first call reads DOVRA_DRAWINGS and
// opens its file; a file that cannot be written is said once on standard
// error and the program runs on.
bool drawing_list_on();

// Adds one drawing's description, in UTF-8 on one line of its own.
void list_drawing(const char *description);

// Empties the list: the window was cleared.
void clear_drawing_list();

// Closes the file (at shutdown); the next drawing opens it again, adding to
// what it holds.
void close_drawing_list();

} // namespace dovra
