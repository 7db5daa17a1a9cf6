#include "engines/firescience/FmdFile.h"
#include "engines/firescience/RegularInput.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace firescience {

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream ss(line);
    std::string w;
    while (ss >> w)
        words.push_back(w);
    return words;
}

bool ToNumber(const std::string& s, double& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && p == e && std::isfinite(v);
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Extinction moisture is written in percent; a value below 1 is taken as a fraction already.
double ExtinctionFraction(double v) {
    return v >= 1.0 ? v / 100.0 : v;
}

// The five loads from v[loads] on; the three surface-area-to-volume ratios, depth, extinction
// moisture and the dead and live heat contents from v[rest] on.
void SetModelValues(FuelModel& m, const double* v, size_t loads, size_t rest) {
    m.load1hTonsPerAcre = v[loads];
    m.load10hTonsPerAcre = v[loads + 1];
    m.load100hTonsPerAcre = v[loads + 2];
    m.loadLiveHerbTonsPerAcre = v[loads + 3];
    m.loadLiveWoodyTonsPerAcre = v[loads + 4];
    m.sav1hPerFt = v[rest];
    m.savLiveHerbPerFt = v[rest + 1];
    m.savLiveWoodyPerFt = v[rest + 2];
    m.depthFt = v[rest + 3];
    m.extinctionMoistureFraction = ExtinctionFraction(v[rest + 4]);
    m.heatDeadBtuPerLb = v[rest + 5];
    m.heatLiveBtuPerLb = v[rest + 6];
}

std::string CheckModel(const FuelModel& m, bool sixteenFields) {
    if (sixteenFields && m.number >= 90 && m.number <= 99)
        return {};
    if (m.number < 14 || m.number > kMaxFuelModelNumber)
        return "Fuel Model Number >256 or <14";
    if (!(m.extinctionMoistureFraction > 0.0))
        return "Extinction Moisture = 0";
    if (!(m.load1hTonsPerAcre + m.load10hTonsPerAcre + m.load100hTonsPerAcre > 0.0))
        return "Fuel Model Has No Dead Fuel";
    if (!(m.depthFt > 0.0))
        return "Depth = 0.0";
    if (m.heatLiveBtuPerLb < 6000.0)
        return "Live Heat Content Too Low";
    if (m.heatDeadBtuPerLb < 4000.0)
        return "Dead Heat Content Too Low";
    // The 13-field layout has never checked the herbaceous ratio.
    if (m.sav1hPerFt > 4000.0 || (sixteenFields && m.savLiveHerbPerFt > 4000.0) ||
        m.savLiveWoodyPerFt > 4000.0)
        return "SAV Ratios Out of Range";
    return {};
}

} // namespace

FmdParseResult ParseFmdText(const std::string& text) {
    FmdParseResult result;
    std::vector<std::string> lines;
    {
        std::istringstream ss(text);
        std::string line;
        while (std::getline(ss, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    size_t index = 0;
    bool metric = false;
    // Optional units word on the first line.
    while (index < lines.size() && Words(lines[index]).empty())
        ++index;
    if (index < lines.size()) {
        const std::string first = Lower(Words(lines[index])[0]);
        if (first == "metric" || first == "english") {
            metric = first == "metric";
            ++index;
        }
    }
    int layout = 0; // 16 or 13 fields, chosen from the first data line
    for (; index < lines.size(); ++index) {
        const std::vector<std::string> w = Words(lines[index]);
        if (w.empty())
            continue;
        const std::string where = "line " + std::to_string(index + 1) + ": ";
        if (layout == 0) {
            if (w.size() < 8) {
                result.error = where + "less than 8 fields";
                return result;
            }
            const std::string eighth = Lower(w[7]);
            layout = eighth.find_first_of("ds") != std::string::npos ? 16 : 13;
        }
        FuelModel m;
        double v[16] = {};
        bool ok = true;
        if (layout == 16) {
            // A line that does not scan (a comment) ends the models, as the file check does.
            if (w.size() < 15)
                break;
            for (size_t i = 0; i < 15 && ok; ++i)
                if (i != 1 && i != 7)
                    ok = ToNumber(w[i], v[i]);
            if (!ok)
                break;
            m.code = w[1];
            m.dynamic = Lower(w[7]).find('d') != std::string::npos;
            m.name = w.size() > 15 ? w[15] : std::string();
            SetModelValues(m, v, 2, 8);
        } else {
            if (w.size() < 13)
                break;
            for (size_t i = 0; i < 13 && ok; ++i)
                ok = ToNumber(w[i], v[i]);
            if (!ok)
                break;
            SetModelValues(m, v, 1, 6);
        }
        if (v[0] != std::floor(v[0]) || std::fabs(v[0]) > 1e6) {
            result.error = where + "Fuel Model Number >256 or <14";
            return result;
        }
        m.number = static_cast<int>(v[0]);
        if (m.code.empty())
            m.code = std::to_string(m.number);
        if (metric) {
            FmdValuesFromMetric({&m.load1hTonsPerAcre, &m.load10hTonsPerAcre, &m.load100hTonsPerAcre,
                                 &m.loadLiveHerbTonsPerAcre, &m.loadLiveWoodyTonsPerAcre},
                                {&m.sav1hPerFt, &m.savLiveHerbPerFt, &m.savLiveWoodyPerFt}, m.depthFt,
                                m.heatDeadBtuPerLb, m.heatLiveBtuPerLb);
        }
        if (layout == 16) {
            m.sav1hPerFt = std::trunc(m.sav1hPerFt);
            m.savLiveHerbPerFt = std::trunc(m.savLiveHerbPerFt);
            m.savLiveWoodyPerFt = std::trunc(m.savLiveWoodyPerFt);
        }
        const std::string problem = CheckModel(m, layout == 16);
        if (!problem.empty()) {
            result.error = where + problem;
            return result;
        }
        result.models.push_back(std::move(m));
    }
    if (result.models.empty()) {
        result.error = "no fuel model found";
        return result;
    }
    result.ok = true;
    return result;
}

FmdParseResult ReadFmdFile(const std::string& path) {
    std::ifstream in;
    std::string why;
    OpenRegularInput(in, path, std::ios::in | std::ios::binary, &why);
    if (!in) {
        FmdParseResult r;
        r.error = "Can't open " + FileFailureText(path, why);
        r.unopened = true;
        return r;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ParseFmdText(ss.str());
}

} // namespace firescience
