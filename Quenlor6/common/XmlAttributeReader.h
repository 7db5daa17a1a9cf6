#pragma once
// Fills a caller's variables from the attributes of a tinyxml2 element, described by a small table,
// and tells the user about unrecognised, duplicate, unreadable and missing attributes.

#include <cstdint>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

// Kinds of target, by the codes the readers use.
enum XmlAttributeType : int32_t {
    XmlBool = 2,          // bool: true when the value starts with 1, T or t
    XmlInt = 5,           // int32_t (4, 6 and 7 alike)
    XmlFloat = 8,         // float
    XmlDouble = 9,        // double
    XmlTextPointer = 273, // const char*: the value inside the document (289 alike)
    XmlCString = 305,     // std::string copy
    XmlStdString = 321,   // std::string copy
};

struct XmlAttributeSpec {
    const char* AttributeName; // null ends the table
    int32_t TypeCode;
    void* Target;
    bool Required;
};

// Always returns true; problems are reported and leave their targets as the caller set them.
// An entry of an unknown type code gets its Target set to null.
bool ReadXmlAttributes(XmlAttributeSpec* table, const tinyxml2::XMLElement* element,
                       const std::string& tagName, const std::string& path);
bool ReadXmlElementAttributes(const tinyxml2::XMLElement* element, XmlAttributeSpec* table,
                              const std::string& path);
