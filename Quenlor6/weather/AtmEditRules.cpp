/*
 * Keeps an atmosphere file as rows of text and carries out the editor's commands on them. Load
 * fills the rows from records that AtmWinds has read and tested; the row and cell commands then
 * change the texts and set the modified flag. Cells may hold blank or bad text meanwhile, and
 * Check turns them into records again to report the first problem. SaveAs and RequestClose write
 * through WriteFile and FileText and clear the flag only after the write has succeeded.
 */
#include "Quenlor6/weather/AtmEditRules.h"

#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <strings.h>

using platform::OleDateTime;
using platform::OleDateTimeSpan;

namespace {

constexpr double OneHour = 1.0 / 24.0;

void Show(const std::string& text) {
    platform::GetUi().Message(text);
}

bool AskYesNo(const std::string& text) {
    return platform::GetUi().Message(text, "Quenlor6", platform::MsgButtons::YesNo,
                                     platform::MsgIcon::Question) == platform::MsgResult::Yes;
}

// A date and time of the given year that converts to a date-time and back unchanged.
std::optional<OleDateTime> ValidMoment(int year, int month, int day, int hhmm) {
    const int hour = hhmm / 100, minute = hhmm % 100;
    OleDateTime t(year, month, day, hour, minute, 0);
    // Comparing the parts catches dates that roll over as well as rejected ones: 2/30 cannot come
    // back as 2/30, and 1275 asks for minute 75, which no time returns.
    if (!t.IsValid() || t.GetMonth() != month || t.GetDay() != day || t.GetHour() != hour ||
        t.GetMinute() != minute)
        return std::nullopt;
    return t;
}

void FillMoment(AtmRow& row, const OleDateTime& t) {
    row.cells[AtmColumnMonth] = std::to_string(t.GetMonth());
    row.cells[AtmColumnDay] = std::to_string(t.GetDay());
    row.cells[AtmColumnTime] = platform::Format("%04d", t.GetHour() * 100 + t.GetMinute());
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code error;
    if (std::filesystem::equivalent(a.empty() ? "." : a, b.empty() ? "." : b, error))
        return true;
    // The texts decide only when the file system could not compare the two folders, for instance
    // because one does not exist.
    return !error ? false : a == b;
}

} // namespace

std::string AtmEditRules::PeriodText() const {
    if (run.burnPeriods.empty())
        return "No Burn Periods Set!";
    // Gaps between periods are not shown: a start on 5/7 at hour 8 and an end on 5/8 at hour 20
    // read 5/7 : 0800 - 5/8 : 2000.
    const BurnPeriod& first = run.burnPeriods.front();
    const BurnPeriod& last = run.burnPeriods.back();
    return platform::Format("%d/%d : %04d - %d/%d : %04d", first.month, first.day, first.startHour * 100,
                            last.month, last.day, last.endHour * 100);
}

bool AtmEditRules::Load(const std::string& filePath) {
    AtmWinds atm;
    const int code = atm.Read(run, filePath);
    if (code != AtmOk) {
        Show(platform::Format("Error: %s", AtmWinds::GetErrorText(code).c_str()));
        return false;
    }
    units = atm.GetUnits();
    rows.clear();
    // Read has sorted the records by time, so rows may come in another order than the file's
    // lines. The pointers belong to atm, and the rows keep copies of the texts.
    for (const AtmRecord* record : atm.GetRecords()) {
        AtmRow row;
        row.cells[AtmColumnMonth] = std::to_string(record->GetMonth());
        row.cells[AtmColumnDay] = std::to_string(record->GetDay());
        row.cells[AtmColumnTime] = platform::Format("%04d", record->GetTime());
        row.cells[AtmColumnSpeed] = record->GetSpeedGridPath();
        row.cells[AtmColumnDirection] = record->GetDirectionGridPath();
        rows.push_back(row);
    }
    path = filePath;
    folder = platform::GetFolder(platform::NormalizeStoredPath(filePath));
    modified = false;
    return true;
}

// An empty table takes its first date from the first burn period, else from a valid conditioning
// start, else from the fixed 2/11 2200. Later rows follow the last one by an hour: 2/28 2330 gives
// 2/29 0030, and 12/31 2300 gives 1/1 0000, as no year is stored. A last row with a blank or
// impossible date yields a row without a date.
void AtmEditRules::AppendRow() {
    AtmRow row;
    if (rows.empty()) {
        if (!run.burnPeriods.empty()) {
            const BurnPeriod& first = run.burnPeriods.front();
            row.cells[AtmColumnMonth] = std::to_string(first.month);
            row.cells[AtmColumnDay] = std::to_string(first.day);
            row.cells[AtmColumnTime] = platform::Format("%04d", first.startHour * 100);
        } else if (conditioningStart.IsValid()) {
            FillMoment(row, conditioningStart);
        } else {
            row.cells[AtmColumnMonth] = "2";
            row.cells[AtmColumnDay] = "11";
            row.cells[AtmColumnTime] = "2200";
        }
    } else {
        const AtmRow& last = rows.back();
        const bool filled = !last.cells[AtmColumnMonth].empty() && !last.cells[AtmColumnDay].empty() &&
                            !last.cells[AtmColumnTime].empty();
        // A leap year, so 2/28 2300 is followed by 2/29.
        if (filled)
            if (const auto t = ValidMoment(2016, platform::CAtoi(last.cells[AtmColumnMonth]),
                                           platform::CAtoi(last.cells[AtmColumnDay]),
                                           platform::CAtoi(last.cells[AtmColumnTime])))
                FillMoment(row, *t + OleDateTimeSpan(OneHour));
    }
    rows.push_back(row);
    modified = true;
}

