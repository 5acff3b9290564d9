// app_commands_test.cpp - the measuring commands m and t on recordings of a drawn quadrilateral:
// the command sequences with their console lines, what stays registered after a failure, which
// frames are drawn, the report against the known motion, refused (implausible) detections, and
// the release of the match's corner arrays when an allocation fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "app/frame_loop.h"
#include "app/overlay.h"
#include "app/registration_commands.h"
#include "app_test_helpers.h"
#include "detect/detect.h"
#include "fitlib/fitlib.h"
#include "register/register.h"
#include "support/alloc_sweep.h"

namespace {

using apptest::Lines;
using apptest::NumberAfter;
using apptest::QuadFrame;

// An irregular convex quadrilateral, about 270 x 160 pixels, whose top side is the only longest
// one, so the corner pairing of base and target is unique. Offsets from its centre.
const double kShapeX[4] = {-130, 140, 110, -120};
const double kShapeY[4] = {-80, -70, 85, 70};

// The motion between the two poses, about the shape's centre.
constexpr double kBaseCx = 300, kBaseCy = 235, kBaseAngleDeg = 5;
constexpr double kMoveDx = 25, kMoveDy = -15, kMoveAngleDeg = 12, kMoveScale = 1.1;

std::array<cv::Point2d, 4> PlacedShape(double cx, double cy, double angleDeg, double scale) {
    const double a = angleDeg * CV_PI / 180.0, c = std::cos(a), s = std::sin(a);
    std::array<cv::Point2d, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = {cx + scale * (kShapeX[i] * c - kShapeY[i] * s),
                  cy + scale * (kShapeX[i] * s + kShapeY[i] * c)};
    return out;
}

const std::array<cv::Point2d, 4> kBaseCorners = PlacedShape(kBaseCx, kBaseCy, kBaseAngleDeg, 1.0);
const std::array<cv::Point2d, 4> kTargetCorners =
    PlacedShape(kBaseCx + kMoveDx, kBaseCy + kMoveDy, kBaseAngleDeg + kMoveAngleDeg, kMoveScale);

// Frames 1-4 the base pose, 5-8 blank, 9-12 the target pose, 13-16 blank (counted from 1).
std::vector<QuadFrame> Scene() {
    std::vector<QuadFrame> frames;
    for (int i = 0; i < 4; ++i) frames.push_back({false, kBaseCorners});
    for (int i = 0; i < 4; ++i) frames.push_back({true, {}});
    for (int i = 0; i < 4; ++i) frames.push_back({false, kTargetCorners});
    for (int i = 0; i < 4; ++i) frames.push_back({true, {}});
    return frames;
}

// One pass as the frame loop runs it: what it wrote, how it ended, and the frame after drawing.
struct PassRecord {
    std::string out;
    PassEnd end;
    cv::Mat image;
};

class CommandSequence : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new apptest::TempDir;
        path = dir->File("scene.mkv");
        ASSERT_TRUE(apptest::WriteRecording(path, Scene()));
        frames = apptest::ReadRecording(path);
        ASSERT_EQ(frames.size(), 16u);
    }
    static void TearDownTestSuite() {
        delete dir;
        frames.clear();
    }
    void SetUp() override { ClearLists(); }
    void TearDown() override { ClearLists(); }
    static void ClearLists() {
        tvPixelList.clear();
        tvLineList.clear();
        tvBaseList.clear();
        tvTargetList.clear();
        tvMatchPointList.clear();
    }

    // Runs passes over frames 1..last with the keys of the script (frame -> key).
    std::vector<PassRecord> Run(const std::map<int, int> &keys, int last = 16) {
        std::vector<PassRecord> passes;
        FrameImages images;
        for (int frame = 1; frame <= last; ++frame) {
            images.tcImage = frames[frame - 1].clone();
            const auto key = keys.find(frame);
            std::ostringstream out;
            const PassEnd end = RunFramePass(&images, key == keys.end() ? kNoKey : key->second, out);
            passes.push_back({out.str(), end, images.tcImage.clone()});
            snapshots.push_back({tvBaseList, tvTargetList, tvMatchPointList});
        }
        return passes;
    }
    bool Undrawn(const std::vector<PassRecord> &passes, int frame) const {
        return cv::norm(passes[frame - 1].image, frames[frame - 1], cv::NORM_INF) == 0.0;
    }
    struct Lists {
        std::vector<LineListEntry> base, target;
        std::vector<PointXY> match;
    };
    std::vector<Lists> snapshots;  // the registered lists after each pass, frame 1 first

    static apptest::TempDir *dir;
    static std::string path;
    static std::vector<cv::Mat> frames;
};
apptest::TempDir *CommandSequence::dir = nullptr;
std::string CommandSequence::path;
std::vector<cv::Mat> CommandSequence::frames;

