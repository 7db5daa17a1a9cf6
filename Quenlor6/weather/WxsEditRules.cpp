/*
 * Keeps the rows of a weather stream editor in step with the records behind them, and decides what
 * commands, date pickers and saves do to both. WxStream reads the records, FillGrid builds the
 * rows from them, and UpdateStreamFromGrid carries edited values back, matched by index and time.
 * A record command therefore runs in a fixed order: grid to stream, change the stream, rebuild the
 * grid. Validating and saving work from the grid rows instead of the records. OnInit has to come
 * before the commands, because it creates the stream they dereference when none was set; the
 * window may be absent, and calls to it are guarded.
 */
#include "Quenlor6/weather/WxsEditRules.h"

#include "platform/core/CFormat.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using platform::OleDateTime;
using platform::OleDateTimeSpan;

namespace {

// Spans are counted in days, so an hour is 1/24.
const OleDateTimeSpan OneHourSpan(1.0 / 24.0);
const OleDateTimeSpan OneDay(1.0);

// A cell's number as the grid shows it, which the writer and the stream take.
int32_t Whole(double value) {
    return static_cast<int32_t>(WxColumnValue(WxTemperature, value, 0));
}

double ShownPrecipitation(double value, int decimals) {
    return WxColumnValue(WxPrecipitation, value, decimals);
}

// The time is left alone: UpdateStreamFromGrid calls this only when the times already agree, and
// ValidateGrid sets the time itself.
void CopyRowToRecord(const WxGridRow& row, int precipitationDecimals, WxRecord& record) {
    record.temperature = Whole(row.values[WxTemperature]);
    record.relativeHumidity = Whole(row.values[WxHumidity]);
    record.precipitation = ShownPrecipitation(row.values[WxPrecipitation], precipitationDecimals);
    record.windSpeed = Whole(row.values[WxWindSpeed]);
    record.windDirection = Whole(row.values[WxWindDirection]);
    record.cloudCover = Whole(row.values[WxCloudCover]);
}

// Both paths name the same file (the second may not exist yet).
bool SameFile(const std::string& a, const std::string& b) {
    // The error_code overload reports a path that cannot be looked up by returning false instead
    // of throwing. The comparison then falls back to the text, so two spellings of a file that
    // does not exist count as different.
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error))
        return true;
    return a == b;
}

std::string LocaleText(const OleDateTime& time) {
    return time.Format();
}

// Equal times count as within the hour; an invalid time or a reversed pair does not.
bool WithinOneHour(const OleDateTime& earlier, const OleDateTime& later) {
    if (!earlier.IsValid() || !later.IsValid() || earlier > later)
        return false;
    const double gap = later.GetContinuousDays() - earlier.GetContinuousDays();
    // Times are fractions of a day held as doubles, so two records exactly an hour apart can
    // differ by slightly more than 1/24. The allowance keeps such a pair within the hour.
    return gap <= 1.0 / 24.0 + OleDateTime::HalfSecond;
}

// Whether there are records to work on; without, the message says there is nothing.
bool HasRecords(const WxStream* stream, const char* nothingText) {
    // A missing stream is treated like an empty one, so callers may pass the pointer unchecked.
    if (stream && !stream->records.empty())
        return true;
    platform::GetUi().Message(nothingText);
    return false;
}

} // namespace

