/*
 * Loads and saves the user's preferences as a text file of lines in a fixed order, and decides
 * which file they come from. ConfigReader takes the version from the header and uses it to tell
 * which sections follow; ConfigFileText writes the same sections in the newest form, so the two
 * must change together. LoadConfigFile tries the user's file, then the factory file, then built-in
 * defaults, and passes the storage folder on. Reading appends to the ramp and legend lists, so a
 * reload has to empty them first.
 */
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/themes/ThemeSettings.h"

#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cstring>

// A header's place gives the version: the fifth text, index 4, marks version 5. ConfigFileText
// writes the last one. A new version is added at the end and also needs its entry in
// ThemeBlocksOfVersion.
const char* const ConfigFileHeaders[ConfigFileVersion] = {
    "Quenlor 5.0 Config file Version 1", "Quenlor 5.0 Config file Version 2",
    "Quenlor 5.0 Config file Version 3", "Quenlor 5.0 Config file Version 4",
    "Quenlor 6.0 Config file Version 5", "Quenlor 6.1 Config file Version 6",
    "Quenlor 6.1 Config file Version 7", "Quenlor 6.2 Config file Version 8"};

namespace {

// Each header is exactly this long, with the version digit as its last character. Comparing fewer
// characters would make versions 1 to 4 look alike, and a header of another length would never
// match. Text after the 33rd character is ignored.
constexpr size_t HeaderLength = 33;
// Theme-preference blocks held by each version.
constexpr int ThemeBlocksOfVersion[ConfigFileVersion + 1] = {32, 39, 40, 40, 43, 44, 44, 44, 51};
// Versions up to 3 predate the layer types that now stand at 28, 29 and 30.
constexpr int FirstShiftedBlock = 28;
// In those older files block 28 belongs to type 31, block 29 to type 32 and so on.
constexpr int LayerTypeShift = 3;
// The newest version's entry, 51. Index 0 of the table stands for a file without a known header.
constexpr int LayerTypeCount = ThemeBlocksOfVersion[ConfigFileVersion];

// Files of version 3 and older numbered the layer types from 28 on three lower.
bool ShiftsInOldFiles(int layerType) {
    // The upper limit keeps the shifted number a valid type: 47 becomes 50, the last one, while 48
    // would become 51.
    return layerType >= FirstShiftedBlock && layerType < LayerTypeCount - LayerTypeShift;
}

// Sanity bound for a ramp line's announced key count; the ramp editor makes at most 20.
constexpr int MaxRampKeys = 1024;
constexpr size_t MaxLineChars = 1 << 20;

constexpr const char* ConfigFileFilter = "Quenlor Archives (*.cfg)|*.cfg||";
constexpr const char* ConfigFileTitle = "Quenlor2 Config File";

// Colours are unsigned in memory and signed decimals in the file. The pair restores the same 32
// bits: 0xFF000000 is written as -16777216 and read back as 0xFF000000. FromColor goes through
// int32_t so that the text is the same whether long has 32 or 64 bits.
uint32_t ToColor(long value) {
    return static_cast<uint32_t>(value);
}
long FromColor(uint32_t color) {
    return static_cast<long>(static_cast<int32_t>(color));
}

// With no line end, find_first_of gives npos and substr returns the whole text.
std::string CutAtLineEnd(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

// Names and paths go on one line each: a line break inside one would break the file.
std::string OneLine(const std::string& text) {
    std::string result = text;
    std::replace(result.begin(), result.end(), '\r', ' ');
    std::replace(result.begin(), result.end(), '\n', ' ');
    return result;
}

// The text after the n-th blank of a line (cut at a line end); empty when there are fewer blanks.
std::string TextAfterBlank(const std::string& line, int n) {
    size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        // Counts single blanks, not words, so two in a row count twice. For "3 5 My legend" and n
        // = 2 the result is "My legend": blanks after the n-th belong to the text, which lets
        // legend names contain them.
        pos = line.find(' ', pos);
        if (pos == std::string::npos)
            return {};
        ++pos;
    }
    return CutAtLineEnd(line.substr(pos));
}

// pos is what a scan's %n stored. It keeps its starting value of -1 when the scan stopped before
// that point, and this then counts as no token. Blanks alone do not count either, as after an
// empty name.
bool HasTokenFrom(const std::string& line, int pos) {
    if (pos < 0 || static_cast<size_t>(pos) > line.size())
        return false;
    return line.find_first_not_of(" \t\r\n\v\f", static_cast<size_t>(pos)) != std::string::npos;
}

// A ramp line: its leading integer is the key count, each key the number after the next blank.
// A key the line does not hold counts as 0.
CColorRamp ParseRampLine(const std::string& line) {
    // The count is clamped before memory is reserved, so a damaged line cannot ask for a huge or
    // negative number of keys.
    int count = std::clamp(platform::CAtoi(line), 0, MaxRampKeys);
    std::vector<uint32_t> keys;
    keys.reserve(static_cast<size_t>(count));
    size_t pos = 0;
    bool ended = false;
    for (int i = 0; i < count; ++i) {
        long value = 0;
        // Once the blanks run out, the remaining keys stay 0 and the announced count is still met:
        // "3 255 128" gives the keys 255, 128 and 0.
        if (!ended) {
            pos = line.find(' ', pos);
            if (pos == std::string::npos) {
                ended = true;
            } else {
                ++pos;
                platform::CScan(line.c_str() + pos, "%ld", &value);
            }
        }
        keys.push_back(ToColor(value));
    }
    CColorRamp ramp;
    ramp.SetColors(keys);
    return ramp;
}

// Writes the form ParseRampLine reads, the count first and then one blank before each key: keys 0
// and 16777215 give "2 0 16777215". An empty ramp is "0".
std::string RampLine(const CColorRamp& ramp) {
    std::string line = platform::Format("%d", ramp.GetColorCount());
    for (uint32_t key : ramp.GetColors())
        line += platform::Format(" %ld", FromColor(key));
    return line;
}

// Reads one file, once, from front to back. The general line supplies rampCount and the header
// supplies version, and later sections depend on both, so the order of the calls in Read is the
// file format itself. A line that is missing or too short generally leaves the settings it would
// have filled as they were.
class ConfigReader {
public:
    ConfigReader(AppSettings& s, platform::LineReader& r) : settings(s), reader(r) {}

