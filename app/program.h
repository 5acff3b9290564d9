// program.h - the whole run of polyreg: start-up line, command line, frame source and frame loop.
#ifndef POLYREG_APP_PROGRAM_H
#define POLYREG_APP_PROGRAM_H

#include <ostream>

// Writes "Program Start", scans the command line, opens the log (--log), then opens the camera or the
// recording and runs the frame loop, or measures the two pictures of --base and --target
// (RunPicturePair). Returns 0 when the loop ends (q or end of stream) and after --help (usage on out),
// kExitSourceNotOpen (-2) when the source cannot be opened, RunPicturePair's code for two pictures,
// and kExitBadCommandLine with a message on err, before any source is opened, when the command line
// cannot be understood or the log cannot be written.
int RunProgram(int argc, const char *const *argv, std::ostream &out, std::ostream &err);

#endif  // POLYREG_APP_PROGRAM_H
