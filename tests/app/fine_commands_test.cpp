// fine_commands_test.cpp - the --fine switch and the m and t commands in that mode, on frames
// rendered in memory and end to end with polyreg-scene and polyreg: console lines, lists and the
// pairing, beside the default mode refusing the same textured frames.
#include <algorithm>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/registration_commands.h"
#include "app/frame_loop.h"
#include "support/fine_scene_support.h"
#include "support/painted_frame.h"
#include "support/scene_support.h"

namespace {

using fine_test::Rendered;
using fine_test::Scene;

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A card with print on wood, turned by `deg` between the poses.
Scene WoodScene(double deg) {
    scene::Look look;
    look.print = true;
    look.texture = scene::kTextureWood;
    look.backgroundLevel = 110;
    look.noiseSigma = 1.0;
    look.blurSigma = 0.7;
    look.seed = 3;
    return {"wood", look, 300, {319.5, 239.5}, 8, {12, -7}, deg, 1.0};
}

class FineCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        tvPixelList.clear();
        tvLineList.clear();
        tvBaseList.clear();
        tvTargetList.clear();
        tvMatchPointList.clear();
    }
    // One pass of the frame loop on the grey frame, as the program runs it; the console in *lines.
    PassEnd Pass(const cv::Mat &grey, int key, bool fine, std::vector<std::string> *lines) {
        FrameImages images;
        cv::cvtColor(grey, images.tcImage, cv::COLOR_GRAY2BGR);
        std::ostringstream out;
        const PassEnd end = RunFramePass(&images, key, out, fine);
        *lines = Lines(out.str());
        return end;
    }
};

const std::regex kEvidenceLine(
    R"(Side [0-3] : Edge Points [0-9]+, Inliers [0-9.]+ %, RMS [0-9.e-]+ px)"
    R"((, second edge [0-9]+\.[0-9] px (outside, face taken|inside, outer edge taken))?)");
// Four standard deviations, each a positive number with at most two significant digits.
const std::regex kUncertaintyLine(
    R"(Uncertainty \(1 sigma\) : X ([0-9.e+-]+) px, Y ([0-9.e+-]+) px, Angle ([0-9.e+-]+) deg, Scale ([0-9.e+-]+) %)");

void ExpectEvidence(const std::vector<std::string> &lines, size_t from) {
    ASSERT_GE(lines.size(), from + 4);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::regex_match(lines[from + i], kEvidenceLine)) << lines[from + i];
        EXPECT_EQ(lines[from + i].rfind("Side " + std::to_string(i) + " : ", 0), 0u) << lines[from + i];
    }
}

TEST(FineCommandLine, TheSwitchIsMatchedLikeTheOthers) {
    struct Case {
        std::vector<const char *> args;
        bool fine;
    };
    const Case cases[] = {
        {{"polyreg"}, false},
        {{"polyreg", "--fine"}, true},
        {{"polyreg", "--FiNe", "--headless"}, true},
        {{"polyreg", "--fine=1"}, false},
        {{"polyreg", "-C", "2", "--fine"}, true},
        {{"polyreg", "--video", "--fine"}, false},  // the path of the recording, not the switch
    };
    for (const Case &c : cases) {
        ProgramOptions options;
        std::string error;
        ASSERT_TRUE(ScanCommandLine(static_cast<int>(c.args.size()), c.args.data(), &options, &error))
            << error;
        EXPECT_EQ(options.bFine, c.fine) << c.args.back();
    }
    EXPECT_NE(UsageText().find("--fine"), std::string::npos);
}

