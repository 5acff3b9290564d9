// program.cpp - start-up of polyreg in its fixed order: announce, read the command line, open the
// source, run the frames.
#include "app/program.h"

#include <string>

#include "app/command_line.h"
#include "app/event_log.h"
#include "app/frame_loop.h"
#include "app/frame_source.h"
#include "app/picture_pair.h"

int RunProgram(int argc, const char *const *argv, std::ostream &out, std::ostream &err) {
    out << "Program Start" << std::endl;
    ProgramOptions options;
    std::string error;
    const bool bScanned = ScanCommandLine(argc, argv, &options, &error);
    // A mistyped switch is passed over like any stray word, but not without a word: it was meant.
    for (const std::string &sSwitch : options.tvUnknownSwitches)
        err << "polyreg: ignoring unknown switch " << ShortenedValue(sSwitch) << " (see --help)" << std::endl;
    if (!bScanned) {
        err << "polyreg: " << error << " (polyreg --help lists the options)" << std::endl;
        return kExitBadCommandLine;
    }
    if (options.bHelp) {
        out << UsageText() << std::flush;
        return 0;
    }
    // The log is opened before any source, so that a run whose record cannot be kept measures nothing.
    EventLog log;
    if (!options.sLogPath.empty() && !log.Open(options.sLogPath, out, &error)) {
        err << "polyreg: " << error << std::endl;
        return kExitBadCommandLine;
    }
    if (!options.sBasePicture.empty()) return RunPicturePair(options, &log, out, err);
    FrameSource source;
    // Windows show a recording as a camera would deliver it; headless it runs as fast as it decodes.
    const int status = OpenFrameSource(options, !options.bHeadless, &source, out, err);
    if (status != 0) return status;
    return RunFrameLoop(&source, options, out, err, &log);
}
