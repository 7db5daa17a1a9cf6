#pragma once
// A weather stream (.wxs): hourly surface observations of one site. This is the one reader and
// validator of the format; every writer in the suite writes a layout this reader accepts.

#include "platform/core/OleDateTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t WxUnitsEnglish = 0;
inline constexpr int32_t WxUnitsMetric = 1; // any other code counts as English

// One observation. English: deg F, inches, mph; Metric: deg C, mm, km/h.
struct WxRecord {
    platform::OleDateTime time{0.0};
    int32_t temperature = 0;
    int32_t relativeHumidity = 0; // percent
    double precipitation = 0;     // in the hour
    int32_t windSpeed = 0;
    int32_t windDirection = 0; // degrees
    int32_t cloudCover = 0;    // percent
    // Year, month, day and hhmm as the line wrote them, to name a date that is no calendar date.
    std::array<int, 4> lineDate{};

    // Reads year month day hhmm temp rh precip speed dir cloud; returns how many fields were read,
    // each a whole word (a value with anything after its number, as "0x" or "7.6" where a whole
    // number belongs, ends the count), or 11 when a number follows the tenth. Only a line of
    // exactly ten builds the time (second 0); an impossible date gives an invalid time.
    int FromLine(const std::string& line);
};

// The decimals that write every record's precipitation as it was read: at least `fewest` (2, as
// the writers have always written a stream of hundredths), or as many as a value has (thousandths
// from the conversion, an imported 0.0045), at most 12.
int PrecipitationDecimals(const std::vector<WxRecord>& records, int fewest = 2);
// The same for one value.
int PrecipitationDecimals(double precipitation, int fewest = 2);

// A line that would be lost or misread: one that begins like a record (a number first) but does
// not read as one (a letter in a value, a line cut short, a value too many), or a units, elevation
// or count line that does not give its value, or has more after it.
struct WxUnreadLine {
    int line = 0; // 1-based line of the file
    std::string text;
    const char* fault = RecordFault; // what the line does not do, after "Line N "

    static constexpr const char* RecordFault = "cannot be read as a record";
    static constexpr const char* UnitsFault = "does not give the units as English or Metric";
    static constexpr const char* CountFault = "does not give the number of records";
    static constexpr const char* ElevationFault = "does not give the elevation as a whole number";
    static constexpr const char* TrailingFault = "has more after its value";
};

struct WxStream {
    int32_t units = WxUnitsEnglish;
    int32_t elevation = 0;
    std::vector<WxRecord> records;
    bool elevationFound = false;
    bool loaded = false;

    // What Read met besides the records: lines that would be lost or misread, the "RAWS:" line's
    // count (-1 without one) and, when the file did not open, the reason in a sentence.
    std::vector<WxUnreadLine> unreadLines;
    int announcedCount = -1;
    std::string openFailure;

    bool IsMetric() const { return units == WxUnitsMetric; }

    // Appends the records of a .wxs file (a second call appends again; units and elevation are
    // only set by the first lines that name them). Returns the record count, -1 when the file
    // cannot be opened.
    int Read(const std::string& path);

    // Whether the file held lines that are not in the records, or another count than its "RAWS:"
    // line announces (a stream cut short).
    bool HasReadProblems() const;
    // The lines that could not be read and the count, named for the user; empty without problems.
    std::string ReadProblemsText() const;

    // -1 when every check passes, else the 0-based index of the offending record with the
    // message set; 0 with "No Records in WXS" for an empty stream. A file that did not open, or
    // that held lines the records lack, fails first with 0 and the reason.
    int Validate(std::string& message) const;
    int CheckSequence(std::string& message) const;
    int CheckGaps(std::string& message) const;

    // First and last record times of a valid stream; both outputs are invalid and the
    // validator's message is returned otherwise.
    bool GetPeriod(platform::OleDateTime& first, platform::OleDateTime& last, std::string& message) const;

    // The parsing passes of Read, over lines already read (one line per entry, numbered from 1).
    void ReadLines(const std::vector<std::string>& lines);

private:
    struct Piece {
        std::string text;
        int line;       // 1-based line of the file
        bool continued; // a later piece of a line longer than a piece
    };
    void ReadPieces(const std::vector<Piece>& pieces);
};