TEST_F(FineCommands, MeasuresTheTexturedSceneThatTheDefaultModeRefuses) {
    const Rendered r = fine_test::Render(WoodScene(3.0));
    std::vector<std::string> lines;
    EXPECT_EQ(Pass(r.baseGrey, 'm', false, &lines), PassEnd::kSkip);
    EXPECT_EQ(lines, std::vector<std::string>{"Cannot Regist Master"});
    EXPECT_TRUE(tvBaseList.empty());

    ASSERT_EQ(Pass(r.baseGrey, 'm', true, &lines), PassEnd::kShow);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Registered Base Position");
    ExpectEvidence(lines, 1);
    ASSERT_EQ(tvBaseList.size(), 4u);
    EXPECT_EQ(tvLineList.size(), 4u);
    EXPECT_TRUE(tvTargetList.empty());

    ASSERT_EQ(Pass(r.targetGrey, 't', true, &lines), PassEnd::kShow);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Registered Target Position");
    ExpectEvidence(lines, 1);
    EXPECT_EQ(lines[5], "Calculated Matching Data tpParam");
    const std::string prefixes[] = {"Base X Coordinate : ", "Base Y Coordinate. : ", "Rotation Angle(deg) : ",
                                    "Scale : ", "Similarity Residual(px) : "};
    double values[5];
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(lines[6 + i].rfind(prefixes[i], 0), 0u) << lines[6 + i];
        values[i] = std::stod(lines[6 + i].substr(prefixes[i].size()));
    }
    fine_test::Measured m;
    m.base[0] = tvBaseList[0].tpStart;
    const scene::Report truth = fine_test::TruthFor(m, r, true);
    EXPECT_NEAR(values[0], truth.x, 0.1);
    EXPECT_NEAR(values[1], truth.y, 0.1);
    EXPECT_NEAR(values[2], truth.angleDeg, 0.02);
    EXPECT_NEAR(values[3], truth.scale, 2e-4);
    // The card moved rigidly: the similarity misses its corners by a few hundredths at most.
    EXPECT_GE(values[4], 0.0);
    EXPECT_LT(values[4], 0.05);
    // Then the uncertainty of every figure: positive, and on this sharp, lightly noisy frame small
    // beside the bounds above (the statistical agreement with the spread is judged elsewhere).
    std::smatch sigma;
    ASSERT_TRUE(std::regex_match(lines[11], sigma, kUncertaintyLine)) << lines[11];
    const double limits[4] = {0.1, 0.1, 0.02, 0.02};
    for (int i = 0; i < 4; ++i) {
        const std::string text = sigma[i + 1].str();
        EXPECT_GT(std::stod(text), 0.0) << lines[11];
        EXPECT_LT(std::stod(text), limits[i]) << lines[11];
        // Two significant digits: at most two digits once the leading zeros and the point are gone.
        const std::string mantissa = text.substr(0, text.find('e'));
        const size_t firstDigit = mantissa.find_first_not_of("0.");
        EXPECT_LE(std::count_if(mantissa.begin() + static_cast<std::ptrdiff_t>(firstDigit), mantissa.end(),
                                [](char c) { return c >= '0' && c <= '9'; }),
                  2)
            << lines[11];
    }
    // The target list begins at the corner the first base corner was carried to, so the cross of
    // that corner lies on the target's marker.
    ASSERT_EQ(tvMatchPointList.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(tvMatchPointList[i].x, tvTargetList[i].tpStart.x, 0.1);
        EXPECT_NEAR(tvMatchPointList[i].y, tvTargetList[i].tpStart.y, 0.1);
    }
}

// A card turned by 183 degrees looks the same as one turned by 3: the report says 3.
TEST_F(FineCommands, ACardTurnedBy183IsReportedAsTurnedBy3) {
    const Rendered r = fine_test::Render(WoodScene(183.0));
    std::vector<std::string> lines;
    ASSERT_EQ(Pass(r.baseGrey, 'm', true, &lines), PassEnd::kShow);
    ASSERT_EQ(Pass(r.targetGrey, 't', true, &lines), PassEnd::kShow);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_NEAR(std::stod(lines[8].substr(std::string("Rotation Angle(deg) : ").size())), 3.0, 0.02);
}

