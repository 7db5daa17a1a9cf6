// The engine behind CSpatialZelom.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace spatialzelom {

class Engine {
public:
    int Load(const std::string& path);
    int Run();
    const char* ErrorText(int code);

    double Progress() const { return progress.load(); }
    void Cancel() { cancelRequested.store(true); }

    double Resolution() const { return cellSize; }
    double South() const { return south; }
    double West() const { return west; }
    int Rows() const { return rows; }
    int Cols() const { return cols; }
    const float* Layer(int code) const;
    const std::string& Projection() const { return projection; }
    int WarningCount() const { return static_cast<int>(warnings.size()); }
    void SetThreads(int count) { threads = count; }

    int WriteStatistics(const std::string& path) const;
    int WriteWarnings(const std::string& path) const;

private:
    std::atomic<double> progress{0.0};
    std::atomic<bool> cancelRequested{false};
    double cellSize = 0, south = 0, west = 0;
    int rows = 0, cols = 0;
    int threads = 0;
    std::string projection;
    std::vector<std::string> warnings;
    std::string errorText;
};

} // namespace spatialzelom
