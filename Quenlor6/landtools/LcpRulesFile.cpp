/*
 * Turns edit rules into XML text and back. Writing builds the whole text in memory first and then
 * hands it to the file in one piece. Reading parses the file, checks each rule, and binds its
 * clauses to themes of the open document, because theme pointers are not stored, only type, title
 * and path. A refused rule adds a message and reading goes on with the next; a file that cannot be
 * opened or parsed gives a message and no rules. The attribute names in the writer and in the
 * reader's tables must stay in step.
 */
#include "Quenlor6/landtools/LcpRulesFile.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/common/XmlAttributeReader.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::string Escape(const std::string& value) {
    return platform::EscapeXml(value);
}

// The leading space lets calls be joined straight after a tag name: Attribute("id", "3") gives
// id="3" with a space before it.
std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + Escape(value) + "\"";
}

std::string LayerName(int32_t layer) {
    return layer >= 0 && layer < LandscapeLayerCount ? LandscapeLayerNames[layer] : "";
}

// Stored paths may come from another platform's separators.
std::string Slashed(std::string path) {
    // Both sides of a comparison go through this, so maps\a.shp and maps/a.shp match; letter case
    // still counts.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Passing null through lets lookups be nested: without a "fuels" element the inner call returns
// null and the loop over its children does not run.
const tinyxml2::XMLElement* FirstChild(const tinyxml2::XMLElement* element, const char* name) {
    return element ? element->FirstChildElement(name) : nullptr;
}

} // namespace

