// polyreg_scene.cpp - polyreg-scene: renders a lossless recording of a flat four-sided object moved
// by a known similarity, and its ground truth, for trying and testing polyreg without a camera.
#include <filesystem>
#include <iostream>

#include "tools/scene_files.h"
#include "tools/scene_frame_pattern.h"
#include "tools/scene_options.h"
#include "tools/scene_render.h"
#include "tools/scene_texture.h"
#include "tools/scene_truth.h"
#include "tools/scene_validity.h"

namespace {

bool InsideFrame(const scene::Quad &q, int width, int height) {
    for (const scene::Vec2 &p : q)
        if (p.x < 0.0 || p.y < 0.0 || p.x > width - 1 || p.y > height - 1) return false;
    return true;
}

// Every refusal and every failure to write ends the program this way.
int Fail(const std::string &message) {
    std::cerr << "polyreg-scene: " << message << std::endl;
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    scene::SceneOptions options;
    const std::string error = scene::ParseSceneOptions(argc, argv, options);
    if (!error.empty()) return Fail(error);
    if (options.help) {
        std::cout << scene::SceneUsage();
        return 0;
    }
    const std::string problem = scene::SceneProblem(options);
    if (!problem.empty()) return Fail(problem);
    const std::string faultProblem = scene::CheckRealFaults(options.look.faults, scene::BasePose(options));
    if (!faultProblem.empty()) return Fail(faultProblem);
    // The motion happens in the object's plane; the camera sees both poses through the same tilt.
    const scene::Quad plane = scene::BasePose(options);
    const scene::Quad base = scene::TiltQuad(options.look, plane);
    const scene::Quad target =
        scene::TiltQuad(options.look, scene::ApplyMotion(scene::ResolvedMotion(options), plane));
    const int width = options.look.width, height = options.look.height;
    if (!InsideFrame(base, width, height) || !InsideFrame(target, width, height))
        std::cerr << "polyreg-scene: warning: the object leaves the frame" << std::endl;

    const bool frames = scene::NamesFrames(options.output);
    scene::FramePattern pattern;
    if (frames) {
        const std::string patternError = scene::ParseFramePattern(options.output, pattern);
        if (!patternError.empty()) return Fail(patternError);
    }
    // The truth is worked out before anything is written, so that a scene it cannot state leaves
    // no files behind.
    std::string truth;
    if (!scene::TruthJson(options, truth))
        return Fail("the ground truth of this scene holds a figure that is not finite; nothing written");

    const std::filesystem::path parent = std::filesystem::path(options.output).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    const int count = scene::FrameCount(options);
    // The clutter keeps clear of every pose the object takes.
    std::vector<scene::Quad> poses = {base, target};
    for (int i = options.framesPerPose; i < options.framesPerPose + options.framesBetween; ++i)
        poses.push_back(scene::FramePose(options, i));
    const cv::Mat background = scene::RenderBackground(options.look, poses);
    const scene::FrameSource render = [&](int i) {
        return scene::RenderFrame(options.look, background, scene::FramePose(options, i), i);
    };
    const std::string written =
        frames ? scene::WriteFrameFiles(pattern, count, render)
               : scene::WriteRecording(options.output, options.fps, cv::Size(width, height), count, render);
    if (!written.empty()) return Fail(written);

    const std::string truthPath = scene::TruthPath(options);
    const std::string truthWritten = scene::WriteTextFile(truthPath, truth);
    if (!truthWritten.empty()) return Fail(truthWritten);
    std::cout << "polyreg-scene: wrote " << options.output << " and " << truthPath << std::endl;
    return 0;
}
