// polyreg_scene.cpp - polyreg-scene: renders a lossless recording of a flat four-sided object moved
// by a known similarity, and its ground truth, for trying and testing polyreg without a camera.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "tools/scene_options.h"
#include "tools/scene_render.h"
#include "tools/scene_texture.h"
#include "tools/scene_truth.h"

namespace {

bool InsideFrame(const scene::Quad &q, int width, int height) {
    for (const scene::Vec2 &p : q)
        if (p.x < 0.0 || p.y < 0.0 || p.x > width - 1 || p.y > height - 1) return false;
    return true;
}

std::string FramePath(const std::string &pattern, int index) {
    char buf[4096];
    std::snprintf(buf, sizeof buf, pattern.c_str(), index);
    return buf;
}

// A frame pattern must hold exactly one integer conversion and nothing else that printf reads, and
// name PNG files, so that the frames stay lossless.
bool IsFramePattern(const std::string &path) {
    const size_t pos = path.find('%');
    if (pos == std::string::npos || path.find('%', pos + 1) != std::string::npos) return false;
    size_t i = pos + 1;
    while (i < path.size() && std::isdigit(static_cast<unsigned char>(path[i]))) ++i;
    const std::string png = ".png";
    return i < path.size() && path[i] == 'd' && path.size() >= png.size() &&
           path.compare(path.size() - png.size(), png.size(), png) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    scene::SceneOptions options;
    const std::string error = scene::ParseSceneOptions(argc, argv, options);
    if (!error.empty()) {
        std::cerr << "polyreg-scene: " << error << std::endl;
        return 2;
    }
    if (options.help) {
        std::cout << scene::SceneUsage();
        return 0;
    }
    const scene::Quad plane = scene::BasePose(options);
    if (!scene::IsConvexQuad(plane)) {
        std::cerr << "polyreg-scene: the corners must form a convex quadrilateral, listed around the outline"
                  << std::endl;
        return 2;
    }
    const std::string faultError = scene::CheckRealFaults(options.look.faults, plane);
    if (!faultError.empty()) {
        std::cerr << "polyreg-scene: " << faultError << std::endl;
        return 2;
    }
    // The motion happens in the object's plane; the camera sees both poses through the same tilt.
    const scene::Quad base = scene::TiltQuad(options.look, plane);
    const scene::Quad target =
        scene::TiltQuad(options.look, scene::ApplyMotion(scene::ResolvedMotion(options), plane));
    const int width = options.look.width, height = options.look.height;
    if (!InsideFrame(base, width, height) || !InsideFrame(target, width, height))
        std::cerr << "polyreg-scene: warning: the object leaves the frame" << std::endl;

    const bool frames = options.output.find('%') != std::string::npos;
    if (frames && !IsFramePattern(options.output)) {
        std::cerr << "polyreg-scene: a frame pattern holds one %d (such as %04d) and ends in .png: "
                  << options.output << std::endl;
        return 2;
    }
    const std::filesystem::path parent = std::filesystem::path(options.output).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    cv::VideoWriter writer;
    if (!frames) {
        writer.open(options.output, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('F', 'F', 'V', '1'), options.fps,
                    cv::Size(width, height), true);
        if (!writer.isOpened()) {
            std::cerr << "polyreg-scene: cannot write " << options.output
                      << " (FFV1 in Matroska needs a .mkv name)" << std::endl;
            return 1;
        }
    }

    const cv::Mat background = scene::RenderBackground(options.look, {base, target});
    for (int i = 0; i < 2 * options.framesPerPose; ++i) {
        const cv::Mat frame =
            scene::RenderFrame(options.look, background, i < options.framesPerPose ? base : target, i);
        if (frames) {
            const std::string path = FramePath(options.output, i);
            if (!cv::imwrite(path, frame)) {
                std::cerr << "polyreg-scene: cannot write " << path << std::endl;
                return 1;
            }
        } else {
            writer.write(frame);
        }
    }
    writer.release();
    // The writer reports no failure of its own (a full disk, for one), so read the recording back.
    if (!frames) {
        cv::VideoCapture check(options.output);
        cv::Mat frame;
        int count = 0;
        while (check.isOpened() && check.read(frame)) ++count;
        if (count != 2 * options.framesPerPose) {
            std::cerr << "polyreg-scene: " << options.output << " holds " << count << " of "
                      << 2 * options.framesPerPose << " frames" << std::endl;
            return 1;
        }
    }

    const std::string truthPath = scene::TruthPath(options);
    std::ofstream truth(truthPath);
    truth << scene::TruthJson(options);
    truth.close();
    if (!truth) {
        std::cerr << "polyreg-scene: cannot write " << truthPath << std::endl;
        return 1;
    }
    std::cout << "polyreg-scene: wrote " << options.output << " and " << truthPath << std::endl;
    return 0;
}
