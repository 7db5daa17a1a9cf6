/*
 * Test double for the tree view: DeleteItem appends the handle it is given, keeping call order and
 * repeats, while the other requests, child deletions included, do nothing.
 */
#pragma once
#include "Quenlor6/document/DocumentHost.h"

#include <string>
#include <vector>

// A tree that keeps only the items deleted from it.
class FakeTree : public TreeViewHost {
public:
    void SetItemText(TreeItemHandle, const std::string&) override {}
    void DeleteItem(TreeItemHandle item) override { deleted.push_back(item); }
    void DeleteThemeChildItems(TreeItemHandle, const std::vector<const CTheme*>&) override {}
    void DeleteRunOutputChildItems(TreeItemHandle) override {}
    void DeleteOverlayChildItem(TreeItemHandle, const void*) override {}
    std::vector<TreeItemHandle> deleted;
};
