#pragma once
// One weather download: builds the source's request, sends it over verified HTTPS, converts the
// answer and writes the weather stream. Runs on a worker; messages are handed back as text.

#include "Skyfetch/SkyfetchConfig.h"
#include "Skyfetch/WxObservation.h"
#include "Skyfetch/WxTimeZone.h"
#include "platform/core/Http.h"
#include "platform/core/OleDateTime.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}
struct WxStream;

// Fills a printf-style template with the given arguments, each conversion checked against its
// argument's type and count; false (and nothing built) when they do not match.
using TemplateArgument = std::variant<int, double, std::string>;
bool FillTemplate(const std::string& pattern, const std::vector<TemplateArgument>& arguments,
                  std::string& result);

// Texts of the "value" children of the first child named name whose "type" is type (an element
// without "type" matches); a "value" without text gives "0".
std::vector<std::string> ReadDwmlValues(const tinyxml2::XMLElement* element, const char* name,
                                        const char* type);

class WxRequest {
public:
    const WxSource* source = nullptr;
    std::string stationId;
    int32_t elevation = 0;
    double latitude = 0;
    double longitude = 0;
    bool appendForecast = false;
    int32_t gustWinds = 0;
    platform::OleDateTime startTime{0.0};
    platform::OleDateTime endTime{0.0};
    std::string outputPath;

    // Host of the weather service's point forecast: that of the first configured forecast source.
    std::string forecastHost;
    // Requests name the program and end within RequestTimeLimitSeconds, however slowly a
    // service answers.
    static constexpr long RequestTimeLimitSeconds = 300;
    static platform::HttpOptions DefaultHttpOptions() {
        platform::HttpOptions options;
        options.userAgent = "Skyfetch";
        options.timeoutSeconds = RequestTimeLimitSeconds;
        return options;
    }
    platform::HttpOptions httpOptions = DefaultHttpOptions();
    std::function<bool()> cancelTest;
    // The moment of the request on a UTC clock, up to which observations can reach; the computer's
    // clock when not set.
    std::optional<platform::OleDateTime> presentUtc;
    // The station's time zone from its station list (a zone database name such as
    // "America/Denver"); empty when the list gives none. It places the archive's clock readings.
    std::string stationTimeZone;

    // What the last call leaves for the user: the error text of a failure, or a note on success.
    std::string message;
    bool cancelled = false;
    // Hourly precipitation could not be derived and was written as 0.
    bool precipitationEstimated = false;
    // Hours between the last observation and an appended forecast that came too late; 0: none.
    int forecastGapHours = 0;
    // The main program's reader's objection to the last stream not written.
    std::string streamProblem;
    // Why the forecast to append was not appended; empty when it was, or was not asked for.
    std::string forecastProblem;
    // What of the forecast appended the stream left out, said on success.
    std::string forecastNote;
    // The row or line of a damaged answer, which is refused whole.
    std::string answerProblem;
    // The same in parts: where and what ("Line 8 of the ...'s answer has ..."), and the line shown.
    std::string answerFault;
    std::string answerFaultLine;
    // The hours the written stream skips (a station that did not report), said on success.
    std::string missingHours;
    // The hours of the period the written stream lacks at its start or end, said on success.
    std::string periodNote;
    // The clock hours the answer gave twice (daylight time ending) and what the stream kept of
    // them, said on success.
    std::string repeatedHours;
    // The first hour of the last primary forecast read, whether or not it lies in the period.
    std::optional<platform::OleDateTime> forecastFirstHour;
    // A station's latest hours may not be reported yet: an observation answer may end this many
    // hours before the request at most.
    static constexpr long UnreportedHours = 3;

    // Where a record of a stream was read: its line of the answer (0: none), and whether that
    // answer is the forecast appended to observations.
    struct AnswerPlace {
        int line = 0;
        bool forecast = false;
        // The record's offset from UTC, minutes east, when known.
        std::optional<int> offsetMinutes;
    };

    // False when the source's template does not match the values this source kind gives.
    bool BuildRequestPath(std::string& path) const;
    std::string BuildForecastPath() const;
    bool BuildStationsQuery(std::string& path) const;

    // 1 when the weather stream was written, else 0 with message set (empty when cancelled).
    int Download();
    // 1 when the station list was fetched, read as JSON and written to outputPath, else 0.
    int DownloadStationList();

    int ConvertObservationXml(const std::string& answer, const std::string& forecastAnswer);
    int ConvertSynopticCsv(const std::string& answer, const std::string& forecastAnswer);
    std::vector<WxObservation> ConvertForecastDwml(const std::string& answer, bool primary);

