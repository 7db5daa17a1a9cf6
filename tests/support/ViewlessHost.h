#pragma once
// A document host without windows, for the tests, benchmarks and fuzzers that drive a document
// alone: it keeps the title and the modified flag and has no views.

#include "Quenlor6/document/DocumentHost.h"

#include <string>

namespace testhost {

class ViewlessHost : public DocumentHost {
public:
    void UpdateAllViews(int) override {}
    void SetModifiedFlag(bool flag) override { modified = flag; }
    bool IsModified() const override { return modified; }
    void SetTitle(const std::string& text) override { title = text; }
    std::string GetTitle() const override { return title; }
    MapViewHost* GetMapView() override { return nullptr; }
    TreeViewHost* GetTreeView() override { return nullptr; }

    bool modified = false;
    std::string title;
};

} // namespace testhost