bool SameEntries(const std::vector<LineListEntry> &a, const std::vector<LineListEntry> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(LineListEntry)) == 0;
}
bool SamePoints(const std::vector<PointXY> &a, const std::vector<PointXY> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PointXY)) == 0;
}

int CountColour(const cv::Mat &image, const cv::Vec3b &colour) {
    cv::Mat mask;
    cv::inRange(image, cv::Scalar(colour[0], colour[1], colour[2]),
                cv::Scalar(colour[0], colour[1], colour[2]), mask);
    return cv::countNonZero(mask);
}
const cv::Vec3b kRed(0, 0, 255), kGreen(0, 255, 0), kViolet(255, 0, 150);

// The true corner nearest to a detected one.
int NearestCorner(const std::array<cv::Point2d, 4> &truth, const PointXY &p) {
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (std::hypot(truth[i].x - p.x, truth[i].y - p.y) <
            std::hypot(truth[best].x - p.x, truth[best].y - p.y))
            best = i;
    return best;
}

std::string DefaultFormat(double value) {
    std::ostringstream s;
    s << value;
    return s.str();
}

TEST_F(CommandSequence, TargetBeforeAnyBaseRegistersOnlyTheTarget) {
    const auto passes = Run({{2, kKeyTarget}}, 3);
    EXPECT_EQ(passes[1].out, "Registered Target Position\n");
    EXPECT_EQ(passes[1].end, PassEnd::kShow);
    EXPECT_TRUE(tvBaseList.empty());
    EXPECT_EQ(tvTargetList.size(), 4u);
    EXPECT_TRUE(tvMatchPointList.empty());
    // The target outline is drawn on that frame and the next, without crosses and without a base.
    for (int frame : {2, 3}) {
        EXPECT_GT(CountColour(passes[frame - 1].image, kGreen), 1000) << frame;
        EXPECT_EQ(CountColour(passes[frame - 1].image, kRed), 0) << frame;
        EXPECT_EQ(CountColour(passes[frame - 1].image, kViolet), 0) << frame;
    }
    EXPECT_TRUE(Undrawn(passes, 1));
}

TEST_F(CommandSequence, BaseThenTargetOnTheUnmovedObjectReportsTheIdentity) {
    const auto passes = Run({{2, kKeyBase}, {3, kKeyTarget}}, 4);
    EXPECT_EQ(passes[1].out, "Registered Base Position\n");
    ASSERT_EQ(tvBaseList.size(), 4u);
    // Both frames are the same picture, so both detections give the same corners and the report
    // differs from the identity about the first base corner only by rounding.
    ASSERT_TRUE(SameEntries(tvBaseList, tvTargetList));
    const PointXY first = tvBaseList[0].tpStart;
    const std::vector<std::string> lines = Lines(passes[2].out);
    ASSERT_EQ(lines.size(), 6u) << passes[2].out;
    EXPECT_EQ(lines[0], "Registered Target Position");
    EXPECT_EQ(lines[1], "Calculated Matching Data tpParam");
    EXPECT_EQ(lines[2], "Base X Coordinate : " + DefaultFormat(first.x));
    EXPECT_EQ(lines[3], "Base Y Coordinate. : " + DefaultFormat(first.y));
    EXPECT_NEAR(NumberAfter(lines, "Rotation Angle(deg) : "), 0.0, 1e-9);
    EXPECT_NEAR(NumberAfter(lines, "Scale : "), 1.0, 1e-12);
    ASSERT_EQ(tvMatchPointList.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(tvMatchPointList[i].x, tvTargetList[i].tpStart.x, 1e-9);
        EXPECT_NEAR(tvMatchPointList[i].y, tvTargetList[i].tpStart.y, 1e-9);
    }
    // The first corner is a real corner of the object.
    const int k = NearestCorner(kBaseCorners, first);
    EXPECT_NEAR(first.x, kBaseCorners[k].x, 1.0);
    EXPECT_NEAR(first.y, kBaseCorners[k].y, 1.0);
    // After m alone: red outline and marker only; after t the green outline and crosses join.
    EXPECT_GT(CountColour(passes[1].image, kRed), 1000);
    EXPECT_EQ(CountColour(passes[1].image, kGreen), 0);
    EXPECT_EQ(CountColour(passes[1].image, kViolet), 0);
    EXPECT_GT(CountColour(passes[3].image, kGreen), 1000);
    EXPECT_GT(CountColour(passes[3].image, kViolet), 4 * 100);
}

