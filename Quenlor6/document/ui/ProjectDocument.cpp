/*
 * Ties the plain CQNL4Doc to the wx document/view classes in both directions. New, open, save and
 * close arrive from wx in CQNL4WxDoc and go on to the plain document or to the reader and writer
 * hooks; the plain document's own requests come back through WxDocumentHost, which turns them into
 * wx calls. Views pass updates to their tree, map and frame, and clear the pane pointers on
 * closing, so panes are looked up at each call instead of kept. The static hooks must be installed
 * before a project can be opened, saved or shown.
 */
#include "Quenlor6/document/ui/ProjectDocument.h"

#include "Quenlor6/document/ui/ProjectPanes.h"
#include "Quenlor6/themes/ui/WxDcCanvas.h"
#include "platform/core/Canvas.h"
#include "platform/core/Ui.h"

#include <cstring>
#include <optional>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>

wxIMPLEMENT_DYNAMIC_CLASS(CQNL4WxDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CQNL4WxView, wxView);

std::function<bool(CQNL4Doc&, const std::string&)> CQNL4WxDoc::ProjectReader;
std::function<bool(CQNL4Doc&, const std::string&)> CQNL4WxDoc::ProjectWriter;
bool CQNL4WxDoc::DiscardChangesOnClose = false;
std::function<bool(CQNL4WxView&, CQNL4WxDoc&)> CQNL4WxView::CreateFrame;

// Image canvas -------------------------------------------------------------------------------

namespace {

// Draws on a bitmap copy of the picture; the drawing goes back into the picture when the canvas
// goes.
class MapImageCanvas : public Canvas {
public:
    explicit MapImageCanvas(RgbImage& target) : image(target) {
        wxImage copy(target.Width(), target.Height(), false);
        // wxImage holds packed RGB, 3 bytes a pixel without row padding, so the picture's pitch
        // must be exactly 3 * width for this single copy: 100 x 50 pixels are 15000 bytes on both
        // sides.
        std::memcpy(copy.GetData(), target.Bits(), static_cast<size_t>(target.Pitch()) * target.Height());
        bitmap = wxBitmap(copy);
        dc.SelectObject(bitmap);
        canvas = std::make_unique<WxDcCanvas>(dc);
    }
    ~MapImageCanvas() override {
        // The canvas draws through dc, so it goes first; the bitmap must then be selected out of
        // dc, as wx asks before a bitmap is used elsewhere.
        canvas.reset();
        dc.SelectObject(wxNullBitmap);
        const wxImage result = bitmap.ConvertToImage();
        // After a failed conversion or with a different size the picture keeps its earlier pixels,
        // as the copy below would not fit.
        if (result.IsOk() && result.GetWidth() == image.Width() && result.GetHeight() == image.Height())
            std::memcpy(image.Bits(), result.GetData(), static_cast<size_t>(image.Pitch()) * image.Height());
    }
    MapImageCanvas(const MapImageCanvas&) = delete;
    MapImageCanvas& operator=(const MapImageCanvas&) = delete;

    int Width() const override { return canvas->Width(); }
    int Height() const override { return canvas->Height(); }
    void SetPen(const CanvasPen& pen) override { canvas->SetPen(pen); }
    void SetBrush(const CanvasBrush& brush) override { canvas->SetBrush(brush); }
    void SetFont(int pointSize, bool bold) override { canvas->SetFont(pointSize, bold); }
    void SetTextColour(uint32_t colour) override { canvas->SetTextColour(colour); }
    void DrawLine(CanvasPoint from, CanvasPoint to) override { canvas->DrawLine(from, to); }
    void DrawPolyline(const std::vector<CanvasPoint>& points) override { canvas->DrawPolyline(points); }
    void DrawPolygon(const std::vector<std::vector<CanvasPoint>>& rings) override {
        canvas->DrawPolygon(rings);
    }
    void DrawRectangle(CanvasPoint topLeft, double width, double height) override {
        canvas->DrawRectangle(topLeft, width, height);
    }
    void DrawEllipse(CanvasPoint centre, double radiusX, double radiusY) override {
        canvas->DrawEllipse(centre, radiusX, radiusY);
    }
    void DrawText(const std::string& text, CanvasPoint topLeft) override { canvas->DrawText(text, topLeft); }
    void GetTextExtent(const std::string& text, int& width, int& height) const override {
        canvas->GetTextExtent(text, width, height);
    }
    void SetClip(int left, int top, int width, int height) override {
        canvas->SetClip(left, top, width, height);
    }
    void ResetClip() override { canvas->ResetClip(); }

private:
    // Held by reference and written to in the destructor, so the picture must outlive the canvas.
    RgbImage& image;
    wxBitmap bitmap;
    wxMemoryDC dc;
    std::unique_ptr<WxDcCanvas> canvas;
};

} // namespace

