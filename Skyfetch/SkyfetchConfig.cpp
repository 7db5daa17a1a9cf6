/*
 * Reads the weather tool's XML configuration, help address and command-line extent into plain
 * values, and words the messages for missing addresses and a failed station list. ReadSources
 * loads a file and hands its text to ParseSources, whose vector the two Find functions can search
 * by kind; ReadSkyfetchSettings parses its file on its own. Unreadable files give an empty list,
 * default settings or the caller's fallback.
 */
#include "Skyfetch/SkyfetchConfig.h"

#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <tinyxml2.h>

// The base is chosen by hand instead of letting strtol detect it, so a leading zero does not mean
// octal: "010" reads 10, while "0x1F" reads 31. Text after the number is ignored, so "7 days"
// reads 7.
int32_t ReadSourceInteger(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    const char* start = text.c_str() + pos;
    int base = 10;
    if (text.size() - pos >= 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
        base = 16;
    // strtol in base 16 takes the "0x" prefix itself.
    return static_cast<int32_t>(std::strtol(start, nullptr, base));
}

std::vector<WxSource> ParseSources(const std::string& xmlText) {
    std::vector<WxSource> sources;
    tinyxml2::XMLDocument doc;
    if (xmlText.empty() || doc.Parse(xmlText.data(), xmlText.size()) != tinyxml2::XML_SUCCESS)
        return sources;
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    // The root element may have any name; only its first "sources" child counts.
    const tinyxml2::XMLElement* list = root ? root->FirstChildElement("sources") : nullptr;
    if (!list)
        return sources;
    for (const tinyxml2::XMLElement* item = list->FirstChildElement("item"); item;
         item = item->NextSiblingElement("item")) {
        auto text = [item](const char* name) {
            const char* value = item->Attribute(name);
            return value ? std::string(value) : std::string();
        };
        // A missing attribute gives 0, and for sourceid 0 is also WxSourcePointForecast, so an
        // item without that attribute counts as a point forecast.
        auto number = [item](const char* name) {
            const char* value = item->Attribute(name);
            return value ? ReadSourceInteger(value) : 0;
        };
        WxSource source;
        source.name = text("name");
        source.sourceid = number("sourceid");
        source.connecturl = text("connecturl");
        source.submiturl = text("submiturl");
        source.predays = number("predays");
        source.postdays = number("postdays");
        source.useslatlon = number("useslatlon");
        source.usesstationid = number("usesstationid");
        source.token = text("token");
        source.stationsquery = text("stationsquery");
        sources.push_back(std::move(source));
    }
    return sources;
}

std::vector<WxSource> ReadSources(const std::string& path) {
    std::ifstream in;
    platform::OpenRegularStream(in, path);
    if (!in)
        return {};
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return ParseSources(text);
}

// Starts from the struct's defaults and overwrites only what the file gives. A value that is
// present but empty does replace the default, which is how value="" turns the map's tiles off.
SkyfetchSettings ReadSkyfetchSettings(const std::string& path) {
    SkyfetchSettings settings;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        return settings;
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (!root)
        return settings;
    if (const tinyxml2::XMLElement* ca = root->FirstChildElement("caFile"))
        if (const char* value = ca->Attribute("value"))
            settings.caFile = value;
    if (const tinyxml2::XMLElement* tiles = root->FirstChildElement("tileURL")) {
        if (const char* value = tiles->Attribute("value"))
            settings.tileUrl = value;
        // Replaced even when the attribute is absent, so a custom tile address does not keep the
        // default OpenStreetMap credit.
        const char* attribution = tiles->Attribute("attribution");
        settings.tileAttribution = attribution ? attribution : "";
    }
    return settings;
}

std::optional<std::string> CheckSourceAddress(const WxSource& source, const std::string& configPath,
                                              const std::string& userConfigPath) {
    const bool noHost = source.connecturl.empty();
    const bool noPath = source.submiturl.empty();
    if (!noHost && !noPath)
        return std::nullopt;
    const std::string names = noHost && noPath ? "\"connecturl\" and \"submiturl\" are"
                              : noHost         ? "\"connecturl\" is"
                                               : "\"submiturl\" is";
    std::string text = "The source \"" + source.name + "\" has no service address: " + names +
                       " empty in its item of\n" + configPath + "\n\nNothing was sent.";
    // Left out when the settings already came from the user's copy, since the advice to make one
    // would point at the same file.
    if (configPath != userConfigPath)
        text += " Put the services' settings in a copy of that file at\n" + userConfigPath;
    return text;
}

std::string ReadSkyfetchHelpUrl(const std::string& path, const std::string& fallback) {
    platform::LineReader reader;
    if (!reader.Open(path))
        return fallback;
    std::string line;
    if (!reader.ReadLine(line, 510)) {
        // An empty file reads nothing: the default stays.
        return fallback;
    }
    return line;
}

// Runs through the whole list so that a later source of the same kind wins over an earlier one.
// The pointer refers into sources and is valid only while that vector lives and is not changed.
const WxSource* FindLastSource(const std::vector<WxSource>& sources, int32_t sourceid) {
    const WxSource* found = nullptr;
    for (const WxSource& source : sources)
        if (source.sourceid == sourceid)
            found = &source;
    return found;
}

const WxSource* FindFirstSource(const std::vector<WxSource>& sources, int32_t sourceid) {
    for (const WxSource& source : sources)
        if (source.sourceid == sourceid)
            return &source;
    return nullptr;
}

// The arguments come in the order south, west, north, east; neither their ranges nor their order
// is checked.
std::optional<GeoExtent> ParseExtentArguments(const std::vector<std::string>& arguments) {
    if (arguments.size() != 4)
        return std::nullopt;
    // Rounding to float and back drops digits: "45.1" becomes about 45.0999985.
    auto single = [](const std::string& text) {
        return static_cast<double>(static_cast<float>(platform::CAtof(text)));
    };
    return GeoExtent{single(arguments[0]), single(arguments[1]), single(arguments[2]), single(arguments[3])};
}

std::string StationListNotRefreshedMessage(const std::string& why, const std::string& userStationsPath) {
    return "The Synoptic station list could not be refreshed:\n\n" + why +
           "\n\nThe station archive's list is used instead (with your own stations from\n" +
           userStationsPath +
           ");\nthe Synoptic source lists no stations until the list is refreshed at the next start.";
}