// Builds the whole file as text: units, elevation, the count taken from the rows themselves, a
// heading line, then one line per row in grid order.
std::string FormatWxsGrid(const std::vector<WxGridRow>& rows, int units, int elevation,
                          int precipitationDecimals) {
    std::string text;
    text += platform::Format("RAWS_UNITS: %s\n", units == WxUnitsMetric ? "Metric" : "English");
    text += platform::Format("RAWS_ELEVATION: %d\n", elevation);
    text += platform::Format("RAWS: %d\n", static_cast<int>(rows.size()));
    text += "Year  Mth  Day   Time    Temp     RH  HrlyPcp  WindSpd WindDir CloudCov\n";
    // Hundredths ("%6.2lf", as the editor has always written) unless a value has more, which the
    // file then keeps.
    int decimals = 2;
    // The largest need of any row sets the decimals for the whole column. With 0.25 and 0.125
    // shown at three decimals, the column gets three and the first value is written as 0.250.
    for (const WxGridRow& row : rows)
        decimals = std::max(decimals, PrecipitationDecimals(ShownPrecipitation(row.values[WxPrecipitation],
                                                                               precipitationDecimals)));
    for (const WxGridRow& row : rows) {
        const OleDateTime& t = row.time;
        const bool ok = t.IsValid();
        // Hour and minute are joined into one hhmm word, so 9:05 becomes 0905. The * in the
        // precipitation format takes its decimals from the argument just before the value, so
        // those two must stay together and in that order.
        text += platform::Format("%d \t%d \t%d \t%02d%02d \t%4d \t%4d %6.*lf \t%4d \t%4d \t%4d\n",
                                 ok ? t.GetYear() : -1, ok ? t.GetMonth() : -1, ok ? t.GetDay() : -1,
                                 ok ? t.GetHour() : -1, ok ? t.GetMinute() : -1,
                                 Whole(row.values[WxTemperature]), Whole(row.values[WxHumidity]), decimals,
                                 ShownPrecipitation(row.values[WxPrecipitation], precipitationDecimals),
                                 Whole(row.values[WxWindSpeed]), Whole(row.values[WxWindDirection]),
                                 Whole(row.values[WxCloudCover]));
    }
    return text;
}

// Turns ticked hours into periods whose end hour is exclusive, joining an hour to the open period
// when it starts where that one ends on the same day. Ticks at 10:00, 11:00 and 13:00 on one day
// give 10 to 12 and 13 to 14. The times must come in ascending order for neighbours to join; a
// repeated hour starts a period of its own.
std::vector<BurnPeriod> MergeBurnHours(const std::vector<OleDateTime>& checkedTimes) {
    std::vector<BurnPeriod> result;
    bool open = false;
    BurnPeriod current;
    for (const OleDateTime& time : checkedTimes) {
        BurnPeriod entry;
        if (time.IsValid()) {
            // Hour 23 ends at 24, not at 0 of the next day, so a burn running past midnight
            // becomes two periods.
            entry = {time.GetMonth(), time.GetDay(), time.GetHour(), time.GetHour() + 1};
        } else {
            // Start -1 never equals the end 0 of a preceding invalid entry, so invalid times are
            // not merged with each other.
            entry = {-1, -1, -1, 0};
        }
        if (open && entry.month == current.month && entry.day == current.day &&
            entry.startHour == current.endHour) {
            current.endHour = entry.endHour;
            continue;
        }
        if (open)
            result.push_back(current);
        current = entry;
        open = true;
    }
    // The last period is still open when the loop ends; without this it would be lost.
    if (open)
        result.push_back(current);
    return result;
}

bool WxsEditRules::RecordMenu::IsEnabled(int command) const {
    switch (command) {
    case ID_APPEND_RECORD_BLANK:
        return appendBlank;
    case ID_APPEND_RECORD_COPY:
        return appendCopy;
    case ID_APPEND_DAY_BLANK:
        return dayBlank;
    case ID_APPEND_DAY_COPY:
        return dayCopy;
    case ID_INSERT_RECORD:
        return insert;
    case ID_DELETE_RECORD:
        return remove;
    default:
        // Commands that are not record commands are not restricted here.
        return true;
    }
}

WxsEditRules::WxsEditRules() = default;

void WxsEditRules::Changed() {
    if (window)
        window->ControlsChanged();
}

