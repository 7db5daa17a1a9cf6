/*
 * Turns grid column widths, font sizes and window rectangles into one JSON object and back, with
 * one member per grid. Reading goes from file to text to members, and each member is handled
 * separately, so a bad one does not stop those after it. The Loaded flag links both directions: a
 * successful read sets it, and writing skips layouts without it. The member names in
 * ReadLayoutsText and LayoutsToJson must stay the same, or a saved layout is not found again.
 */
#include "Quenlor6/settings/GridLayouts.h"

#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/WriteFailure.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

using nlohmann::json;

namespace {

// Far beyond any layout file; a larger one is not ours.
constexpr std::streamoff MaxLayoutsFileSize = 16 * 1024 * 1024;

// The library's integer conversion (booleans 0/1, floats truncated), refusing values an int
// cannot hold instead of converting them out of range.
int ToInt(const json& value) {
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The limits lie one beyond the int range because the cast drops the fraction:
        // 2147483647.9 still gives 2147483647, while 2147483648.0 is refused. NaN and infinity
        // have to be caught before the cast, which is undefined for them.
        if (!std::isfinite(d) || d <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
            d >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
            throw std::out_of_range("layout value out of range");
        return static_cast<int>(d);
    }
    // Tested before the signed case, since is_number_integer is also true for unsigned values, and
    // one above the long long range would turn negative there and be reported wrongly or slip
    // through.
    if (value.is_number_unsigned()) {
        auto u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            throw std::out_of_range("layout value out of range");
        return static_cast<int>(u);
    }
    if (value.is_number_integer()) {
        auto i = value.get<long long>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            throw std::out_of_range("layout value out of range");
        return static_cast<int>(i);
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    throw std::invalid_argument("layout value is not a number");
}

// A failing key ends this member only; what was assigned before it stays, Loaded does not change.
void ReadWindowLayout(const json& root, const char* name, GridWindowLayout& layout) {
    auto it = root.find(name);
    if (it == root.end() || it->is_null())
        return;
    try {
        const json& member = *it;
        // at() throws when the key is missing or the member is not an object, and ToInt throws on
        // an unusable value; both end in the catch below.
        layout.Left = ToInt(member.at("left"));
        layout.Top = ToInt(member.at("top"));
        layout.Right = ToInt(member.at("right"));
        layout.Bottom = ToInt(member.at("bottom"));
        layout.ColWidths.clear();
        // No array check here: the library iterates a lone number as a single element, so
        // "colWidths": 80 gives one width of 80.
        for (const json& width : member.at("colWidths"))
            layout.ColWidths.push_back(ToInt(width));
        layout.FontSize = ToInt(member.at("fontSize"));
        // Set last, so a layout not loaded before stays unloaded after a partial read and is not
        // written out.
        layout.Loaded = true;
    } catch (const std::exception&) {
    }
}

// A member that cannot be read whole is treated as absent.
void ReadGridLayout(const json& root, const char* name, GridLayout& layout) {
    auto it = root.find(name);
    if (it == root.end() || it->is_null())
        return;
    try {
        const json& member = *it;
        // Widths and font size are converted into locals first, so [80, "x"] throws before the
        // layout has been touched.
        std::vector<int> widths;
        const json& array = member.at("colWidths");
        if (!array.is_array())
            return;
        for (const json& width : array)
            widths.push_back(ToInt(width));
        int fontSize = ToInt(member.at("fontSize"));
        // Adds to the widths already held instead of replacing them: reading [80, 90] into a list
        // of two leaves four. Start from an empty list to get just the file's widths.
        layout.ColWidths.insert(layout.ColWidths.end(), widths.begin(), widths.end());
        layout.FontSize = fontSize;
        layout.Loaded = true;
    } catch (const std::exception&) {
    }
}

void WriteWindowLayout(json& root, const char* name, const GridWindowLayout& layout) {
    if (!layout.Loaded)
        return;
    // Indexing by name turns a null root into an object and creates the member.
    json& member = root[name];
    member["left"] = layout.Left;
    member["top"] = layout.Top;
    member["right"] = layout.Right;
    member["bottom"] = layout.Bottom;
    member["colWidths"] = layout.ColWidths;
    member["fontSize"] = layout.FontSize;
}

void WriteGridLayout(json& root, const char* name, const GridLayout& layout) {
    if (!layout.Loaded)
        return;
    json& member = root[name];
    member["colWidths"] = layout.ColWidths;
    member["fontSize"] = layout.FontSize;
}

} // namespace

void ReadLayoutsText(const std::string& text, GridLayouts& layouts) {
    json root;
    try {
        // Stream extraction parses one value and ignores what follows it.
        std::istringstream stream(text);
        stream >> root;
    } catch (const std::exception&) {
        return; // not JSON: as if there were no file
    }
    // Valid JSON can also be null, a number or an array, none of which has named members to look
    // up.
    if (!root.is_object())
        return;
    ReadWindowLayout(root, "WxCUG_Layout", layouts.WxLayout);
    ReadWindowLayout(root, "QuenlorWxCUG_Layout", layouts.QuenlorWxLayout);
    ReadWindowLayout(root, "LcpRuleCUG_Layout", layouts.LcpRuleLayout);
    ReadGridLayout(root, "AtmCUG_Layout", layouts.AtmLayout);
    ReadGridLayout(root, "BpCUG_Layout", layouts.BpLayout);
    ReadGridLayout(root, "CZELOMConsumptionCUG_Layout", layouts.ZelomConsumptionLayout);
    ReadGridLayout(root, "CZELOMEmissionsCUG_Layout", layouts.ZelomEmissionsLayout);
    ReadGridLayout(root, "CZELOMCarbonCUG_Layout", layouts.ZelomCarbonLayout);
    ReadGridLayout(root, "ConditionCUG_Layout", layouts.ConditionLayout);
    ReadGridLayout(root, "ClauseCUG_Layout", layouts.ClauseLayout);
    ReadGridLayout(root, "ThemeClassesCUG_Layout", layouts.ThemeClassesLayout);
}

void ReadLayoutsFile(const std::string& path, GridLayouts& layouts) {
    std::ifstream file;
    platform::OpenRegularStream(file, path);
    if (!file)
        return;
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    // tellg gives -1 when the position cannot be told, so the negative test must come before the
    // size is used to allocate the text.
    if (size < 0 || size > MaxLayoutsFileSize)
        return;
    file.seekg(0, std::ios::beg);
    std::string text(static_cast<size_t>(size), '\0');
    // A short read drops the whole text, so a truncated copy is never parsed.
    if (size > 0 && !file.read(text.data(), size))
        return;
    ReadLayoutsText(text, layouts);
}

std::string LayoutsToJson(const GridLayouts& layouts) {
    json root; // null until the first member is set
    WriteWindowLayout(root, "WxCUG_Layout", layouts.WxLayout);
    WriteWindowLayout(root, "QuenlorWxCUG_Layout", layouts.QuenlorWxLayout);
    WriteWindowLayout(root, "LcpRuleCUG_Layout", layouts.LcpRuleLayout);
    WriteGridLayout(root, "AtmCUG_Layout", layouts.AtmLayout);
    WriteGridLayout(root, "BpCUG_Layout", layouts.BpLayout);
    WriteGridLayout(root, "CZELOMConsumptionCUG_Layout", layouts.ZelomConsumptionLayout);
    WriteGridLayout(root, "CZELOMEmissionsCUG_Layout", layouts.ZelomEmissionsLayout);
    WriteGridLayout(root, "CZELOMCarbonCUG_Layout", layouts.ZelomCarbonLayout);
    WriteGridLayout(root, "ConditionCUG_Layout", layouts.ConditionLayout);
    WriteGridLayout(root, "ClauseCUG_Layout", layouts.ClauseLayout);
    WriteGridLayout(root, "ThemeClassesCUG_Layout", layouts.ThemeClassesLayout);
    // With no layout loaded the root is still null and the text is "null", which ReadLayoutsText
    // accepts as JSON but then ignores, leaving the layouts unchanged.
    return root.dump();
}

bool WriteLayoutsFile(const std::string& path, const GridLayouts& layouts, std::string* failure) {
    // Cleared so that an error left by some earlier call is not given as the reason for this
    // failure.
    errno = 0;
    if (platform::ReplaceFileWithText(path, LayoutsToJson(layouts) + "\r\n"))
        return true;
    if (failure)
        *failure = platform::NotWrittenText(path, platform::WriteFailureReason(path, errno));
    return false;
}