TEST_F(FineCommands, TargetBeforeAnyBaseAndFailuresThatKeepTheLists) {
    const Rendered r = fine_test::Render(WoodScene(3.0));
    std::vector<std::string> lines;
    ASSERT_EQ(Pass(r.targetGrey, 't', true, &lines), PassEnd::kShow);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Registered Target Position");
    ExpectEvidence(lines, 1);
    EXPECT_TRUE(tvMatchPointList.empty());

    ASSERT_EQ(Pass(r.baseGrey, 'm', true, &lines), PassEnd::kShow);
    ASSERT_EQ(Pass(r.targetGrey, 't', true, &lines), PassEnd::kShow);
    const std::vector<LineListEntry> base = tvBaseList, target = tvTargetList;
    const std::vector<PointXY> crosses = tvMatchPointList;
    ASSERT_EQ(crosses.size(), 4u);

    const cv::Mat blank(r.baseGrey.size(), CV_8UC1, cv::Scalar(110));
    EXPECT_EQ(Pass(blank, 'm', true, &lines), PassEnd::kSkip);
    EXPECT_EQ(lines, std::vector<std::string>{"Cannot Regist Master"});
    EXPECT_EQ(Pass(blank, 't', true, &lines), PassEnd::kSkip);
    EXPECT_EQ(lines, std::vector<std::string>{"Cannot Regist Target"});
    ASSERT_EQ(tvBaseList.size(), 4u);
    ASSERT_EQ(tvTargetList.size(), 4u);
    ASSERT_EQ(tvMatchPointList.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tvBaseList[i].tpStart.x, base[i].tpStart.x);
        EXPECT_EQ(tvTargetList[i].tpStart.y, target[i].tpStart.y);
        EXPECT_EQ(tvMatchPointList[i].x, crosses[i].x);
    }
    // Other keys do nothing in this mode either.
    EXPECT_EQ(Pass(r.baseGrey, 'M', true, &lines), PassEnd::kShow);
    EXPECT_TRUE(lines.empty());
}

// An orange card on a board whose left half lies in shadow: in grey the card is brighter than the
// shadowed half and darker than the lit one, so its long sides change sign along their length; in
// blue it is darker than the board all round. The m key of --fine must hand the colour frame to the
// locator: the base is registered from it, where the same frame in grey alone is refused.
TEST_F(FineCommands, TheBaseIsLocatedInColourWhereGreyCannotSeeASide) {
    const double kTurn = 4.0 * 3.141592653589793 / 180.0, c = std::cos(kTurn), s = std::sin(kTurn);
    std::vector<scene::Vec2> card;
    for (const scene::Vec2 &p : std::vector<scene::Vec2>{{-165, -100}, {165, -100}, {165, 100}, {-165, 100}})
        card.push_back({322.3 + c * p.x - s * p.y, 241.6 + s * p.x + c * p.y});
    const cv::Mat colour = painted::PaintColour(
        cv::Scalar(70, 70, 70), {{painted::Box(320.0, -1.0, 641.0, 481.0), cv::Scalar(190, 190, 190)},
                                 {card, cv::Scalar(20, 110, 200)}});
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    std::vector<std::string> lines;
    EXPECT_EQ(Pass(grey, 'm', true, &lines), PassEnd::kSkip);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "Cannot Regist Master") != lines.end());
    EXPECT_TRUE(tvBaseList.empty());

    FrameImages images;
    images.tcImage = colour;
    std::ostringstream out;
    ASSERT_EQ(RunFramePass(&images, 'm', out, true), PassEnd::kShow) << out.str();
    ASSERT_EQ(tvBaseList.size(), 4u);
    // Painted exactly: each corner is found within a small part of a pixel of the true one.
    for (const LineListEntry &side : tvBaseList) {
        double nearest = INFINITY;
        for (const scene::Vec2 &t : card)
            nearest = std::min(nearest, std::hypot(side.tpStart.x - t.x, side.tpStart.y - t.y));
        EXPECT_LT(nearest, 0.35);
    }
}