std::unique_ptr<Canvas> CreateMapImageCanvas(RgbImage& image) {
    if (image.IsNull())
        return nullptr;
    return std::make_unique<MapImageCanvas>(image);
}

// Host ---------------------------------------------------------------------------------------

void WxDocumentHost::UpdateAllViews(int hint) {
    // The hint can live on the stack because wx calls each view's OnUpdate before UpdateAllViews
    // returns; the null sender means no view is left out.
    UpdateHint object(hint);
    doc.UpdateAllViews(nullptr, &object);
}

void WxDocumentHost::SetModifiedFlag(bool modified) {
    doc.Modify(modified);
}

bool WxDocumentHost::IsModified() const {
    return doc.IsModified();
}

void WxDocumentHost::SetTitle(const std::string& title) {
    doc.SetTitle(wxString::FromUTF8(title));
    // wx tells the views only about file name changes; the caption follows the title.
    for (wxView* view : doc.GetViewsVector())
        view->OnChangeFilename();
}

std::string WxDocumentHost::GetTitle() const {
    return doc.GetUserReadableName().utf8_string();
}

MapViewHost* WxDocumentHost::GetMapView() {
    return doc.GetMapPane();
}

TreeViewHost* WxDocumentHost::GetTreeView() {
    return doc.GetTreePane();
}

void WxDocumentHost::BeginWaitCursor() {
    wxBeginBusyCursor();
}

void WxDocumentHost::EndWaitCursor() {
    wxEndBusyCursor();
}

uint32_t WxDocumentHost::GetWindowColour() const {
    const wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    return MakeColorRef(colour.Red(), colour.Green(), colour.Blue());
}

std::unique_ptr<Canvas> WxDocumentHost::CreateImageCanvas(RgbImage& image) {
    return CreateMapImageCanvas(image);
}

// Document -----------------------------------------------------------------------------------

CQNL4WxDoc::CQNL4WxDoc() : document(std::make_unique<CQNL4Doc>(&host)) {}

CQNL4WxDoc::~CQNL4WxDoc() {
    // The plain document reaches the host while it goes; it must go before the host.
    document.reset();
}

bool CQNL4WxDoc::OnNewDocument() {
    if (!wxDocument::OnNewDocument())
        return false;
    return document->OnNewDocument() != 0;
}

bool CQNL4WxDoc::OnCloseDocument() {
    // The plain document closes while its host and the wx side are still whole; the answer
    // returned is that of wx alone.
    document->OnCloseDocument();
    return wxDocument::OnCloseDocument();
}

// True lets the close go on and false stops it. Discarding leaves the modified flag set; answering
// No clears it.
bool CQNL4WxDoc::OnSaveModified() {
    if (!IsModified() || DiscardChangesOnClose)
        return true;
    const std::string question = "Save changes to " + GetUserReadableName().utf8_string() + "?";
    switch (platform::GetUi().Message(question, "Quenlor 6", platform::MsgButtons::YesNoCancel,
                                      platform::MsgIcon::Warning)) {
    case platform::MsgResult::Yes:
        // Save turns to SaveAs for a project without a file, so a cancelled file dialog or a
        // failed write gives false and keeps the project open.
        return Save();
    case platform::MsgResult::No:
        Modify(false);
        return true;
    default:
        return false;
    }
}

bool CQNL4WxDoc::SaveAs() {
    platform::FileRequest request;
    request.title = "Save As";
    request.filter = "Quenlor Project Files (*.qnl)|*.qnl|All Files (*.*)|*.*||";
    request.defaultExt = "qnl";
    request.initialPath = GetFilename().utf8_string();
    request.companionExts = {"qzp"}; // the project's data zip is replaced with it
    const std::optional<std::string> path = platform::GetUi().SaveFile(request);
    if (!path || path->empty())
        return false;
    const wxString file = wxString::FromUTF8(*path);
    // The file is written before the title, file name and history change, so a failed write leaves
    // the project under its old name. wx gets from here to DoSaveDocument.
    if (!OnSaveDocument(file))
        return false;
    // Set before SetFilename, whose true argument makes the views run OnChangeFilename: the
    // caption then already finds the new title.
    SetTitle(wxFileNameFromPath(file));
    SetFilename(file, true);
    if (wxDocManager* manager = GetDocumentManager())
        manager->AddFileToHistory(file);
    return true;
}

