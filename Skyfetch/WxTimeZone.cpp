// Zones from the system's zone database through the date library, which reads the zone files and
// tells a repeated clock hour from a skipped one. A zone file is checked whole before the library
// reads it: the library takes a damaged file's counts and indices as they stand.

#include "Skyfetch/WxTimeZone.h"

#include "base/CivilDays.h"
#include "platform/core/RegularFile.h"

#include <date/tz.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <map>
#include <vector>

using platform::OleDateTime;

namespace wxzone {
namespace {

constexpr int64_t SecondsPerDay = 86400;
// A zone file is a few kilobytes; a larger one is no zone file.
constexpr size_t LargestZoneFile = 1 << 20;
// The folder the library reads its zones from (Debian's build reads the system's own).
constexpr const char* ZoneFolder = "/usr/share/zoneinfo";

class Bytes {
public:
    Bytes(const std::string& bytes, size_t start) : data(bytes), at(start) {}
    bool Has(uint64_t count) const { return at <= data.size() && count <= data.size() - at; }
    uint64_t Read(int width) {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | static_cast<unsigned char>(data[at++]);
        return value;
    }
    void Skip(uint64_t count) { at += count; }
    size_t Position() const { return at; }

private:
    const std::string& data;
    size_t at;
};

// One header and its data block (width 4 for version 1, 8 after), whole, with every type index
// and abbreviation index inside the block.
bool ZoneBlockIsWhole(const std::string& data, size_t& at, int width, char& version) {
    Bytes in(data, at);
    if (!in.Has(44) || data.compare(at, 4, "TZif") != 0)
        return false;
    in.Skip(4);
    version = static_cast<char>(in.Read(1));
    in.Skip(15);
    uint64_t counts[6];
    for (uint64_t& count : counts)
        count = in.Read(4);
    const auto [utcCount, standardCount, leapCount, timeCount, typeCount, charCount] = counts;
    if (typeCount == 0 || typeCount > 256 || timeCount > 1000000 || charCount == 0 || charCount > 1000000 ||
        leapCount > 100000 || (utcCount != 0 && utcCount != typeCount) ||
        (standardCount != 0 && standardCount != typeCount))
        return false;
    const uint64_t size = timeCount * (width + 1) + typeCount * 6 + charCount + leapCount * (width + 4) +
                          standardCount + utcCount;
    if (!in.Has(size))
        return false;
    in.Skip(timeCount * width);
    for (uint64_t i = 0; i < timeCount; ++i)
        if (in.Read(1) >= typeCount)
            return false;
    for (uint64_t i = 0; i < typeCount; ++i) {
        in.Skip(5);
        if (in.Read(1) >= charCount)
            return false;
    }
    in.Skip(charCount + leapCount * (width + 4) + standardCount + utcCount);
    at = in.Position();
    return true;
}

std::atomic<size_t> zoneFilesChecked{0};

bool ZoneFileIsWhole(const std::string& path) {
    ++zoneFilesChecked;
    std::FILE* file = platform::OpenRegularFile(path, "rb");
    if (!file)
        return false;
    std::string data;
    char buffer[4096];
    for (size_t read;
         (read = std::fread(buffer, 1, sizeof buffer, file)) > 0 && data.size() <= LargestZoneFile;)
        data.append(buffer, read);
    std::fclose(file);
    if (data.size() > LargestZoneFile)
        return false;
    size_t at = 0;
    char version = 0, secondVersion = 0;
    if (!ZoneBlockIsWhole(data, at, 4, version))
        return false;
    // The library takes headers that disagree for a broken program, not a broken file, and stops.
    return version == 0 || (ZoneBlockIsWhole(data, at, 8, secondVersion) && secondVersion == version);
}

// A name of the database, never a path out of it.
bool IsZoneName(const std::string& zone) {
    if (zone.empty() || zone.size() > 100 || zone.front() == '/' || zone.find("..") != std::string::npos)
        return false;
    return std::all_of(zone.begin(), zone.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '+' || c == '-';
    });
}

// The zone of the database by that name whose file is whole; null otherwise. The library reads
// a zone's file on first use and reports what it cannot read by an exception.
const date::time_zone* FindZone(const std::string& zone) {
    if (!IsZoneName(zone) || !ZoneFileIsWhole(std::string(ZoneFolder) + "/" + zone))
        return nullptr;
    try {
        const date::time_zone* found = date::locate_zone(zone);
        // The library reads the file on its first question.
        found->get_info(date::sys_seconds{});
        return found;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Minutes east, when a real zone can have the offset.
std::optional<int> RealOffset(std::chrono::seconds offset) {
    const long long minutes = offset.count() / 60;
    if (minutes < WidestWestMinutes - OffsetRoomMinutes || minutes > WidestEastMinutes + OffsetRoomMinutes)
        return std::nullopt;
    return static_cast<int>(minutes);
}

std::chrono::seconds SecondsOf(const OleDateTime& time) {
    return std::chrono::seconds(base::DaysFromCivil(time.GetYear(), time.GetMonth(), time.GetDay()) *
                                    SecondsPerDay +
                                time.GetHour() * 3600 + time.GetMinute() * 60 + time.GetSecond());
}

date::sys_seconds SysOf(const OleDateTime& utc) {
    return date::sys_seconds{SecondsOf(utc)};
}

// The standard time in force at the period info describes: daylight saving is undone by the
// nearest earlier period without it (the zone files mark daylight time, not its amount).
std::optional<int> StandardOf(const date::time_zone& zone, date::sys_info info) {
    // Before the first transition there is nothing to ask (the library stops on such a question).
    const date::sys_seconds earliest = date::sys_days{date::year{1800} / 1 / 1};
    for (int step = 0; step < 8 && info.save != std::chrono::minutes(0); ++step) {
        if (info.begin < earliest)
            return std::nullopt;
        info = zone.get_info(info.begin - std::chrono::seconds(1));
    }
    if (info.save != std::chrono::minutes(0))
        return std::nullopt;
    return RealOffset(info.offset);
}

} // namespace

OleDateTime UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (!gmtime_r(&now, &utc))
        return OleDateTime::MakeInvalid();
    return OleDateTime::FromTm(utc);
}

size_t ZoneFilesChecked() {
    return zoneFilesChecked;
}

std::optional<Zone> Zone::Find(const std::string& name) {
    if (const date::time_zone* found = FindZone(name))
        return Zone(*found);
    return std::nullopt;
}

namespace {

// What the zone answers, or nothing when its data cannot be read.
template <class Answer, class Ask>
std::optional<Answer> AskZone(const date::time_zone& zone, const OleDateTime& time, Ask ask) {
    if (!time.IsValid())
        return std::nullopt;
    try {
        return ask(zone);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<int> Zone::OffsetMinutes(const OleDateTime& utc) const {
    return AskZone<int>(*zone, utc, [&](const date::time_zone& found) {
        return RealOffset(found.get_info(SysOf(utc)).offset);
    });
}

std::optional<int> Zone::StandardOffsetMinutes(const OleDateTime& utc) const {
    return AskZone<int>(*zone, utc, [&](const date::time_zone& found) -> std::optional<int> {
        const date::sys_info info = found.get_info(SysOf(utc));
        if (!RealOffset(info.offset))
            return std::nullopt;
        return StandardOf(found, info);
    });
}

std::optional<ClockReading> Zone::ReadClock(const OleDateTime& local) const {
    return AskZone<ClockReading>(
        *zone, local, [&](const date::time_zone& found) -> std::optional<ClockReading> {
            const date::local_info info = found.get_info(date::local_seconds{SecondsOf(local)});
            const std::optional<int> first = RealOffset(info.first.offset);
            if (!first)
                return std::nullopt;
            ClockReading reading;
            reading.offsetMinutes = reading.laterOffsetMinutes = *first;
            if (info.result == date::local_info::unique)
                return reading;
            const std::optional<int> second = RealOffset(info.second.offset);
            if (!second)
                return std::nullopt;
            reading.kind = info.result == date::local_info::ambiguous ? ClockReading::Kind::Repeated
                                                                      : ClockReading::Kind::Skipped;
            reading.laterOffsetMinutes = *second;
            return reading;
        });
}

ClockChangeHours::ClockChangeHours(const OleDateTime& from, const OleDateTime& to, bool oneClock,
                                   std::optional<int> offsetBefore, std::optional<int> offsetAfter) {
    if (!from.IsValid() || !to.IsValid())
        return;
    // Any zone's clock lies within a day of UTC.
    const date::sys_seconds first = std::min(SysOf(from), SysOf(to)) - date::days(2),
                            last = std::max(SysOf(from), SysOf(to)) + date::days(2);
    std::vector<std::string> names;
    try {
        for (const date::time_zone& zone : date::get_tzdb().zones)
            names.push_back(zone.name());
    } catch (const std::exception&) {
        return;
    }
    for (const std::string& name : names) {
        const date::time_zone* zone = FindZone(name);
        if (!zone)
            continue;
        try {
            date::sys_info info = zone->get_info(first);
            // Each step passes a transition; a zone has a few a year.
            for (int step = 0; step < 100000 && info.end < last; ++step) {
                const date::sys_info next = zone->get_info(info.end);
                const long long before = (info.end + info.offset).time_since_epoch().count();
                const long long after = (info.end + next.offset).time_since_epoch().count();
                if ((offsetBefore && RealOffset(info.offset) != offsetBefore) ||
                    (offsetAfter && RealOffset(next.offset) != offsetAfter)) {
                    info = next;
                    continue;
                }
                if (after > before)
                    skipped.emplace_back(before, after);
                else if (after < before)
                    repeated.emplace_back(after, before);
                info = next;
            }
        } catch (const std::exception&) {
        }
    }
    if (!oneClock)
        return;
    // The clock of one zone: the change most of them make.
    for (auto* spans : {&skipped, &repeated}) {
        std::map<std::pair<long long, long long>, int> zones;
        for (const auto& span : *spans)
            ++zones[span];
        const auto most = std::max_element(zones.begin(), zones.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (most != zones.end())
            *spans = {most->first};
    }
}

namespace {

bool Within(const std::vector<std::pair<long long, long long>>& spans, const OleDateTime& local) {
    if (!local.IsValid())
        return false;
    const long long seconds = SecondsOf(local).count();
    return std::any_of(spans.begin(), spans.end(), [seconds](const auto& span) {
        return span.first <= seconds && seconds < span.second;
    });
}

} // namespace

bool ClockChangeHours::Skips(const OleDateTime& local) const {
    return Within(skipped, local);
}

bool ClockChangeHours::Repeats(const OleDateTime& local) const {
    return Within(repeated, local);
}

int ClockChangeHours::OffsetAt(const OleDateTime& knownUtc, int knownOffset, const OleDateTime& utc) const {
    if (!knownUtc.IsValid() || !utc.IsValid())
        return knownOffset;
    // Each change as the clock's jump: the reading it leaves and the one it goes on from.
    std::vector<std::pair<long long, long long>> jumps;
    for (const auto& [before, after] : skipped)
        jumps.emplace_back(before, after);
    for (const auto& [after, before] : repeated)
        jumps.emplace_back(before, after);
    const long long from = SecondsOf(knownUtc).count(), to = SecondsOf(utc).count();
    long long offset = knownOffset * 60LL;
    if (to >= from) {
        std::sort(jumps.begin(), jumps.end());
        for (const auto& [leaves, goesOn] : jumps)
            if (const long long at = leaves - offset; from < at && at <= to)
                offset += goesOn - leaves;
    } else {
        std::sort(jumps.begin(), jumps.end(),
                  [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [leaves, goesOn] : jumps)
            if (const long long at = goesOn - offset; to < at && at <= from)
                offset -= goesOn - leaves;
    }
    return static_cast<int>(offset / 60);
}

std::optional<int> ZoneOffsetMinutes(const std::string& zone, const OleDateTime& utc) {
    if (!utc.IsValid())
        return std::nullopt;
    const std::optional<Zone> found = Zone::Find(zone);
    return found ? found->OffsetMinutes(utc) : std::nullopt;
}

std::optional<int> StandardOffsetMinutes(const std::string& zone, const OleDateTime& utc) {
    if (!utc.IsValid())
        return std::nullopt;
    const std::optional<Zone> found = Zone::Find(zone);
    return found ? found->StandardOffsetMinutes(utc) : std::nullopt;
}

std::optional<ClockReading> ReadClock(const std::string& zone, const OleDateTime& local) {
    if (!local.IsValid())
        return std::nullopt;
    const std::optional<Zone> found = Zone::Find(zone);
    return found ? found->ReadClock(local) : std::nullopt;
}

std::optional<int> IsoTimeOffsetMinutes(const std::string& text) {
    const size_t t = text.find('T');
    if (t == std::string::npos)
        return std::nullopt;
    const size_t zulu = text.find('Z', t);
    if (zulu != std::string::npos)
        return zulu + 1 == text.size() ? std::optional<int>(0) : std::nullopt;
    const size_t sign = text.find_first_of("+-", t);
    if (sign == std::string::npos)
        return std::nullopt;
    std::string digits;
    for (size_t i = sign + 1; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits += text[i];
        else if (text[i] != ':' || i != sign + 3)
            return std::nullopt;
    }
    if (digits.size() != 2 && digits.size() != 4)
        return std::nullopt;
    const int hours = std::atoi(digits.substr(0, 2).c_str());
    const int minutes = digits.size() == 4 ? std::atoi(digits.substr(2).c_str()) : 0;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return (text[sign] == '-' ? -1 : 1) * (hours * 60 + minutes);
}

} // namespace wxzone