TEST_F(CommandSequence, ReportMeasuresTheKnownMotion) {
    const auto passes = Run({{2, kKeyBase}, {10, kKeyTarget}}, 11);
    const std::vector<std::string> lines = Lines(passes[9].out);
    ASSERT_EQ(lines.size(), 6u) << passes[9].out;
    // The report carries the first base corner; the true motion carries the true corner under it.
    const int k = NearestCorner(kBaseCorners, tvBaseList[0].tpStart);
    EXPECT_NEAR(NumberAfter(lines, "Base X Coordinate : "), kTargetCorners[k].x, 2.0);
    EXPECT_NEAR(NumberAfter(lines, "Base Y Coordinate. : "), kTargetCorners[k].y, 2.0);
    EXPECT_NEAR(NumberAfter(lines, "Rotation Angle(deg) : "), kMoveAngleDeg, 0.4);
    EXPECT_NEAR(NumberAfter(lines, "Scale : "), kMoveScale, 0.004 * kMoveScale);
    // Each cross lands on the target corner paired with its base corner.
    ASSERT_EQ(tvMatchPointList.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int t = NearestCorner(kTargetCorners, tvTargetList[i].tpStart);
        EXPECT_EQ(t, (k + i) % 4);
        EXPECT_NEAR(tvMatchPointList[i].x, kTargetCorners[t].x, 2.0);
        EXPECT_NEAR(tvMatchPointList[i].y, kTargetCorners[t].y, 2.0);
    }
}

TEST_F(CommandSequence, BaseOnAnEmptyEdgeImageKeepsTheEarlierBaseAndSkipsTheFrame) {
    const auto passes = Run({{2, kKeyBase}, {6, kKeyBase}, {10, kKeyTarget}}, 11);
    EXPECT_EQ(passes[5].out, "Cannot Regist Master\n");
    EXPECT_EQ(passes[5].end, PassEnd::kSkip);  // the loop shows no window for it
    EXPECT_TRUE(Undrawn(passes, 6)) << "the failed frame was drawn";
    EXPECT_EQ(passes[6].end, PassEnd::kShow);
    EXPECT_GT(CountColour(passes[6].image, kRed), 1000) << "the next frame is drawn again";
    EXPECT_TRUE(SameEntries(snapshots[5].base, snapshots[1].base));
    // The match of frame 10 is against the base of frame 2.
    const std::vector<std::string> lines = Lines(passes[9].out);
    EXPECT_NEAR(NumberAfter(lines, "Rotation Angle(deg) : "), kMoveAngleDeg, 0.4);
    EXPECT_NEAR(NumberAfter(lines, "Scale : "), kMoveScale, 0.004 * kMoveScale);
}