// Dates the new row one hour before the current one, so 5/8 0030 gives 5/7 2330. Each blank cell
// is replaced on its own from 2/11 1000: a row with only the month 6 gives 6/11 0900. An
// impossible date inserts an empty row.
void AtmEditRules::InsertRow(int current) {
    if (current < 0 || current >= static_cast<int>(rows.size())) {
        AppendRow();
        return;
    }
    const AtmRow& at = rows[static_cast<size_t>(current)];
    auto value = [&](int column, int fallback) {
        return at.cells[column].empty() ? fallback : platform::CAtoi(at.cells[column]);
    };
    AtmRow row;
    // Not a leap year, so 3/1 0030 is preceded by 2/28.
    if (const auto t =
            ValidMoment(2018, value(AtmColumnMonth, 2), value(AtmColumnDay, 11), value(AtmColumnTime, 1000)))
        FillMoment(row, *t - OleDateTimeSpan(OneHour));
    rows.insert(rows.begin() + current, row);
    modified = true;
}

void AtmEditRules::CopyRow(int current) {
    if (current < 0 || current >= static_cast<int>(rows.size()))
        return;
    const AtmRow source = rows[static_cast<size_t>(current)];
    AtmRow row;
    for (int c = AtmColumnMonth; c <= AtmColumnDirection; ++c) {
        if (source.cells[c].empty())
            continue;
        // Month and day pass through a number, so 07 becomes 7; the time keeps its text, since
        // 0800 would turn into 800.
        row.cells[c] = c <= AtmColumnDay ? std::to_string(platform::CAtoi(source.cells[c])) : source.cells[c];
    }
    rows.push_back(row);
    modified = true;
}

void AtmEditRules::DeleteRow(int current) {
    if (current < 0 || current >= static_cast<int>(rows.size()))
        return;
    rows.erase(rows.begin() + current);
    modified = true;
}

void AtmEditRules::SetCellText(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(rows.size()) || column < 0 || column > AtmColumnDirection)
        return;
    std::string& cell = rows[static_cast<size_t>(row)].cells[column];
    if (cell != text) {
        cell = text;
        modified = true;
    }
}

bool AtmEditRules::SetGridName(int row, int column, const std::string& name) {
    if (row < 0 || row >= static_cast<int>(rows.size()) ||
        (column != AtmColumnSpeed && column != AtmColumnDirection))
        return false;
    std::string& cell = rows[static_cast<size_t>(row)].cells[column];
    if (strcasecmp(cell.c_str(), name.c_str()) == 0)
        return false;
    cell = name;
    modified = true;
    return true;
}

void AtmEditRules::ClearGridName(int row, int column) {
    if (row < 0 || row >= static_cast<int>(rows.size()) ||
        (column != AtmColumnSpeed && column != AtmColumnDirection))
        return;
    rows[static_cast<size_t>(row)].cells[column].clear();
    modified = true;
}

void AtmEditRules::SetUnits(int newUnits) {
    if (newUnits != units) {
        units = newUnits;
        modified = true;
    }
}

