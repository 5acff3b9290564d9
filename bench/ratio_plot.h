// ratio_plot.h - a line plot drawn with OpenCV into a PNG: a measured value against one condition
// axis, one line per series, on a logarithmic value axis with a reference line at 1.
#ifndef POLYREG_BENCH_RATIO_PLOT_H
#define POLYREG_BENCH_RATIO_PLOT_H

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace precision {

// One line of the plot: its points (x, value; a value that is not a positive number is left out),
// its colour and the marker its points carry (0 circle, 1 square, 2 triangle, 3 cross).
struct PlotSeries {
    std::string label;
    std::vector<cv::Point2d> points;
    cv::Scalar colour;
    int marker = 0;
};

// Draws the series against x on a logarithmic value axis spanning whole decades around the values
// and 1, with a dashed line at 1 and a legend, and returns the picture (8-bit BGR).
cv::Mat DrawRatioPlot(const std::string &title, const std::string &xLabel, const std::string &yLabel,
                      const std::vector<PlotSeries> &series);

}  // namespace precision

#endif  // POLYREG_BENCH_RATIO_PLOT_H
