// fine_commands.h - the measuring keys in the mode for real scenes (--fine): m and t locate the
// object by its sub-pixel outline in the grey image instead of the Hough vote over the edge pixels;
// the lists, console lines, overlays and report are those of the default mode, followed by the
// evidence of every side and, after a match, the similarity's residual.
#ifndef POLYREG_APP_FINE_COMMANDS_H
#define POLYREG_APP_FINE_COMMANDS_H

#include <cstdint>
#include <ostream>
#include <vector>

#include <opencv2/core.hpp>

#include "app/fine_outline.h"

// Writes one evidence line per side, "Side I : Edge Points N, Inliers P %, RMS R px".
void WriteSideEvidence(const std::vector<FineSideEvidence> &evidence, std::ostream &out);

// Locates the outline in tcGrayImage (8-bit grey) with DetectFineOutline. On success publishes it in
// tvLineList, copies it into tvBaseList, writes "Registered Base Position" and the evidence lines
// and returns DETECT_OK; else writes "Cannot Regist Master", changes no list and returns
// DETECT_FAILED. The frame is to be drawn and shown only on DETECT_OK.
int32_t RegisterBaseFine(const cv::Mat &tcGrayImage, std::ostream &out);

// As RegisterBaseFine for the target ("Registered Target Position" / "Cannot Regist Target", into
// tvTargetList). After a success with a base registered, the target list is turned to start at the
// corner that ChooseSymmetricPairing pairs with the first base corner, MatchBaseToTarget writes the
// report, and when the match succeeded "Similarity Residual(px) : R" follows. Returns the detection
// status, DETECT_OK whatever the match did.
int32_t RegisterTargetFine(const cv::Mat &tcGrayImage, std::ostream &out);

#endif  // POLYREG_APP_FINE_COMMANDS_H
