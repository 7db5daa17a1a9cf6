#include "Skyfetch/WxTimeZone.h"

#include "engines/inputs/Dates.h"
#include "platform/core/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

using platform::OleDateTime;

namespace wxzone {
namespace {

constexpr int64_t SecondsPerDay = 86400;
// A zone file is a few kilobytes; a larger one is no zone file.
constexpr size_t LargestZoneFile = 1 << 20;

bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int64_t year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The year of a moment given in seconds since 1970.
int64_t YearOf(int64_t seconds) {
    const int64_t days = seconds / SecondsPerDay - (seconds % SecondsPerDay < 0 ? 1 : 0);
    int year = 0, month = 0, day = 0;
    quenlor::CivilFromDays(static_cast<long>(days), year, month, day);
    return year;
}

// One rule of a POSIX zone text: "Jn", "n" or "Mm.w.d", with the local time of day it acts at.
struct ZoneRule {
    char kind = 'M';
    int month = 0, week = 0, day = 0;
    int64_t seconds = 7200;
};

// A zone file's footer: the rule for moments after its last transition.
struct PosixZone {
    int64_t standardOffset = 0; // seconds east
    bool daylight = false;
    int64_t daylightOffset = 0;
    ZoneRule start, end;
};

class ZoneText {
public:
    explicit ZoneText(const std::string& zoneText) : text(zoneText) {}
    bool AtEnd() const { return at >= text.size(); }
    bool Take(char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool Name() {
        if (Take('<')) {
            const size_t close = text.find('>', at);
            if (close == std::string::npos)
                return false;
            at = close + 1;
            return true;
        }
        const size_t begin = at;
        while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
            ++at;
        return at - begin >= 3;
    }
    bool Number(int64_t& value, int64_t largest) {
        const size_t begin = at;
        value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - begin < 4)
            value = value * 10 + (text[at++] - '0');
        return at > begin && value <= largest;
    }
    // [+-]hh[:mm[:ss]] in seconds, as written (POSIX offsets count west as positive).
    bool Clock(int64_t& seconds, int64_t largestHours) {
        const bool negative = Take('-');
        if (!negative)
            Take('+');
        int64_t hours = 0, minutes = 0, secs = 0;
        if (!Number(hours, largestHours))
            return false;
        if (Take(':') && (!Number(minutes, 59) || (Take(':') && !Number(secs, 59))))
            return false;
        seconds = (hours * 3600 + minutes * 60 + secs) * (negative ? -1 : 1);
        return true;
    }
    bool Rule(ZoneRule& rule) {
        int64_t a = 0, b = 0, c = 0;
        if (Take('M')) {
            if (!Number(a, 12) || a < 1 || !Take('.') || !Number(b, 5) || b < 1 || !Take('.') ||
                !Number(c, 6))
                return false;
            rule = {'M', static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), 7200};
        } else if (Take('J')) {
            if (!Number(a, 365) || a < 1)
                return false;
            rule = {'J', 0, 0, static_cast<int>(a), 7200};
        } else {
            if (!Number(a, 365))
                return false;
            rule = {'N', 0, 0, static_cast<int>(a), 7200};
        }
        return !Take('/') || Clock(rule.seconds, 167);
    }
    bool Peek(const char* any) const { return at < text.size() && std::strchr(any, text[at]) != nullptr; }

private:
    const std::string& text;
    size_t at = 0;
};

bool ParsePosixZone(const std::string& text, PosixZone& zone) {
    ZoneText in(text);
    int64_t west = 0;
    if (!in.Name() || !in.Clock(west, 24))
        return false;
    zone.standardOffset = -west;
    if (in.AtEnd())
        return true;
    if (!in.Name())
        return false;
    zone.daylight = true;
    zone.daylightOffset = zone.standardOffset + 3600;
    if (in.Peek("+-0123456789")) {
        if (!in.Clock(west, 24))
            return false;
        zone.daylightOffset = -west;
    }
    if (!in.Take(',') || !in.Rule(zone.start) || !in.Take(',') || !in.Rule(zone.end))
        return false;
    return in.AtEnd();
}

// The moment (seconds since 1970, UTC) a rule acts in the year, given the offset in force before.
int64_t RuleMoment(const ZoneRule& rule, int64_t year, int64_t offsetBefore) {
    int64_t days = quenlor::DaysFromCivil(year, 1, 1);
    if (rule.kind == 'J')
        days += rule.day - 1 + (IsLeapYear(year) && rule.day >= 60 ? 1 : 0);
    else if (rule.kind == 'N')
        days += rule.day;
    else {
        const int64_t first = quenlor::DaysFromCivil(year, rule.month, 1);
        // 1 January 1970 was a Thursday (4).
        const int64_t firstWeekday = ((first + 4) % 7 + 7) % 7;
        int64_t day = 1 + (rule.day - firstWeekday + 7) % 7 + (rule.week - 1) * 7;
        while (day > DaysInMonth(year, rule.month))
            day -= 7;
        days = first + day - 1;
    }
    return days * SecondsPerDay + rule.seconds - offsetBefore;
}

int64_t PosixOffset(const PosixZone& zone, int64_t moment) {
    if (!zone.daylight)
        return zone.standardOffset;
    const int64_t year = YearOf(moment + zone.standardOffset);
    const int64_t start = RuleMoment(zone.start, year, zone.standardOffset);
    const int64_t end = RuleMoment(zone.end, year, zone.daylightOffset);
    const bool daylight = start < end ? moment >= start && moment < end : !(moment >= end && moment < start);
    return daylight ? zone.daylightOffset : zone.standardOffset;
}

struct ZoneFile {
    std::vector<int64_t> transitions;
    std::vector<uint8_t> types;
    std::vector<int64_t> offsets;
    std::string footer;
};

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

// One header and its data block (width 4 for version 1, 8 after); false when either is not whole.
bool ReadZoneBlock(const std::string& data, size_t& at, int width, ZoneFile* zone, char& version) {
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
    if (typeCount == 0 || typeCount > 256 || timeCount > 1000000 || charCount > 1000000 || leapCount > 100000)
        return false;
    const uint64_t size = timeCount * (width + 1) + typeCount * 6 + charCount + leapCount * (width + 4) +
                          standardCount + utcCount;
    if (!in.Has(size))
        return false;
    if (zone) {
        for (uint64_t i = 0; i < timeCount; ++i)
            zone->transitions.push_back(width == 8 ? static_cast<int64_t>(in.Read(8))
                                                   : static_cast<int32_t>(in.Read(4)));
        for (uint64_t i = 0; i < timeCount; ++i) {
            zone->types.push_back(static_cast<uint8_t>(in.Read(1)));
            if (zone->types.back() >= typeCount)
                return false;
        }
        for (uint64_t i = 0; i < typeCount; ++i) {
            zone->offsets.push_back(static_cast<int32_t>(in.Read(4)));
            in.Skip(2);
        }
        in.Skip(charCount + leapCount * (width + 4) + standardCount + utcCount);
    } else {
        in.Skip(size);
    }
    at = in.Position();
    return true;
}

bool ReadZoneFile(const std::string& path, ZoneFile& zone) {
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
    char version = 0;
    if (!ReadZoneBlock(data, at, 4, nullptr, version))
        return false;
    if (version == 0) {
        at = 0;
        return ReadZoneBlock(data, at, 4, &zone, version);
    }
    if (!ReadZoneBlock(data, at, 8, &zone, version))
        return false;
    if (at < data.size() && data[at] == '\n') {
        const size_t end = data.find('\n', at + 1);
        if (end != std::string::npos)
            zone.footer = data.substr(at + 1, end - at - 1);
    }
    return true;
}

// A name of the database, never a path out of it.
bool IsZoneName(const std::string& zone) {
    if (zone.empty() || zone.size() > 100 || zone.front() == '/' || zone.find("..") != std::string::npos)
        return false;
    return std::all_of(zone.begin(), zone.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '+' || c == '-';
    });
}

