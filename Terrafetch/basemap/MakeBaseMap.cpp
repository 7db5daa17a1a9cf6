// Converts the coastline and border data of Debian's gmt-gshhg-low package (GMT's binned netCDF
// files of the GSHHG database: Wessel and Smith, 1996, J. Geophys. Res. 101(B4), 8741-8743) into
// the script the tools' map pages draw offline:
//   var baseMapData = {"coast": [...], "lakes": [...], "borders": [...], "states": [...]};
// Each list holds lines as flat arrays [lon, lat, lon, lat, ...] in thousandths of a degree.
//
// Usage: terrafetch-basemap <folder of binned_*.nc> <output .js>

#include <gdal_priv.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads coast and border segments from two netCDF files and prints them as four named lists of
// lines. Both files share the same bin layout, so Bins loads the common arrays and turns a segment
// number into points, while ReadCoast and ReadBorders walk every bin, read their own point counts
// and levels, and choose the list each line joins. main fills all four lists before it opens the
// output, so a file that cannot be read leaves earlier output untouched. Write then prints one
// list at a time.
struct Lines {
    std::vector<std::vector<int32_t>> lines;
};

// GDAL converts the stored numbers to the requested type while reading, so that type must match T:
// the result goes straight into the vector's memory. A missing array, or one that is not
// one-dimensional, gives false.
template <class T>
bool ReadArray(const std::shared_ptr<GDALGroup>& group, const char* name, GDALDataType type,
               std::vector<T>& values) {
    const auto array = group->OpenMDArray(name);
    if (!array || array->GetDimensionCount() != 1)
        return false;
    const size_t count = static_cast<size_t>(array->GetDimensions()[0]->GetSize());
    values.resize(count);
    const GUInt64 start = 0;
    const size_t counts = count;
    return array->Read(&start, &counts, nullptr, nullptr, GDALExtendedDataType::Create(type), values.data());
}

// Reads a single number as an array and takes its first element. A missing or empty array gives 0,
// which Bins::Read then refuses.
template <class T> T Scalar(const std::shared_ptr<GDALGroup>& group, const char* name) {
    std::vector<int32_t> value;
    return ReadArray(group, name, GDT_Int32, value) && !value.empty() ? static_cast<T>(value[0]) : T{};
}

// The arrays chain together: a bin gives its first segment and segment count, and a segment gives
// the index of its first point in the two offset arrays. Bins are numbered eastwards from
// longitude 0, row by row from the north.
struct Bins {
    int binSizeMinutes = 0;
    int binsAcross = 0;
    std::vector<int32_t> firstSegment;
    std::vector<int16_t> segmentCount;
    std::vector<int32_t> firstPoint;
    std::vector<int16_t> longitudes; // unsigned offsets from the bin's south-west corner
    std::vector<int16_t> latitudes;

    bool Read(const std::shared_ptr<GDALGroup>& group) {
        binSizeMinutes = Scalar<int>(group, "Bin_size_in_minutes");
        binsAcross = Scalar<int>(group, "N_bins_in_360_longitude_range");
        // Both sizes must be positive before anything else is read: Segment divides by binsAcross
        // and scales by the bin size.
        return binSizeMinutes > 0 && binsAcross > 0 &&
               ReadArray(group, "Id_of_first_segment_in_a_bin", GDT_Int32, firstSegment) &&
               ReadArray(group, "N_segments_in_a_bin", GDT_Int16, segmentCount) &&
               ReadArray(group, "Id_of_first_point_in_a_segment", GDT_Int32, firstPoint) &&
               ReadArray(group, "Relative_longitude_from_SW_corner_of_bin", GDT_Int16, longitudes) &&
               ReadArray(group, "Relative_latitude_from_SW_corner_of_bin", GDT_Int16, latitudes);
    }

    // The points of one segment of bin b, in thousandths of a degree, longitudes in -180..180.
    std::vector<int32_t> Segment(size_t bin, size_t segment, size_t points, bool close) const {
        const double size = binSizeMinutes / 60.0;
        const double west = static_cast<double>(bin % static_cast<size_t>(binsAcross)) * size;
        // The row is counted from the north pole and the +1 moves to the bin's southern edge. With
        // 20-degree bins, 18 across, bin 20 is column 2 of row 1, so west is 40 and south is 90 -
        // 2 * 20 = 50.
        const double south = 90.0 - static_cast<double>(bin / static_cast<size_t>(binsAcross) + 1) * size;
        // The largest offset, 65535, lands exactly on the bin's far edge, so lines cut at a shared
        // edge meet there.
        const double scale = size / 65535.0;
        std::vector<int32_t> line;
        const size_t first = static_cast<size_t>(firstPoint[segment]);
        // A point count that runs past the end of the longitudes cuts the line short.
        for (size_t p = 0; p < points && first + p < longitudes.size(); ++p) {
            // The offsets are held in signed 16-bit values, so a stored -1 means 65535. Without
            // the cast, points in the upper half of a bin would fall outside it.
            double lon = west + static_cast<uint16_t>(longitudes[first + p]) * scale;
            const double lat = south + static_cast<uint16_t>(latitudes[first + p]) * scale;
            // Bins run from 0 to 360: longitude 200 becomes -160, while 180 itself stays.
            if (lon > 180.0)
                lon -= 360.0;
            const auto x = static_cast<int32_t>(std::lround(lon * 1000.0));
            const auto y = static_cast<int32_t>(std::lround(lat * 1000.0));
            // Points that round to the same thousandth as the one before are dropped. A tiny
            // segment can shrink to a single point, which the callers discard.
            if (line.size() >= 2 && line[line.size() - 2] == x && line.back() == y)
                continue;
            line.push_back(x);
            line.push_back(y);
        }
        // Closing needs at least three points, six numbers, and is skipped when the line already
        // ends where it began.
        if (close && line.size() >= 6 && (line[0] != line[line.size() - 2] || line[1] != line.back())) {
            line.push_back(line[0]);
            line.push_back(line[1]);
        }
        return line;
    }
};

