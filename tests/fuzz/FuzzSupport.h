#pragma once
// What every harness shares: the bytes of one input written to a file of a private folder (readers
// take paths), a recording Ui that swallows messages, and a document host that draws into nothing.

#include "Quenlor6/document/DocumentHost.h"
#include "platform/core/Canvas.h"
#include "platform/core/Ui.h"
#include "tests/support/ViewlessHost.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The private folder of this process (made once, removed at exit).
const std::string& Folder();

// Writes the bytes to Folder()/name and returns the path.
std::string WriteFile(const std::string& name, const void* data, size_t size);
std::string WriteFile(const std::string& name, std::string_view text);

// Splits an input into parts at the marker (for harnesses whose reader takes several files).
std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size, std::string_view marker);

// Removes everything in Folder() (between inputs).
void ClearFolder();

// Per input: a fresh recording Ui and an empty folder.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    platform::ScopedRecordingUi ui;
};

// A canvas that only counts what it is asked to draw.
class CountingCanvas : public Canvas {
public:
    int Width() const override { return 400; }
    int Height() const override { return 300; }
    void SetPen(const CanvasPen&) override {}
    void SetBrush(const CanvasBrush&) override {}
    void SetFont(int, bool) override {}
    void SetTextColour(uint32_t) override {}
    void DrawLine(CanvasPoint, CanvasPoint) override { points += 2; }
    void DrawPolyline(const std::vector<CanvasPoint>& p) override { points += p.size(); }
    void DrawPolygon(const std::vector<std::vector<CanvasPoint>>& rings) override {
        for (const auto& ring : rings)
            points += ring.size();
    }
    void DrawRectangle(CanvasPoint, double, double) override { points += 2; }
    void DrawEllipse(CanvasPoint, double, double) override { points += 2; }
    void DrawText(const std::string&, CanvasPoint) override { ++points; }
    void GetTextExtent(const std::string& text, int& w, int& h) const override {
        w = static_cast<int>(text.size()) * 6;
        h = 12;
    }
    void SetClip(int, int, int, int) override {}
    void ResetClip() override {}

    size_t points = 0;
};

class Host : public testhost::ViewlessHost {
public:
    Host() { title = "Untitled"; }
    uint32_t GetWindowColour() const override { return 0xF0F0F0; }
    std::unique_ptr<Canvas> CreateImageCanvas(RgbImage&) override {
        return std::make_unique<CountingCanvas>();
    }
};

} // namespace fuzz

// Each harness defines this one entry, called with the bytes of one input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