TEST_F(CommandSequence, SecondBaseAfterAMatchReplacesOnlyTheBase) {
    const auto passes = Run({{2, kKeyBase}, {10, kKeyTarget}, {11, kKeyBase}, {12, kKeyTarget}}, 12);
    EXPECT_EQ(passes[10].out, "Registered Base Position\n");
    const Lists &before = snapshots[9], &after = snapshots[10];
    EXPECT_FALSE(SameEntries(after.base, before.base));
    EXPECT_TRUE(SameEntries(after.base, before.target)) << "frames 10 and 11 are the same picture";
    EXPECT_TRUE(SameEntries(after.target, before.target));
    EXPECT_TRUE(SamePoints(after.match, before.match));
    // The base outline moves at once: frame 11 shows no red pixel that frame 10 drew away from the
    // target, i.e. the red outline now lies under the green one.
    EXPECT_LT(CountColour(passes[10].image, kRed), CountColour(passes[9].image, kRed) / 10);
    EXPECT_GT(CountColour(passes[10].image, kViolet), 400);
    // The next t estimates against the new base: the identity.
    const std::vector<std::string> lines = Lines(passes[11].out);
    EXPECT_NEAR(NumberAfter(lines, "Rotation Angle(deg) : "), 0.0, 1e-9);
    EXPECT_NEAR(NumberAfter(lines, "Scale : "), 1.0, 1e-12);
}

TEST_F(CommandSequence, FailedTargetAfterAMatchKeepsTargetReportAndCrosses) {
    const auto passes = Run({{2, kKeyBase}, {10, kKeyTarget}, {14, kKeyTarget}}, 15);
    EXPECT_EQ(passes[13].out, "Cannot Regist Target\n");
    EXPECT_EQ(passes[13].end, PassEnd::kSkip);
    EXPECT_TRUE(Undrawn(passes, 14));
    const Lists &before = snapshots[12], &after = snapshots[13];
    EXPECT_TRUE(SameEntries(after.base, before.base));
    EXPECT_TRUE(SameEntries(after.target, before.target));
    EXPECT_TRUE(SamePoints(after.match, before.match));
    // Frame 15 (blank) shows the earlier state exactly: both outlines and the same crosses.
    cv::Mat expected = frames[14].clone();
    DrawOverlayLists(expected, before.base, before.target, before.match);
    EXPECT_EQ(cv::norm(passes[14].image, expected, cv::NORM_INF), 0.0);
    EXPECT_GT(CountColour(passes[14].image, kViolet), 400);
}

