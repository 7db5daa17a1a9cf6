// Grid theme makers and writers that need no GDAL: ASCII grids, engine grids, binary theme files.

#include "Quenlor6/themes/Theme.h"

#include "Quenlor6/common/CheckedNumbers.h"

#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <strings.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Largest grid we accept from a file: the cell index must fit the 32-bit row and column types.
constexpr int64_t MaxCells = std::numeric_limits<int32_t>::max();

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The whole token must be a number, so "12abc" fails, and so does a value outside float's range.
// from_chars takes no leading plus sign, hence the removal.
bool ParseFloat(std::string_view token, float& value) {
    if (token.size() > 1 && token[0] == '+')
        token.remove_prefix(1);
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc() && end == token.data() + token.size();
}

// Unlike ParseFloat this accepts trailing characters: "30m" gives 30. Only a token that does not
// begin with a number, or one out of range, fails.
bool ParseDouble(std::string_view token, double& value) {
    if (token.size() > 1 && token[0] == '+')
        token.remove_prefix(1);
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc() && end != token.data();
}

// Stops at the first character that is not a digit, so a count written as "100.0" still gives 100.
bool ParseInt(std::string_view token, int64_t& value) {
    if (token.size() > 1 && token[0] == '+')
        token.remove_prefix(1);
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc() && end != token.data();
}

bool IsHeaderSeparator(char c) {
    return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n';
}

// Splits a header line at blanks, commas, tabs and line ends.
std::vector<std::string_view> HeaderTokens(std::string_view line) {
    // The tokens are views into the caller's line, which must stay alive and unchanged while they
    // are used.
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsHeaderSeparator(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsHeaderSeparator(line[i]))
            ++i;
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// Compares only the first n characters and ignores case, so "NODATA_value" matches "nodata_val".
// The length test comes first because a view has no terminating zero to stop strncasecmp.
bool KeyIs(std::string_view token, const char* key, size_t n) {
    return token.size() >= n && strncasecmp(token.data(), key, n) == 0;
}

// Buffered reading of a text file: whole lines for the header, blank-separated tokens after it.
class TextScanner {
public:
    explicit TextScanner(std::FILE* file) : f(file), buffer(1 << 16) {}

    // An empty line still returns true; false means the text ended before any character was read.
    // A carriage return stays in the line, and HeaderTokens drops it as a separator.
    bool ReadLine(std::string& line) {
        line.clear();
        int c;
        bool any = false;
        while ((c = Get()) != EOF) {
            any = true;
            if (c == '\n')
                break;
            line.push_back(static_cast<char>(c));
        }
        return any;
    }

    // Next token of at most 63 characters; false at the end of the text or on an overlong token.
    bool NextToken(std::string& token) {
        token.clear();
        int c;
        while ((c = Get()) != EOF && IsBlank(static_cast<char>(c))) {
        }
        if (c == EOF)
            return false;
        // The blank that ends a token is consumed with it. The length limit keeps a file without
        // blanks from being gathered into one huge string.
        do {
            token.push_back(static_cast<char>(c));
            if (token.size() > 63)
                return false;
        } while ((c = Get()) != EOF && !IsBlank(static_cast<char>(c)));
        return true;
    }

private:
    // ReadLine and NextToken both draw on this buffer, so the values continue exactly where the
    // header stopped. The FILE's own position runs ahead of the scanner, and nothing else may read
    // from it meanwhile. The cast to unsigned char keeps byte 255 distinct from EOF.
    int Get() {
        if (pos == len) {
            len = std::fread(buffer.data(), 1, buffer.size(), f);
            pos = 0;
            if (len == 0)
                return EOF;
        }
        return static_cast<unsigned char>(buffer[pos++]);
    }

    std::FILE* f;
    std::vector<char> buffer;
    size_t pos = 0;
    size_t len = 0;
};

// Copies raw bytes in the machine's own byte order, so T must be a plain number type of the same
// size as the one SaveBinary wrote.
template <typename T> bool ReadValue(std::FILE* f, T& v) {
    return std::fread(&v, sizeof(T), 1, f) == 1;
}

} // namespace