    void Read() {
        std::string line;
        bool haveLine = Next(line);
        if (!haveLine) {
            // An empty file still counts as read; only the placement falls back.
            ReadGeneralLine(std::string());
            return;
        }
        // A first line that matches no header is not lost: version stays 0 and the line is taken
        // as the general line. After a match the general line is the next one.
        for (int v = 0; v < ConfigFileVersion && haveLine; ++v) {
            if (line.compare(0, HeaderLength, ConfigFileHeaders[v]) == 0) {
                version = v + 1;
                haveLine = Next(line);
                break;
            }
        }
        ReadGeneralLine(haveLine ? line : std::string());
        ReadColorRamps();
        if (Next(line))
            ReadVectorLine(line);
        ReadThemeBlocks();
        ReadPredefinedLegends();
        // The sections a version lacks must not be asked for, or the following lines would be read
        // as the wrong thing. A version 2 file goes from the theme legends straight to the tail; a
        // version 5 file has the wind vectors but no weather graph lines.
        if (version >= 3) {
            ReadWindVectorBlocks();
            ReadPredefinedWVLegends();
        }
        ReadTail();
        if (version >= 6)
            ReadWeatherGraphLines();
    }

private:
    // Lines far longer than any name or path come back in pieces rather than filling memory.
    bool Next(std::string& line) { return reader.ReadLine(line, MaxLineChars); }

    // The ramp count is kept even when the placement is incomplete, because the ramp lines follow
    // all the same: "5 1" means five ramps and the fallback placement. The placement is taken only
    // when all six numbers were read.
    void ReadGeneralLine(const std::string& line) {
        long long count = 0;
        int show = 0;
        long left = 0, top = 0, right = 0, bottom = 0;
        int n = platform::CScan(line, "%lld %d %ld %ld %ld %ld", &count, &show, &left, &top, &right, &bottom);
        rampCount = n >= 1 ? count : 0;
        WindowPlacement& placement = settings.MainWindowPlacement;
        if (n == 6) {
            placement = {show, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                         static_cast<int>(bottom)};
        } else {
            placement = {1, -1, -1, -1, -1};
        }
    }

    void ReadColorRamps() {
        std::string line;
        // The count comes unchecked from the file, so nothing is reserved for it; the end of the
        // file stops the loop however large it is.
        for (long long i = 0; i < rampCount; ++i) {
            if (!Next(line))
                return;
            settings.ColorRamps.push_back(std::make_unique<CColorRamp>(ParseRampLine(line)));
        }
    }

    void ReadVectorLine(const std::string& line) {
        CVectorPreferences& v = settings.VectorPrefs;
        long lineColor = 0, pointColor = 0, polygonColor = 0;
        // Styles and widths are scanned straight into the settings, while colours pass through a
        // long and are copied only if the scan reached them, as fields 1, 4 and 7. The line "255 0
        // 2" changes the three line values and leaves points and polygons alone.
        int n = platform::CScan(line, "%ld %d %d %ld %d %d %ld %d %d", &lineColor, &v.LineStyle, &v.LineWidth,
                                &pointColor, &v.PointShape, &v.PointWidth, &polygonColor, &v.PolygonStyle,
                                &v.PolygonWidth);
        if (n >= 1)
            v.LineColor = ToColor(lineColor);
        if (n >= 4)
            v.PointColor = ToColor(pointColor);
        if (n >= 7)
            v.PolygonColor = ToColor(polygonColor);
    }