// The same sequences through the program itself, headless, with the keys scripted.
TEST_F(CommandSequence, ProgramPrintsTheSequencesLineForLine) {
    struct Case {
        const char *name;
        std::string script;
        std::vector<std::string> tail;  // "#" stands for a report number, checked below
    };
    const std::vector<std::string> report = {"Calculated Matching Data tpParam", "Base X Coordinate : #",
                                             "Base Y Coordinate. : #", "Rotation Angle(deg) : #",
                                             "Scale : #"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"t before m", "2:t", {"Registered Target Position"}},
        {"m then t, q", "2:m,10:t,11:q",
         join(join({"Registered Base Position", "Registered Target Position"}, report), {"Program End"})},
        {"m on a blank frame", "6:m", {"Cannot Regist Master"}},
        {"m, failed m, t, failed t", "2:m,6:m,10:t,14:t",
         join(
             join({"Registered Base Position", "Cannot Regist Master", "Registered Target Position"}, report),
             {"Cannot Regist Target"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const apptest::RunResult run =
            apptest::RunPolyreg({"--video", path, "--headless", "--keys", c.script});
        EXPECT_EQ(run.exitCode, 0);
        const std::vector<std::string> lines = Lines(run.out);
        const std::vector<std::string> expected =
            join({"Program Start", "Video Opened  Video Path : " + path}, c.tail);
        ASSERT_EQ(lines.size(), expected.size()) << run.out;
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t hash = expected[i].find('#');
            if (hash == std::string::npos) {
                EXPECT_EQ(lines[i], expected[i]);
            } else {
                EXPECT_EQ(lines[i].substr(0, hash), expected[i].substr(0, hash));
                EXPECT_TRUE(std::isfinite(std::stod(lines[i].substr(hash)))) << lines[i];
            }
        }
    }
    // The printed numbers are those of the commands run in this process on the same frames.
    const auto passes = Run({{2, kKeyBase}, {10, kKeyTarget}}, 10);
    const apptest::RunResult run = apptest::RunPolyreg({"--video", path, "--headless", "--keys", "2:m,10:t"});
    EXPECT_EQ(run.out,
              "Program Start\nVideo Opened  Video Path : " + path + "\n" + passes[1].out + passes[9].out);
}

// Detections that come back with status 0 but cannot be the object in view.
TEST_F(CommandSequence, ImplausibleDetectionsAreRefusedLikeFailedOnes) {
    struct Case {
        const char *name;
        std::vector<std::vector<cv::Point>> shapes;
    };
    const Case cases[] = {
        {"a triangle over a bar: the corners cross",
         {{{100, 100}, {540, 100}, {320, 400}}, {{80, 430}, {560, 450}, {560, 455}, {80, 435}}}},
        {"four nearly parallel stripes: corners far outside the frame",
         {{{50, 50}, {600, 120}, {600, 125}, {50, 55}},
          {{50, 150}, {600, 150}, {600, 155}, {50, 155}},
          {{50, 400}, {600, 330}, {600, 335}, {50, 405}},
          {{50, 300}, {600, 300}, {600, 305}, {50, 305}}}},
    };
    // A good base and target first, so that a refusal visibly keeps them.
    Run({{2, kKeyBase}, {10, kKeyTarget}}, 10);
    const Lists good = {tvBaseList, tvTargetList, tvMatchPointList};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat picture(apptest::kFrameHeight, apptest::kFrameWidth, CV_8UC3,
                        cv::Scalar::all(apptest::kBackground));
        for (const auto &shape : c.shapes)
            cv::fillConvexPoly(picture, shape, cv::Scalar::all(apptest::kObject), cv::LINE_AA);
        FrameImages images;
        images.tcImage = picture.clone();
        PrepareEdgeImages(&images);
        // The scene does what it is meant to: the detector accepts it, the check refuses it.
        CollectEdgePixels(images.tcBinaryImage);
        ASSERT_EQ(DetectPolygonLines(picture.cols, picture.rows, tvPixelList, kPolygonSides), DETECT_OK);
        ASSERT_FALSE(IsPlausiblePolygon(picture.cols, picture.rows, tvLineList));

        for (int key : {kKeyBase, kKeyTarget}) {
            std::ostringstream out;
            images.tcImage = picture.clone();
            EXPECT_EQ(DispatchFrameKey(&images, key, out), PassEnd::kSkip);
            EXPECT_EQ(out.str(), key == kKeyBase ? "Cannot Regist Master\n" : "Cannot Regist Target\n");
            EXPECT_EQ(cv::norm(images.tcImage, picture, cv::NORM_INF), 0.0);
            EXPECT_TRUE(SameEntries(tvBaseList, good.base));
            EXPECT_TRUE(SameEntries(tvTargetList, good.target));
            EXPECT_TRUE(SamePoints(tvMatchPointList, good.match));
        }
    }
}

// A rendered card in front of long bands across the background (the scene generator's clutter):
// the strongest lines include the bands, and the detector returns a polygon that is not the card.
TEST(RenderedClutter, PolygonOfBackgroundBandsIsRefused) {
    // The generator is built beside the program: <build>/app/polyreg and <build>/tools/polyreg-scene.
    const std::filesystem::path scene =
        std::filesystem::path(POLYREG_EXE).parent_path().parent_path() / "tools" / "polyreg-scene";
    if (!std::filesystem::exists(scene)) GTEST_SKIP() << "polyreg-scene is not built";
    apptest::TempDir dir;
    const std::string video = dir.File("bands.mkv");
    const pid_t pid = apptest::Spawn(
        scene.string(),
        {"--output", video, "--stripes", "2", "--seed", "1", "--frames", "3", "--rotate", "10"}, {},
        dir.File("scene.out"), dir.File("scene.err"));
    ASSERT_EQ(apptest::WaitChild(pid, 60), 0) << apptest::ReadFile(dir.File("scene.err"));

    // The scene does what it is meant to: the detector accepts the base pose, the check refuses it.
    const std::vector<cv::Mat> frames = apptest::ReadRecording(video);
    ASSERT_EQ(frames.size(), 6u);
    {
        FrameImages images;
        images.tcImage = frames[1].clone();
        PrepareEdgeImages(&images);
        CollectEdgePixels(images.tcBinaryImage);
        ASSERT_EQ(DetectPolygonLines(images.tcImage.cols, images.tcImage.rows, tvPixelList, kPolygonSides),
                  DETECT_OK);
        EXPECT_FALSE(IsPlausiblePolygon(images.tcImage.cols, images.tcImage.rows, tvLineList));
    }
    tvPixelList.clear();
    tvLineList.clear();

    const apptest::RunResult run = apptest::RunPolyreg({"--video", video, "--headless", "--keys", "2:m,3:t"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{"Program Start", "Video Opened  Video Path : " + video,
                                        "Cannot Regist Master", "Cannot Regist Target"}));
}

