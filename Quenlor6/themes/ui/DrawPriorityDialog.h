#pragma once
// "Set Overlay Theme Draw Priority" (dialog 159): the overlays' names in draw-order list order,
// reordered with the four move buttons. The caller rewrites its list from Order() after OK.

#include "platform/core/ReorderMove.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

class wxListBox;

class CDrawPriorityDialog : public wxDialog {
public:
    CDrawPriorityDialog(wxWindow* parent, const std::vector<std::string>& names);

    std::function<void(int topic)> ShowHelp;

    // The original positions of the lines, top line first.
    const std::vector<int>& Order() const { return order; }
    void Select(int line);
    void OnMove(platform::ReorderMove move);
    wxListBox* List() const { return list; }

private:
    wxString LineText(int entry) const;

    std::vector<std::string> names;
    std::vector<int> order;
    wxListBox* list = nullptr; // 1095
};

// The same order applied to a list: the entries again in the given order, none created or lost.
template <class T> std::vector<T> ReorderedList(const std::vector<T>& list, const std::vector<int>& order) {
    std::vector<T> result;
    result.reserve(list.size());
    for (int index : order)
        if (index >= 0 && static_cast<size_t>(index) < list.size())
            result.push_back(list[static_cast<size_t>(index)]);
    return result.size() == list.size() ? result : list;
}