// As a new user would try it: a textured scene from polyreg-scene, polyreg with and without --fine.
TEST(FineProgram, MeasuresARecordingThatTheDefaultModeRefuses) {
    scene_test::ScratchDir dir;
    const std::string video = scene_test::RenderScene(
        dir, "wood",
        "--frames 4 --print --texture wood --background-level 110 --uneven-light 0.5 --noise 1 --blur 0.7 "
        "--card-angle 8 --rotate 3 --translate 12,-7 --seed 3");
    const scene_test::Json truth = scene_test::ReadJson(dir / "wood.json");
    const std::string keys = " --headless --keys 2:m,6:t";
    const scene_test::RunResult plain =
        scene_test::Run(scene_test::PolyregExe() + " --video '" + video + "'" + keys, dir);
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_NE(plain.out.find("Cannot Regist Master"), std::string::npos) << plain.out;
    EXPECT_FALSE(scene_test::LastReport(plain.out).present);

    const scene_test::RunResult fine =
        scene_test::Run(scene_test::PolyregExe() + " --fine --video '" + video + "'" + keys, dir);
    EXPECT_EQ(fine.exitCode, 0);
    const scene_test::PrintedReport report = scene_test::LastReport(fine.out);
    ASSERT_TRUE(report.present) << fine.out;
    // Of the reports the card's symmetry allows, the fine mode gives the one that turns least.
    const scene_test::Json *best = nullptr;
    for (const scene_test::Json &r : truth["reports"].items)
        if (best == nullptr || std::fabs(r["angle_deg"].Num()) < std::fabs((*best)["angle_deg"].Num()))
            best = &r;
    ASSERT_NE(best, nullptr);
    EXPECT_NEAR(report.angleDeg, (*best)["angle_deg"].Num(), 0.02);
    EXPECT_NEAR(report.scale, (*best)["scale"].Num(), 2e-4);
    // X and Y depend on which long side the base list begins at: either allowed start, turned least.
    bool near = false;
    for (const scene_test::Json &r : truth["reports"].items)
        if (std::fabs(r["angle_deg"].Num() - (*best)["angle_deg"].Num()) < 1e-9)
            near = near ||
                   (std::fabs(report.x - r["x"].Num()) <= 0.1 && std::fabs(report.y - r["y"].Num()) <= 0.1);
    EXPECT_TRUE(near) << fine.out;
    // The residual line, then the uncertainty line right after it.
    const size_t residual = fine.out.find("Similarity Residual(px) : ");
    ASSERT_NE(residual, std::string::npos);
    const size_t next = fine.out.find('\n', residual) + 1;
    EXPECT_EQ(fine.out.compare(next, 24, "Uncertainty (1 sigma) : "), 0) << fine.out;
}

// A thick dark card's rim and shadow lie along the two sides that face down and to the right. What
// the locator saw there must reach the console through registration as it is, with --average 1 as
// with several frames: those two sides' lines tell of the second edge outside and the face taken, the
// other two read as always.
TEST(FineProgram, TheEvidenceLinesTellOfTheFaceTakenInsideARim) {
    scene_test::ScratchDir dir;
    const std::string video = scene_test::RenderScene(
        dir, "thick",
        "--frames 3 --object-level 50 --background-level 190 --thickness 6 --card-width 300 "
        "--card-angle 7 --rotate 5 --translate 8,4 --noise 1 --blur 0.7");
    for (const char *average : {"", " --average 2"}) {
        SCOPED_TRACE(average);
        const scene_test::RunResult fine = scene_test::Run(
            scene_test::PolyregExe() + " --fine" + average + " --headless --video '" + video + "' --keys 1:m",
            dir);
        EXPECT_EQ(fine.exitCode, 0);
        std::istringstream lines(fine.out);
        int faces = 0, sides = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Side ", 0) != 0) continue;
            ++sides;
            faces += line.find(" px outside, face taken") != std::string::npos;
        }
        EXPECT_EQ(sides, 4) << fine.out;
        EXPECT_EQ(faces, 2) << fine.out;
    }
}

}  // namespace
