/*
 * Reads, appends to and rewrites an XML job history, and supplies the cell text, sort order and
 * Tab movement for a grid of its rows. Both writers go through OpenForWriting, which yields a
 * document with a root or refuses, then change it in memory and replace the file in one step.
 * Reading changes nothing on disk, even when the file does not parse. Cells are compared through
 * their text, except the IncludeFCCS column, which compares as a number. Nothing is cached between
 * calls: each read or write loads the file afresh.
 */
#include "Terrafetch/History.h"

#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <tinyxml2.h>

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Attribute names in the same order as the pointers from LayoutFields; reader and writer pair the
// two by index, so both lists must change together.
const char* const LayoutNames[] = {"sortAscending", "sortCol",   "fontHeight", "left",
                                   "right",         "top",       "bottom",     "col0Width",
                                   "col1Width",     "col2Width", "col3Width",  "col4Width",
                                   "col5Width",     "col6Width", "col7Width",  "col8Width"};

// Returns pointers into the caller's layout, which must outlive them. Seven fixed fields come
// first and the column widths fill slots 7 to 15, so width 0 pairs with "col0Width" and width 8
// with "col8Width". That needs HistoryColumnCount to be 9: fewer would leave null pointers that
// the callers dereference, more would run past the array.
std::array<int*, 16> LayoutFields(HistoryLayout& layout) {
    std::array<int*, 16> fields{&layout.sortAscending, &layout.sortCol, &layout.fontHeight, &layout.left,
                                &layout.right,         &layout.top,     &layout.bottom};
    for (int i = 0; i < HistoryColumnCount; ++i)
        fields[static_cast<size_t>(7 + i)] = &layout.colWidth[static_cast<size_t>(i)];
    return fields;
}

// The fallback stands in only for an absent attribute; one that is present but empty stays empty.
std::string Text(const XMLElement* element, const char* name, const std::string& fallback = {}) {
    const char* text = element->Attribute(name);
    return text ? text : fallback;
}

enum class LoadResult { Loaded, Missing, Unreadable };

// Missing and Unreadable are kept apart because a writer moves an unreadable file aside, while a
// missing one has nothing to keep. A zero-length file counts as Unreadable, since tinyxml2 reports
// an empty document as an error.
LoadResult Load(XMLDocument& document, const std::string& path) {
    if (!platform::FileExists(path))
        return LoadResult::Missing;
    return document.LoadFile(path.c_str()) == tinyxml2::XML_SUCCESS ? LoadResult::Loaded
                                                                    : LoadResult::Unreadable;
}

// A file that cannot be read is moved aside, not overwritten: "<name>.N.bak".
void KeepUnreadable(const std::string& path) {
    // The first free number is taken, so earlier backups are kept: with "x.1.bak" present, the
    // file becomes "x.2.bak".
    for (int n = 1; n < 1000; ++n) {
        const std::string backup = platform::Format("%s.%d.bak", path.c_str(), n);
        if (!platform::PathExists(backup)) {
            platform::RenameFile(path, backup);
            return;
        }
    }
}

// Clears first, because the document may come straight from a failed load.
void NewDocument(XMLDocument& document, bool withLayout) {
    document.Clear();
    document.InsertEndChild(document.NewDeclaration());
    XMLElement* root = document.NewElement("terrafetch");
    document.InsertEndChild(root);
    if (withLayout)
        root->InsertEndChild(document.NewElement("layout"));
    root->InsertEndChild(document.NewElement("jobs"));
}

// Prints to a temporary file beside the target and renames it over the target.
bool SaveAtomically(XMLDocument& document, const std::string& path) {
    return platform::ReplaceFileBy(
        path, [&document](std::FILE* file) { return document.SaveFile(file) == tinyxml2::XML_SUCCESS; });
}

// The document as it would be written reads back: tinyxml2 takes some damaged files (junk after
// the root) that it would then print into a file no reader takes.
bool SurvivesRewrite(const XMLDocument& document) {
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    XMLDocument check;
    return check.Parse(printer.CStr()) == tinyxml2::XML_SUCCESS && check.FirstChildElement();
}