    int ComputeHourlyPrecip(std::vector<WxObservation>& list) const;
    // The same, with how far a rolling total fell short of the rain its window already holds: a
    // reading placed where it does not lie in time shows so.
    int ComputeHourlyPrecip(std::vector<WxObservation>& list, double& shortfall) const;
    void ComputeCloudCover(std::vector<WxObservation>& list) const;
    // 1 written, -3 the file could not be written.
    int WriteWxs(const std::vector<WxObservation>& list) const;
    // The same for the converters, which write only a stream the main program's reader takes:
    // StreamNotUsable when it would refuse it (streamProblem says why; nothing is written).
    int WriteCheckedWxs(const std::vector<WxObservation>& list);
    // A stream's text, written under the same check, and only when every line is one the main
    // program reads (no line it would skip) and its hours cover the period asked for:
    // StreamNotWhole otherwise, with streamProblem naming the line or the hours.
    int WriteCheckedText(const std::string& text, const std::vector<AnswerPlace>& places = {});

    static constexpr int StreamNotUsable = -5;
    static constexpr int StreamForecastGap = -6;
    static constexpr int StreamNotWhole = -7;
    static constexpr int AnswerDamaged = -8;
    static constexpr int SaveFailed = -9;
    // The file and the system's reason of the last save that failed.
    std::string saveProblem;

private:
    // How the answer's clock readings relate to UTC: by the offset its own times carry, by the
    // station's zone, or not known (then every offset on Earth is allowed for, and said).
    enum class ClockFrom { AnswerTimes, StationZone, Unknown };
    ClockFrom clockFrom = ClockFrom::Unknown;
    int clockOffsetMinutes = 0;
    // The zone whose own clock (daylight time included) the answer's readings are; empty when
    // they are not known to be, e.g. a clock on standard time all year.
    std::string clockZone;
    // The answers being converted, for the lines a refusal shows; set only during a conversion.
    const std::string* answerText = nullptr;
    const std::string* forecastText = nullptr;
    struct ConvertingAnswers;
    // The zone the answer being read is placed by, looked up once per answer: its name, and the
    // zone when the database holds it whole.
    mutable std::optional<std::string> lookedUpZoneName;
    mutable std::optional<wxzone::Zone> lookedUpZone;
    // The zone of that name, or null when it is unknown.
    const wxzone::Zone* ZoneNamed(const std::string& name) const;
    // The line numbers of the records of the stream last checked, as CheckStreamLines found them:
    // for the point-forecast service, the lines of its answer.
    std::vector<int> recordLines;

