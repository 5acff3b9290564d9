// similarity_reference.cpp - runs polyreg's own similarity estimate on cases read from a file, so
// that the Python module's re-implementation can be compared with it. Each input line holds
//   n ox oy dst_x0 dst_y0 ... dst_x(n-1) dst_y(n-1) src_x0 src_y0 ... src_x(n-1) src_y(n-1)
// and gives one output line: the status, dX dY dAngle dScale, and the source points carried by the
// estimate (ApplyMatchParam with the same origin), every number with 17 significant digits.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "register/register.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: similarity_reference CASES\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream line(text);
        int count = 0;
        PointXY origin{};
        if (!(line >> count >> origin.x >> origin.y) || count < 0) {
            std::fprintf(stderr, "bad case line: %s\n", text.c_str());
            return 2;
        }
        std::vector<PointXY> dst(count), src(count), carried(count);
        for (PointXY &p : dst) line >> p.x >> p.y;
        for (PointXY &p : src) line >> p.x >> p.y;
        if (!line) {
            std::fprintf(stderr, "short case line: %s\n", text.c_str());
            return 2;
        }
        MatchParam param{};
        const int32_t status = CalcMatchParam(count, dst.data(), src.data(), &origin, &param);
        std::printf("%d %.17g %.17g %.17g %.17g", int(status), param.dX, param.dY, param.dAngle,
                    param.dScale);
        if (status == REGISTER_OK && ApplyMatchParam(count, src.data(), &origin, &param, carried.data()) == 0)
            for (const PointXY &p : carried) std::printf(" %.17g %.17g", p.x, p.y);
        std::printf("\n");
    }
    return 0;
}