    void ReadThemeBlocks() {
        const bool shifted = version <= 3;
        std::string line;
        for (int k = 0; k < ThemeBlocksOfVersion[version]; ++k) {
            // k counts the blocks in the file, type is the record they fill. A version 3 file has
            // 40 blocks, and its last, k = 39, goes to type 42. Types above that keep the values
            // they had before.
            int type = shifted && k >= FirstShiftedBlock ? k + LayerTypeShift : k;
            CThemePreference& pref = settings.ThemePrefs[type];
            if (!Next(line))
                break;
            long contourColor = 0, noDataColor = 0;
            // Stays -1 unless all nine numbers are read, since %n is reached only after the ninth;
            // it then holds the position where the name may start.
            int pos = -1;
            int n =
                platform::CScan(line, "%d %ld %d %d %d %ld %d %d %d%n", &pref.LayerType, &contourColor,
                                &pref.Decimals, &pref.ContourLineStyle, &pref.ContourLineWidth, &noDataColor,
                                &pref.ClassCount, &pref.UnitsIndex, &pref.UsePredefinedLegend, &pos);
            // Legends are built with this many classes: no more than the preferences page allows.
            pref.ClassCount = std::clamp(pref.ClassCount, 0, MaxPreferenceClasses);
            // The type written inside the block is shifted like the block itself, but only when it
            // was really read: with n below 1 it is still the record's own number, which is
            // current already.
            if (n >= 1 && shifted && k >= FirstShiftedBlock && ShiftsInOldFiles(pref.LayerType))
                pref.LayerType += LayerTypeShift;
            // The block's place names its layer type; a value of no layer type is not kept.
            if (pref.LayerType < 0 || pref.LayerType >= LayerTypeCount)
                pref.LayerType = type;
            if (n >= 2)
                pref.ContourColor = ToColor(contourColor);
            if (n >= 6)
                pref.NoDataColor = ToColor(noDataColor);
            // The predefined legend is used only with a name to find it by. Without one the flag
            // is switched off, whatever the line says.
            if (n == 9 && HasTokenFrom(line, pos)) {
                pref.PredefinedLegendName = TextAfterBlank(line, 9);
            } else {
                pref.UsePredefinedLegend = 0;
                pref.PredefinedLegendName.clear();
            }
            if (!Next(line))
                break;
            pref.Ramp = ParseRampLine(line);
        }
        // Types 28 to 30 have no block in old files and get fixed values here. This runs even when
        // the file ended early, since the breaks above leave only the loop.
        if (shifted) {
            for (int type = FirstShiftedBlock; type < FirstShiftedBlock + LayerTypeShift; ++type) {
                CThemePreference& pref = settings.ThemePrefs[type];
                pref.LayerType = type;
                pref.ContourColor = 9830400;
                pref.ContourLineStyle = 0;
                pref.ContourLineWidth = 1;
                pref.UsePredefinedLegend = 0;
                pref.NoDataColor = 16777215;
                pref.UnitsIndex = 0;
                pref.ClassCount = 10;
                pref.Decimals = 2;
            }
        }
    }

    // A count line, then per legend its name line, a line of values and one line per class;
    // a missing class line ends the list after that legend.
    template <typename Legend, typename ReadValues, typename ReadClass>
    void ReadLegendList(std::vector<std::unique_ptr<Legend>>& legends, ReadValues readValues,
                        ReadClass readClass) {
        std::string line;
        if (!Next(line))
            return;
        int count = platform::CAtoi(line);
        // Running out of lines ends the loop, so a count larger than the file holds does no harm.
        // A count of zero, or of less, reads nothing.
        for (int i = 0; i < count; ++i) {
            if (!Next(line))
                return;
            auto legend = std::make_unique<Legend>();
            // Starts the legend without classes, so that it ends up with those from the file
            // alone.
            legend->ClearClasses();
            legend->Name = CutAtLineEnd(line);
            bool haveValues = Next(line);
            // Called even when the values line is missing: the callback then sets what it can
            // without it and returns 0 classes. haveValues also ends the class loop, and it stops
            // the whole list further down.
            const int classCount = readValues(*legend, haveValues, line);
            for (int c = 0; haveValues && c < classCount; ++c) {
                if (!Next(line)) {
                    haveValues = false;
                    break;
                }
                readClass(*legend, line);
            }
            // A legend cut short by the end of the file is still kept, with the classes read so
            // far.
            legends.push_back(std::move(legend));
            if (!haveValues)
                return;
        }
    }