// Opens the file for a writer: the loaded document, or a new one in place of a missing or
// unreadable file. A file that reads but would not survive the rewrite is kept aside too, and its
// layout and jobs go on in the new one. False when the file parses but has no root to write under.
bool OpenForWriting(XMLDocument& document, const std::string& path, bool withLayout) {
    switch (Load(document, path)) {
    case LoadResult::Loaded: {
        const XMLElement* root = document.FirstChildElement();
        // A file with, say, just an XML declaration parses but has no root. It is left as it is
        // and the write is refused.
        if (!root)
            return false;
        if (SurvivesRewrite(document))
            return true;
        // The new tree keeps the old root's name and takes the first layout and the first jobs
        // element. They are cloned into fresh because a tinyxml2 node belongs to the document that
        // made it.
        XMLDocument fresh;
        fresh.InsertEndChild(fresh.NewDeclaration());
        XMLElement* freshRoot = fresh.NewElement(root->Name());
        fresh.InsertEndChild(freshRoot);
        for (const char* name : {"layout", "jobs"})
            if (const XMLElement* element = root->FirstChildElement(name))
                freshRoot->InsertEndChild(element->DeepClone(&fresh));
        if (withLayout && !freshRoot->FirstChildElement("layout"))
            freshRoot->InsertFirstChild(fresh.NewElement("layout"));
        KeepUnreadable(path);
        // DeepCopy replaces the content of document, so root and other pointers into the old tree
        // are dead from here on.
        fresh.DeepCopy(&document);
        return true;
    }
    case LoadResult::Unreadable:
        // With the old file moved away, the case is the same as a missing one.
        KeepUnreadable(path);
        [[fallthrough]];
    case LoadResult::Missing:
        NewDocument(document, withLayout);
        return true;
    }
    return false;
}

void SetLayoutAttributes(XMLElement* element, const HistoryLayout& layout) {
    // LayoutFields hands out writable pointers, so a const layout has to be copied first.
    HistoryLayout copy = layout;
    const auto fields = LayoutFields(copy);
    for (size_t i = 0; i < fields.size(); ++i)
        element->SetAttribute(LayoutNames[i], *fields[i]);
}

} // namespace

// A missing or unreadable file gives a result with loaded unset, and a file without a root gives
// loaded without hasRoot. Any root name is accepted and passed back in rootName for the caller to
// judge.
HistoryFile ReadHistoryFile(const std::string& path) {
    HistoryFile history;
    XMLDocument document;
    if (Load(document, path) != LoadResult::Loaded)
        return history;
    history.loaded = true;
    const XMLElement* root = document.FirstChildElement();
    if (!root)
        return history;
    history.hasRoot = true;
    history.rootName = root->Name();
    if (const XMLElement* layoutElement = root->FirstChildElement("layout")) {
        HistoryLayout layout;
        auto fields = LayoutFields(layout);
        for (size_t i = 0; i < fields.size(); ++i) {
            // An attribute that is absent or not a number reads as 0, not as the default
            // HistoryLayout carries.
            int value = 0;
            *fields[i] =
                layoutElement->QueryIntAttribute(LayoutNames[i], &value) == tinyxml2::XML_SUCCESS ? value : 0;
        }
        history.layout = layout;
    }
    if (const XMLElement* jobs = root->FirstChildElement("jobs")) {
        for (const XMLElement* element = jobs->FirstChildElement("job"); element;
             element = element->NextSiblingElement("job")) {
            HistoryJob job;
            job.jobDate = Text(element, "Jobdate");
            job.north = Text(element, "North");
            job.south = Text(element, "South");
            job.east = Text(element, "East");
            job.west = Text(element, "West");
            job.version = Text(element, "TessavalVersion");
            job.resolution = Text(element, "Resolution", "30");
            job.destination = Text(element, "Destination");
            // Without a readable number the job keeps the includeFccs value it was constructed
            // with.
            int flag = 0;
            if (element->QueryIntAttribute("IncludeFCCS", &flag) == tinyxml2::XML_SUCCESS)
                job.includeFccs = flag;
            history.jobs.push_back(job);
        }
    }
    return history;
}

// Adds one job after the existing ones and leaves any layout alone; a file created here gets no
// layout element.
bool AppendHistory(const std::string& path, const HistoryJob& job) {
    XMLDocument document;
    if (!OpenForWriting(document, path, false))
        return false;
    // Not null: OpenForWriting returns true only with a root in place.
    XMLElement* root = document.FirstChildElement();
    XMLElement* jobs = root->FirstChildElement("jobs");
    if (!jobs)
        jobs = root->InsertEndChild(document.NewElement("jobs"))->ToElement();
    XMLElement* element = document.NewElement("job");
    element->SetAttribute("Jobdate", job.jobDate.c_str());
    element->SetAttribute("TessavalVersion", job.version.c_str());
    element->SetAttribute("Resolution", job.resolution.c_str());
    element->SetAttribute("Destination", job.destination.c_str());
    element->SetAttribute("North", job.north.c_str());
    element->SetAttribute("South", job.south.c_str());
    element->SetAttribute("East", job.east.c_str());
    element->SetAttribute("West", job.west.c_str());
    element->SetAttribute("IncludeFCCS", job.includeFccs);
    jobs->InsertEndChild(element);
    return SaveAtomically(document, path);
}

