#pragma once
// Landscapes the document tests write themselves (our header writer, GDAL GTiff), a scratch
// folder, and a fake document host.

#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/document/DocumentHost.h"
#include "platform/core/Canvas.h"

#include <functional>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string File(const std::string& name) const { return path + "/" + name; }
    const std::string& Path() const { return path; }

private:
    std::string path;
};

// Value of band b (0-based, file order) at a row and column.
using BandFill = std::function<int(int band, int row, int column)>;

struct LcpSpec {
    int bands = 5;
    int rows = 4;
    int columns = 6;
    double cellSize = 30;
    double west = 1000;
    double north = 9000;
    int latitude = 40;
    int16_t unitCodes[10] = {0, 0, 2, 0, 1, 3, 3, 3, 1, 0};
    std::string prjWkt = {}; // written beside the file when not empty
};

// Writes an .lcp with CHeaderData::Write and the interleaved cell block.
void WriteLcp(const std::string& path, const LcpSpec& spec, const BandFill& fill);
// The same, as `name` in the folder; returns its path.
std::string WriteLcpIn(const ScratchFolder& folder, const LcpSpec& spec, const BandFill& fill,
                       const std::string& name = "land.lcp");

// The fills most small landscapes use: fuel models 101 + column % 3 (band 3), 5 elsewhere; the
// same on elevation 1000 + row * 10 + column (band 0); and that under canopy cover 40 (band 4).
int FuelStripes(int band, int row, int column);
int FuelStripesOnRise(int band, int row, int column);
int FuelStripesUnderCover(int band, int row, int column);
// A crown stand: elevation 1500 + 100 x row, fuel model 101 in column 0 and 102 elsewhere, cover 40,
// height 200, base height 50, bulk density 10, 5 in the other bands.
int CrownStand(int band, int row, int column);

// Writes a GeoTIFF landscape of Int32 bands.
void WriteTiffLandscape(const std::string& path, int bands, int rows, int columns, double cellSize,
                        double west, double north, const BandFill& fill, const std::string& wkt = "");

class FakeDocumentHost : public DocumentHost {
public:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    void SetModifiedFlag(bool flag) override { modified = flag; }
    bool IsModified() const override { return modified; }
    void SetTitle(const std::string& t) override {
        title = t;
        ++titleSets;
    }
    std::string GetTitle() const override { return title; }
    MapViewHost* GetMapView() override { return map; }
    TreeViewHost* GetTreeView() override { return tree; }
    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override { --waitDepth; }
    uint32_t GetWindowColour() const override { return windowColour; }
    std::unique_ptr<Canvas> CreateImageCanvas(RgbImage&) override;

    std::vector<int> hints;
    bool modified = false;
    std::string title = "Untitled";
    int titleSets = 0;
    int waitDepth = 0;
    uint32_t windowColour = 0xF0F0F0;
    MapViewHost* map = nullptr;
    TreeViewHost* tree = nullptr;
    int canvasesMade = 0;
};

// Records Rebuild/DestroyWindow calls into shared counters; the 3-D kind deletes itself.
struct WindowLog {
    int rebuilds = 0;
    int destroys = 0;
    int deletes = 0;
};

class FakeWindow : public ModelessWindow {
public:
    FakeWindow(WindowLog& windowLog, ModelessWindow** selfDeleteSlot = nullptr)
        : log(windowLog), slot(selfDeleteSlot) {}
    ~FakeWindow() override { ++log.deletes; }
    void Rebuild() override { ++log.rebuilds; }
    void DestroyWindow() override {
        ++log.destroys;
        if (slot) {
            *slot = nullptr;
            delete this;
        }
    }

private:
    WindowLog& log;
    ModelessWindow** slot;
};

// UTM zone 11N on WGS84, as an ESRI-free WKT.
std::string Utm11Wkt();