    void ReadPredefinedLegends() {
        ReadLegendList(
            settings.PredefinedLegends,
            [this](CPredefinedThemeLegend& legend, bool haveValues, const std::string& line) {
                // The layer type starts from the new legend's own value, so a line that ends
                // before the seventh number does not set it to 0.
                int unique = 0, units = 0, classCount = 0, decimals = 0, layerType = legend.LayerType;
                double minimum = 0.0, maximum = 0.0;
                if (haveValues)
                    platform::CScan(line, "%d %d %lf %lf %d %d %d", &unique, &units, &minimum, &maximum,
                                    &classCount, &decimals, &layerType);
                // A legend names its layer type just as a theme block does and needs the same
                // shift: 28 in a version 2 file becomes 31.
                if (version <= 3 && ShiftsInOldFiles(layerType))
                    layerType += LayerTypeShift;
                legend.LayerType = layerType;
                legend.SetUniqueValues(unique);
                legend.SetUnitsIndex(static_cast<int16_t>(units));
                if (layerType == 4) // canopy cover has percent only
                    legend.SetUnitsIndex(0);
                legend.SetMin(minimum);
                legend.SetMax(maximum);
                legend.SetDecimals(decimals);
                return classCount;
            },
            [](CPredefinedThemeLegend& legend, const std::string& line) {
                float value = 0.0f;
                long color = 0;
                // The value alone is enough for a class; a missing colour counts as 0. A line
                // without a number adds no class.
                if (platform::CScan(line, "%f %ld", &value, &color) >= 1)
                    legend.InsertClass(CLegendEntry(value, ToColor(color)));
            });
    }

    void ReadWindVectorBlocks() {
        // From version 7 on a units number stands between the other ten and the legend name. The
        // name therefore begins after the eleventh blank and no longer after the tenth, which is
        // why numberCount serves both the completeness test and TextAfterBlank.
        const bool withUnits = version >= 7;
        const int numberCount = withUnits ? 11 : 10;
        std::string line;
        // The number of blocks is fixed and not stored in the file, one for each record in the
        // settings.
        for (CWindVectorPreferences& pref : settings.WindVectorPrefs) {
            if (!Next(line))
                continue; // the file has ended: this one and its ramp line are skipped
            int pos = -1;
            int n = 0;
            if (withUnits) {
                n = platform::CScan(line, "%d %d %d %d %d %d %d %d %d %d %d%n", &pref.Kind, &pref.Decimals,
                                    &pref.LineWidth, &pref.ShowSpeedLabels, &pref.LabelFontSize,
                                    &pref.SkipCells, &pref.AutoDensity, &pref.TargetSize, &pref.ClassCount,
                                    &pref.UsePredefinedLegend, &pref.UnitsIndex, &pos);
            } else {
                n = platform::CScan(line, "%d %d %d %d %d %d %d %d %d %d%n", &pref.Kind, &pref.Decimals,
                                    &pref.LineWidth, &pref.ShowSpeedLabels, &pref.LabelFontSize,
                                    &pref.SkipCells, &pref.AutoDensity, &pref.TargetSize, &pref.ClassCount,
                                    &pref.UsePredefinedLegend, &pos);
            }
            pref.ClassCount = std::clamp(pref.ClassCount, 0, MaxPreferenceClasses);
            if (n == numberCount && HasTokenFrom(line, pos)) {
                pref.PredefinedLegendName = TextAfterBlank(line, numberCount);
            } else {
                pref.UsePredefinedLegend = 0;
                pref.PredefinedLegendName.clear();
            }
            if (Next(line))
                pref.Ramp = ParseRampLine(line);
        }
    }

    void ReadPredefinedWVLegends() {
        ReadLegendList(
            settings.PredefinedWVLegends,
            [](CPredefinedWVThemeLegend& l, bool haveValues, const std::string& line) {
                int classCount = 0;
                if (haveValues) {
                    // Both start from the legend's present values, so a line that holds neither
                    // number leaves them unchanged. The other fields are scanned in place and
                    // behave the same way.
                    double minimum = l.GetMin();
                    double maximum = l.GetMax();
                    platform::CScan(line, "%lf %lf %d %d %d %d %d %d %d %d %d %d", &minimum, &maximum,
                                    &l.LabelFlag, &l.FontSize, &l.Skip, &l.LineWidth, &l.AutomaticFlag,
                                    &l.TargetSize, &l.Decimals, &l.Kind, &classCount, &l.Units);
                    l.SetMin(minimum);
                    l.SetMax(maximum);
                }
                return classCount;
            },
            [](CPredefinedWVThemeLegend& legend, const std::string& line) {
                float value = 0.0f;
                long color = 0;
                // A class line with no third number gets a relative length of 1.
                int relativeLength = 1;
                if (platform::CScan(line, "%f %ld %d", &value, &color, &relativeLength) >= 1)
                    legend.InsertClass(CWVLegendEntry(value, ToColor(color), relativeLength));
            });
    }

