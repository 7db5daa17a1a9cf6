#pragma once
// Writing "<raster>.aux.xml": begin, one band call per band in band order, end. The file appears
// only when EndPamFile succeeds; dropping the handle without EndPamFile leaves no file behind.

#include <memory>
#include <string>

class PamFile;
struct PamFileDeleter {
    void operator()(PamFile* file) const;
};
using PamFileHandle = std::unique_ptr<PamFile, PamFileDeleter>;

PamFileHandle BeginPamFile(const std::string& rasterPath);
// The item line is written only when key and value are both non-empty; false when the file is
// none, a write fails or the key cannot be an XML element name.
bool WritePamBand(PamFile* file, int band, const std::string& description, const std::string& unitType,
                  const std::string& itemKey, const std::string& itemValue);
bool EndPamFile(PamFileHandle file);
