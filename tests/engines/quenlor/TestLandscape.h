// Small landscapes and inputs files written by the engine's tests and benchmark.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace quenlortest {

// Layers in landscape order; crown layers are written when crown is set.
struct TestLandscape {
    int rows = 1;
    int cols = 1;
    double west = 500000;
    double north = 4000000;
    double cellSize = 30;
    int latitude = 45;
    bool crown = true;
    std::array<int16_t, 10> units = {0, 0, 2, 0, 1, 3, 3, 3, 1, 0};
    std::array<std::vector<int16_t>, 8> layers; // rows * cols each

    // Every layer starts at zero except layer 3, the fuel model, which starts at 1.
    TestLandscape(int r, int c) : rows(r), cols(c) {
        for (auto& l : layers)
            l.assign(static_cast<size_t>(r) * c, 0);
        layers[3].assign(static_cast<size_t>(r) * c, 1);
    }
    // Row 0 is the northern row. Indices are not checked and the value is cut to 16 bits, so
    // callers keep both in range.
    void Set(int layer, int row, int col, int value) {
        layers[layer][static_cast<size_t>(row) * cols + col] = static_cast<int16_t>(value);
    }
    void Fill(int layer, int value) {
        layers[layer].assign(layers[layer].size(), static_cast<int16_t>(value));
    }

    // Writes a 7316-byte header and then the cells as 16-bit numbers, in the byte order of the
    // machine.
    bool WriteLcp(const std::string& path) const {
        std::vector<unsigned char> header(7316, 0);
        // Copies as many bytes as the value's type has, so the type sets the field's width; hence
        // the int32_t casts below.
        auto put = [&](size_t offset, const auto& value) {
            std::memcpy(&header[offset], &value, sizeof(value));
        };
        const int32_t crownFlag = crown ? 21 : 20, groundFlag = 20;
        put(0, crownFlag);
        put(4, groundFlag);
        put(8, int32_t(latitude));
        // Derived from the north-west corner: 2000 columns of 30 m from 500000 put the east edge
        // at 560000.
        const double east = west + cols * cellSize, south = north - rows * cellSize;
        put(12, west);
        put(20, east);
        put(28, south);
        put(36, north);
        // Ten blocks of 412 bytes start at 44 and end at 4164, just where the column count goes.
        for (int layer = 0; layer < 10; ++layer)
            put(44 + 412 * layer + 8, int32_t(-1)); // no value list: the reader counts
        put(4164, int32_t(cols));
        put(4168, int32_t(rows));
        put(4172, east);
        put(4180, west);
        put(4188, north);
        put(4196, south);
        put(4204, int32_t(0));
        put(4208, cellSize);
        put(4216, cellSize);
        for (int layer = 0; layer < 10; ++layer)
            put(4224 + 2 * layer, units[layer]);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        // Without a crown only layers 0 to 4 are stored, in step with the flag at the head of the
        // file.
        const int bands = crown ? 8 : 5;
        std::vector<int16_t> cells(static_cast<size_t>(rows) * cols * bands);
        // The layers are interleaved cell by cell: with 8 bands, layer 3 of cell 2 lands at index
        // 19.
        for (size_t i = 0; i < static_cast<size_t>(rows) * cols; ++i)
            for (int b = 0; b < bands; ++b)
                cells[i * bands + b] = layers[b][i];
        out.write(reinterpret_cast<const char*>(cells.data()),
                  static_cast<std::streamsize>(cells.size() * 2));
        // A failed open or write leaves the stream failed, so one test at the end covers both.
        return static_cast<bool>(out);
    }
};

// The benchmarks' landscape: rolling terrain, 40-cell blocks of 16 fuel models (two of them
// non-burnable) and a canopy over the timber models.
inline TestLandscape BenchmarkLandscape(int size) {
    // The last two, 91 and 98, are the non-burnable ones.
    static const int fuels[] = {1, 2, 4, 5, 8, 9, 10, 101, 102, 122, 145, 165, 183, 188, 91, 98};
    TestLandscape land(size, size);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            const double x = c / 200.0, y = r / 200.0;
            // Elevations run from 1100 to 1900 and, in the next layer, slopes from 2 to 38.
            land.Set(0, r, c, static_cast<int>(1500 + 400 * std::sin(x) * std::cos(y)));
            land.Set(1, r, c, static_cast<int>(20 + 18 * std::sin(x * 3 + y)));
            land.Set(2, r, c,
                     static_cast<int>(std::fmod(360 + 57.3 * std::atan2(std::cos(y), std::sin(x)), 360)));
            // Block row plus block column picks the model, so equal models lie along diagonals:
            // cell (85, 130) is in block (2, 3) and takes entry 5, model 9.
            const int fuel = fuels[(r / 40 + c / 40) % (sizeof(fuels) / sizeof(fuels[0]))];
            land.Set(3, r, c, fuel);
            const bool timber =
                fuel == 8 || fuel == 9 || fuel == 10 || fuel == 165 || fuel == 183 || fuel == 188;
            // The four canopy layers are zero outside timber; within it they run over 30 to 89,
            // 150 to 299, 5 to 64 and 5 to 34.
            land.Set(4, r, c, timber ? 30 + (r + c) % 60 : 0);
            land.Set(5, r, c, timber ? 150 + (r * 3 + c) % 150 : 0);
            land.Set(6, r, c, timber ? 5 + (r + c * 7) % 60 : 0);
            land.Set(7, r, c, timber ? 5 + (r * 5 + c) % 30 : 0);
        }
    return land;
}

// Binary mode keeps the line ends as the caller wrote them.
inline bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

} // namespace quenlortest