// The dataset is handed to the caller, which keeps it open while it reads from the group. Null
// means the file could not be opened.
std::shared_ptr<GDALGroup> OpenGroup(const std::string& path, std::unique_ptr<GDALDataset>& dataset) {
    dataset.reset(GDALDataset::Open(path.c_str(), GDAL_OF_MULTIDIM_RASTER | GDAL_OF_READONLY));
    return dataset ? dataset->GetRootGroup() : nullptr;
}

bool ReadCoast(const std::string& path, Lines& coast, Lines& lakes) {
    std::unique_ptr<GDALDataset> dataset;
    const auto group = OpenGroup(path, dataset);
    Bins bins;
    std::vector<int32_t> info;
    if (!group || !bins.Read(group) ||
        !ReadArray(group, "Embedded_npts_levels_exit_entry_for_a_segment", GDT_Int32, info))
        return false;
    for (size_t b = 0; b < bins.firstSegment.size(); ++b) {
        for (int s = 0; s < bins.segmentCount[b]; ++s) {
            const size_t segment = static_cast<size_t>(bins.firstSegment[b] + s);
            if (segment >= info.size())
                return false;
            // One number packs four fields: the point count from bit 9 up, then three bits each
            // for level, exit side and entry side. For example 5220 = 10 * 512 + 1 * 64 + 4 * 8 +
            // 4 is a level 1 segment of 10 points with both sides 4. The unsigned cast keeps the
            // shifts from copying a sign bit.
            const auto value = static_cast<uint32_t>(info[segment]);
            const size_t points = value >> 9;
            const unsigned level = (value >> 6) & 7;
            const unsigned exitSide = (value >> 3) & 7;
            const unsigned entrySide = value & 7;
            // A polygon wholly inside its bin (no side crossed) is stored open.
            auto line = bins.Segment(b, segment, points, exitSide == 4 && entrySide == 4);
            if (line.size() < 4)
                continue;
            // Segments of any other level are left out of the map.
            if (level == 1)
                coast.lines.push_back(std::move(line));
            else if (level == 2)
                lakes.lines.push_back(std::move(line));
        }
    }
    return true;
}

// Works as ReadCoast does, but count and level come from separate arrays and no line is closed.
// Levels other than 1 and 2 are skipped.
bool ReadBorders(const std::string& path, Lines& national, Lines& internal) {
    std::unique_ptr<GDALDataset> dataset;
    const auto group = OpenGroup(path, dataset);
    Bins bins;
    std::vector<int16_t> counts, levels;
    if (!group || !bins.Read(group) || !ReadArray(group, "N_points_for_a_segment", GDT_Int16, counts) ||
        !ReadArray(group, "Hierarchial_level_of_a_segment", GDT_Int16, levels))
        return false;
    for (size_t b = 0; b < bins.firstSegment.size(); ++b) {
        for (int s = 0; s < bins.segmentCount[b]; ++s) {
            const size_t segment = static_cast<size_t>(bins.firstSegment[b] + s);
            if (segment >= counts.size() || segment >= levels.size())
                return false;
            auto line = bins.Segment(b, segment, static_cast<uint16_t>(counts[segment]), false);
            if (line.size() < 4)
                continue;
            if (levels[segment] == 1)
                national.lines.push_back(std::move(line));
            else if (levels[segment] == 2)
                internal.lines.push_back(std::move(line));
        }
    }
    return true;
}

// An empty list still prints as an empty array, so all four names exist for the pages. The last
// list takes no comma after its bracket.
void Write(std::FILE* out, const char* name, const Lines& lines, bool last) {
    std::fprintf(out, "\"%s\":[", name);
    for (size_t i = 0; i < lines.lines.size(); ++i) {
        std::fputs(i ? ",\n[" : "\n[", out);
        const auto& line = lines.lines[i];
        for (size_t j = 0; j < line.size(); ++j)
            std::fprintf(out, j ? ",%d" : "%d", line[j]);
        std::fputc(']', out);
    }
    std::fprintf(out, "]%s\n", last ? "" : ",");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: terrafetch-basemap <gshhg folder> <output.js>\n");
        return 2;
    }
    GDALAllRegister();
    const std::string folder = argv[1];
    Lines coast, lakes, borders, states;
    if (!ReadCoast(folder + "/binned_GSHHS_l.nc", coast, lakes) ||
        !ReadBorders(folder + "/binned_border_l.nc", borders, states)) {
        std::fprintf(stderr, "terrafetch-basemap: cannot read the coastline and border files in %s\n",
                     argv[1]);
        return 1;
    }
    // The script is written beside its destination and renamed at the end, so a failed write does
    // not leave a half-written file under the final name.
    const std::string temporary = std::string(argv[2]) + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out)
        return 1;
    std::fputs("// Coastlines, lakes and borders from the GSHHG database (gmt-gshhg-low); generated.\n"
               "var baseMapData = {\n",
               out);
    Write(out, "coast", coast, false);
    Write(out, "lakes", lakes, false);
    Write(out, "borders", borders, false);
    Write(out, "states", states, true);
    std::fputs("};\n", out);
    const bool written = std::ferror(out) == 0;
    // fclose comes first so that the file is closed even after a write error. It can fail itself,
    // since buffered text may only reach the disk then.
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::remove(temporary.c_str());
        return 1;
    }
    std::printf("terrafetch-basemap: %zu coast, %zu lake, %zu border and %zu state lines\n",
                coast.lines.size(), lakes.lines.size(), borders.lines.size(), states.lines.size());
    return 0;
}
