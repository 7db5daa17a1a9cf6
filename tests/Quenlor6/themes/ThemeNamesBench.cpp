// Figures for the record, not a test: the names of N grid themes' work files (1,000 by default),
// found as the grids find them now (a series of numbers) and by trying every number from 1 for
// each file, as they were found before. A theme is made of one cell so that names dominate.
//   quenlor6_theme_names_bench [themes]
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/ReservedFiles.h"
#include "platform/core/WorkFiles.h"
#include "tests/support/CpuClock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Figures {
    double wall = 0, cpu = 0;
    long taken = 0;
};

template <typename Make> Figures Measure(Make make) {
    Figures f;
    const long taken = platform::NumberedNamesFoundTaken();
    const double cpu = testclock::ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    make();
    f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.cpu = testclock::ProcessCpuSeconds() - cpu;
    f.taken = platform::NumberedNamesFoundTaken() - taken;
    return f;
}

void Print(const char* what, const Figures& f) {
    std::printf("%-44s %8.3f s wall %8.3f s cpu %10ld names found taken\n", what, f.wall, f.cpu, f.taken);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    char pattern[] = "/tmp/theme-names-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = pattern;
    const std::string series = root + "/series", firstFree = root + "/first-free";
    std::filesystem::create_directories(series);
    std::filesystem::create_directories(firstFree);
    SetThemeTempFolder(series);
    std::printf("%d grid themes\n", count);

    const float cell = 1.0f;
    std::vector<std::unique_ptr<CTheme>> themes;
    Print("grid themes made (series)", Measure([&] {
              for (int i = 0; i < count; ++i) {
                  themes.push_back(std::make_unique<CTheme>());
                  themes.back()->CreateFromFloatGrid("g", 0, 0, 1, 1, 1, 1, -9999.0f, &cell, 0, 10);
              }
          }));
    // Every tenth closed and as many made again: the freed numbers are used first.
    Print("a tenth closed and made again (series)", Measure([&] {
              for (int i = 0; i < count; i += 10)
                  themes[static_cast<size_t>(i)].reset();
              for (int i = 0; i < count; i += 10) {
                  themes[static_cast<size_t>(i)] = std::make_unique<CTheme>();
                  themes[static_cast<size_t>(i)]->CreateFromFloatGrid("g", 0, 0, 1, 1, 1, 1, -9999.0f, &cell,
                                                                      0, 10);
              }
          }));
    themes.clear();

    std::vector<std::string> names;
    Print("names tried from 1 each (as before)", Measure([&] {
              for (int i = 0; i < count; ++i)
                  names.push_back(platform::ReserveNumberedFile(firstFree, ".qnb"));
          }));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
