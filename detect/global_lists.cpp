// global_lists.cpp - the one definition of each program-wide list.
#include "detect/detect.h"

std::vector<PixelPoint> tvPixelList;
std::vector<LineListEntry> tvLineList;
std::vector<LineListEntry> tvBaseList;
std::vector<LineListEntry> tvTargetList;
std::vector<PointXY> tvMatchPointList;