// The rows replace the whole stored list, so the caller must pass every job it wants kept, in the
// order they should be stored.
bool SaveHistory(const std::string& path, const HistoryLayout& layout, const std::vector<HistoryJob>& rows) {
    XMLDocument document;
    if (!OpenForWriting(document, path, true))
        return false;
    XMLElement* root = document.FirstChildElement();
    XMLElement* layoutElement = root->FirstChildElement("layout");
    if (!layoutElement)
        layoutElement = root->InsertFirstChild(document.NewElement("layout"))->ToElement();
    SetLayoutAttributes(layoutElement, layout);
    XMLElement* jobs = root->FirstChildElement("jobs");
    if (!jobs)
        jobs = root->InsertEndChild(document.NewElement("jobs"))->ToElement();
    // Empties the element instead of replacing it, so jobs keeps its place under the root.
    jobs->DeleteChildren();
    for (const HistoryJob& job : rows) {
        XMLElement* element = document.NewElement("job");
        element->SetAttribute("Jobdate", job.jobDate.c_str());
        element->SetAttribute("North", job.north.c_str());
        element->SetAttribute("South", job.south.c_str());
        element->SetAttribute("East", job.east.c_str());
        element->SetAttribute("West", job.west.c_str());
        element->SetAttribute("TessavalVersion", job.version.c_str());
        element->SetAttribute("IncludeFCCS", job.includeFccs);
        element->SetAttribute("Destination", job.destination.c_str());
        element->SetAttribute("Resolution", job.resolution.c_str());
        jobs->InsertEndChild(element);
    }
    return SaveAtomically(document, path);
}

// Local time without a zone, such as 2024-03-09T07:05:00. Fixed widths with the largest unit first
// make the text sort in time order.
std::string HistoryJobDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// This numbering is also the one sorting uses. A column outside 0 to 8 gives empty text, so all
// rows compare equal there.
std::string HistoryCellText(const HistoryJob& job, int column) {
    switch (column) {
    case 0:
        return job.jobDate;
    case 1:
        return job.north;
    case 2:
        return job.south;
    case 3:
        return job.east;
    case 4:
        return job.west;
    case 5:
        return job.version;
    case 6:
        return job.resolution;
    case 7:
        return std::to_string(job.includeFccs);
    case 8:
        return job.destination;
    default:
        return {};
    }
}

namespace {

// Decodes UTF-8 by the lead byte: C3 A9 gives (3 << 6) | 0x29 = U+00E9. A byte that starts no
// sequence, or whose sequence runs past the end of the text, becomes U+FFFD and moves on by one
// byte, so the loop always advances.
std::u16string ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c >> 5) == 6 && i + 1 < text.size()) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            length = 2;
        } else if ((c >> 4) == 14 && i + 2 < text.size()) {
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if ((c >> 3) == 30 && i + 3 < text.size()) {
            code = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                   ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            length = 4;
        }
        // Code points above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
        // D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

} // namespace

// Orders by UTF-16 code unit, case-sensitively. This differs from byte order: U+1F600 starts with
// D83D and so sorts before U+FF01, though its UTF-8 bytes are higher.
int CompareUtf16(const std::string& a, const std::string& b) {
    const std::u16string ua = ToUtf16(a);
    const std::u16string ub = ToUtf16(b);
    return ua < ub ? -1 : ua > ub ? 1 : 0;
}

// Empty cells rank after filled ones, and two empty cells are equal. Coordinates and resolution
// compare as text, so "100" comes before "30".
int CompareHistoryCells(const HistoryJob& a, const HistoryJob& b, int column) {
    if (column == 7)
        return a.includeFccs < b.includeFccs ? -1 : a.includeFccs > b.includeFccs ? 1 : 0;
    const std::string ta = HistoryCellText(a, column);
    const std::string tb = HistoryCellText(b, column);
    if (ta.empty() || tb.empty())
        return ta.empty() == tb.empty() ? 0 : ta.empty() ? 1 : -1;
    return CompareUtf16(ta, tb);
}

// Descending is the ascending result reversed, so empty cells come first and rows with equal cells
// also swap their order.
void SortHistoryRows(std::vector<HistoryJob>& rows, int column, bool ascending) {
    std::stable_sort(rows.begin(), rows.end(), [column](const HistoryJob& a, const HistoryJob& b) {
        return CompareHistoryCells(a, b, column) < 0;
    });
    if (!ascending)
        std::reverse(rows.begin(), rows.end());
}

// Moves row and column in place, wrapping at row ends and at the grid's corners. With 3 rows and 9
// columns, forward from (2, 8) goes to (0, 0), and backward from (0, 0) to (2, 8). An empty grid
// leaves both unchanged.
void NextTabCell(int rows, int columns, bool backward, int& row, int& column) {
    if (rows <= 0 || columns <= 0)
        return;
    if (!backward) {
        if (++column >= columns) {
            column = 0;
            if (++row >= rows)
                row = 0;
        }
    } else if (--column < 0) {
        column = columns - 1;
        if (--row < 0)
            row = rows - 1;
    }
}