// The extension alone picks the reader: TIFF files go to GDAL, and whatever else comes in is read
// as an ASCII grid.
int CTheme::LoadGridFile(int32_t layerType, const std::string& path) {
    if (platform::HasExtension(path, "tif") || platform::HasExtension(path, "tiff"))
        return ImportGdalRaster(layerType, path);
    LayerType = layerType;
    Name = path;
    SourcePath = path;
    Name = platform::GetFileTitle(path);
    return ReadAsciiGrid(path);
}

int CTheme::ReadAsciiGrid(const std::string& path) {
    // A save killed midway in this folder is finished first: never half an old set, half a new.
    if (!platform::FinishInterruptedSaves(platform::GetFolder(path), path)) {
        ReadError = platform::OpenCancelledText(path);
        return 0;
    }
    std::string why;
    std::FILE* file = platform::OpenRegularFile(path, "rb", &why);
    if (!file) {
        ReadError = platform::FileFailureText(path, why);
        return 0;
    }
    // Held in the member so that refuse and fail below can close it; after a successful read it
    // stays open.
    textFile = file;
    TextScanner scanner(file);

    // The header is gathered in locals, so a refused file leaves the theme's size and extent
    // untouched. A header without a no-data line keeps the theme's current value.
    int64_t columns = Columns, rows = Rows;
    double west = West, south = South, cellSize = CellWidth;
    double cellHeight = CellHeight;
    float noData = NoDataValue;
    bool westIsCentre = false, southIsCentre = false;
    bool haveWest = false, haveSouth = false, haveCellSize = false;
    std::string pending; // a data line met where a header line was expected
    std::string line;
    // The count is tested before ReadLine, so a seventh line is never consumed here and its values
    // are left for NextToken. Blank and unknown lines count towards the six.
    for (int i = 0; i < 6 && scanner.ReadLine(line); ++i) {
        const auto tokens = HeaderTokens(line);
        float probe;
        if (!tokens.empty() && ParseFloat(tokens[0], probe)) {
            // With a five-line header the sixth line already holds the first values. The scanner
            // cannot step back, so the line is kept and used up before any further token is read.
            pending = line; // a short header: the values have started
            break;
        }
        if (tokens.size() < 2)
            continue;
        const std::string_view key = tokens[0], value = tokens[1];
        int64_t n;
        double d;
        float fv;
        // A key whose value does not parse matches none of the later branches either and counts as
        // absent. For the size, corner and cell size, the checks below then refuse the file.
        if (KeyIs(key, "ncols", 5) && ParseInt(value, n))
            columns = n;
        else if (KeyIs(key, "nrows", 5) && ParseInt(value, n))
            rows = n;
        else if (KeyIs(key, "xllcorner", 9) && ParseDouble(value, d))
            west = d, westIsCentre = false, haveWest = true;
        else if (KeyIs(key, "yllcorner", 9) && ParseDouble(value, d))
            south = d, southIsCentre = false, haveSouth = true;
        else if (KeyIs(key, "xllcenter", 9) && ParseDouble(value, d))
            west = d, westIsCentre = true, haveWest = true;
        else if (KeyIs(key, "yllcenter", 9) && ParseDouble(value, d))
            south = d, southIsCentre = true, haveSouth = true;
        else if (KeyIs(key, "cellsize", 8) && ParseDouble(value, d))
            cellSize = cellHeight = d, haveCellSize = true;
        else if (KeyIs(key, "nodata_val", 10) && ParseFloat(value, fv))
            noData = fv;
    }
    // Everything the header claims is checked before anything is allocated or read.
    auto refuse = [this, &path](const char* what) {
        std::fclose(textFile);
        textFile = nullptr;
        ReadError = path + ": " + what;
        return 0;
    };
    // Each count is limited before the two are multiplied, so the product stays below 2^62 and
    // cannot overflow 64 bits.
    if (columns <= 0 || rows <= 0 || columns > MaxCells || rows > MaxCells || columns * rows > MaxCells)
        return refuse("the grid's ncols and nrows are missing or out of range.");
    // Each value takes at least one character and a separator.
    const int64_t fileSize = platform::GetFileSize(path);
    // The last value needs no separator, hence the added one: "1 2 3" has 5 bytes, and (5 + 1) / 2
    // allows 3 values. The header's own bytes are counted too, so this is only an upper limit; the
    // read loop still finds a short file.
    if (fileSize < 0 || columns * rows > (fileSize + 1) / 2)
        return refuse("the file holds fewer values than its ncols and nrows claim.");
    if (!haveCellSize || !IsUsableCellSize(cellSize))
        return refuse("the grid's cellsize is missing or not a positive number.");
    if (!haveWest || !haveSouth || !IsUsableCoordinate(west) || !IsUsableCoordinate(south))
        return refuse("the grid's lower-left corner is missing or not a usable coordinate.");
    // A centre names the middle of the lower-left cell.
    if (westIsCentre)
        west -= cellSize / 2.0;
    // For example, a centre at 100 with cells of 30 puts the edge at 85. This has to happen before
    // the extent is checked and North and East are derived.
    if (southIsCentre)
        south -= cellHeight / 2.0;
    if (!IsUsableCoordinate(west + static_cast<double>(columns) * cellSize) ||
        !IsUsableCoordinate(south + static_cast<double>(rows) * cellHeight))
        return refuse("the grid's extent is too large.");

    // The casts lose nothing, since both counts were held to MaxCells above.
    Columns = static_cast<int32_t>(columns);
    Rows = static_cast<int32_t>(rows);
    West = west;
    South = south;
    CellWidth = cellSize;
    CellHeight = cellHeight;
    NoDataValue = noData;
    East = West + Columns * CellWidth;
    North = South + Rows * CellHeight;

    // A grid that does not read whole leaves the theme as it was made, apart from its names.
    auto fail = [this]() {
        // ReadError is not touched here, so the reason set before the failure reaches the caller.
        DeleteTempFile();
        if (textFile) {
            std::fclose(textFile);
            textFile = nullptr;
        }
        Rows = Columns = 0;
        North = East = South = West = CellWidth = CellHeight = 0.0;
        NoDataValue = -9999.0f;
        return 0;
    };
    if (!CreateTempFile())
        return fail();
    // Set before the loop so that a missing or unreadable value leaves this text behind; it is
    // cleared once all rows are written.
    ReadError = path + ": fewer values than rows times columns, or a value that is not a number.";
    const auto pendingTokens = HeaderTokens(pending);
    size_t nextPending = 0;
    std::vector<float> row(static_cast<size_t>(Columns));
    std::string token;
    for (int32_t r = 0; r < Rows; ++r) {
        for (int32_t c = 0; c < Columns; ++c) {
            float v;
            // Values are taken in reading order regardless of line breaks, so a grid row may span
            // several lines. The kept line comes first, then the scanner takes over in the middle
            // of a row if need be.
            if (nextPending < pendingTokens.size()) {
                if (!ParseFloat(pendingTokens[nextPending++], v))
                    return fail();
            } else if (!scanner.NextToken(token) || !ParseFloat(token, v)) {
                return fail(); // fewer values than rows times columns, or not a number
            }
            row[static_cast<size_t>(c)] = v;
        }
        // Rows go out north first without gaps, so row r begins at byte r * Columns * 4 of the
        // temporary file.
        if (std::fwrite(row.data(), sizeof(float), row.size(), tempFile) != row.size())
            return fail();
    }
    // stdio may hold back the last rows, so a full disk can show up only at this flush.
    if (std::fflush(tempFile) != 0)
        return fail();
    ReadError.clear();

    ProjectionText.clear();
    // The projection is optional: without a readable ".prj" the text stays empty and the load
    // still succeeds. At most 2047 characters of its first line are kept.
    if (FilePtr prj{platform::OpenRegularFile(platform::ReplaceExtension(path, ".prj"), "rb")}) {
        char buffer[2048];
        if (std::fgets(buffer, sizeof buffer, prj.get())) {
            ProjectionText = buffer;
            while (!ProjectionText.empty() &&
                   (ProjectionText.back() == '\n' || ProjectionText.back() == '\r'))
                ProjectionText.pop_back();
        }
    }
    UnitsIndex = 0;
    return 1;
}

