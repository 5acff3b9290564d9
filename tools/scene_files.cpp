// scene_files.cpp - writing frames, recordings and the truth, every failure as a message.
#include "tools/scene_files.h"

#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

namespace scene {

namespace {

std::string CannotWrite(const std::string &path, const std::string &why = "") {
    return "cannot write " + path + (why.empty() ? "" : " (" + why + ")");
}

// The size test comes first because the subtraction is unsigned: for a text shorter than the
// ending it would wrap round to a huge position, and compare would throw.
bool EndsWith(const std::string &s, const std::string &end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string WriteFrameFile(const std::string &path, const cv::Mat &frame) {
    try {
        if (!cv::imwrite(path, frame)) return CannotWrite(path);
    } catch (const cv::Exception &e) {
        return CannotWrite(path, e.err);
    }
    return "";
}

std::string WriteFrameFiles(const FramePattern &pattern, int count, const FrameSource &frame) {
    for (int i = 0; i < count; ++i) {
        // The frame is rendered outside any try here, so an exception thrown by frame(i) passes to
        // the caller and is not reported as a failed write. A failure at frame 3 leaves frames 0
        // to 2 on disk.
        const cv::Mat image = frame(i);
        const std::string problem = WriteFrameFile(FramePath(pattern, i), image);
        if (!problem.empty()) return problem;
    }
    return "";
}

std::string WriteRecording(const std::string &path, double fps, cv::Size size, int count,
                           const FrameSource &frame) {
    // Only OpenCV's writing and reading back sit inside the try: a failure to render is no failure
    // to write.
    cv::VideoWriter writer;
    try {
        writer.open(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('F', 'F', 'V', '1'), fps, size, true);
    } catch (const cv::Exception &e) {
        return CannotWrite(path, e.err);
    }
    if (!writer.isOpened())
        return CannotWrite(path, EndsWith(path, ".mkv") ? "" : "FFV1 in Matroska needs a .mkv name");
    for (int i = 0; i < count; ++i) {
        const cv::Mat image = frame(i);
        try {
            writer.write(image);
        } catch (const cv::Exception &e) {
            return CannotWrite(path, e.err);
        }
    }
    int found = 0;
    try {
        // The writer is released before the file is opened again, since closing it flushes the
        // last frames and finishes the container; a count taken earlier could come up short.
        writer.release();
        cv::VideoCapture check(path);
        cv::Mat read;
        while (check.isOpened() && check.read(read)) ++found;
    } catch (const cv::Exception &e) {
        return CannotWrite(path, e.err);
    }
    if (found != count)
        return path + " holds " + std::to_string(found) + " of " + std::to_string(count) + " frames";
    return "";
}

std::string WriteTextFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing before the test matters: buffered text may be written out only now, and a failure to
    // do so sets the stream state that the next line reads. A failed open shows up there too.
    out.close();
    if (!out) return CannotWrite(path);
    return "";
}

}  // namespace scene
