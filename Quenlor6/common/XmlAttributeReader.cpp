/*
 * Copies the attributes of an XML element into variables that a caller's table points to. Each
 * attribute is looked up by name, converted by the entry's type code and stored; after that pass,
 * required entries that were not seen are reported. Problems go to the user as messages and do not
 * stop the reading, so a caller sets its defaults beforehand and cannot learn of a failure from
 * the return value.
 */
#include "Quenlor6/common/XmlAttributeReader.h"

#include "platform/core/Ui.h"

#include <tinyxml2.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

void Show(const std::string& text) {
    platform::GetUi().Message(text);
}

// Reads a double like sscanf("%lf") does (leading blanks, longest number prefix) but in the C
// locale whatever the UI's locale is.
bool ParseDouble(const char* text, double& value) {
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    // from_chars takes no leading '+', so it is stepped over here; without the check "+-5" would
    // read as -5.
    if (*text == '+' && *++text == '-')
        return false; // one sign only
    const char* end = text + std::strlen(text);
    double parsed = 0;
    // Stops at the first character that does not fit, so "12.5abc" gives 12.5. A number out of
    // range fails.
    const auto result = std::from_chars(text, end, parsed);
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

// Reads an int like sscanf("%d") does (leading blanks, a sign, the longest run of digits), but
// refuses a value outside 32 bits rather than wrapping it; "0x10" reads as 0, as it always has.
bool ParseInt(const char* text, int32_t& value) {
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+' && *++text == '-')
        return false; // one sign only
    const char* end = text + std::strlen(text);
    int32_t parsed = 0;
    // "3000000000" does not fit and fails, leaving the caller's value alone.
    const auto result = std::from_chars(text, end, parsed);
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

} // namespace

bool ReadXmlAttributes(XmlAttributeSpec* table, const tinyxml2::XMLElement* element,
                       const std::string& tagName, const std::string& path) {
    size_t count = 0;
    // The table must end with an entry whose name is null. A null table counts as empty, so every
    // attribute is then reported as unrecognized.
    if (table)
        while (table[count].AttributeName)
            ++count;
    std::vector<bool> seen(count, false);

    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string name = attribute->Name();
        const char* valueText = attribute->Value();
        size_t index = 0;
        // Names must match exactly, case included; if two entries share a name, the first one gets
        // the value.
        while (index < count && name != table[index].AttributeName)
            ++index;
        if (index == count) {
            Show("The attribute '" + name + "' referenced by element <" + tagName + "> in Xml input file " +
                 path + " is not recognized and will be ignored");
            continue;
        }
        if (seen[index]) {
            Show("Warning: duplicate XML attribute '" + name + "' found reading tag <" + tagName +
                 "> in file " + path + " - the duplicate will be ignored");
            continue;
        }
        // Marked before the conversion, so an unreadable value is not also reported as missing,
        // and a later duplicate does not replace it.
        seen[index] = true;

        XmlAttributeSpec& spec = table[index];
        bool readOk = true;
        if (!spec.Target)
            continue; // nowhere to store it: counts as seen, nothing else
        // The casts trust the type code: Target must point to a variable of exactly the kind that
        // the code names.
        switch (spec.TypeCode) {
        case 2: {
            // This never fails: an empty value or "yes" simply gives false.
            const char first = valueText[0];
            *static_cast<bool*>(spec.Target) = first == '1' || first == 'T' || first == 't';
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7: {
            int32_t value = 0;
            readOk = ParseInt(valueText, value);
            if (readOk)
                *static_cast<int32_t*>(spec.Target) = value;
            break;
        }
        case 8:
        case 9: {
            double value = 0;
            readOk = ParseDouble(valueText, value);
            if (readOk && spec.TypeCode == 8)
                *static_cast<float*>(spec.Target) = static_cast<float>(value);
            else if (readOk)
                *static_cast<double*>(spec.Target) = value;
            break;
        }
        case 273:
        // The pointer leads into the document's own text, so it must not be used after the
        // document is gone or changed.
        case 289:
            *static_cast<const char**>(spec.Target) = valueText;
            break;
        case 305:
        case 321:
            *static_cast<std::string*>(spec.Target) = valueText;
            break;
        default:
            // This changes the caller's table: on a later pass with it, the entry is skipped by
            // the null test above.
            spec.Target = nullptr;
            break;
        }
        if (!readOk)
            Show("Error reading attribute " + name + " value='" + valueText + "' when parsing XML element <" +
                 tagName + "> in file " + path + ".  This attribute will be ignored");
    }

    // Runs for a null element too, so all its required attributes are reported.
    for (size_t i = 0; i < count; ++i)
        if (!seen[i] && table[i].Required)
            Show("Error: Xml element <" + tagName + "> is missing required attribute " +
                 table[i].AttributeName + " when parsing file " + path + ".  This attribute will be ignored");
    return true;
}

bool ReadXmlElementAttributes(const tinyxml2::XMLElement* element, XmlAttributeSpec* table,
                              const std::string& path) {
    return ReadXmlAttributes(table, element,
                             element && element->Name() ? std::string(element->Name()) : std::string(), path);
}
