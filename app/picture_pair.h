// picture_pair.h - two picture files measured as m and t would measure two frames (--base and
// --target), for measuring without a camera, a recording or a key script.
#ifndef POLYREG_APP_PICTURE_PAIR_H
#define POLYREG_APP_PICTURE_PAIR_H

#include <ostream>

#include "app/command_line.h"
#include "app/event_log.h"

// Exit code when either picture's outline is not found, or the match fails.
constexpr int kExitOutlineNotFound = 3;

// Reads options.sBasePicture and options.sTargetPicture (any format OpenCV reads, as 8-bit colour),
// then registers the first as the base (frame 1) and the second as the target (frame 2) with the
// lines m and t write, followed by those of --object-size, the events going to log. No window is
// shown; --average does not apply (a note on err says so). Returns 0 after the report,
// kExitOutlineNotFound after the failure line, or kExitSourceNotOpen with a message on err, before
// anything is measured, when a picture cannot be read.
int RunPicturePair(const ProgramOptions &options, EventLog *log, std::ostream &out, std::ostream &err);

#endif  // POLYREG_APP_PICTURE_PAIR_H
