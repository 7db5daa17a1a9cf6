/*
 * Shows a document's legend in a window that can be edited and saved as a picture, and supplies
 * the functions that open it. Rebuild is the centre: it asks ComputeLegendLayout for boxes and
 * texts, throws away the old controls and makes new ones from the result. Button clicks open modal
 * editors, and an accepted edit leads to another Rebuild, a view update and the modified flag.
 * SavePicture paints from a separate picture layout rather than from the controls. LegendWindow
 * holds the dialog for the document, and InstallLegendWindows connects the openers to the
 * document's dialog hooks.
 */
#include "Quenlor6/document/ui/LegendDialog.h"

#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/themes/ui/ColorControls.h"
#include "Quenlor6/themes/ui/ContourDialogs.h"
#include "Quenlor6/themes/ui/LineStyleStatic.h"
#include "Quenlor6/themes/ui/VectorStyleDialogs.h"
#include "Quenlor6/themes/ui/WxDcCanvas.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"
#include "platform/wx/MenuAccelerators.h"
#include "platform/wx/MenuButton.h"
#include "platform/wx/MenuIds.h"

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/quantize.h>
#include <wx/settings.h>
#include <wx/stattext.h>

namespace {

wxString W(const std::string& text) {
    return wxString::FromUTF8(text);
}

// Null before the application object exists or when it has no top window; KeepOffMenuBar tests for
// that.
wxWindow* MainWindow() {
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// One shared set of lists, made at first use. The dialogs opened here read it when they open, so a
// later SetLegendEditorLists affects the next dialog.
LegendEditorLists& EditorLists() {
    static LegendEditorLists lists;
    return lists;
}

wxRect ToRect(const LegendBox& box) {
    return wxRect(box.left, box.top, box.Width(), box.Height());
}

// The picture formats of the save dialog: one entry per handler, icons and cursors left out.
std::string PictureFilter() {
    struct Format {
        wxBitmapType type;
        const char* text;
    };
    static const Format formats[] = {
        {wxBITMAP_TYPE_BMP, "BMP (*.bmp)|*.bmp"},
        {wxBITMAP_TYPE_JPEG, "JPEG (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif"},
        {wxBITMAP_TYPE_GIF, "GIF (*.gif)|*.gif"},
        {wxBITMAP_TYPE_TIFF, "TIFF (*.tif;*.tiff)|*.tif;*.tiff"},
        {wxBITMAP_TYPE_PNG, "PNG (*.png)|*.png"}};
    // Builds description|pattern pairs joined by a bar and closed by two. With just the BMP and
    // PNG handlers registered the result is "BMP (*.bmp)|*.bmp|PNG (*.png)|*.png||". With no
    // handler it stays empty, which OnSaveAs takes as a failure.
    std::string filter;
    for (const Format& format : formats)
        if (wxImage::FindHandler(format.type)) {
            if (!filter.empty())
                filter += "|";
            filter += format.text;
        }
    return filter.empty() ? filter : filter + "||";
}

// Kinds whose sample SavePicture paints in a small square with the point colour and shape; other
// kinds get a wide sample.
bool IsPointKind(int kind) {
    return kind == 1 || kind == 8 || kind == 11 || kind == 18 || kind == 21 || kind == 28;
}

} // namespace

// Window ---------------------------------------------------------------------------------

CLegendDialog::CLegendDialog(wxWindow* parent, CQNL4Doc& doc)
    : wxDialog(parent, wxID_ANY, "Legend", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxCLOSE_BOX),
      document(doc) {
    SetSize(ConvertDialogToPixels(wxSize(135, 174)));
    // The controls are children of this scrolled window, not of the dialog, so they move with the
    // scroll bars and their positions are relative to its origin.
    content = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL);
    content->SetScrollRate(8, 8);
    content->ShowScrollbars(wxSHOW_SB_ALWAYS, wxSHOW_SB_ALWAYS);
    const wxPoint titlePos = ConvertDialogToPixels(wxPoint(2, 2));
    titleButton = new wxButton(content, 1060, "", titlePos, ConvertDialogToPixels(wxSize(120, 14)));
    const wxPoint unitsPos = ConvertDialogToPixels(wxPoint(24, 17));
    auto* unitsLabel = new wxStaticText(content, wxID_ANY, "Units:");
    unitsLabel->SetPosition(wxPoint(titlePos.x, unitsPos.y + 4));
    unitsBox = new wxChoice(content, 1092, unitsPos, wxSize(ConvertDialogToPixels(wxSize(80, 0)).x, -1));
    boldFont = GetFont().Bold();

    titleButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTitleButton(); });
    unitsBox->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitsChange(); });
    content->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        OnTitleButton();
        event.Skip();
    });
    content->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
        wxMenu menu;
        menu.Append(WxId(SaveLegendPictureId), "Save as...");
        if (ShowPopupMenu(*content, menu, event.GetPosition()) == WxId(SaveLegendPictureId))
            OnSaveAs();
    });
    // The menus' shortcuts work while the legend has the focus, as they do in the main window.
    ForwardMenuAccelerators(*this);
    // The window is hidden, never destroyed, by its close box: the document owns it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be vetoed goes on to the default handling; otherwise hiding also
        // records in the placement that the legend is not shown.
        if (event.CanVeto()) {
            Hide();
            document.LegendPlacement.ShowCmd = 0;
            event.Veto();
        } else {
            event.Skip();
        }
    });
    // The placement is kept as the window's place and its client size, and applied the same way:
    // the toolkit's outer size counts decorations it only guesses, so reading one kind of rectangle
    // and setting another would grow the window at every reopen.
    const auto keepPlacement = [this](wxEvent& event) {
        const wxPoint place = GetPosition();
        const wxSize client = GetClientSize();
        document.LegendPlacement.Left = place.x;
        document.LegendPlacement.Top = place.y;
        document.LegendPlacement.Right = place.x + client.x;
        document.LegendPlacement.Bottom = place.y + client.y;
        event.Skip();
    };

    // A placement of zero width counts as none stored and leaves the default size and position. A
    // stored height under 60 pixels is raised to 60, so the window cannot come back as a bare
    // strip.
    const DocWindowPlacement& placement = document.LegendPlacement;
    if (placement.Right - placement.Left > 0) {
        Move(placement.Left, placement.Top);
        SetClientSize(placement.Right - placement.Left, std::max(placement.Bottom - placement.Top, 60));
    }
    KeepOffMenuBar();
    // Shown again (by the project coming to the front): the current state, as View > Legend gives it.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        // Put off until the show event has been handled, so the controls are not replaced in the
        // middle of showing the window.
        if (event.IsShown())
            CallAfter([this] { Rebuild(); });
    });
    // Bound after the stored placement has been applied and KeepOffMenuBar has read it: bound
    // earlier, a move or size event from those steps could overwrite the stored values first.
    Bind(wxEVT_MOVE, keepPlacement);
    Bind(wxEVT_SIZE, keepPlacement);
    Rebuild();
}

void CLegendDialog::KeepOffMenuBar() {
    // A window placed on another screen or at the screen's corner would cover the main window's
    // menu and tool bars: it goes to the top right of the main window's client area instead.
    auto* frame = dynamic_cast<wxTopLevelWindow*>(GetParent() ? GetParent() : MainWindow());
    // Without a visible main window there are no bars to cover, so the position stays.
    if (!frame || !frame->IsShown())
        return;
    const wxRect outer = frame->GetScreenRect();
    const wxPoint clientTop = frame->GetClientAreaOrigin() + frame->ClientToScreen(wxPoint(0, 0));
    const wxRect rect = GetScreenRect();
    const bool placed = document.LegendPlacement.Right - document.LegendPlacement.Left > 0;
    // A stored place is respected if the window's top lies at or below the client area's top, or
    // if it does not touch the main window at all. A window with no stored place is always moved.
    if (placed && (rect.y >= clientTop.y || !rect.Intersects(outer)))
        return;
    // Leaves 8 pixels at the right edge: a main window spanning 0 to 999 and a legend 300 wide
    // give x = 692. The maximum keeps a legend wider than the main window from starting left of
    // it.
    const int x = std::max(outer.x, outer.GetRight() + 1 - rect.width - 8);
    Move(x, clientTop.y + 8);
}

// Passed to both layout functions, so text is measured with the fonts it is later drawn in. Bold
// is for titles and overlay names.
LegendTextSize CLegendDialog::Measure(const std::string& text, bool bold) const {
    wxClientDC dc(content);
    dc.SetFont(bold ? boldFont : content->GetFont());
    const wxSize size = dc.GetTextExtent(W(text));
    return {size.x, size.y};
}