    // Five lines in fixed order: storage folder, a landscape flag, background colour, image flag
    // and image path. The first missing one ends the section and leaves the rest of these settings
    // alone.
    void ReadTail() {
        std::string line;
        if (!Next(line))
            return;
        std::string folder = platform::NormalizeStoredPath(CutAtLineEnd(line));
        // A stored folder that no longer exists is passed over, and the folder set before stays in
        // use.
        if (!folder.empty() && platform::FolderExists(folder))
            settings.TempFolder = folder;

        // The line's content is not used, but it must be read, or the colour would be taken from
        // the wrong line.
        if (!Next(line))
            return;
        settings.KeepLandscapeInMemory = 1; // landscapes are always held in memory

        if (!Next(line))
            return;
        long color = 0;
        platform::CScan(line, "%ld", &color);
        settings.BackgroundColor = ToColor(color);

        if (!Next(line))
            return;
        settings.UseBackgroundImage = platform::CAtoi(line) != 0 ? 1 : 0;

        if (!Next(line))
            return;
        settings.BackgroundImagePath = platform::NormalizeStoredPath(CutAtLineEnd(line));
        // LoadBackgroundImage is called only if it has been set. It runs for each non-empty path,
        // even when the flag above says the image is not used.
        if (!settings.BackgroundImagePath.empty() && settings.LoadBackgroundImage)
            settings.LoadBackgroundImage(settings.BackgroundImagePath);
    }

    // The colours on the next line, as many as it holds; false at the end of the file.
    template <size_t N> bool NextColours(uint32_t (&colours)[N]) {
        // The scan formats below exist for three and five colours only; another array size must
        // fail to compile and not read too few.
        static_assert(N == 3 || N == 5);
        std::string line;
        if (!Next(line))
            return false;
        long c[5] = {};
        const int n = N == 3
                          ? platform::CScan(line, "%ld %ld %ld", &c[0], &c[1], &c[2])
                          : platform::CScan(line, "%ld %ld %ld %ld %ld", &c[0], &c[1], &c[2], &c[3], &c[4]);
        // n is the number of values the scan converted, so a short line replaces the first colours
        // and leaves the others. With n at zero or below nothing is copied.
        for (int i = 0; i < n && i < static_cast<int>(N); ++i)
            colours[i] = ToColor(c[i]);
        return true;
    }

    // The lines follow the order in which ConfigFileText writes the graph settings. If one is
    // missing, reading stops and the remaining graph settings keep their values.
    void ReadWeatherGraphLines() {
        CWxGraphSettings& g = settings.WxGraphSettings;
        std::string line;
        if (!NextColours(g.RecordColor) || !NextColours(g.VarColor))
            return;

        if (!Next(line))
            return;
        platform::CScan(line, "%d %d %d %d", &g.VarWidth[0], &g.VarWidth[1], &g.VarWidth[2], &g.VarWidth[3]);

        if (!Next(line))
            return;
        platform::CScan(line, "%d %d %d %d %d", &g.VarStyle[0], &g.VarStyle[1], &g.VarStyle[2],
                        &g.VarStyle[3], &g.PrecipHatch);

        if (!NextColours(g.HLineColor) || !Next(line))
            return;
        platform::CScan(line, "%d %d %d %d %d", &g.HLineStyle[0], &g.HLineStyle[1], &g.HLineStyle[2],
                        &g.HLineStyle[3], &g.HLineStyle[4]);

        if (!Next(line))
            return;
        long vColor = 0;
        // The colour is the second number, so it is copied from two conversions on; the width
        // after it may be missing.
        if (platform::CScan(line, "%d %ld %d", &g.VLineOption, &vColor, &g.VLineWidth) >= 2)
            g.VLineColor = ToColor(vColor);
    }

    AppSettings& settings;
    platform::LineReader& reader;
    // 0 means that no known header was found. Such a file is read like the oldest ones, with 32
    // theme blocks.
    int version = 0;
    long long rampCount = 0;
};

} // namespace

AppSettings::AppSettings() {
    NumberPreferenceRecords();
}

AppSettings::~AppSettings() = default;

// Each record carries its own index as its type or kind, and ConfigFileText writes that number. An
// older file fills only part of the theme records, so the others need theirs beforehand.
void AppSettings::NumberPreferenceRecords() {
    for (int i = 0; i < 51; ++i)
        ThemePrefs[i].LayerType = i;
    for (int k = 0; k < WindVectorKindCount; ++k)
        WindVectorPrefs[k].Kind = k;
}

std::string AppSettings::PreferencesFilePath() const {
    return platform::JoinPath(AppFolder, PreferencesFileName);
}

std::string AppSettings::LayoutsFilePath() const {
    return platform::JoinPath(AppFolder, LayoutsFileName);
}