// Stops at the first bad row and names it counting from 1. A filled row goes through the same
// LoadGrids tests that Read applies to a file, and the records are dropped with the local
// AtmWinds.
std::string AtmEditRules::Check() const {
    AtmWinds atm;
    atm.SetUnits(units);
    std::string message;
    for (size_t i = 0; i < rows.size() && message.empty(); ++i) {
        const AtmRow& row = rows[i];
        int code = AtmOk;
        // The blank-cell codes must run in column order, since the code is the month's plus the
        // column index: a blank day, column 1, gives AtmMonthBlank + 1.
        for (int c = AtmColumnMonth; c <= AtmColumnDirection && code == AtmOk; ++c)
            if (row.cells[c].empty())
                code = AtmMonthBlank + c;
        if (code == AtmOk) {
            auto record = std::make_unique<AtmRecord>();
            code = record->LoadGrids(run, static_cast<int16_t>(platform::CAtoi(row.cells[AtmColumnMonth])),
                                     static_cast<int16_t>(platform::CAtoi(row.cells[AtmColumnDay])),
                                     static_cast<int16_t>(platform::CAtoi(row.cells[AtmColumnTime])),
                                     row.cells[AtmColumnSpeed], row.cells[AtmColumnDirection], folder);
            if (code == AtmOk)
                atm.AddRecord(std::move(record));
        }
        if (code != AtmOk)
            message = platform::Format("Error, row %d, %s", static_cast<int>(i + 1),
                                       AtmWinds::GetErrorText(code).c_str());
    }
    if (message.empty()) {
        // The records get their minutes and time order only here, and HasWindAtStart looks at the
        // first one alone, so this call must precede it.
        atm.UpdateTimes(run);
        if (atm.HasWindAtStart())
            message = "File appears to be a valid ATM file";
        else
            message = std::string("No active wind grids at Simulation Start.") +
                      (run.burnPeriods.empty() ? "Please set burn periods." : "");
    }
    Show(message);
    return message;
}

// One space follows each of the first three cells, which is how SplitAtmGridPaths finds the names,
// and the quotes let a name contain spaces. A units value other than 1 is written as ENGLISH.
std::string AtmEditRules::FileText() const {
    std::string text = "WINDS\n";
    text += units == 1 ? "METRIC\n" : "ENGLISH\n";
    for (const AtmRow& row : rows)
        text += platform::Format("%s %s %s \"%s\" \"%s\"\n", row.cells[0].c_str(), row.cells[1].c_str(),
                                 row.cells[2].c_str(), row.cells[3].c_str(), row.cells[4].c_str());
    return text;
}

bool AtmEditRules::WriteFile(const std::string& target, std::string* failure) const {
    if (target.empty())
        return false;
    platform::CrlfWriter out;
    bool written = out.Open(target, platform::CrlfWriter::Mode::ReplaceOnCommit);
    if (written) {
        out.Write(FileText());
        written = out.Commit();
    }
    if (!written && failure)
        *failure = out.FailureText();
    return written;
}

// Asks, checks the names, copies the grids, writes the file and only then updates the members. A
// refused copy question or an error returns before path, folder and modified change, so the editor
// still refers to its old file. Within the same folder no copying is needed.
bool AtmEditRules::SaveAs(const std::string& chosenPath) {
    const std::string chosenFolder = platform::GetFolder(chosenPath);
    if (!SameFolder(chosenFolder, folder)) {
        if (!AskYesNo(
                platform::Format("ATM files require all referenced grids be present in the same directory as "
                                 "the ATM file.\nCopy all referenced grids to?:\n%s",
                                 chosenFolder.c_str()))) {
            Show("File not saved");
            return false;
        }
        // A grid used by several rows is listed once, so it is copied and asked about a single
        // time.
        std::vector<std::string> names;
        for (const AtmRow& row : rows)
            for (int c : {AtmColumnSpeed, AtmColumnDirection})
                if (!row.cells[c].empty() &&
                    std::find(names.begin(), names.end(), row.cells[c]) == names.end())
                    names.push_back(row.cells[c]);
        // Only names of files in the editor's folder are copied, so nothing lands outside the
        // chosen folder.
        for (const std::string& name : names)
            if (!platform::IsSafeFileName(name)) {
                Show(platform::Format("%s is not a file name in the folder of the ATM file.\nFile not saved",
                                      name.c_str()));
                return false;
            }
        for (const std::string& name : names) {
            const std::string from = platform::JoinPath(folder, name);
            const std::string to = platform::JoinPath(chosenFolder, name);
            // Answering no keeps the existing file and goes on with the next name; the saved rows
            // then refer to that existing file.
            if (platform::PathExists(to) &&
                !AskYesNo(platform::Format("%s already exists.\nDo you want to replace it?", to.c_str())))
                continue;
            std::error_code error;
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
            if (error) {
                Show(platform::Format("Error copying %s to %s\nFile not saved", from.c_str(), to.c_str()));
                return false;
            }
        }
    }
    if (std::string failure; !WriteFile(chosenPath, &failure)) {
        Show(platform::Format("Error creating %s as output", chosenPath.c_str()) + "\n" + failure);
        return false;
    }
    path = chosenPath;
    folder = chosenFolder;
    modified = false;
    return true;
}

// A refused save also returns true, and the changes are dropped. A failed write returns false with
// the flag still set, so the dialog stays open and the rows are kept. Saving to the same path
// needs no grid copies.
bool AtmEditRules::RequestClose() {
    if (!modified)
        return true;
    if (!AskYesNo("Changes have not been saved. Save before closing?"))
        return true;
    if (std::string failure; !WriteFile(path, &failure)) {
        Show("Error opening " + path + " as output\n" + failure);
        return false;
    }
    modified = false;
    return true;
}