// Covers just what Rebuild made; the title button and the units list are not in the vector and
// live as long as the window.
void CLegendDialog::DeleteControls() {
    for (wxWindow* control : controls)
        control->Destroy();
    controls.clear();
}

void CLegendDialog::Rebuild() {
    // The project's name follows a Save As.
    SetTitle(W(platform::Format("%s Legend", document.GetTitle().c_str())));
    DeleteControls();
    // Must come before the rectangles are read: child positions shift with scrolling, so a
    // scrolled title button would displace the whole layout computed from it.
    content->Scroll(0, 0);
    const wxRect title = titleButton->GetRect();
    const wxRect units = unitsBox->GetRect();
    // GetRight and GetBottom name the last pixel inside, while a LegendBox ends one past it: x 10
    // and width 100 give 109, passed as 110.
    layout = ComputeLegendLayout(document, {title.x, title.y, title.GetRight() + 1, title.GetBottom() + 1},
                                 units.GetBottom() + 1,
                                 [this](const std::string& text, bool bold) { return Measure(text, bold); });
    // With nothing to show, the tiny virtual size takes away the scroll range left by the previous
    // content.
    if (!layout.hasLegend) {
        content->SetVirtualSize(1, 1);
        return;
    }
    {
        // A window not sized yet (made or changed while hidden) shows the whole name rather than
        // an ellipsis of nothing.
        wxClientDC dc(this);
        const int width = GetSize().x - 16;
        titleButton->SetLabel(width > 40
                                  ? wxControl::Ellipsize(W(layout.title), dc, wxELLIPSIZE_MIDDLE, width)
                                  : W(layout.title));
    }
    titleButton->SetFont(boldFont);
    unitsBox->Clear();
    for (const std::string& name : layout.unitNames)
        unitsBox->Append(W(name));
    // An index outside the list leaves no unit selected. Setting the selection from code sends no
    // choice event, so filling the list does not run OnUnitsChange.
    if (layout.unitsSelection >= 0 && layout.unitsSelection < static_cast<int>(unitsBox->GetCount()))
        unitsBox->SetSelection(layout.unitsSelection);

    for (const LegendClassRow& row : layout.classes) {
        // Without wxST_NO_AUTORESIZE the label would shrink to its text and the centring within
        // the layout's box would be lost.
        auto* text =
            new wxStaticText(content, wxID_ANY, W(row.text), ToRect(row.textBox).GetPosition(),
                             ToRect(row.textBox).GetSize(), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
        auto* swatch = new CColorStatic(content, wxID_ANY, row.colour, ToRect(row.swatchBox).GetSize());
        swatch->SetPosition(ToRect(row.swatchBox).GetPosition());
        controls.push_back(text);
        controls.push_back(swatch);
    }
    for (const LegendOverlayEntry& entry : layout.overlays) {
        // The id comes from the layout; OnOverlayButton finds the entry again by that same id.
        auto* button = new wxButton(content, entry.id, W(entry.name), ToRect(entry.button).GetPosition(),
                                    ToRect(entry.button).GetSize());
        button->SetFont(boldFont);
        controls.push_back(button);
        if (entry.contour) {
            controls.push_back(new wxStaticText(
                content, wxID_ANY, W(entry.intervalText), ToRect(entry.intervalBox).GetPosition(),
                ToRect(entry.intervalBox).GetSize(), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE));
        }
        auto* sample = new CLineStyleStatic(content, wxID_ANY, ToRect(entry.sampleBox).GetPosition(),
                                            ToRect(entry.sampleBox).GetSize());
        sample->Kind = entry.kind;
        sample->Color = entry.colour;
        sample->Style = entry.style;
        sample->Width = entry.width;
        controls.push_back(sample);
    }
    for (const LegendWindColumn& column : layout.windColumns) {
        controls.push_back(new wxButton(content, column.id, W(column.name),
                                        ToRect(column.button).GetPosition(),
                                        ToRect(column.button).GetSize()));
        for (const LegendWindRow& row : column.rows) {
            controls.push_back(new wxStaticText(
                content, wxID_ANY, W(row.text), ToRect(row.textBox).GetPosition(),
                ToRect(row.textBox).GetSize(), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE));
            auto* arrow = new CVectorStatic(content, wxID_ANY, ToRect(row.arrowBox).GetPosition(),
                                            ToRect(row.arrowBox).GetSize());
            arrow->Color = row.colour;
            arrow->Width = column.lineWidth;
            controls.push_back(arrow);
        }
    }
    // Buttons the content made send their clicks to the window.
    for (wxWindow* control : controls)
        if (auto* button = dynamic_cast<wxButton*>(control))
            button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { OnOverlayButton(event.GetId()); });
    // Sets how far the bars can scroll, in pixels, to the extent the layout computed.
    content->SetVirtualSize(layout.contentWidth, layout.contentHeight);
    content->Refresh();
    // Shown at once, also when the rebuild came from inside another window's pop-up menu.
    Update();
}