// The result tells only whether the file could be opened. An empty or shortened file still returns
// 1 with whatever it held, and after 0 the settings are untouched.
int AppSettings::ReadConfigFile(const std::string& path) {
    platform::LineReader reader;
    if (!reader.Open(path))
        return 0;
    ConfigReader(*this, reader).Read();
    return 1;
}

// The copy in the application folder wins; the data folder is tried only if one is set and the
// first copy cannot be opened.
bool AppSettings::ReadFactoryConfigFile() {
    if (ReadConfigFile(platform::JoinPath(AppFolder, FactoryPreferencesFileName)))
        return true;
    return !DataFolder.empty() && ReadConfigFile(platform::JoinPath(DataFolder, FactoryPreferencesFileName));
}

void AppSettings::LoadConfigFile(int which) {
    // With which at 0 the user's file is tried first, and the && chain stops there if it opens.
    // With another value, such as the 1 from OnLoadDefaultPreferences, that file is not looked at.
    // The built-in values apply only when no file could be opened.
    if (!(which == 0 && ReadConfigFile(PreferencesFilePath())) && !ReadFactoryConfigFile())
        ApplyBuiltInDefaults();
    // Grid work files, engine inputs and run texts go where the start-up clean-up looks.
    SetThemeTempFolder(TempFolder);
}

// Overwrites all theme records but leaves their ramps and legend names alone. The decimals follow
// the type: 42 gets 0, 17 gets 2 and 20 gets 9. The storage folder falls back to the application
// folder when no default is set.
void AppSettings::ApplyBuiltInDefaults() {
    TempFolder = DefaultTempFolder.empty() ? AppFolder : DefaultTempFolder;
    for (int t = 0; t < 51; ++t) {
        CThemePreference& pref = ThemePrefs[t];
        pref.LayerType = t;
        pref.ContourColor = 9830400; // RGB 0,0,150
        pref.ContourLineStyle = 0;
        pref.ContourLineWidth = 1;
        pref.UsePredefinedLegend = 0;
        pref.NoDataColor = 16777215;
        pref.UnitsIndex = 0;
        pref.ClassCount = 20;
        // Whole numbers for the landscape layers, fuelbeds and ignitions; two decimals for
        // generic grids, radiation and moistures, crown fraction and indexes, the fuel-effects
        // outputs; nine for the rest.
        if (t <= 6 || t == 42 || t == 44)
            pref.Decimals = 0;
        else if (t == 10 || (t >= 16 && t <= 18) || (t >= 28 && t <= 30) || t >= 45)
            pref.Decimals = 2;
        else
            pref.Decimals = 9;
    }
}

// Must run before a file is read into settings already in use; ConfigReader appends, so each ramp
// and legend would otherwise appear twice after a reload.
void AppSettings::FreePreferenceLists() {
    ColorRamps.clear();
    PredefinedLegends.clear();
    PredefinedWVLegends.clear();
}

