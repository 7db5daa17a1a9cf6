#pragma once
// The atmosphere file (.atm) of a fire-growth run: for each time a wind-speed grid and a
// wind-direction grid. The engine reads the file itself; the program reads it to check it and to
// draw wind vectors.

#include "Quenlor6/weather/BurnPeriod.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTheme;

enum AtmErrorCode {
    AtmOk = 0,
    AtmSpeedGridError = 1,
    AtmDirectionGridError = 2,
    AtmDimensionMismatch = 3,
    AtmCoverageError = 4,
    AtmSpeedNoData = 5,
    AtmDirectionNoData = 6,
    AtmSpeedInvalid = 7,
    AtmDirectionInvalid = 8,
    AtmFileOpenError = 9,
    AtmMonthBlank = 10,
    AtmDayBlank = 11,
    AtmTimeBlank = 12,
    AtmNoSpeedFile = 13,
    AtmNoDirectionFile = 14,
};

// What reading an atmosphere file needs of a fire-growth run.
struct AtmRunContext {
    double north = 0, south = 0, east = 0, west = 0; // the analysis area
    double distanceResolution = 30.0;
    std::vector<BurnPeriod> burnPeriods;
};

class AtmRecord {
public:
    AtmRecord();
    ~AtmRecord();
    AtmRecord(const AtmRecord&) = delete;
    AtmRecord& operator=(const AtmRecord&) = delete;

    // Stores the date and time and loads and checks both grids; 0 or codes 1 to 8. A relative
    // path is taken from baseFolder ('\' and '/' accepted). On failure no grid is kept.
    int LoadGrids(const AtmRunContext& run, int16_t month, int16_t day, int16_t hhmm,
                  const std::string& speedPath, const std::string& directionPath,
                  const std::string& baseFolder = {});

    int16_t GetMonth() const { return month; }
    int16_t GetDay() const { return day; }
    int16_t GetTime() const { return time; }
    int32_t GetMinutes() const { return minutes; }
    void SetMinutes(int32_t value) { minutes = value; }
    // The paths as given (without quotes); "" without a grid.
    std::string GetSpeedGridPath() const;
    std::string GetDirectionGridPath() const;
    const CTheme* GetSpeedGrid() const { return speedGrid.get(); }
    const CTheme* GetDirectionGrid() const { return directionGrid.get(); }

private:
    std::unique_ptr<CTheme> speedGrid;
    std::unique_ptr<CTheme> directionGrid;
    std::string speedPath, directionPath;
    int16_t month = -1, day = -1, time = -1;
    int32_t minutes = -1;
};

class AtmWinds {
public:
    AtmWinds() = default;
    ~AtmWinds();
    AtmWinds(const AtmWinds&) = delete;
    AtmWinds& operator=(const AtmWinds&) = delete;

    // Reads a file into an empty object: 0, 9 when it cannot be opened, else the first failing
    // row's code. Relative grid names are taken from the file's folder; the process's current
    // directory is never changed.
    int Read(const AtmRunContext& run, const std::string& path);

    static std::string GetErrorText(int code);

    int GetUnits() const { return units; }
    void SetUnits(int value) { units = value; }
    void AddRecord(std::unique_ptr<AtmRecord> record);
    std::vector<AtmRecord*> GetRecords() const;

    // Minutes of every record from the start of the first burn period, then sorted by them.
    void UpdateTimes(const AtmRunContext& run);
    bool HasWindAtStart() const;
    // The winds of the record in force at the given minutes at map position x, y (the grids'
    // no-data value outside them). False, with 0 and 0, when there are no records.
    bool GetWindAt(double minutes, double x, double y, double& speed, double& direction) const;

    // Minutes of a record dated month/day hhmm from the first burn period's start.
    static int32_t RecordMinutes(const std::vector<BurnPeriod>& burnPeriods, int month, int day, int hhmm);

private:
    std::vector<std::unique_ptr<AtmRecord>> records;
    int units = 0;
};

// The two grid paths of a row: 0 (both "") when the path part holds an odd number of double
// quotes, else 2. A path that is not found is left as passed.
int SplitAtmGridPaths(const std::string& line, std::string& speedPath, std::string& directionPath);
