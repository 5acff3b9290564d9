// event_log_test.cpp - the JSON lines of --log parsed back: every event's fields, numbers that are
// not finite, strings that need escaping, and a path that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/event_log.h"

namespace {

using Json = nlohmann::json;

// Turns the captured text into one JSON value per line. A record broken over two lines, or a blank
// line between records, makes the parse throw and fails the test; the newline after the last
// record adds no entry.
std::vector<Json> Lines(const std::string &text) {
    std::vector<Json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(Json::parse(line));  // throws on a bad line
    return lines;
}

// An axis-aligned 10 by 10 px square. Side i runs from corner i to corner (i + 1) % 4, so side 3
// ends at corner 0 and closes the outline. Evidence and covariance stay empty for the caller to
// fill.
LocatedPolygon Square() {
    LocatedPolygon p;
    const PointXY c[4] = {{1.5, 2.5}, {11.5, 2.5}, {11.5, 12.5}, {1.5, 12.5}};
    for (int i = 0; i < 4; ++i) {
        LineListEntry side{};
        side.tpStart = c[i];
        side.tpEnd = c[(i + 1) % 4];
        p.tvSides.push_back(side);
    }
    return p;
}

TEST(EventLog, EveryEventIsOneParsableLine) {
    std::ostringstream out;
    EventLog log;
    std::string error;
    // With "-" as the path the events go to the stream passed in, which is what lets the test read
    // them back.
    ASSERT_TRUE(log.Open("-", out, &error));
    LocatedPolygon fine = Square();
    // The point counts 10 to 13 differ, so a side written out of order would show.
    fine.tvEvidence = {{10, 1.0, 0.01}, {11, 0.9, 0.02}, {12, 1.0, 0.03}, {13, 0.5, 0.04}};
    fine.tvEvidence[1].iSecondEdge = SIDE_FACE_INSIDE;
    fine.tvEvidence[1].dSecondEdgePx = 5.25;
    fine.tvEvidence[2].iSecondEdge = SIDE_OUTER_OF_BAND;
    fine.tvEvidence[2].dSecondEdgePx = 3.5;
    fine.tvCornerCovariance.assign(64, 0.0);
    // The 64 values form an 8 by 8 matrix stored row by row, so index 9 * k is its diagonal: k = 2
    // gives 18, row 2, column 2. A variance of 0.0004 must come out as a sigma of 0.02.
    for (int k = 0; k < 8; ++k) fine.tvCornerCovariance[9 * k] = 0.0004;
    log.Registration(3, "base", "fine", fine, 4);
    // This square carries no evidence or covariance, so its record must leave those keys out
    // altogether.
    log.Registration(5, "target", "default", Square(), 1);
    log.FailedRegistration(7, "target", "default", "no \"plausible\" outline");
    ReportFigures figures;
    figures.dX = 1.25;
    // JSON has no NaN or infinity; this value and the infinite one below must be written as null
    // for the line to stay parsable.
    figures.dY = NAN;
    figures.dAngleDeg = -3.5;
    figures.dScale = 1.01;
    figures.bResidual = true;
    figures.dResidualPx = 0.004;
    figures.bMillimetres = true;
    figures.dMotionXmm = 0.5;
    figures.dMotionYmm = -INFINITY;
    log.Report(9, "report", "fine", figures);
    log.FailedReport(10, "live", "fine", "no outline");

    const std::vector<Json> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["event"], "registration");
    EXPECT_EQ(lines[0]["frame"], 3);
    EXPECT_EQ(lines[0]["role"], "base");
    EXPECT_EQ(lines[0]["mode"], "fine");
    EXPECT_EQ(lines[0]["frames_averaged"], 4);
    EXPECT_EQ(lines[0]["corners"][2][0], 11.5);
    EXPECT_EQ(lines[0]["corners"][2][1], 12.5);
    EXPECT_EQ(lines[0]["sides"][3]["edge_points"], 13);
    EXPECT_FALSE(lines[0]["sides"][0].contains("second_edge"));
    EXPECT_EQ(lines[0]["sides"][1]["second_edge"]["taken"], "face");
    EXPECT_EQ(lines[0]["sides"][1]["second_edge"]["distance_px"], 5.25);
    EXPECT_EQ(lines[0]["sides"][2]["second_edge"]["taken"], "outer");
    EXPECT_EQ(lines[0]["sides"][2]["second_edge"]["distance_px"], 3.5);
    EXPECT_DOUBLE_EQ(lines[0]["corner_sigma_px"][5].get<double>(), 0.02);
    EXPECT_GE(lines[0]["time_s"].get<double>(), 0.0);
    EXPECT_FALSE(lines[1].contains("sides"));
    EXPECT_FALSE(lines[1].contains("corner_sigma_px"));
    EXPECT_EQ(lines[2]["event"], "registration_failed");
    EXPECT_EQ(lines[2]["reason"], "no \"plausible\" outline");
    EXPECT_EQ(lines[3]["event"], "report");
    EXPECT_EQ(lines[3]["x_px"], 1.25);
    EXPECT_TRUE(lines[3]["y_px"].is_null());
    // 0.004 has no exact binary form, so this equality also demands enough printed digits to
    // restore the same double.
    EXPECT_EQ(lines[3]["residual_px"], 0.004);
    EXPECT_FALSE(lines[3].contains("sigma"));
    EXPECT_EQ(lines[3]["motion_mm"]["dx"], 0.5);
    EXPECT_TRUE(lines[3]["motion_mm"]["dy"].is_null());
    // The "live" role gives the failure event its name.
    EXPECT_EQ(lines[4]["event"], "live_failed");
}

TEST(EventLog, AFileThatCannotBeWrittenIsRefusedAndAClosedLogWritesNothing) {
    std::ostringstream out;
    EventLog log;
    std::string error;
    EXPECT_FALSE(log.Open("/nonexistent-dir/run.jsonl", out, &error));
    EXPECT_NE(error.find("/nonexistent-dir/run.jsonl"), std::string::npos);
    EXPECT_FALSE(log.IsOpen());
    // After the refused Open this call must do nothing, not fall back to the stream.
    log.FailedRegistration(1, "base", "default", "x");
    EXPECT_TRUE(out.str().empty());
}

}  // namespace
