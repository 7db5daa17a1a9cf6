// The XML attribute reader over every element of a document (as the rules files use it), with a
// table of every kind of target.

#include "FuzzSupport.h"

#include "Quenlor6/common/XmlAttributeReader.h"

#include <tinyxml2.h>

namespace {

// Every call declares its own targets, reads the element's attributes into them and then recurses
// into the child elements, so no value carries over from one element to the next.
void ReadElement(const tinyxml2::XMLElement* element, int depth) {
    bool flag = false;
    int32_t whole = 0;
    float single = 0;
    double number = 0;
    const char* pointer = nullptr;
    std::string copy, other;
    // A row's kind must match the type of the local whose address it holds, since the compiler
    // does not check the pair. The table is passed without a count, so the null row has to stay
    // last.
    XmlAttributeSpec table[] = {{"Flag", XmlBool, &flag, false},
                                {"Count", XmlInt, &whole, true},
                                {"Value", XmlFloat, &single, false},
                                {"Size", XmlDouble, &number, false},
                                {"Text", XmlTextPointer, &pointer, false},
                                {"Name", XmlCString, &copy, true},
                                {"Note", XmlStdString, &other, false},
                                {"Odd", 77, &other, false},
                                {nullptr, 0, nullptr, false}};
    ReadXmlElementAttributes(element, table, "fuzz.xml");
    // Top-level elements have depth 0, so those down to depth 64 are read and deeper ones skipped,
    // which bounds the stack that nested input can use.
    if (depth < 64)
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement())
            ReadElement(child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Scope scope;
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    for (const tinyxml2::XMLElement* element = document.FirstChildElement(); element;
         element = element->NextSiblingElement())
        ReadElement(element, 0);
    return 0;
}