// Shared by the float and double makers. The values must hold rows * columns numbers, row after
// row from the north; they are copied to the temporary file, so the caller's array is not needed
// afterwards.
template <typename T>
int CTheme::CreateFromGrid(const std::string& name, double south, double west, double cellWidth,
                           double cellHeight, int32_t rows, int32_t columns, float noData, const T* values,
                           int16_t unitsIndex, int32_t layerType) {
    LayerType = layerType;
    UnitsIndex = unitsIndex;
    Name = name;
    South = south;
    West = west;
    CellWidth = cellWidth;
    CellHeight = cellHeight;
    // Negative counts become 0 before the extent is derived, so North then equals South and East
    // equals West.
    Rows = std::max(rows, 0);
    Columns = std::max(columns, 0);
    NoDataValue = noData;
    North = South + Rows * CellHeight;
    East = West + Columns * CellWidth;
    FreeRows();
    // A grid without cells or values counts as success and gets no temporary file.
    if (Rows == 0 || Columns == 0 || !values)
        return 1;
    if (!CreateTempFile())
        return 0;
    std::vector<float> row(static_cast<size_t>(Columns));
    for (int32_t r = 0; r < Rows; ++r) {
        // Both factors are widened before the multiplication, so the offset of a late row in a
        // large grid does not overflow 32 bits.
        const T* src = values + static_cast<size_t>(r) * static_cast<size_t>(Columns);
        for (int32_t c = 0; c < Columns; ++c)
            row[static_cast<size_t>(c)] = static_cast<float>(src[c]);
        if (std::fwrite(row.data(), sizeof(float), row.size(), tempFile) != row.size()) {
            DeleteTempFile();
            return 0;
        }
    }
    std::fflush(tempFile);
    return 1;
}