// Edits the displayed theme's legend in place for the active area. Without a theme or legend, or
// when the dialog is not accepted, it returns early: nothing is redrawn and the document is not
// marked modified.
void CLegendDialog::OnTitleButton() {
    CTheme* theme = document.GetDisplayedTheme();
    CThemeLegendData* legend = document.GetVisibleThemeLegend();
    if (!theme || !legend)
        return;
    if (!EditThemeLegend(this, *theme, *legend, document.ActiveArea))
        return;
    Rebuild();
    document.UpdateAllViews(HintLegendChanged);
    document.SetModifiedFlag(true);
}

// Looks the id up in the layout of the last Rebuild, first among the overlays and then among the
// wind columns. ok stays false if nothing matches, no dialog can be made or the user cancels, and
// then the document is left unmarked.
void CLegendDialog::OnOverlayButton(int id) {
    bool ok = false;
    for (const LegendOverlayEntry& entry : layout.overlays) {
        if (entry.id != id)
            continue;
        if (entry.vector) {
            std::unique_ptr<CVectorStyleDialog> dialog(MakeVectorStyleDialog(this, *entry.vector));
            if (dialog) {
                dialog->ShowHelp = EditorLists().ShowHelp;
                ok = dialog->ShowModal() == wxID_OK;
            }
        } else if (entry.contour) {
            CContourPropertiesDialog dialog(this, *entry.contour);
            ok = dialog.ShowModal() == wxID_OK;
        }
    }
    for (const LegendWindColumn& column : layout.windColumns)
        if (column.id == id && column.theme)
            ok = EditWindVectorLegend(MainWindow(), document, *column.theme);
    if (!ok)
        return;
    document.UpdateAllViews(HintListsChanged);
    Rebuild();
    document.SetModifiedFlag(true);
}

// The index matches layout.unitNames, since Rebuild fills the list in that order. The rebuild is
// needed because class texts and limits may read differently in the new units.
void CLegendDialog::OnUnitsChange() {
    if (ChangeLegendUnits(document, unitsBox->GetSelection()))
        Rebuild();
}

// True only when the picture was written. An empty filter, a cancelled file dialog, or a missing
// visible theme or legend ends it with false.
bool CLegendDialog::OnSaveAs() {
    const std::string filter = PictureFilter();
    if (filter.empty()) {
        platform::GetUi().Message("GetExporterFilter failed");
        return false;
    }
    platform::FileRequest request;
    request.filter = filter;
    request.defaultExt = "bmp";
    const std::optional<std::string> path = platform::GetUi().SaveFile(request);
    if (!path)
        return false;
    if (!document.GetVisibleTheme() || !document.GetVisibleThemeLegend())
        return false;
    return SavePicture(*path);
}

// Takes its measurements from the live window, the title button's height among them, so the
// picture follows the window's fonts.
LegendPictureLayout CLegendDialog::PictureLayout() const {
    return ComputeLegendPicture(document, titleButton->GetSize().y,
                                [this](const std::string& text, bool bold) { return Measure(text, bold); });
}

