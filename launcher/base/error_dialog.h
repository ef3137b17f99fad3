// The failure dialog: a failure's line in a message box as well, for a windowed executable
// packed with the dialog on.
#pragma once

// Shows `line` (one line, without its line break) in a message box with one OK button, titled
// with the executable's file name, and returns once it is dismissed. Does nothing unless the
// executable was packed with the dialog and is of the GUI subsystem. Any window of ours (the
// splash) is closed first, so that the dialog is not hidden behind it.
void show_error_dialog(const char* line);