// The match on lists set up directly.
class Match : public ::testing::Test {
  protected:
    void SetUp() override {
        const PointXY base[4] = {{100, 100}, {300, 110}, {290, 250}, {95, 240}};
        tvBaseList.assign(4, LineListEntry{});
        tvTargetList.assign(4, LineListEntry{});
        // The target is the base turned by 90 degrees about the origin, scaled by 2 and moved.
        for (int i = 0; i < 4; ++i) {
            tvBaseList[i].tpStart = base[i];
            tvTargetList[i].tpStart = {50 - 2 * base[i].y, 20 + 2 * base[i].x};
        }
        tvMatchPointList = kSentinel;
    }
    void TearDown() override {
        tvBaseList.clear();
        tvTargetList.clear();
        tvMatchPointList.clear();
    }
    const std::vector<PointXY> kSentinel = {{-7, -7}};
};

TEST_F(Match, ReportLinesInDefaultFormat) {
    std::ostringstream out;
    EXPECT_EQ(MatchBaseToTarget(out), 0);
    // The first base corner (100, 100) goes to (50 - 200, 20 + 200); 90 degrees prints as 90.
    EXPECT_EQ(out.str(),
              "Calculated Matching Data tpParam\nBase X Coordinate : -150\nBase Y Coordinate. : 220\n"
              "Rotation Angle(deg) : 90\nScale : 2\n");
    ASSERT_EQ(tvMatchPointList.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(tvMatchPointList[i].x, tvTargetList[i].tpStart.x, 1e-9);
        EXPECT_NEAR(tvMatchPointList[i].y, tvTargetList[i].tpStart.y, 1e-9);
    }
    EXPECT_EQ(tvBaseList[0].tpStart.x, 100.0) << "the base list is not the carried array";
}

TEST(ReportDegrees, MultipliesBeforeItDivides) {
    // For many angles a * 180 / pi and a * (180 / pi) differ in the last bit; find some and check
    // that the conversion follows the first order bit for bit.
    const double kPi = 3.141592653589793;
    int differing = 0;
    for (double a = -3.0; a < 3.0; a += 0.0137) {
        EXPECT_EQ(ReportDegrees(a), a * 180.0 / kPi) << a;
        if (a * 180.0 / kPi != a * (180.0 / kPi)) ++differing;
    }
    EXPECT_GT(differing, 0) << "no angle tells the two orders apart";
    EXPECT_EQ(ReportDegrees(kPi / 2), 90.0);
}

TEST_F(Match, MismatchedListsGiveCannotMatchingAndChangeNothing) {
    tvTargetList.pop_back();
    std::ostringstream out;
    EXPECT_EQ(MatchBaseToTarget(out), REGISTER_BAD_ARGUMENT);
    EXPECT_EQ(out.str(), "Cannot Matching\n");
    EXPECT_TRUE(SamePoints(tvMatchPointList, kSentinel));
}

TEST_F(Match, CornerArraysAreReleasedWhenAnAllocationFails) {
    std::string lastOut;
    const long allocations = SweepAllocationFailures(
        [&] {
            tvMatchPointList = kSentinel;
            std::ostringstream out;
            const int status = MatchBaseToTarget(out);
            lastOut = out.str();
            return status;
        },
        FITLIB_NO_MEMORY,
        [&] {
            EXPECT_EQ(lastOut, "Cannot Matching\n");
            EXPECT_TRUE(SamePoints(tvMatchPointList, kSentinel));
        });
    EXPECT_EQ(allocations, 2);  // the two corner arrays
}

}  // namespace