bool CLegendDialog::SavePicture(const std::string& path) {
    const LegendPictureLayout picture = PictureLayout();
    if (!picture.valid)
        return false;
    wxBitmap bitmap(picture.width, picture.height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.Clear();
        dc.SetTextForeground(*wxBLACK);
        const int c = picture.columnWidth, h = picture.rowHeight, w = picture.valueWidth;
        // Takes the text's centre and its bottom edge: text 50 by 14 at x 100 and bottom 40 is
        // drawn from (75, 26).
        const auto centredAbove = [&dc](const std::string& text, int x, int bottom) {
            const wxSize size = dc.GetTextExtent(W(text));
            dc.DrawText(W(text), x - size.x / 2, bottom - size.y);
        };
        dc.SetFont(boldFont);
        centredAbove(picture.title, c / 2, h);
        dc.SetFont(content->GetFont());
        centredAbove(picture.unitsName, c / 2, 2 * h);
        // The title sits on the bottom of the first row and the units on that of the second. With
        // rows of 20 these are at 20 and 40, and the first class starts at 60, one empty row
        // below.
        int y = 3 * h;
        for (const auto& [text, colour] : picture.classes) {
            dc.DrawText(W(text), 5, y);
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(wxBrush(ColourFromRef(colour)));
            dc.DrawRectangle(w + 12, y, 32, picture.textHeight);
            y += h;
        }
        const int x = picture.overlayCentre;
        for (const LegendPictureOverlay& overlay : picture.overlays) {
            dc.SetFont(boldFont);
            centredAbove(overlay.name, x, overlay.nameBottom);
            dc.SetFont(content->GetFont());
            // These defaults hold for an overlay with neither vector nor contour; a contour
            // replaces all but the kind, a vector replaces all four.
            int kind = 3, style = 0, width = 1;
            uint32_t colour = 0;
            if (overlay.vector) {
                kind = overlay.vector->ShapeType;
                const bool point = IsPointKind(kind);
                const bool polygon = kind == 5 || kind == 15 || kind == 25;
                // The theme stores separate colours and styles for points, polygons and lines, so
                // the kind decides which set applies. What is neither point nor polygon is treated
                // as a line.
                colour = point     ? overlay.vector->PointColor
                         : polygon ? overlay.vector->PolygonColor
                                   : overlay.vector->LineColor;
                style = point     ? overlay.vector->PointShape
                        : polygon ? overlay.vector->PolygonStyle
                                  : overlay.vector->LineStyle;
                width = point ? 1 : polygon ? overlay.vector->PolygonWidth : overlay.vector->LineWidth;
            } else if (overlay.contour) {
                centredAbove(overlay.intervalText, x, overlay.intervalBottom);
                colour = overlay.contour->Color;
                style = overlay.contour->LineStyle;
                width = overlay.contour->LineWidth;
            }
            if (IsPointKind(kind)) {
                // A square two pixels smaller than the row, centred on x with its top at sampleY:
                // a row of 20 and x 100 give a side of 18 from x = 91.
                const int d = h - 2;
                dc.SetDeviceOrigin(x - d / 2, overlay.sampleY);
                WxDcCanvas canvas(dc);
                PaintLineStyleSample(canvas, kind, colour, style, width, d, d);
            } else {
                // Here sampleY is the middle of the sample, not its top. For a column of 120 and x
                // 200 the sample runs from 160 for 80 pixels; using c / 3 twice keeps both halves
                // equal despite integer division.
                const int top = overlay.sampleY - h / 2;
                dc.SetDeviceOrigin(x - c / 3, top);
                WxDcCanvas canvas(dc);
                PaintLineStyleSample(canvas, kind, colour, style, width, 2 * (c / 3), h);
            }
            // Text positions are counted from the picture's corner, so the shifted origin must not
            // carry over to the next overlay's name.
            dc.SetDeviceOrigin(0, 0);
        }
        // The bitmap has to be released from the drawing context before it is converted below.
        dc.SelectObject(wxNullBitmap);
    }
    const wxImage image = bitmap.ConvertToImage();
    // The lowercased extension alone picks the format. An unknown or missing one is saved as BMP
    // under the path as given.
    wxString extension = wxFileName(W(path)).GetExt().Lower();
    wxBitmapType type = wxBITMAP_TYPE_BMP;
    if (extension == "png")
        type = wxBITMAP_TYPE_PNG;
    else if (extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif")
        type = wxBITMAP_TYPE_JPEG;
    else if (extension == "gif")
        type = wxBITMAP_TYPE_GIF;
    else if (extension == "tif" || extension == "tiff")
        type = wxBITMAP_TYPE_TIFF;
    wxImage out = image;
    // GIF holds at most 256 colours: a palette picture is saved.
    if (type == wxBITMAP_TYPE_GIF) {
        // 236 chosen colours plus the 20 Windows colours the flag adds fill the 256 entries. If
        // quantizing fails, the full-colour image goes to the GIF handler.
        wxImage quantized;
        if (wxQuantize::Quantize(image, quantized, 236, nullptr,
                                 wxQUANTIZE_INCLUDE_WINDOWS_COLOURS | wxQUANTIZE_FILL_DESTINATION_IMAGE))
            out = quantized;
    }
    bool saved = false;
    {
        // Silences the toolkit's own error box for the save, so that a failure shows one message,
        // the one below.
        wxLogNull quiet;
        saved = out.SaveFile(W(path), type);
    }
    if (!saved)
        platform::GetUi().Message(platform::Format("Unable to save the legend as %s.", path.c_str()));
    return saved;
}

// Holder ---------------------------------------------------------------------------------

LegendWindow::~LegendWindow() {
    DestroyWindow();
}

void LegendWindow::Rebuild() {
    // The pointer is null once the dialog is gone, for instance together with the main window, and
    // the call then does nothing.
    if (CLegendDialog* dialog = window.get())
        dialog->Rebuild();
}

void LegendWindow::DestroyWindow() {
    if (CLegendDialog* dialog = window.get())
        dialog->Destroy();
    // A top-level window's Destroy may delete it later, so the reference is dropped at once and a
    // second call finds nothing to destroy.
    window = nullptr;
}

// Openers --------------------------------------------------------------------------------

void SetLegendEditorLists(LegendEditorLists lists) {
    EditorLists() = std::move(lists);
}

const LegendEditorLists& GetLegendEditorLists() {
    return EditorLists();
}

// False too when the document has no holder or when its dialog no longer exists.
bool IsLegendWindowShown(const CQNL4Doc& document) {
    const auto* holder = dynamic_cast<const LegendWindow*>(document.LegendDialog);
    const CLegendDialog* dialog = holder ? holder->Dialog() : nullptr;
    return dialog && dialog->IsShown();
}

void ToggleLegendWindow(CQNL4Doc& document) {
    auto* holder = dynamic_cast<LegendWindow*>(document.LegendDialog);
    CLegendDialog* dialog = holder ? holder->Dialog() : nullptr;
    if (!dialog) {
        // Made once per document; a window the main frame took down with it is made anew.
        delete document.LegendDialog;
        // Cleared before the new dialog is made, so code run by the constructor cannot reach the
        // deleted holder through the document.
        document.LegendDialog = nullptr;
        dialog = new CLegendDialog(MainWindow(), document);
        document.LegendDialog = new LegendWindow(dialog);
        dialog->Show();
        document.LegendPlacement.ShowCmd = 1;
        return;
    }
    // An existing dialog is only hidden or shown, which keeps its place; ShowCmd follows so that
    // the placement records the state.
    const bool show = !dialog->IsShown();
    dialog->Show(show);
    document.LegendPlacement.ShowCmd = show ? 1 : 0;
    if (show)
        dialog->Rebuild();
}

// The caller must refresh views and mark the document when this returns true; neither happens
// here.
bool EditThemeLegend(wxWindow* parent, CTheme& theme, CThemeLegendData& legend, CQuenlor2WorkArea* area) {
    CLegendCreatorDialog dialog(parent ? parent : MainWindow(), &theme, &legend, area, EditorLists());
    return dialog.ShowModal() == wxID_OK;
}

bool EditWindVectorLegend(wxWindow* parent, CQNL4Doc& document, CWindVectorTheme& theme) {
    // A wind theme without a legend gets one at its first edit; if none can be made the answer is
    // false, as for a cancelled dialog.
    CWVLegendData* legend = document.GetWindVectorLegend(&theme);
    if (!legend)
        legend = document.CreateWindVectorLegend(&theme);
    if (!legend)
        return false;
    CWVLegendCreatorDialog dialog(parent ? parent : MainWindow(), theme, *legend, EditorLists());
    return dialog.ShowModal() == wxID_OK;
}

void InstallLegendWindows(LegendEditorLists lists) {
    SetLegendEditorLists(std::move(lists));
    // Through these hooks document code can open the windows without including the dialog classes.
    // The legend hook ignores its document argument and uses the main window as parent.
    GetDocDialogHooks().ToggleLegendWindow = [](CQNL4Doc& document) { ToggleLegendWindow(document); };
    GetDocDialogHooks().EditLegend = [](CQNL4Doc&, CTheme& theme, CThemeLegendData& legend,
                                        CQuenlor2WorkArea& area) {
        return EditThemeLegend(MainWindow(), theme, legend, &area);
    };
}