// Builds the whole file in memory before anything is written. Each line matches one Next call in
// ConfigReader for the newest version; a line added, dropped or moved here shifts all that follow
// unless the reader changes too.
std::string AppSettings::ConfigFileText() const {
    using platform::Format;
    std::string text;
    auto line = [&text](const std::string& s) {
        text += s;
        text += '\n';
    };
    line(ConfigFileHeaders[ConfigFileVersion - 1]);
    const WindowPlacement& p = MainWindowPlacement;
    // The casts make each argument the type its conversion expects: size() for %lld, the int edges
    // for %ld. The first number tells the reader how many ramp lines follow.
    line(Format("%lld %d %ld %ld %ld %ld", static_cast<long long>(ColorRamps.size()), p.ShowCmd, long{p.Left},
                long{p.Top}, long{p.Right}, long{p.Bottom}));
    for (const auto& ramp : ColorRamps)
        line(RampLine(*ramp));

    const CVectorPreferences& v = VectorPrefs;
    line(Format("%ld %d %d %ld %d %d %ld %d %d", FromColor(v.LineColor), v.LineStyle, v.LineWidth,
                FromColor(v.PointColor), v.PointShape, v.PointWidth, FromColor(v.PolygonColor),
                v.PolygonStyle, v.PolygonWidth));

    for (const CThemePreference& pref : ThemePrefs) {
        // The name comes last because it may contain blanks; the reader takes everything after the
        // ninth blank. An empty name leaves just that blank at the end, and reading it back
        // switches the predefined legend off.
        line(Format("%d %ld %d %d %d %ld %d %d %d %s", pref.LayerType, FromColor(pref.ContourColor),
                    pref.Decimals, pref.ContourLineStyle, pref.ContourLineWidth, FromColor(pref.NoDataColor),
                    pref.ClassCount, pref.UnitsIndex, pref.UsePredefinedLegend,
                    OneLine(pref.PredefinedLegendName).c_str()));
        line(RampLine(pref.Ramp));
    }

    line(Format("%lld", static_cast<long long>(PredefinedLegends.size())));
    for (const auto& legend : PredefinedLegends) {
        line(OneLine(legend->Name));
        // %f writes six decimals, so a limit of 0.1234567 comes back as 0.123457. The class count
        // is the fifth number and must equal the number of class lines written below it.
        line(Format("%d %d %f %f %d %d %d", legend->IsUniqueValues(), int{legend->GetUnitsIndex()},
                    legend->GetMin(), legend->GetMax(), legend->GetClassCount(), legend->GetDecimals(),
                    legend->LayerType));
        for (const CLegendEntry& entry : legend->GetClasses())
            line(Format("%f %ld", double{entry.GetValue()}, FromColor(entry.GetColor())));
    }

    for (const CWindVectorPreferences& pref : WindVectorPrefs) {
        // Eleven numbers and the name, the form used since version 7. UnitsIndex has to stay last
        // of the numbers, as older files end theirs before it.
        line(Format("%d %d %d %d %d %d %d %d %d %d %d %s", pref.Kind, pref.Decimals, pref.LineWidth,
                    pref.ShowSpeedLabels, pref.LabelFontSize, pref.SkipCells, pref.AutoDensity,
                    pref.TargetSize, pref.ClassCount, pref.UsePredefinedLegend, pref.UnitsIndex,
                    OneLine(pref.PredefinedLegendName).c_str()));
        line(RampLine(pref.Ramp));
    }

    line(Format("%lld", static_cast<long long>(PredefinedWVLegends.size())));
    for (const auto& legend : PredefinedWVLegends) {
        line(OneLine(legend->Name));
        line(Format("%f %f %d %d %d %d %d %d %d %d %d %d", legend->GetMin(), legend->GetMax(),
                    legend->LabelFlag, legend->FontSize, legend->Skip, legend->LineWidth,
                    legend->AutomaticFlag, legend->TargetSize, legend->Decimals, legend->Kind,
                    legend->GetClassCount(), legend->Units));
        for (int32_t i = 0; i < legend->GetClassCount(); ++i) {
            const CWVLegendEntry& entry = legend->GetClass(i);
            line(Format("%f %ld %d", double{entry.GetValue()}, FromColor(entry.GetColor()),
                        entry.GetRelativeLength()));
        }
    }

    line(OneLine(TempFolder));
    line(Format("%d", KeepLandscapeInMemory));
    line(Format("%ld", FromColor(BackgroundColor)));
    line(Format("%d", UseBackgroundImage));
    line(OneLine(BackgroundImagePath));

    const CWxGraphSettings& g = WxGraphSettings;
    line(Format("%ld %ld %ld", FromColor(g.RecordColor[0]), FromColor(g.RecordColor[1]),
                FromColor(g.RecordColor[2])));
    line(Format("%ld %ld %ld %ld %ld", FromColor(g.VarColor[0]), FromColor(g.VarColor[1]),
                FromColor(g.VarColor[2]), FromColor(g.VarColor[3]), FromColor(g.VarColor[4])));
    line(Format("%d %d %d %d", g.VarWidth[0], g.VarWidth[1], g.VarWidth[2], g.VarWidth[3]));
    line(Format("%d %d %d %d %d", g.VarStyle[0], g.VarStyle[1], g.VarStyle[2], g.VarStyle[3], g.PrecipHatch));
    line(Format("%ld %ld %ld %ld %ld", FromColor(g.HLineColor[0]), FromColor(g.HLineColor[1]),
                FromColor(g.HLineColor[2]), FromColor(g.HLineColor[3]), FromColor(g.HLineColor[4])));
    line(Format("%d %d %d %d %d", g.HLineStyle[0], g.HLineStyle[1], g.HLineStyle[2], g.HLineStyle[3],
                g.HLineStyle[4]));
    line(Format("%d %ld %d", g.VLineOption, FromColor(g.VLineColor), g.VLineWidth));
    return text;
}

// Open, write and commit run in turn, and a failed Open skips the other two. In ReplaceOnCommit
// mode the result hangs on Commit, since that is when the new text takes the old file's place.
// failure may be null and is left alone on success.
bool AppSettings::WriteConfigFile(const std::string& path, std::string* failure) const {
    platform::CrlfWriter writer;
    bool written = writer.Open(path, platform::CrlfWriter::Mode::ReplaceOnCommit);
    if (written) {
        writer.Write(ConfigFileText());
        written = writer.Commit();
    }
    if (!written && failure)
        *failure = writer.FailureText();
    return written;
}

void AppSettings::ReadLayouts() {
    ReadLayoutsFile(LayoutsFilePath(), *this);
}

