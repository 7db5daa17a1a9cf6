// The GDAL auxiliary file ("<raster>.aux.xml") that carries band descriptions and units.

#include "Quenlor6/themes/PamFile.h"

#include "platform/core/TextLines.h"

#include <algorithm>

namespace {

// Line ends would split the element's text.
std::string XmlEscape(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return platform::EscapeXml(text);
}

// Item keys become element names; anything else would break the file.
bool IsXmlName(const std::string& name) {
    // An empty name has no first character to test, so it is refused before name[0] is looked at.
    if (name.empty())
        return false;
    // The ranges are plain ASCII, so the locale plays no part, and a colon is not accepted:
    // "Band_1" passes, "1st" fails on its first character and "a:b" fails in the loop.
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(name[0]))
        return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.')
            return false;
    return true;
}

} // namespace

class PamFile {
public:
    platform::CrlfWriter writer;
};

// Defined here because delete needs the complete PamFile, which the header only declares.
void PamFileDeleter::operator()(PamFile* file) const {
    delete file;
}

PamFileHandle BeginPamFile(const std::string& rasterPath) {
    PamFileHandle file(new PamFile);
    if (!file->writer.Open(rasterPath + ".aux.xml", platform::CrlfWriter::Mode::ReplaceOnCommit))
        return nullptr;
    // No XML declaration: GDAL's PAM reader ignores a file that starts with one.
    file->writer.WriteLine("<PAMDataset>");
    file->writer.WriteLine("<Metadata>");
    file->writer.WriteLine("<MDI key=\"Creator\">Quenlor6 Desktop Application</MDI>");
    file->writer.WriteLine("</Metadata>");
    if (!file->writer.Good()) {
        file->writer.Abandon();
        return nullptr;
    }
    return file;
}

bool WritePamBand(PamFile* file, int band, const std::string& description, const std::string& unitType,
                  const std::string& itemKey, const std::string& itemValue) {
    if (!file || !file->writer.Good())
        return false;
    bool withItem = !itemKey.empty() && !itemValue.empty();
    // Checked before the first line goes out, so a refused key leaves no half-written band
    // element. A bad key with an empty value is not refused, since the item is then left out.
    if (withItem && !IsXmlName(itemKey))
        return false;
    platform::CrlfWriter& w = file->writer;
    w.Printf("  <PAMRasterBand band=\"%d\">\n", band);
    w.WriteLine("    <Description>" + XmlEscape(description) + "</Description>");
    w.WriteLine("    <UnitType>" + XmlEscape(unitType) + "</UnitType>");
    if (withItem)
        w.WriteLine("    <" + itemKey + ">" + XmlEscape(itemValue) + "</" + itemKey + ">");
    w.WriteLine("  </PAMRasterBand>");
    return w.Good();
}

// Takes the handle by value: the caller has to move it in, and the writer is gone after the call
// whether or not the commit worked.
bool EndPamFile(PamFileHandle file) {
    if (!file)
        return false;
    file->writer.WriteLine("</PAMDataset>");
    return file->writer.Commit();
}
