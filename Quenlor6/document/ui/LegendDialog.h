#pragma once
// The project's modeless "Legend" window (dialog 139): the visible theme's classes with the units
// box, a name button and style sample per visible vector and contour overlay, a column per visible
// wind-vector theme, and the picture saved from its context menu (212, "Save as..."). Where the
// controls go comes from LegendWindowLayout; the document owns the window and calls Rebuild after
// every change it makes.

#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/LegendWindowLayout.h"
#include "Quenlor6/document/ui/LegendEditors.h"

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/scrolwin.h>
#include <wx/weakref.h>

class CQNL4Doc;
class wxButton;
class wxChoice;

inline constexpr int SaveLegendPictureId = 32894;

class CLegendDialog : public wxDialog {
public:
    CLegendDialog(wxWindow* parent, CQNL4Doc& document);

    void Rebuild();
    const LegendWindowLayout& Layout() const { return layout; }
    wxButton* TitleButton() const { return titleButton; }
    wxChoice* UnitsBox() const { return unitsBox; }
    wxScrolledWindow* Content() const { return content; }
    // Dynamic controls of the current layout (tests).
    const std::vector<wxWindow*>& Controls() const { return controls; }

    // The title button and a double click on the background: the legend creator.
    void OnTitleButton();
    // Overlay (1024 + i) and wind-vector (1124 + i) buttons.
    void OnOverlayButton(int id);
    void OnUnitsChange();
    // Asks for a file and writes the picture; false when nothing was written.
    bool OnSaveAs();
    // The picture's size and rows for the current state.
    LegendPictureLayout PictureLayout() const;
    // The picture written to a path (format by extension); false with a message when it fails.
    bool SavePicture(const std::string& path);

private:
    void DeleteControls();
    void KeepOffMenuBar();
    LegendTextSize Measure(const std::string& text, bool bold) const;

    CQNL4Doc& document;
    wxScrolledWindow* content = nullptr;
    wxButton* titleButton = nullptr; // 1060
    wxChoice* unitsBox = nullptr;    // 1092
    wxFont boldFont;
    std::vector<wxWindow*> controls;
    LegendWindowLayout layout;
};

// What the document keeps; the window lives until the document or the main window goes.
class LegendWindow : public ModelessWindow {
public:
    explicit LegendWindow(CLegendDialog* dialog) : window(dialog) {}
    ~LegendWindow() override;
    void Rebuild() override;
    void DestroyWindow() override;
    CLegendDialog* Dialog() const { return window.get(); }

private:
    wxWeakRef<CLegendDialog> window;
};

// The application's ramps and named legends the editors read; set at start-up.
void SetLegendEditorLists(LegendEditorLists lists);
const LegendEditorLists& GetLegendEditorLists();

// Whether the document's legend window is on screen.
bool IsLegendWindowShown(const CQNL4Doc& document);
// View > Legend: made on first use, then shown or hidden.
void ToggleLegendWindow(CQNL4Doc& document);
// "Create/Modify Legend" over the theme; true on OK.
bool EditThemeLegend(wxWindow* parent, CTheme& theme, CThemeLegendData& legend, CQuenlor2WorkArea* area);
// The wind-vector legend editor for a theme of the document; true on OK.
bool EditWindVectorLegend(wxWindow* parent, CQNL4Doc& document, CWindVectorTheme& theme);
// Installs the legend window and the creator as the document's openers.
void InstallLegendWindows(LegendEditorLists lists);