bool AppSettings::WriteLayouts(std::string* failure) const {
    return WriteLayoutsFile(LayoutsFilePath(), *this, failure);
}

// Gives one line for each settings path that exists as something other than a regular file, and an
// empty text if there is none. WriteSettingsFilesAtExit makes the same test, which is what holds
// the message's promise not to save over it.
std::string AppSettings::SettingsFilesNotice() const {
    std::string text;
    for (const auto& [path, what] :
         {std::pair{PreferencesFilePath(), "preferences"}, std::pair{LayoutsFilePath(), "window layouts"}})
        if (platform::IsOtherThanRegularFile(path))
            text += (text.empty() ? "" : "\n") + platform::NotRegularFileText(path) + " The " + what +
                    " are not read from it, and are not saved over it at exit.";
    return text;
}

bool AppSettings::WriteSettingsFilesAtExit(std::string& failures) const {
    failures.clear();
    std::string failure;
    // A path held by something other than a regular file is skipped and does not count as a
    // failure. The layouts are written even if the preferences could not be, so one bad file does
    // not cost the other.
    if (!platform::IsOtherThanRegularFile(PreferencesFilePath()) &&
        !WriteConfigFile(PreferencesFilePath(), &failure))
        failures += "\n" + failure;
    if (!platform::IsOtherThanRegularFile(LayoutsFilePath()) && !WriteLayouts(&failure))
        failures += "\n" + failure;
    // Each failure was added with a line break in front; the first of these is removed. An empty
    // text is tested for because erase would have nothing to take away.
    if (!failures.empty())
        failures.erase(0, 1);
    return failures.empty();
}

// Takes only the first line and makes a non-empty address end in a slash, so "docs" is stored as
// "docs/". A blank first line clears the address, unlike a file with no line at all. True means
// that the file opened, and ReadHelpBaseUrl then looks no further.
bool AppSettings::ReadHelpBaseUrlFile(const std::string& path) {
    platform::LineReader reader;
    if (!reader.Open(path))
        return false;
    std::string line;
    if (!reader.ReadLine(line))
        return true; // an empty file leaves the address as it was
    line = CutAtLineEnd(line);
    if (!line.empty() && line.back() != '/')
        line += '/';
    HelpBaseUrl = line;
    return true;
}

bool AppSettings::ReadHelpBaseUrl() {
    if (ReadHelpBaseUrlFile(platform::JoinPath(AppFolder, HelpUrlFileName)))
        return true;
    return !DataFolder.empty() && ReadHelpBaseUrlFile(platform::JoinPath(DataFolder, HelpUrlFileName));
}

namespace {

// Save As asks before replacing a file; loading does not.
platform::FileRequest ConfigFileRequest(bool saving) {
    platform::FileRequest request;
    request.title = ConfigFileTitle;
    request.filter = ConfigFileFilter;
    request.defaultExt = "cfg";
    request.overwritePrompt = saving;
    return request;
}

} // namespace

// A cancelled dialog ends here without a message; otherwise the user hears of either outcome, with
// the writer's reason after a failure.
void AppSettings::OnSavePreferencesAs() {
    auto path = platform::GetUi().SaveFile(ConfigFileRequest(true));
    if (!path)
        return;
    std::string failure;
    if (WriteConfigFile(*path, &failure))
        platform::GetUi().Message("Config file successfully saved to disk", "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Information);
    else
        platform::GetUi().Message("Error saving config file!\n" + failure, "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

bool AppSettings::OnLoadSavedPreferences() {
    auto path = platform::GetUi().OpenFile(ConfigFileRequest(false));
    if (!path)
        return false;
    // Emptied only after a file has been chosen, so cancelling keeps the current lists.
    FreePreferenceLists();
    if (ReadConfigFile(*path)) {
        // ReadConfigFile changes only the setting itself; the themes code has to be told of the
        // new folder as well. LoadConfigFile does this on its own, so the failure path needs no
        // such call.
        SetThemeTempFolder(TempFolder);
        return true;
    }
    // The lists are already empty at this point, so the user's saved preferences, or the defaults
    // behind them, are loaded again before the error is shown.
    LoadConfigFile(0);
    platform::GetUi().Message("Error loading config file!", "Quenlor6", platform::MsgButtons::Ok,
                              platform::MsgIcon::Error);
    return false;
}

// Nothing is touched before the user answers Yes. The value 1 then makes LoadConfigFile pass over
// the user's own file, which stays on disk as it was.
bool AppSettings::OnLoadDefaultPreferences() {
    auto answer = platform::GetUi().Message(
        "Loading default preferences will overwrite any current preferences you have defined. Continue?",
        "Quenlor6", platform::MsgButtons::YesNo, platform::MsgIcon::Error);
    if (answer != platform::MsgResult::Yes)
        return false;
    FreePreferenceLists();
    LoadConfigFile(1);
    return true;
}