int CTheme::CreateFromFloatGrid(const std::string& name, double south, double west, double cellWidth,
                                double cellHeight, int32_t rows, int32_t columns, float noData,
                                const float* values, int16_t unitsIndex, int32_t layerType) {
    return CreateFromGrid(name, south, west, cellWidth, cellHeight, rows, columns, noData, values, unitsIndex,
                          layerType);
}

int CTheme::CreateFromDoubleGrid(const std::string& name, double south, double west, double cellWidth,
                                 double cellHeight, int32_t rows, int32_t columns, float noData,
                                 const double* values, int16_t unitsIndex, int32_t layerType) {
    return CreateFromGrid(name, south, west, cellWidth, cellHeight, rows, columns, noData, values, unitsIndex,
                          layerType);
}

int CTheme::SaveBinary(const std::string& path) const {
    // Written beside the old file and renamed over it only when every write succeeded.
    platform::CrlfWriter out;
    if (!out.Open(path, platform::CrlfWriter::Mode::ReplaceOnCommit)) {
        platform::GetUi().Message("Error opening " + path);
        return 0;
    }
    auto put = [&out](const auto& v) { out.WriteBytes(&v, sizeof v); };
    const int32_t rows = std::max(Rows, 0), columns = std::max(Columns, 0);
    // The file carries at most 255 name bytes.
    const std::string name = Name.substr(0, std::min<size_t>(Name.find('\0'), 255));
    // LoadBinary reads the fields in this same order and with these sizes, so both must change
    // together. The fields before the name take 4 + 4 + 6 * 8 + 4 + 4 = 64 bytes.
    put(rows);
    put(columns);
    put(CellWidth);
    put(CellHeight);
    put(East);
    put(West);
    put(North);
    put(South);
    put(NoDataValue);
    put(LayerType);
    out.WriteBytes(name.c_str(), name.size() + 1);
    put(UnitsIndex);
    std::vector<float> row(static_cast<size_t>(columns));
    for (int32_t r = 0; out.Good() && r < rows; ++r) {
        // Going through ReadRow lets a theme be saved whichever store holds its cells.
        ReadRow(r, 0, columns, row.data());
        out.WriteBytes(row.data(), row.size() * sizeof(float));
    }
    return out.Commit() ? 1 : 0;
}

