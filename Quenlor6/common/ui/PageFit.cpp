#include "Quenlor6/common/ui/PageFit.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/display.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace {

void ForgetBestSizes(wxWindow* window) {
    // A one-line edit asks for more height the more it was last given (GTK 3 counts part of its
    // allocation in its request), so measured again after each placement it would grow the page
    // at every round: its first measure is what it needs.
    auto* edit = dynamic_cast<wxTextCtrl*>(window);
    if (!edit || edit->IsMultiLine())
        window->InvalidateBestSize();
    for (wxWindow* child : window->GetChildren())
        ForgetBestSizes(child);
    // The toolkit measures a static box by the controls inside it where they stand now, so a box
    // whose controls stretch with the page would ask for the page's width and more, and the window
    // would grow without end: the box's own need is its label (its sizer adds its contents).
    if (auto* box = dynamic_cast<wxStaticBox*>(window)) {
        const wxSize label = box->GetTextExtent(box->GetLabel());
        box->CacheBestSize(wxSize(label.x + 3 * box->GetCharWidth(), label.y));
    }
}

} // namespace

void GrowForPage(wxTopLevelWindow* window, wxBookCtrlBase* book, wxWindow* page) {
    ForgetBestSizes(page);
    wxSize need = book->CalcSizeFromPage(page->GetBestSize());
    need.IncTo(book->GetMinSize());
    book->SetMinSize(need);
    book->InvalidateBestSize();
    wxSize size = window->GetSize();
    size.IncTo(window->GetBestSize());
    const int display = wxDisplay::GetFromWindow(window);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    size.DecTo(area.GetSize());
    if (size != window->GetSize())
        window->SetSize(size);
    window->Layout();
    if (window->IsShown()) {
        wxRect rect = window->GetRect();
        rect.x = std::clamp(rect.x, area.x, std::max(area.x, area.GetRight() + 1 - rect.width));
        rect.y = std::clamp(rect.y, area.y, std::max(area.y, area.GetBottom() + 1 - rect.height));
        if (rect.GetPosition() != window->GetPosition())
            window->Move(rect.GetPosition());
    }
}

void GrowWhenPagePlaced(wxTopLevelWindow* window, wxBookCtrlBase* book, wxWindow* page) {
    page->Bind(wxEVT_SIZE, [window, book, page](wxSizeEvent& event) {
        event.Skip();
        window->CallAfter([window, book, page] {
            if (book->GetCurrentPage() != page)
                return;
            ForgetBestSizes(page);
            const wxSize best = page->GetBestSize(), size = page->GetSize();
            if (best.x > size.x || best.y > size.y)
                GrowForPage(window, book, page);
        });
    });
}

void FitToWorkArea(wxTopLevelWindow* window) {
    const int display = wxDisplay::GetFromWindow(window);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    // A window fitted to its contents may not be made smaller than them: its map gives way.
    wxSize minimum = window->GetMinSize();
    if (minimum.IsFullySpecified() && (minimum.x > area.width || minimum.y > area.height)) {
        minimum.DecTo(area.GetSize());
        window->SetMinSize(minimum);
    }
    wxSize size = window->GetSize();
    size.DecTo(area.GetSize());
    if (size != window->GetSize())
        window->SetSize(size);
    wxRect rect = window->GetRect();
    if (!window->IsShown()) {
        rect.x = area.x + (area.width - rect.width) / 2;
        rect.y = area.y + (area.height - rect.height) / 2;
    }
    rect.x = std::clamp(rect.x, area.x, std::max(area.x, area.GetRight() + 1 - rect.width));
    rect.y = std::clamp(rect.y, area.y, std::max(area.y, area.GetBottom() + 1 - rect.height));
    if (rect.GetPosition() != window->GetPosition())
        window->Move(rect.GetPosition());
}
