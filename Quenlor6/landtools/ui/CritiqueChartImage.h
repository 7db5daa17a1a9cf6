#pragma once
// The critique's chart pictures on wx: the chart drawn on a 24-bit bitmap through the canvas and
// saved by wxImage in the format the file name's extension names.

#include "Quenlor6/landscape/CritiqueCharts.h"

bool MakeHistogramChartImage(const std::string& path, const HistogramChart& chart, int width, int height);
// Makes MakeHistogramChartImage the critique's chart maker.
void InstallCritiqueCharts();
