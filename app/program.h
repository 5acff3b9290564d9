// program.h - the whole run of polyreg: start-up line, command line, frame source and frame loop.
#ifndef POLYREG_APP_PROGRAM_H
#define POLYREG_APP_PROGRAM_H

#include <ostream>

// Writes "Program Start", scans the command line (an unknown switch is named on err and passed
// over), opens the log (--log), then opens the camera or the recording and runs the frame loop, or
// measures the two pictures of --base and --target (RunPicturePair). Returns what the loop returns
// (RunFrameLoop: 0 after q or at the end of the stream, or kExitKeysNotReached, kExitUnusableFrame,
// kExitReadError), RunPicturePair's code for two pictures, 0 after --help (usage on out),
// kExitSourceNotOpen (-2) when the source cannot be opened, and kExitBadCommandLine with a message
// on err, before any source is opened, when the command line cannot be understood or the log
// cannot be written.
int RunProgram(int argc, const char *const *argv, std::ostream &out, std::ostream &err);

#endif  // POLYREG_APP_PROGRAM_H