int64_t UnixSeconds(const OleDateTime& utc) {
    return quenlor::DaysFromCivil(utc.GetYear(), utc.GetMonth(), utc.GetDay()) * SecondsPerDay +
           utc.GetHour() * 3600 + utc.GetMinute() * 60 + utc.GetSecond();
}

} // namespace

OleDateTime UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (!gmtime_r(&now, &utc))
        return OleDateTime::MakeInvalid();
    return OleDateTime::FromTm(utc);
}

std::optional<int> ZoneOffsetMinutes(const std::string& zone, const OleDateTime& utc) {
    if (!IsZoneName(zone) || !utc.IsValid())
        return std::nullopt;
    const char* folder = std::getenv("TZDIR");
    ZoneFile file;
    if (!ReadZoneFile(std::string(folder && *folder ? folder : "/usr/share/zoneinfo") + "/" + zone, file))
        return std::nullopt;
    const int64_t moment = UnixSeconds(utc);
    int64_t offset = file.offsets.front();
    PosixZone rule;
    const bool afterLast = file.transitions.empty() || moment >= file.transitions.back();
    if (afterLast && !file.footer.empty() && ParsePosixZone(file.footer, rule)) {
        offset = PosixOffset(rule, moment);
    } else if (!file.transitions.empty() && moment >= file.transitions.front()) {
        const auto next = std::upper_bound(file.transitions.begin(), file.transitions.end(), moment);
        offset = file.offsets[file.types[static_cast<size_t>(next - file.transitions.begin()) - 1]];
    }
    return static_cast<int>(offset / 60);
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