int CTheme::LoadBinary(const std::string& path) {
    FilePtr file{platform::OpenRegularFile(path, "rb")};
    if (!file)
        return 0;
    std::FILE* f = file.get();
    // Everything is read and checked against the file's size before the theme changes.
    const int64_t size = platform::GetFileSize(path);
    auto refuse = [&path]() {
        platform::GetUi().Message("Error opening " + path);
        return 0;
    };
    int32_t rows, columns, layerType;
    double cellWidth, cellHeight, east, west, north, south;
    float noData;
    int16_t units;
    if (!(ReadValue(f, rows) && ReadValue(f, columns) && ReadValue(f, cellWidth) &&
          ReadValue(f, cellHeight) && ReadValue(f, east) && ReadValue(f, west) && ReadValue(f, north) &&
          ReadValue(f, south) && ReadValue(f, noData) && ReadValue(f, layerType)))
        return refuse();
    std::string name;
    for (;;) {
        const int c = std::fgetc(f);
        // The length is tested before the byte is looked at: 255 characters and a zero pass, while
        // a 256th character is refused on the next turn.
        if (c == EOF || name.size() > 255)
            return refuse(); // no terminating zero within the name's room
        if (c == 0)
            break;
        name.push_back(static_cast<char>(c));
    }
    if (!ReadValue(f, units))
        return refuse();
    // The 64 bytes of fixed fields, the name with its zero, and 2 bytes of units: a name of 10
    // characters gives 77.
    const int64_t headerSize = 64 + static_cast<int64_t>(name.size()) + 1 + 2;
    if (rows < 0 || columns < 0 || static_cast<int64_t>(rows) * columns > MaxCells)
        return refuse();
    // Rows without columns (or the reverse) hold nothing, but every scan would walk them.
    if (rows == 0 || columns == 0)
        rows = columns = 0;
    const int64_t cellBytes = static_cast<int64_t>(rows) * columns * 4;
    // Only a shortage is refused; bytes after the last cell are ignored.
    if (size < 0 || size - headerSize < cellBytes)
        return refuse();
    // A grid with cells needs a cell size and bounds that mean something.
    if (rows > 0 && columns > 0 &&
        (!IsUsableCellSize(cellWidth) || !IsUsableCellSize(cellHeight) || !IsUsableCoordinate(east) ||
         !IsUsableCoordinate(west) || !IsUsableCoordinate(north) || !IsUsableCoordinate(south)))
        return refuse();

    // The old stores are given up only now that the header has passed. Setting the size to 0 means
    // that a failure during the copy leaves an empty grid, not the old size with no cells behind
    // it.
    CloseAll();
    Rows = Columns = 0;
    if (rows > 0 && columns > 0) {
        if (!CreateTempFile())
            return 0;
        std::vector<float> row(static_cast<size_t>(columns));
        for (int32_t r = 0; r < rows; ++r) {
            if (std::fread(row.data(), sizeof(float), row.size(), f) != row.size() ||
                std::fwrite(row.data(), sizeof(float), row.size(), tempFile) != row.size()) {
                DeleteTempFile();
                return refuse();
            }
        }
        std::fflush(tempFile);
    }
    // The size and the other fields are set only after all cells are in the temporary file.
    Rows = rows;
    Columns = columns;
    CellWidth = cellWidth;
    CellHeight = cellHeight;
    East = east;
    West = west;
    North = north;
    South = south;
    NoDataValue = noData;
    LayerType = layerType;
    Name = std::move(name);
    UnitsIndex = units;
    return 1;
}