void WxsEditRules::OnInit() {
    grid.burnMode = burnMode;
    grid.SetUp();
    units = WxUnitsEnglish;
    // A stream set beforehand is kept. Read appends, so any records already in it stay ahead of
    // those from the file.
    if (!stream)
        stream = std::make_unique<WxStream>();
    // A file that cannot be read simply leaves the grid empty. Lines that are not records are
    // named now, and saving over the file asks before they go.
    unreadFile.clear();
    if (!filePath.empty()) {
        stream->Read(filePath);
        if (stream->HasReadProblems()) {
            // WriteGrid compares its target with this path to decide whether to ask before
            // overwriting.
            unreadFile = filePath;
            unreadText = stream->ReadProblemsText();
            platform::GetUi().Message(filePath + "\n\n" + unreadText +
                                          "\n\nThe grid holds the records that were read. Saving over "
                                          "the file asks first.",
                                      "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        }
    }
    // A file without an elevation line leaves the elevation that was set before.
    if (stream->elevationFound)
        elevation = stream->elevation;
    units = stream->IsMetric() ? WxUnitsMetric : WxUnitsEnglish;
    grid.SetUnitHeadings(units);
    // Must be set before FillGrid, which passes precipitation through this number of decimals.
    grid.precipitationDecimals = PrecipitationDecimals(stream->records, WxPrecipitationDecimals);
    FillGrid();
    // FillGrid marks the data as modified, so the flag is cleared after it; otherwise closing an
    // untouched editor would ask to save.
    modified = false;
    caption = filePath.empty() ? std::string("Create New WXS File") : "Edit WXS File: " + filePath;
    UpdateRecordMenu();
    Changed();
}

// Takes over the caller's list and leaves it empty. The periods show up as ticked boxes at the
// next FillGrid, so they have to be set before that runs.
void WxsEditRules::SetBurnPeriods(std::vector<BurnPeriod>&& periods) {
    burnPeriods.clear();
    burnPeriods = std::move(periods);
    periods.clear();
}

// Reads the ticks from the rows, not from the stored periods, so it reflects boxes changed since
// the last FillGrid. Outside burn mode there are no periods.
std::vector<BurnPeriod> WxsEditRules::GetBurnPeriods() const {
    if (!burnMode)
        return {};
    std::vector<OleDateTime> checked;
    for (const WxGridRow& row : grid.rows)
        if (row.burn)
            checked.push_back(row.time);
    return MergeBurnHours(checked);
}

// Rebuilds the rows from the records and discards what the rows held, so pending edits must go
// through UpdateStreamFromGrid first. It also sets the picker ranges, fills in conditioning dates
// that are still invalid and marks the data as modified.
void WxsEditRules::FillGrid() {
    // The two branches yield a temporary copy of the records, which the reference keeps alive
    // until the method returns.
    const std::vector<WxRecord>& records = stream ? stream->records : std::vector<WxRecord>{};
    grid.rows.assign(records.size(), WxGridRow{});
    OleDateTime earliest = OleDateTime::MakeInvalid();
    OleDateTime latest = OleDateTime::MakeInvalid();
    int dayOpener = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const WxRecord& record = records[i];
        WxGridRow& row = grid.rows[i];
        const int number = static_cast<int>(i) + 1;
        // A star marks the first row of a new day, measured against the row that opened the
        // current day. With hourly records from midnight, rows 1 to 24 are plain and the next is
        // "25 *"; the first row never has a star.
        if (i > 0 &&
            record.time.GetDayOfYear() != records[static_cast<size_t>(dayOpener)].time.GetDayOfYear()) {
            row.heading = platform::Format("%d *", number);
            dayOpener = static_cast<int>(i);
        } else {
            row.heading = platform::Format("%d", number);
        }
        row.time = record.time;
        row.dateText = WxDateText(record.time);
        row.values = {static_cast<double>(record.temperature),
                      static_cast<double>(record.relativeHumidity),
                      ShownPrecipitation(record.precipitation, grid.precipitationDecimals),
                      static_cast<double>(record.windSpeed),
                      static_cast<double>(record.windDirection),
                      static_cast<double>(record.cloudCover)};
        // An invalid time makes the range invalid and the next record starts it afresh, so the
        // range covers the records after the last invalid time.
        if (!earliest.IsValid() || !record.time.IsValid())
            earliest = record.time;
        else if (record.time < earliest)
            earliest = record.time;
        if (!latest.IsValid() || !record.time.IsValid())
            latest = record.time;
        else if (record.time > latest)
            latest = record.time;
    }

    // Burn boxes from the periods; the year is not compared.
    for (size_t i = 0; i < grid.rows.size(); ++i) {
        WxGridRow& row = grid.rows[i];
        if (!row.time.IsValid())
            continue;
        const int month = row.time.GetMonth(), day = row.time.GetDay(), hour = row.time.GetHour();
        // The order of the periods matters: one that is already over clears the box, so it must
        // come before the one that ticks it. For a row at 10:00, periods 5 to 7 and then 10 to 12
        // on that day clear and then tick; reversed, the box would end up cleared. MergeBurnHours
        // keeps the order of the rows, which gives ascending periods for an ascending stream.
        for (const BurnPeriod& period : burnPeriods) {
            if (period.month == month && period.day == day && period.startHour <= hour &&
                hour < period.endHour) {
                row.burn = true;
                grid.SetRowBurning(static_cast<int>(i));
            } else if (period.month < month || (period.month == month && period.day < day) ||
                       (period.month == month && period.day == day && period.endHour <= hour)) {
                row.burn = false;
            }
        }
    }

    const bool any = !grid.rows.empty();
    startPickersEnabled = any;
    endPickersEnabled = any && !burnMode;
    if (any) {
        startRangeLow = earliest;
        startRangeHigh = latest;
        // Dates already chosen survive a refill; invalid ones fall back to the first and last
        // record times. OnOpen relies on this by invalidating both dates beforehand.
        if (!conditioningStart.IsValid())
            conditioningStart = earliest;
        pickerStart = conditioningStart;
        if (conditioningEnd.IsValid()) {
            pickerEnd = conditioningEnd;
        } else {
            pickerEnd = latest;
            conditioningEnd = latest;
        }
        endRangeLow = earliest;
        // The upper limit stretches to a chosen end that lies after the last record, so the end
        // picker's own value stays inside its range. With records up to 5 May 23:00 and an end of
        // 6 May 12:00, the limit is 6 May 12:00.
        endRangeHigh = latest.IsValid() && conditioningEnd.IsValid() && conditioningEnd > latest
                           ? conditioningEnd
                           : latest;
        // Burn mode has no conditioning end, so the rows are coloured from the start alone.
        if (burnMode)
            grid.ColorRows(conditioningStart, std::nullopt);
        else
            grid.ColorRows(conditioningStart, conditioningEnd);
    }
    // Set even when the refill follows a load, which is why OnInit and OnOpen clear it afterwards.
    modified = true;
    if (window)
        window->GridChanged();
    Changed();
}

// Copies edited values into the records by position. Times are compared but never copied, so a row
// whose time differs from its record is reported and its values stay out of the stream.
void WxsEditRules::UpdateStreamFromGrid() {
    if (!stream)
        return;
    if (grid.rows.size() != stream->records.size())
        platform::GetUi().Message("Number of grid rows and wxStream memory rows do not match");
    // Rows without a record have nowhere to go: they are left out.
    const size_t count = std::min(grid.rows.size(), stream->records.size());
    for (size_t i = 0; i < count; ++i) {
        const WxGridRow& row = grid.rows[i];
        WxRecord& record = stream->records[i];
        if (row.time == record.time) {
            CopyRowToRecord(row, grid.precipitationDecimals, record);
        } else {
            platform::GetUi().Message(platform::Format(
                "Time between grid and stream do not match\nGrid Time: %s, WxStream Time: %s",
                row.dateText.c_str(), LocaleText(record.time).c_str()));
        }
    }
    // Saved here because FillGrid builds new rows and ticks their boxes from this list; without it
    // a record command would drop ticks made since the last refill. Outside burn mode this empties
    // the list.
    burnPeriods = GetBurnPeriods();
}

// Checks the rows through a temporary stream, so neither the real stream nor its times are
// touched. That stream has read no file, so lines that could not be read do not fail the check;
// WriteGrid asks about those.
bool WxsEditRules::ValidateGrid(std::string& message) {
    if (window)
        window->ExchangeIn();
    WxStream check;
    for (const WxGridRow& row : grid.rows) {
        WxRecord record;
        record.time = row.time;
        CopyRowToRecord(row, grid.precipitationDecimals, record);
        check.records.push_back(record);
    }
    check.units = units;
    check.elevation = elevation;
    OleDateTime first, last;
    return check.GetPeriod(first, last, message);
}

// The openFailure text is a format with one %s for the path. True means the file was committed; a
// refusal or a failure returns false and leaves the modified flag as it was.
bool WxsEditRules::WriteGrid(const std::string& path, const char* openFailure) {
    // Saving under another path does not ask, and keeps the warning in force for the file that had
    // the unread lines.
    const bool overUnread = !unreadFile.empty() && SameFile(path, unreadFile);
    if (overUnread &&
        platform::GetUi().Message(
            path + "\n\n" + unreadText + "\n\nSaving writes only the grid's records over it. Save anyway?",
            "Quenlor6", platform::MsgButtons::YesNo, platform::MsgIcon::Warning) != platform::MsgResult::Yes)
        return false;
    if (window)
        window->SetBusy(true);
    platform::CrlfWriter writer;
    // An existing file is replaced only once the new one is complete.
    bool written = writer.Open(path, platform::CrlfWriter::Mode::ReplaceOnCommit);
    if (!written) {
        // The busy state is ended before a message appears, on this path and after the commit
        // alike.
        if (window)
            window->SetBusy(false);
        platform::GetUi().Message(platform::Format(openFailure, path.c_str()) + "\n" + writer.FailureText());
        return false;
    }
    writer.Write(FormatWxsGrid(grid.rows, units, elevation, grid.precipitationDecimals));
    written = writer.Commit();
    if (window)
        window->SetBusy(false);
    if (!written) {
        // Taken before Abandon, so the reason shown does not depend on what Abandon leaves in the
        // writer.
        const std::string failure = writer.FailureText();
        writer.Abandon();
        platform::GetUi().Message(
            platform::Format("Error writing %s; the file was not changed.", path.c_str()) + "\n" + failure);
        return false;
    }
    modified = false;
    // The file now holds just the grid's records, so a later save over it has nothing more to warn
    // about.
    if (overUnread)
        unreadFile.clear();
    return true;
}

bool WxsEditRules::OnSave() {
    if (filePath.empty())
        return OnSaveAs();
    return WriteGrid(filePath, "Error opening %s as output");
}

bool WxsEditRules::OnSaveAs() {
    platform::FileRequest request;
    request.defaultExt = "wxs";
    request.filter = "Weather Stream files (*.wxs)|*.wxs|All Files (*.*)|*.*||";
    request.initialPath = filePath;
    request.overwritePrompt = true;
    const std::optional<std::string> path = platform::GetUi().SaveFile(request);
    if (!path)
        return false;
    // WriteGrid does not call ExchangeIn itself, so it is done here before the grid is written.
    if (window)
        window->ExchangeIn();
    if (!WriteGrid(*path, "Error opening %s"))
        return false;
    // The path changes only after a successful write, so a failed attempt leaves the editor on its
    // earlier file.
    filePath = *path;
    caption = filePath;
    Changed();
    return true;
}

void WxsEditRules::OnOpen() {
    platform::FileRequest request;
    request.filter = "Weather Stream Files (*.wxs)|*.wxs|All Files (*.*)|*.*||";
    request.overwritePrompt = false;
    const std::optional<std::string> path = platform::GetUi().OpenFile(request);
    if (!path)
        return;
    // The file is read into a separate stream, so one that fails validation leaves the present
    // stream, grid and path as they were.
    auto opened = std::make_unique<WxStream>();
    opened->Read(*path);
    OleDateTime first, last;
    std::string message;
    if (!opened->GetPeriod(first, last, message)) {
        platform::GetUi().Message(message);
        return;
    }
    stream = std::move(opened);
    filePath = *path;
    // A stream with read problems fails validation above, so a file that gets here has no unread
    // lines to warn about.
    unreadFile.clear();
    // Invalid dates make FillGrid take the new file's first and last times instead of keeping the
    // previous file's choice.
    conditioningStart = OleDateTime::MakeInvalid();
    conditioningEnd = OleDateTime::MakeInvalid();
    burnPeriods.clear();
    grid.precipitationDecimals = PrecipitationDecimals(stream->records, WxPrecipitationDecimals);
    FillGrid();
    elevation = stream->elevation;
    units = stream->IsMetric() ? WxUnitsMetric : WxUnitsEnglish;
    grid.SetUnitHeadings(units);
    caption = "Edit WXS File: " + filePath;
    // Cleared after FillGrid, which sets it.
    modified = false;
    UpdateRecordMenu();
    if (window)
        window->GridChanged();
    Changed();
}

// Reports the result without storing it; the valid member is set by OnOK.
void WxsEditRules::OnCheckValid() {
    std::string message;
    if (ValidateGrid(message))
        platform::GetUi().Message("Appears to be a valid WXS file!");
    else
        platform::GetUi().Message(message);
    UpdateRecordMenu();
    Changed();
}

void WxsEditRules::OnHelp() {
    if (showHelp)
        showHelp(WxsEditorHelpTopic);
}

void WxsEditRules::OnGraph() {
    // The graph is asked for after the edits have reached the stream, and the record check below
    // looks at the stream, not the grid.
    UpdateStreamFromGrid();
    if (!HasRecords(stream.get(), "Nothing to graph..."))
        return;
    if (showGraph)
        showGraph();
}

void WxsEditRules::OnBulkEdit() {
    UpdateStreamFromGrid();
    if (!HasRecords(stream.get(), "Nothing to edit..."))
        return;
    // FillGrid is not called here, so a callback that changes the stream has to bring the grid
    // rows up to date itself.
    if (showBulkEdit)
        showBulkEdit(window ? window->SelectedRows() : std::vector<int>{});
    if (window)
        window->GridChanged();
    UpdateRecordMenu();
    Changed();
}

// Adding blanks is possible at any time, even in an empty grid. The copy commands need a current
// row to be enabled, although OnCommand copies the last record or the last 24 hours, not that row.
void WxsEditRules::UpdateRecordMenu() {
    const int current = window ? window->CurrentRow() : -1;
    const bool hasCurrent = current >= 0 && current < static_cast<int>(grid.rows.size());
    recordMenu.dayBlank = true;
    recordMenu.appendBlank = true;
    recordMenu.insert = true;
    recordMenu.dayCopy = hasCurrent;
    recordMenu.appendCopy = hasCurrent;
    recordMenu.remove = hasCurrent;
}

// Adds count blank records an hour apart, starting at first itself. The parameter must not refer
// to a time inside the stream's records, since push_back may move them; callers pass temporaries
// or their own dates.
void WxsEditRules::AppendBlank(const OleDateTime& first, int count, bool firstTakesStatus) {
    for (int i = 0; i < count; ++i) {
        WxRecord record;
        // Worked out from the first time on each pass instead of from the previous record, so
        // rounding does not build up over a day.
        record.time = first + OleDateTimeSpan(i / 24.0);
        // With firstTakesStatus an invalid date given by the user stays invalid in the first
        // record; the remaining ones are marked valid.
        if (!(i == 0 && firstTakesStatus))
            record.time.SetStatus(OleDateTime::Valid);
        else
            record.time.SetStatus(first.GetStatus());
        stream->records.push_back(record);
    }
}

// Used when there is no last record to continue from. False means that nothing was added, because
// no dialog is connected or the user cancelled.
bool WxsEditRules::AskAndAppend(bool appendDay) {
    if (!askRecordDates)
        return false;
    const std::optional<RecordDates> dates = askRecordDates(appendDay);
    if (!dates)
        return false;
    AppendBlank(dates->start, dates->count, true);
    return true;
}

// Repeats the last 24 hours, not the last calendar day: if the stream ends at 14:00, the copies
// run from 15:00 that day to 14:00 the next. The records must not be empty, which OnCommand
// checks.
void WxsEditRules::CopyLastDay() {
    std::vector<WxRecord>& records = stream->records;
    const OleDateTime last = records.back().time;
    if (!last.IsValid())
        return;
    const OleDateTime cutoff = last - OneDay;
    size_t first = records.size();
    while (first > 0) {
        const OleDateTime& t = records[first - 1].time;
        // A record exactly one day before the last is left out, as its copy would repeat the last
        // record's time. An invalid time also ends the walk back.
        if (!t.IsValid() || !(t > cutoff) || t == cutoff)
            break;
        --first;
    }
    // The end is fixed before the loop because the loop itself lengthens the vector.
    const size_t end = records.size();
    for (size_t i = first; i < end; ++i) {
        WxRecord copy = records[i];
        copy.time = copy.time + OneDay;
        records.push_back(copy);
    }
}

// Puts one blank an hour before the current row. Without a usable current row it appends instead:
// 24 blanks after the last record, or a day the user is asked for when the stream is empty.
void WxsEditRules::InsertRecord() {
    const int current = window ? window->CurrentRow() : -1;
    std::vector<WxRecord>& records = stream->records;
    if (current < 0 || current >= static_cast<int>(records.size())) {
        if (records.empty())
            AskAndAppend(true);
        else
            AppendBlank(records.back().time + OneHourSpan, 24, false);
        return;
    }
    const OleDateTime t = records[static_cast<size_t>(current)].time;
    // There is room only if the previous record is more than an hour earlier. The message names
    // that record by its 1-based number, which equals the 0-based index of the current row.
    if (current > 0 && WithinOneHour(records[static_cast<size_t>(current) - 1].time, t)) {
        platform::GetUi().Message(platform::Format("Record %d is already within an hour of %s", current,
                                                   t.Format("%m/%d/%y %H:%M").c_str()));
        return;
    }
    WxRecord blank;
    // With records at 08:00 and 12:00 and the second one current, the blank gets 11:00, so a
    // longer gap takes several inserts.
    blank.time = t - OneHourSpan;
    size_t at = records.size();
    for (size_t i = 0; i < records.size(); ++i) {
        // The blank goes before the first record that is not earlier than the current one, which
        // keeps an ascending stream ascending.
        if (records[i].time > t || records[i].time == t) {
            at = i;
            break;
        }
    }
    records.insert(records.begin() + static_cast<long>(at), blank);
}

// Removes the current row together with the selected ones. Window rows are used as record indices,
// so it depends on the grid and the stream having the same order.
void WxsEditRules::DeleteRecords() {
    const int current = window ? window->CurrentRow() : -1;
    std::vector<WxRecord> kept;
    for (size_t i = 0; i < stream->records.size(); ++i) {
        const int row = static_cast<int>(i);
        if (row == current || (window && window->IsRowSelected(row)))
            continue;
        kept.push_back(stream->records[i]);
    }
    stream->records = std::move(kept);
    // With no usable first time both dates are invalidated, and FillGrid sets them again if
    // records remain.
    if (stream->records.empty() || !stream->records.front().time.IsValid()) {
        conditioningStart = OleDateTime::MakeInvalid();
        conditioningEnd = OleDateTime::MakeInvalid();
    } else if (conditioningStart.IsValid()) {
        const OleDateTime& first = stream->records.front().time;
        const OleDateTime& last = stream->records.back().time;
        // The dates are pulled back inside the remaining records: a start of 06:00 becomes 08:00
        // when the rows before 08:00 are deleted.
        if (conditioningStart < first)
            conditioningStart = first;
        if (conditioningEnd.IsValid() && last.IsValid() && conditioningEnd > last)
            conditioningEnd = last;
    }
    // The selection refers to row positions that no longer match once records are gone.
    if (window)
        window->ClearSelection();
}

void WxsEditRules::OnCommand(int command) {
    // Must come first: FillGrid at the end rebuilds the rows from the stream, and edits not copied
    // by then would be lost.
    UpdateStreamFromGrid();
    std::vector<WxRecord>& records = stream->records;
    // Blank records after the last one (an hour's or a day's), or the first ones the user asks for.
    auto appendBlank = [&](bool day) {
        if (records.empty())
            return AskAndAppend(day);
        AppendBlank(records.back().time + OneHourSpan, day ? 24 : 1, false);
        return true;
    };
    switch (command) {
    case ID_APPEND_RECORD_BLANK:
    case ID_APPEND_DAY_BLANK:
        // A cancelled dialog returns before FillGrid, so the grid is not rebuilt or marked as
        // modified for nothing.
        if (!appendBlank(command == ID_APPEND_DAY_BLANK))
            return;
        break;
    case ID_APPEND_RECORD_COPY:
        if (records.empty())
            return;
        {
            // Copied by value, because push_back may move the records while a reference to the
            // last one is in use.
            WxRecord copy = records.back();
            copy.time = copy.time + OneHourSpan;
            copy.time.SetStatus(OleDateTime::Valid);
            records.push_back(copy);
        }
        break;
    case ID_APPEND_DAY_COPY:
        if (records.empty())
            return;
        CopyLastDay();
        break;
    case ID_INSERT_RECORD:
        InsertRecord();
        break;
    case ID_DELETE_RECORD:
        if (records.empty()) {
            conditioningStart = OleDateTime::MakeInvalid();
            conditioningEnd = OleDateTime::MakeInvalid();
        } else {
            DeleteRecords();
        }
        break;
    default:
        return;
    }
    FillGrid();
    UpdateRecordMenu();
    Changed();
}

// Only the label changes: the values in the rows and records are not converted. An index other
// than the metric one means English.
void WxsEditRules::OnUnitsChanged(int index) {
    modified = true;
    units = index == WxUnitsMetric ? WxUnitsMetric : WxUnitsEnglish;
    grid.SetUnitHeadings(units);
    if (stream)
        stream->units = units;
    if (window)
        window->GridChanged();
    Changed();
}

void WxsEditRules::RecolorRows() {
    if (burnMode)
        grid.ColorRows(conditioningStart, std::nullopt);
    else
        grid.ColorRows(conditioningStart, conditioningEnd);
    if (window)
        window->GridChanged();
}

void WxsEditRules::OnStartPickersChanged(const OleDateTime& value) {
    conditioningStart = value;
    pickerStart = value;
    RecolorRows();
}

void WxsEditRules::OnEndPickersChanged(const OleDateTime& value) {
    conditioningEnd = value;
    pickerEnd = value;
    // In burn mode the rows are coloured without an end, so a new end date changes nothing on the
    // grid.
    if (!burnMode)
        RecolorRows();
}

void WxsEditRules::OnBurnToggled(int row, bool checked, const std::vector<int>& selectedRows) {
    // The stored burnPeriods are not updated here; GetBurnPeriods collects the ticks from the rows
    // when they are needed.
    grid.SetBurnBoxes(row, checked, selectedRows, conditioningStart);
    modified = true;
    if (window)
        window->GridChanged();
}

bool WxsEditRules::OnOK() {
    std::string message;
    // This also runs ExchangeIn, which OnSave does not do for a file that already has a path, so
    // it has to precede the save. The result stays in valid even if the user chooses to save
    // anyway.
    valid = ValidateGrid(message);
    if (!valid &&
        platform::GetUi().Message(platform::Format("%s\n Save and Close anyway?", message.c_str()),
                                  "Quenlor6", platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
        return false;
    // Closing with OK tells the caller a file was written: a cancelled save-file dialog or a
    // failed write keeps the editor open instead.
    if (!OnSave())
        return false;
    // Reached only after a successful save, so a refused or failed one leaves the dates alone. In
    // burn mode the end date is not taken from its picker.
    conditioningStart = pickerStart;
    if (!burnMode)
        conditioningEnd = pickerEnd;
    if (window)
        window->SaveLayout();
    return true;
}

WxsCloseResult WxsEditRules::OnCancel() {
    if (window)
        window->SaveLayout();
    if (!modified)
        return WxsCloseResult::Cancel;
    switch (platform::GetUi().Message("Data has changed. Would you like to save your changes?", "Quenlor6",
                                      platform::MsgButtons::YesNoCancel)) {
    case platform::MsgResult::Yes:
        // Saving from here goes through the same validation and questions as OK, and a refusal or
        // failure there keeps the editor open with its data.
        return OnOK() ? WxsCloseResult::Ok : WxsCloseResult::Stay;
    case platform::MsgResult::No:
        return WxsCloseResult::Cancel;
    default:
        return WxsCloseResult::Stay;
    }
}
