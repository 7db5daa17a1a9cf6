/*
 * Checks how a table of XmlAttributeSpec rows is filled from one parsed XML element. Each row
 * names an attribute, gives a type code, points at the variable to fill and says whether the
 * attribute is required; a row with a null name ends the table. Problems do not stop the read:
 * they become messages, which ScopedRecordingUi collects for comparison, and the target keeps its
 * earlier value. The XML text goes through tinyxml2 first, so a malformed document never reaches
 * the reader.
 */
#include "Quenlor6/common/XmlAttributeReader.h"

#include "platform/core/Ui.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Parses one element and keeps the document alive for text-pointer targets.
struct Element {
    explicit Element(const char* xml) {
        doc.Parse(xml);
        element = doc.RootElement();
    }
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* element = nullptr;
};

} // namespace

TEST(XmlAttributeReader, FillsTargetsByType) {
    platform::ScopedRecordingUi ui;
    Element e(R"(<Rule flag="TRUE" off="yes" count="42" ratio="0.25" scale="1.5e3" name="Grass" raw="abc"
                  copy="xyz" other="7"/>)");
    // The starting values are the opposite of the expected ones, so both results prove a write.
    // "TRUE" counts as true in capitals, while "yes" is stored as false without a message.
    bool flag = false, off = true;
    int32_t count = 0;
    float ratio = 0;
    double scale = 0;
    std::string name, copy;
    const char* raw = nullptr;
    int32_t other = -1;
    // Type codes used here: 2 fills a bool, 5 an int32_t, 8 a float, 9 a double, 305 and 321 a
    // std::string, and 273 a pointer to the attribute's text.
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
    // The read clears the Target in the row itself, so the table is changed by use and should be
    // built afresh for each read.
    EXPECT_EQ(table[8].Target, nullptr); // unknown type: nothing stored
    EXPECT_EQ(other, -1);
}

// The parser refuses a document with a repeated attribute, so the duplicate warning cannot be
// reached through it; the other three kinds of report come in document order, missing ones last.
TEST(XmlAttributeReader, ReportsBadValuesUnknownAndMissing) {
    platform::ScopedRecordingUi ui;
    // Names are matched by case: "ID" is reported as unknown even though "id" has a row.
    Element e(R"(<Layer id="3" size="big" colour="red" ID="x"/>)");
    int32_t id = 0, size = 9, weight = 5;
    XmlAttributeSpec table[] = {{"id", 5, &id, true},
                                {"size", 5, &size, true},
                                {"weight", 5, &weight, true},
                                {nullptr, 0, nullptr, false}};
    // The result is true although a required attribute is missing, so a caller cannot learn of
    // that from the return value.
    EXPECT_TRUE(ReadXmlAttributes(table, e.element, "Layer", "/tmp/rules.xml"));
    // The texts are compared character for character, including the double space before "This
    // attribute". Adjacent literals join into one string, so where they are split does not matter.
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

// Whole numbers read as sscanf's "%d" reads them, but a value beyond 32 bits is refused rather than
// wrapped.
TEST(XmlAttributeReader, WholeNumbersOutside32BitsAreRefused) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Reading stops at the first character that is no decimal digit: "12abc" gives 12, and "0x10"
    // gives 0 because it stops at the x. "2147483648" is one above the largest int32_t and is
    // refused, while "-2147483648" is the smallest and fits.
    const Case cases[] = {{" 42", true, 42},          {"+7", true, 7},   {"-2147483648", true, INT32_MIN},
                          {"12abc", true, 12},        {"0x10", true, 0}, {"2147483648", false, 0},
                          {"-99999999999", false, 0}, {"", false, 0},    {"+-3", false, 0},
                          {"abc", false, 0}};
    for (const Case& c : cases) {
        platform::ScopedRecordingUi ui;
        const std::string xml = std::string("<A n=\"") + c.text + "\"/>";
        Element e(xml.c_str());
        ASSERT_NE(e.element, nullptr) << c.text;
        // No accepted case yields -1, so finding it afterwards shows that the target was left
        // alone. The attribute is required but present, so a refused value gives one message and
        // no second one for being missing.
        int32_t n = -1;
        XmlAttributeSpec table[] = {{"n", XmlInt, &n, true}, {nullptr, 0, nullptr, false}};
        ReadXmlElementAttributes(e.element, table, "f.xml");
        EXPECT_EQ(c.ok ? c.value : -1, n) << c.text;
        EXPECT_EQ(c.ok ? 0u : 1u, ui->Messages().size()) << c.text;
    }
}

// Malformed documents are refused whole: no element to read. An odd but well-formed value (a
// character reference beyond Unicode) reads as text.
TEST(XmlAttributeReader, MalformedDocumentsGiveNoElement) {
    for (const char* xml : {"<A x=\"1\"", "<A x=\"1/>", "<A x='1\"/>", "<A><B></A>", "<", "<!--", "<?xml",
                            "<A x=\"\xff\xfe\"/><", "", "<A x=\"1\" x=\"2\"/>"}) {
        Element e(xml);
        EXPECT_TRUE(e.doc.Error()) << xml;
        EXPECT_EQ(e.element, nullptr) << xml;
    }
    platform::ScopedRecordingUi ui;
    // The references &#x31; and &#x32; stand for the digits 1 and 2 and are decoded before the
    // number is read, giving 12. What x turns into is left open; it just has to be stored.
    Element e(R"(<A x="&#xFFFFFFFF;" n="&#x31;&#x32;"/>)");
    ASSERT_NE(e.element, nullptr);
    std::string x = "unset";
    int32_t n = 0;
    XmlAttributeSpec table[] = {
        {"x", XmlStdString, &x, true}, {"n", XmlInt, &n, true}, {nullptr, 0, nullptr, false}};
    ReadXmlElementAttributes(e.element, table, "f.xml");
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_NE(x, "unset");
    EXPECT_EQ(n, 12);
}

TEST(XmlAttributeReader, EmptyTableReportsEveryAttribute) {
    platform::ScopedRecordingUi ui;
    Element e(R"(<A x="1" y="2"/>)");
    // With nothing but the end row, both attributes are unknown, which gives two messages.
    XmlAttributeSpec table[] = {{nullptr, 0, nullptr, false}};
    EXPECT_TRUE(ReadXmlElementAttributes(e.element, table, "f.xml"));
    EXPECT_EQ(ui->Messages().size(), 2u);
}

TEST(XmlAttributeReader, DoublesIgnoreTheUserLocale) {
    platform::ScopedRecordingUi ui;
    // Copied into a string because the next setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // German writes the decimal point as a comma, so a read that followed the locale would stop at
    // the '.' and give 2. Where the locale is not installed, setlocale returns null and changes
    // nothing, and the test runs in the current one.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    Element e(R"(<A v="2.75"/>)");
    double v = 0;
    XmlAttributeSpec table[] = {{"v", 9, &v, true}, {nullptr, 0, nullptr, false}};
    ReadXmlElementAttributes(e.element, table, "f.xml");
    // The locale belongs to the whole process, so it is put back before anything else runs.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_DOUBLE_EQ(v, 2.75) << (switched ? "de_DE" : "C");
}