bool CQNL4WxDoc::OnOpenDocument(const wxString& file) {
    if (!wxDocument::OnOpenDocument(file)) {
        // What an open that failed or was cancelled had read goes without a question: saving it
        // would put a part of the project over its file.
        Modify(false);
        return false;
    }
    // What could not be read is missing from the project as it stands, so it differs from its
    // file: Save is offered, and asks before writing over it.
    if (!document->OpenedWithLossesFrom.empty())
        Modify(true);
    return true;
}

bool CQNL4WxDoc::DoOpenDocument(const wxString& file) {
    const std::string path = file.utf8_string();
    if (!ProjectReader) {
        platform::GetUi().Message("Unable to open the project file " + path + ".", "Quenlor 6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    return ProjectReader(*document, path);
}

bool CQNL4WxDoc::DoSaveDocument(const wxString& file) {
    const std::string path = file.utf8_string();
    if (!ProjectWriter) {
        platform::GetUi().Message("Unable to save the project file " + path + ".", "Quenlor 6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    // A false result makes OnSaveDocument fail before wx clears the modified flag, so the changes
    // still count as unsaved.
    return ProjectWriter(*document, path);
}

// Views whose pane pointer is null are passed over, such as one whose OnClose has run, so the
// result can be null while the document still exists.
MapPane* CQNL4WxDoc::GetMapPane() const {
    for (wxView* view : GetViewsVector())
        if (auto* projectView = dynamic_cast<CQNL4WxView*>(view); projectView && projectView->Map)
            return projectView->Map;
    return nullptr;
}

TreePane* CQNL4WxDoc::GetTreePane() const {
    for (wxView* view : GetViewsVector())
        if (auto* projectView = dynamic_cast<CQNL4WxView*>(view); projectView && projectView->Tree)
            return projectView->Tree;
    return nullptr;
}

// View ---------------------------------------------------------------------------------------

bool CQNL4WxView::OnCreate(wxDocument* doc, long) {
    auto* projectDoc = dynamic_cast<CQNL4WxDoc*>(doc);
    return projectDoc && CreateFrame && CreateFrame(*this, *projectDoc);
}

CQNL4WxDoc* CQNL4WxView::GetProjectDocument() const {
    return dynamic_cast<CQNL4WxDoc*>(GetDocument());
}

ProjectFrame* CQNL4WxView::GetChildFrame() const {
    // ProjectFrame is not a wxWindow itself, so the cast goes across to the other base of the
    // frame object; null without a frame.
    return dynamic_cast<ProjectFrame*>(GetFrame());
}

void CQNL4WxView::OnUpdate(wxView*, wxObject* hint) {
    // wx itself updates the views without a hint, as after opening; that counts as changed lists,
    // the same as a hint of another class.
    const auto* updateHint = dynamic_cast<UpdateHint*>(hint);
    const int value = updateHint ? updateHint->Value : HintListsChanged;
    if (Tree)
        Tree->OnUpdate(value);
    if (Map)
        Map->OnUpdate(value);
    if (ProjectFrame* frame = GetChildFrame())
        frame->OnUpdateFrameTitle();
}

bool CQNL4WxView::OnClose(bool deleteWindow) {
    // The base call closes the document, which brings up the save question of OnSaveModified; on
    // Cancel nothing below runs and the window stays whole.
    if (!wxView::OnClose(deleteWindow))
        return false;
    Activate(false);
    // The panes go with the frame, so the pointers are cleared before it is destroyed and later
    // lookups give null instead of a dead pane.
    Tree = nullptr;
    Map = nullptr;
    if (deleteWindow && GetFrame()) {
        GetFrame()->Destroy();
        SetFrame(nullptr);
    }
    return true;
}

void CQNL4WxView::OnChangeFilename() {
    ProjectFrame* frame = GetChildFrame();
    if (!frame)
        return; // the windows are gone, the panes with them
    // A new project is named after its tree was built: the root item follows the title.
    if (Tree)
        Tree->OnUpdate(HintListsChanged);
    frame->OnUpdateFrameTitle();
    if (CQNL4WxDoc* project = GetProjectDocument())
        project->Doc().RebuildLegendWindow(); // its caption names the project
}
