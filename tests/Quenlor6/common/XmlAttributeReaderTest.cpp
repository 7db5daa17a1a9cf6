#include "Quenlor6/common/XmlAttributeReader.h"

#include "platform/core/Ui.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// Parses one element and keeps the document alive for text-pointer targets.
struct Element {
    explicit Element(const char* xml) {
        doc.Parse(xml);
        element = doc.RootElement();
    }
    TiXmlDocument doc;
    TiXmlElement* element = nullptr;
};

} // namespace

TEST(XmlAttributeReader, FillsTargetsByType) {
    platform::ScopedRecordingUi ui;
    Element e(R"(<Rule flag="TRUE" off="yes" count="42" ratio="0.25" scale="1.5e3" name="Grass" raw="abc"
                  copy="xyz" other="7"/>)");
    bool flag = false, off = true;
    int32_t count = 0;
    float ratio = 0;
    double scale = 0;
    std::string name, copy;
    const char* raw = nullptr;
    int32_t other = -1;
    XmlAttributeSpec table[] = {{"flag", 2, &flag, true},    {"off", 2, &off, false},
                                {"count", 5, &count, true},  {"ratio", 8, &ratio, false},
                                {"scale", 9, &scale, false}, {"name", 305, &name, true},
                                {"raw", 273, &raw, false},   {"copy", 321, &copy, false},
                                {"other", 3, &other, false}, {nullptr, 0, nullptr, false}};
    EXPECT_TRUE(ReadXmlElementAttributes(e.element, table, "rules.xml"));
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(flag);
    EXPECT_FALSE(off);
    EXPECT_EQ(count, 42);
    EXPECT_FLOAT_EQ(ratio, 0.25f);
    EXPECT_DOUBLE_EQ(scale, 1500.0);
    EXPECT_EQ(name, "Grass");
    EXPECT_EQ(copy, "xyz");
    ASSERT_NE(raw, nullptr);
    EXPECT_STREQ(raw, "abc");
    EXPECT_EQ(table[8].Target, nullptr); // unknown type: nothing stored
    EXPECT_EQ(other, -1);
}

// TinyXML refuses a document with a repeated attribute, so the duplicate warning cannot be reached
// through it; the other three kinds of report come in document order, missing ones last.
TEST(XmlAttributeReader, ReportsBadValuesUnknownAndMissing) {
    platform::ScopedRecordingUi ui;
    Element e(R"(<Layer id="3" size="big" colour="red" ID="x"/>)");
    int32_t id = 0, size = 9, weight = 5;
    XmlAttributeSpec table[] = {{"id", 5, &id, true},
                                {"size", 5, &size, true},
                                {"weight", 5, &weight, true},
                                {nullptr, 0, nullptr, false}};
    EXPECT_TRUE(ReadXmlAttributes(table, e.element, "Layer", "/tmp/rules.xml"));
    const std::vector<std::string> expected = {
        "Error reading attribute size value='big' when parsing XML element <Layer> in file /tmp/rules.xml.  "
        "This attribute will be ignored",
        "The attribute 'colour' referenced by element <Layer> in Xml input file /tmp/rules.xml is not "
        "recognized "
        "and will be ignored",
        "The attribute 'ID' referenced by element <Layer> in Xml input file /tmp/rules.xml is not recognized "
        "and "
        "will be ignored",
        "Error: Xml element <Layer> is missing required attribute weight when parsing file /tmp/rules.xml.  "
        "This "
        "attribute will be ignored"};
    EXPECT_EQ(ui->Messages(), expected);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(size, 9);   // unreadable: kept, and not reported missing
    EXPECT_EQ(weight, 5); // missing: kept
}

TEST(XmlAttributeReader, EmptyTableReportsEveryAttribute) {
    platform::ScopedRecordingUi ui;
    Element e(R"(<A x="1" y="2"/>)");
    XmlAttributeSpec table[] = {{nullptr, 0, nullptr, false}};
    EXPECT_TRUE(ReadXmlElementAttributes(e.element, table, "f.xml"));
    EXPECT_EQ(ui->Messages().size(), 2u);
}

TEST(XmlAttributeReader, DoublesIgnoreTheUserLocale) {
    platform::ScopedRecordingUi ui;
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    Element e(R"(<A v="2.75"/>)");
    double v = 0;
    XmlAttributeSpec table[] = {{"v", 9, &v, true}, {nullptr, 0, nullptr, false}};
    ReadXmlElementAttributes(e.element, table, "f.xml");
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_DOUBLE_EQ(v, 2.75) << (switched ? "de_DE" : "C");
}