    // Sets answerProblem (and its parts) for a damaged answer.
    void Damaged(const std::string& what, const std::string& shownLine);
    // False with streamProblem set when a line of the text is not one the main program reads
    // whole.
    bool CheckStreamLines(const std::string& text);
    // The point-forecast service's stream carries no offsets: an hour some clock repeats when
    // daylight time ends, given twice in order, is placed by its order as the readings of a clock
    // whose zone is not known are, and its two records become one, the later reading with the
    // precipitation of both. The records, their lines and the answer's lines follow (keptLines
    // false for a line left out); returns the hours merged.
    std::vector<platform::OleDateTime> MergePointHoursGivenTwice(WxStream& stream,
                                                                 std::vector<std::string>& lines,
                                                                 std::vector<bool>& keptLines);
    // What the user is told of the hours an answer gave twice and the stream keeps once.
    std::string RepeatedHoursText(int sourceid, const std::string& hours) const;
    // False with answerProblem set when the answer holds a control byte or, for line text, ends
    // without a line end (cut short).
    bool AnswerIsWhole(const std::string& answer, bool lineText, const std::string& label);
    std::string SourceLabel(int sourceid) const;
    // The present on the answer's clock, whole hours: the earliest and the latest it may be (the
    // same when the clock is known).
    void PresentHours(platform::OleDateTime& earliest, platform::OleDateTime& latest) const;
    // Places the archive's clock readings by the station's zone, when one is known.
    void UseStationZone();
    // The same for each reading: its offset from UTC, across clock changes too. A reading of an
    // hour the zone's clock skips shows a clock on standard time all year. Where the answer
    // cannot tell how its readings lie in time, openPlacement holds the other ways.
    void PlaceArchiveReadings(std::vector<WxObservation>& list);
    // The ways the archive's readings may lie in time besides the one taken, when the answer
    // cannot tell which: each reading's offset from UTC (or its place relative to the first),
    // what leaves it open, the lines that show it and what the user may do.
    struct OtherWay {
        std::vector<std::optional<int32_t>> offsets;
        // Whether the offsets stay with the readings when this way is taken (or only its rain),
        // and the present's offset of a clock on standard time all year.
        bool placesReadings = true;
        std::optional<int> standardPresent;
    };
    struct OpenPlacement {
        std::vector<OtherWay> ways;
        // Whether the readings as they stand, on a clock of one offset, are a way too.
        bool fixedClockIsAWay = true;
        std::string why, advice;
        std::vector<int> lines;
    };
    OpenPlacement openPlacement;
    // The archive's readings carry offsets relative to the first reading (a clock whose zone is not
    // known), which place an hour given twice but are no offsets from UTC.
    bool relativeOffsets = false;
    // Of readings whose zone is not known: the ways a daylight clock allows where the answer goes
    // on past an hour some zone's clock skips or repeats.
    void OpenUnknownClock(const std::vector<WxObservation>& list);
    // The way the rolling totals bear out, or any when they all give the period the same hourly
    // rain; false with streamProblem set when the ways they leave open give it different rain.
    bool RainAgreesWherePlaced(std::vector<WxObservation>& list);
    // Why the station's zone is not known: its list gives none, or one the database lacks.
    std::string UnknownZoneText() const;
    // The stream has one record per hour of its clock: of an hour given twice (daylight time
    // ending) the later reading is kept, with the precipitation of both.
    static void KeepOneRecordPerClockHour(std::vector<WxObservation>& list);
    // The hours between two records of a stream that are missing from it, as runs of the hours its
    // clock had: an hour the clock skipped is none. Of a clock neither whose zone nor whose offsets
    // are known, an hour the clock of some zone skips (changesSomewhere, asked only then) may have
    // been skipped or missed: it is no run, but one of mayBeSkipped.
    struct MissingHours {
        std::vector<std::pair<platform::OleDateTime, platform::OleDateTime>> runs;
        std::vector<platform::OleDateTime> mayBeSkipped;
    };
    MissingHours
    MissingBetween(const platform::OleDateTime& before, const std::optional<int>& beforeOffset,
                   const platform::OleDateTime& after, const std::optional<int>& afterOffset,
                   const std::function<const wxzone::ClockChangeHours&()>& changesSomewhere) const;
    // False with streamProblem set when the records leave hours of the period uncovered that the
    // source has to have; periodNote names the ones it may lack.
    // frontOffset, backOffset: the first and the last record's offsets from UTC, when known.
    bool CheckStreamPeriod(const std::vector<platform::OleDateTime>& times,
                           const std::optional<int>& frontOffset, const std::optional<int>& backOffset);
    bool CheckObservationEnd(const std::vector<platform::OleDateTime>& times,
                             const std::optional<int>& backOffset, const std::string& label);
    // The clock hours from one to another as HoursText says them, less any the answer's clock
    // skipped (by its zone, else by the clock changes given); several tells whether they are more
    // than one hour.
    std::string ClockHoursText(const platform::OleDateTime& from, const platform::OleDateTime& to,
                               bool& several, const wxzone::ClockChangeHours* changes = nullptr) const;
    // How many hours a clock hour of the answer lasted: 0 skipped, 2 repeated, else 1.
    int HourPassed(const platform::OleDateTime& hour, const wxzone::ClockChangeHours* changes) const;
    // The whole hours that passed from one clock reading to another: by their offsets when both
    // are known, else by the answer's zone, else by the clock changes of the zones of the known
    // offset (left in changes).
    long HoursPassed(const platform::OleDateTime& from, const std::optional<int>& fromOffset,
                     const platform::OleDateTime& to, const std::optional<int>& toOffset,
                     std::optional<wxzone::ClockChangeHours>& changes) const;
    // The answer's line of a record the main program's check refused, for its message.
    std::string RecordPlaceText(int record, const std::vector<AnswerPlace>& places) const;
    int DownloadUnguarded();
    int DownloadStationListUnguarded();
    int SavePointStream(const std::string& answer, std::string& error);
    std::string StreamProblemText(int result, const std::string& conversionError) const;
    // The answer's body, or false with message extended (or cancelled set).
    bool Send(const std::string& host, const std::string& path, std::string& answer, std::string& error);
    void AppendForecast(std::vector<WxObservation>& list, const std::string& forecastAnswer);
    void FillMissingPrecipitation(std::vector<WxObservation>& list);
};

// The day and month-name text of the observation archive: "20-Apr-24".
std::string ArchiveDateText(const platform::OleDateTime& time);
// The station-data API's "YYYYMMDDhhmm".
std::string SynopticDateText(const platform::OleDateTime& time);
