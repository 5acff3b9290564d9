// scene_support.h - what the scene, accuracy and window tests share: a private scratch directory,
// running a program and capturing its output, rendering a scene with polyreg-scene, and a small
// reader for the ground-truth JSON it writes.
#ifndef POLYREG_TESTS_SCENE_SUPPORT_H
#define POLYREG_TESTS_SCENE_SUPPORT_H

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene_test {

// A JSON value: enough of the format for the ground truth (objects, arrays, numbers, strings).
struct Json {
    enum Kind { kNull, kNumber, kString, kArray, kObject, kBool } kind = kNull;
    double number = 0.0;
    bool boolean = false;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    const Json &operator[](const std::string &key) const {
        auto it = fields.find(key);
        if (kind != kObject || it == fields.end()) throw std::runtime_error("no field " + key);
        return it->second;
    }
    const Json &operator[](size_t i) const {
        if (kind != kArray || i >= items.size()) throw std::runtime_error("no item");
        return items[i];
    }
    double Num() const {
        if (kind != kNumber) throw std::runtime_error("not a number");
        return number;
    }
};

class JsonReader {
  public:
    explicit JsonReader(const std::string &s) : s_(s) {}
    Json Parse() {
        Json v = Value();
        Skip();
        if (pos_ != s_.size()) Fail();
        return v;
    }

  private:
    [[noreturn]] void Fail() { throw std::runtime_error("bad JSON at " + std::to_string(pos_)); }
    void Skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    bool Eat(char c) {
        Skip();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::string String() {
        if (!Eat('"')) Fail();
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            if (s_[pos_] == '\\') ++pos_;
            if (pos_ >= s_.size()) Fail();
            out += s_[pos_++];
        }
        if (pos_ >= s_.size()) Fail();
        ++pos_;
        return out;
    }
    // A number as JSON writes it: strtod alone would also take nan, inf, hexadecimal and a leading +.
    double Number() {
        const size_t begin = pos_;
        auto digits = [this] {
            const size_t from = pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            return pos_ > from;
        };
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '0')
            ++pos_;
        else if (!digits())
            Fail();
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits()) Fail();
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digits()) Fail();
        }
        return std::strtod(s_.substr(begin, pos_ - begin).c_str(), nullptr);
    }
    Json Value() {
        Skip();
        Json v;
        if (pos_ >= s_.size()) Fail();
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            v.kind = Json::kObject;
            if (Eat('}')) return v;
            do {
                Skip();
                const std::string key = String();
                if (!Eat(':')) Fail();
                v.fields[key] = Value();
            } while (Eat(','));
            if (!Eat('}')) Fail();
        } else if (c == '[') {
            ++pos_;
            v.kind = Json::kArray;
            if (Eat(']')) return v;
            do v.items.push_back(Value());
            while (Eat(','));
            if (!Eat(']')) Fail();
        } else if (c == '"') {
            v.kind = Json::kString;
            v.text = String();
        } else if (s_.compare(pos_, 4, "true") == 0 || s_.compare(pos_, 5, "false") == 0) {
            v.kind = Json::kBool;
            v.boolean = s_[pos_] == 't';
            pos_ += v.boolean ? 4 : 5;
        } else if (s_.compare(pos_, 4, "null") == 0) {
            pos_ += 4;
        } else {
            v.kind = Json::kNumber;
            v.number = Number();
        }
        return v;
    }
    const std::string &s_;
    size_t pos_ = 0;
};

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline Json ReadJson(const std::string &path) {
    const std::string text = ReadFile(path);
    return JsonReader(text).Parse();
}

// A fresh directory under the system's temporary directory, removed with the object.
class ScratchDir {
  public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "polyreg-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a shell command line with standard input from /dev/null and captures both output streams.
inline RunResult Run(const std::string &command, const ScratchDir &dir) {
    const std::string outPath = dir / "run.out", errPath = dir / "run.err";
    const std::string line = command + " </dev/null >'" + outPath + "' 2>'" + errPath + "'";
    const int status = std::system(line.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

inline std::string SceneExe() {
    return POLYREG_SCENE_EXE;
}

// Renders a scene into dir/name.mkv with the given polyreg-scene options; returns the recording's
// path, its truth at dir/name.json.
inline std::string RenderScene(const ScratchDir &dir, const std::string &name, const std::string &options) {
    const std::string video = dir / (name + ".mkv");
    const RunResult r = Run(SceneExe() + " --output '" + video + "' " + options, dir);
    if (r.exitCode != 0) throw std::runtime_error("polyreg-scene failed: " + r.err);
    return video;
}

inline std::string PolyregExe() {
    return POLYREG_EXE;
}

// The match report polyreg prints after a successful t with a base present.
struct PrintedReport {
    bool present = false;
    double x = 0.0, y = 0.0, angleDeg = 0.0, scale = 0.0;
};

// The last report in polyreg's console output.
inline PrintedReport LastReport(const std::string &console) {
    PrintedReport r;
    std::istringstream in(console);
    std::string line;
    bool inReport = false;
    auto value = [&line](const std::string &prefix, double &out) {
        if (line.compare(0, prefix.size(), prefix) != 0) return false;
        out = std::strtod(line.c_str() + prefix.size(), nullptr);
        return true;
    };
    while (std::getline(in, line)) {
        if (line == "Calculated Matching Data tpParam") {
            inReport = true;
            continue;
        }
        if (!inReport) continue;
        if (value("Base X Coordinate : ", r.x) || value("Base Y Coordinate. : ", r.y) ||
            value("Rotation Angle(deg) : ", r.angleDeg))
            continue;
        if (value("Scale : ", r.scale)) {
            r.present = true;
            inReport = false;
        }
    }
    return r;
}

// Difference of two angles in degrees, in (-180, 180].
inline double AngleDiffDeg(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

// What the default detector allows on an object spanning at least 200 pixels in 640 x 480, the bounds
// of a measured report on the accuracy scenes: each side is fitted only to the pixels of its Hough
// cell (1 px by 1 deg), which leans it towards the whole degree; X and Y also carry the error of the
// first corner itself.
constexpr double kMaxPositionErrorPx = 2.0;
constexpr double kMaxAngleErrorDeg = 0.4;
constexpr double kMaxScaleError = 0.004;

// How far a printed report lies from the truth: X, Y and the angle (degrees) as differences, the
// scale as a ratio less one.
struct ReportError {
    double x = 0.0, y = 0.0, angleDeg = 0.0, scale = 0.0;
};

// The error of the report against the nearest (by position plus angle) of the reports that every
// pairing the object's symmetry allows ("reports" of the truth); false when the truth lists none.
inline bool ErrorAgainstNearestPairing(const Json &truth, const PrintedReport &got, ReportError *error) {
    double best = INFINITY;
    const Json *want = nullptr;
    for (const Json &r : truth["reports"].items) {
        const double d = std::hypot(got.x - r["x"].Num(), got.y - r["y"].Num()) +
                         std::fabs(AngleDiffDeg(got.angleDeg, r["angle_deg"].Num()));
        if (d < best) {
            best = d;
            want = &r;
        }
    }
    if (want == nullptr) return false;
    error->x = got.x - (*want)["x"].Num();
    error->y = got.y - (*want)["y"].Num();
    error->angleDeg = AngleDiffDeg(got.angleDeg, (*want)["angle_deg"].Num());
    error->scale = got.scale / (*want)["scale"].Num() - 1.0;
    return true;
}

}  // namespace scene_test

#endif  // POLYREG_TESTS_SCENE_SUPPORT_H