// The text is built with plain line feeds and gets its final line ends in one pass at the end, so
// the pieces in between must not add a carriage return.
std::string FormatLcpRulesFile(const std::vector<LcpRule*>& rules) {
    std::string text =
        "<?xml version='1.0' encoding='utf-8' ?>\n\n<!--\nRules for editing landscapes in Quenlor "
        "6\n-->\n\n<rules>\n";
    for (const LcpRule* rule : rules) {
        if (!rule)
            continue;
        // The operator keeps its old written form; other values are escaped alike.
        std::string op = rule->ExpressionOperator;
        // Only the first character is kept, so "<=" is written as "<", a form the reader accepts
        // while it refuses "<=".
        if (!op.empty() && (op[0] == '<' || op[0] == '>'))
            op = op.substr(0, 1);
        text += "\t\t<rule" + Attribute("id", std::to_string(rule->TargetLayer)) +
                Attribute("name", LayerName(rule->TargetLayer)) +
                Attribute("constant", rule->Constant ? "1" : "0") +
                Attribute("constantValue", rule->ConstantValue) +
                Attribute("expressionTheme", std::to_string(rule->ExpressionLayer)) +
                Attribute("expressionOperator", op) + Attribute("expressionValue", rule->ExpressionValue) +
                ">\n";
        text += "\t\t<fuels>\n\n";
        // An empty filter still writes the surrounding "fuels" element, which reads back as an
        // empty filter.
        for (int32_t fuel : rule->FuelFilter)
            text += "\t\t\t<fuel" + Attribute("id", std::to_string(fuel)) + ">\n\t\t\t</fuel>\n";
        text += "\t\t</fuels>\n\n";
        text += "\t\t<clauses>\n";
        for (const auto& clause : rule->Clauses) {
            text += "\t\t\t<clause" + Attribute("isRaster", clause->Raster ? "1" : "0") +
                    Attribute("rasterMin", clause->Minimum) + Attribute("rasterMax", clause->Maximum) + ">\n";
            // Both data elements are written for every clause whatever its kind; on reading,
            // isRaster decides which of them is bound to a theme.
            text += "\t\t\t\t<rasterData" +
                    Attribute("themeType", std::to_string(clause->RasterRef.LayerType)) +
                    Attribute("title", clause->RasterRef.Title) +
                    Attribute("filePath", clause->RasterRef.FilePath) + ">\n\t\t\t\t</rasterData>\n";
            text += "\t\t\t\t<vectorData" + Attribute("title", clause->VectorRef.Title) +
                    Attribute("filePath", clause->VectorRef.FilePath) + ">\n\t\t\t\t</vectorData>\n";
            text += "\t\t\t</clause>\n";
        }
        text += "\t\t</clauses>\n";
        text += "\t</rule>\n\n";
    }
    text += "</rules>\n";
    // CRLF line ends, as the file has always had them.
    std::string crlf;
    // The extra sixteenth is an estimate for the added carriage returns, 100 bytes for 1600; a
    // text with more lines just makes the string grow.
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// An empty list returns the same empty string as success and leaves the file untouched, so a
// caller that must tell them apart has to check the list first.
std::string WriteLcpRulesFile(const std::vector<LcpRule*>& rules, const std::string& path) {
    if (rules.empty())
        return {};
    platform::CrlfWriter out;
    if (!out.Open(path, platform::CrlfWriter::Mode::ReplaceOnCommit))
        return "Error opening " + path + "\n" + out.FailureText();
    // The text already carries its CRLF ends and is passed on as one block of bytes.
    const std::string text = FormatLcpRulesFile(rules);
    out.WriteBytes(text.data(), text.size());
    // A failed commit is reported with the writer's own reason; the empty string is returned only
    // after it succeeds.
    if (!out.Commit())
        return "Error writing " + path + "\n" + out.FailureText();
    return {};
}

// The returned rules belong to the caller, but their clauses point at themes of the given document
// and are of use only while those themes exist.
LcpRulesFileContents ReadLcpRulesFile(const std::string& path, const CQNL4Doc& document) {
    LcpRulesFileContents contents;
    std::ifstream in;
    std::string reason;
    platform::OpenRegularStream(in, path, std::ios::in | std::ios::binary, &reason);
    // The cast to unsigned char is needed because toupper is undefined for a negative char, which
    // a reason in non-ASCII text can contain.
    if (!in) {
        // The path once, then the reason: the system's own, or that a FIFO or a folder is no file.
        if (!reason.empty())
            reason.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(reason.front())));
        contents.Messages.push_back("Error opening " + path + "\n" + reason);
        return contents;
    }
    std::stringstream buffer;
    // An empty file leaves the text empty; the parser reports that as an error, so it ends in the
    // message below.
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    tinyxml2::XMLDocument xml;
    xml.Parse(text.data(), text.size());
    const tinyxml2::XMLElement* root = xml.RootElement();
    if (xml.Error() || !root) {
        contents.Messages.push_back("Error reading " + path + ": it is not a rules file" +
                                    (xml.Error() ? std::string(" (") + xml.ErrorStr() + ")." : "."));
        return contents;
    }

    int number = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("rule"); element;
         element = element->NextSiblingElement("rule")) {
        // Counted before any check, so a message gives the rule's position in the file, starting
        // at 1, even after earlier refusals.
        ++number;
        auto rule = std::make_unique<LcpRule>();
        std::string name;
        // The table stores whole numbers through a pointer, so the flag passes through an int that
        // starts at the rule's own default; any value but 0 then means true.
        int32_t constant = rule->Constant ? 1 : 0;
        // The entries point into the rule and at locals, which must outlive the read call. The
        // entry with the null name closes the table.
        XmlAttributeSpec ruleTable[] = {
            {"id", XmlInt, &rule->TargetLayer, true},
            {"name", XmlStdString, &name, true},
            {"constant", XmlInt, &constant, true},
            {"constantValue", XmlStdString, &rule->ConstantValue, true},
            {"expressionTheme", XmlInt, &rule->ExpressionLayer, true},
            {"expressionOperator", XmlStdString, &rule->ExpressionOperator, true},
            {"expressionValue", XmlStdString, &rule->ExpressionValue, true},
            {nullptr, 0, nullptr, false},
        };
        ReadXmlElementAttributes(element, ruleTable, path);
        rule->Constant = constant != 0;
        // The layer indexes the name table and the document's landscape layers.
        const auto refuse = [&](const std::string& why) {
            contents.Messages.push_back("Rule " + std::to_string(number) + " of " + path +
                                        " was not loaded: " + why);
        };
        if (rule->TargetLayer < 0 || rule->TargetLayer >= LandscapeLayerCount) {
            refuse("its id " + std::to_string(rule->TargetLayer) + " is not a landscape layer (0 to 9).");
            continue;
        }
        // Only what a save writes back unchanged: the arithmetic operators, none, or the old "<"
        // and ">".
        static const char* const KnownOperators[] = {"", "+", "-", "*", "/", "<", ">"};
        // The comparison is by content, not by address, because one side is a std::string.
        if (std::find(std::begin(KnownOperators), std::end(KnownOperators), rule->ExpressionOperator) ==
            std::end(KnownOperators)) {
            refuse("its operator \"" + rule->ExpressionOperator + "\" is not one of + - * /.");
            continue;
        }
        if (rule->ExpressionLayer < 0 || rule->ExpressionLayer >= LandscapeLayerCount) {
            refuse("its expression layer " + std::to_string(rule->ExpressionLayer) +
                   " is not a landscape layer (0 to 9).");
            continue;
        }

        // A continue inside the fuel loop would only go on to the next fuel, so the flag carries
        // the refusal out to the rule loop. One bad model number refuses the whole rule.
        bool fuelsValid = true;
        for (const tinyxml2::XMLElement* fuel = FirstChild(FirstChild(element, "fuels"), "fuel"); fuel;
             fuel = fuel->NextSiblingElement("fuel")) {
            // Zero lies outside the accepted range, so a number that was not filled in is refused
            // too.
            int32_t model = 0;
            XmlAttributeSpec fuelTable[] = {{"id", XmlInt, &model, true}, {nullptr, 0, nullptr, false}};
            ReadXmlElementAttributes(fuel, fuelTable, path);
            if (model < 1 || model > 256) {
                refuse("its fuel-model filter holds " + std::to_string(model) +
                       ", not a fuel model (1 to 256).");
                fuelsValid = false;
                break;
            }
            rule->FuelFilter.push_back(model);
        }
        if (!fuelsValid)
            continue;

        for (const tinyxml2::XMLElement* item = FirstChild(FirstChild(element, "clauses"), "clause"); item;
             item = item->NextSiblingElement("clause")) {
            auto clause = std::make_unique<LcpRuleClause>();
            int32_t raster = 1;
            XmlAttributeSpec clauseTable[] = {
                {"isRaster", XmlInt, &raster, true},
                {"rasterMin", XmlStdString, &clause->Minimum, true},
                {"rasterMax", XmlStdString, &clause->Maximum, true},
                {nullptr, 0, nullptr, false},
            };
            ReadXmlElementAttributes(item, clauseTable, path);
            clause->Raster = raster != 0;
            // Either data element may be absent; its part of the clause then keeps its defaults.
            if (const tinyxml2::XMLElement* data = item->FirstChildElement("rasterData")) {
                XmlAttributeSpec table[] = {
                    {"themeType", XmlInt, &clause->RasterRef.LayerType, true},
                    {"title", XmlStdString, &clause->RasterRef.Title, true},
                    {"filePath", XmlStdString, &clause->RasterRef.FilePath, true},
                    {nullptr, 0, nullptr, false},
                };
                ReadXmlElementAttributes(data, table, path);
            }
            if (const tinyxml2::XMLElement* data = item->FirstChildElement("vectorData")) {
                XmlAttributeSpec table[] = {
                    {"title", XmlStdString, &clause->VectorRef.Title, true},
                    {"filePath", XmlStdString, &clause->VectorRef.FilePath, true},
                    {nullptr, 0, nullptr, false},
                };
                ReadXmlElementAttributes(data, table, path);
            }
            // Bound to the project's themes; a clause whose theme is not there is dropped.
            if (clause->Raster) {
                const int32_t type = clause->RasterRef.LayerType;
                // Types 0 to 9 are found by type alone and the stored path is not compared, so
                // rules saved with one landscape bind to the layers of the landscape now open.
                if (type >= 0 && type <= 9) {
                    clause->RasterRef.Theme = document.GetThemeByType(type);
                } else {
                    // Several grids can share one of the other types, so the path must match as
                    // well; the first match wins.
                    for (CTheme* theme : document.GridThemes)
                        if (theme && theme->LayerType == type &&
                            Slashed(theme->SourcePath) == Slashed(clause->RasterRef.FilePath)) {
                            clause->RasterRef.Theme = theme;
                            break;
                        }
                }
                // This continue belongs to the clause loop: the rule goes on with its remaining
                // clauses.
                if (!clause->RasterRef.Theme)
                    continue;
            } else {
                // The path alone identifies a vector theme; the stored title is not compared, so a
                // renamed theme is still found.
                for (CVectorTheme* theme : document.VectorThemes)
                    if (theme && Slashed(theme->SourcePath) == Slashed(clause->VectorRef.FilePath)) {
                        clause->VectorRef.Theme = theme;
                        break;
                    }
                if (!clause->VectorRef.Theme)
                    continue;
            }
            rule->Clauses.push_back(std::move(clause));
        }
        // Built after the filter and clauses are complete, so the description can draw on them;
        // the check that follows needs it to be there.
        rule->BuildDescription();
        if (!LayerName(rule->TargetLayer).empty() && !rule->Description.empty())
            contents.Rules.push_back(std::move(rule));
    }
    return contents;
}
