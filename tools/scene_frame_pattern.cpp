// scene_frame_pattern.cpp - reading a frame pattern and naming each frame by it.
#include "tools/scene_frame_pattern.h"

#include <cctype>

namespace scene {

namespace {
const char kFrameSuffix[] = ".png";
}  // namespace

bool NamesFrames(const std::string &output) {
    return output.find('%') != std::string::npos;
}

std::string ParseFramePattern(const std::string &text, FramePattern &pattern) {
    const std::string general = "a frame pattern holds one %d (such as %04d) and ends in .png: " + text;
    const size_t percent = text.find('%');
    if (percent == std::string::npos || text.find('%', percent + 1) != std::string::npos) return general;
    // Leading zeros are printf's zero flag (repeated or not), the digits after them the field width.
    size_t i = percent + 1;
    const bool zeroPad = i < text.size() && text[i] == '0';
    while (i < text.size() && text[i] == '0') ++i;
    long width = 0;
    bool tooWide = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        width = width * 10 + (text[i] - '0');
        // Stop growing once past the limit, so that no run of digits overflows.
        if (width > kMaxFieldWidth) {
            tooWide = true;
            width = kMaxFieldWidth + 1;
        }
    }
    if (i >= text.size() || text[i] != 'd') return general;
    const std::string tail = text.substr(i + 1);
    const std::string suffix = kFrameSuffix;
    if (tail.size() < suffix.size() || tail.compare(tail.size() - suffix.size(), suffix.size(), suffix) != 0)
        return general;
    if (tooWide)
        return "the field width of a frame pattern is at most " + std::to_string(kMaxFieldWidth) +
               " (the longest file name): " + text;
    // The frames' directory is made before the first frame; a number in it would make one per frame.
    if (tail.find('/') != std::string::npos)
        return "the %d of a frame pattern belongs in the file name, not in a directory: " + text;
    pattern.head = text.substr(0, percent);
    pattern.zeroPad = zeroPad;
    pattern.width = static_cast<int>(width);
    pattern.tail = tail;
    return "";
}

std::string FramePath(const FramePattern &pattern, int index) {
    // Digits of the magnitude, worked in a wider type so that the most negative int has one too.
    const long long value = index;
    const std::string digits = std::to_string(value < 0 ? -value : value);
    const std::string sign = value < 0 ? "-" : "";
    const size_t used = sign.size() + digits.size();
    const size_t width = static_cast<size_t>(pattern.width);
    const size_t pad = width > used ? width - used : 0;
    const std::string number =
        pattern.zeroPad ? sign + std::string(pad, '0') + digits : std::string(pad, ' ') + sign + digits;
    return pattern.head + number + pattern.tail;
}

}  // namespace scene
