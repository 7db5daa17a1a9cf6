#pragma once
// The project document and its view on the wx document/view frame: CQNL4WxDoc holds the plain
// CQNL4Doc and is its DocumentHost; CQNL4WxView is the pair of panes of one child frame.

#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/QNL4Doc.h"

#include <functional>
#include <memory>
#include <string>

#include <wx/docview.h>

class ProjectFrame;
class TreePane;
class MapPane;
class CQNL4WxDoc;

// The hint of UpdateAllViews as a wx object.
class UpdateHint : public wxObject {
public:
    explicit UpdateHint(int value) : Value(value) {}
    int Value;
};

class WxDocumentHost : public DocumentHost {
public:
    explicit WxDocumentHost(CQNL4WxDoc& document) : doc(document) {}
    void UpdateAllViews(int hint) override;
    void SetModifiedFlag(bool modified) override;
    bool IsModified() const override;
    void SetTitle(const std::string& title) override;
    std::string GetTitle() const override;
    MapViewHost* GetMapView() override;
    TreeViewHost* GetTreeView() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    uint32_t GetWindowColour() const override;
    std::unique_ptr<Canvas> CreateImageCanvas(RgbImage& image) override;

private:
    CQNL4WxDoc& doc;
};

class CQNL4WxDoc : public wxDocument {
public:
    CQNL4WxDoc();
    ~CQNL4WxDoc() override;

    CQNL4Doc& Doc() { return *document; }
    const CQNL4Doc& Doc() const { return *document; }

    bool OnNewDocument() override;
    bool OnCloseDocument() override;
    bool OnSaveModified() override;
    bool OnOpenDocument(const wxString& file) override;
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;
    // Asks for the project file through the Ui seam (wx's own asks with a dialog of its own).
    bool SaveAs() override;

    // The first view's panes, null without a view.
    MapPane* GetMapPane() const;
    TreePane* GetTreePane() const;

    // The project file reader and writer plug in here; without them .qnl files cannot be opened
    // or saved.
    static std::function<bool(CQNL4Doc&, const std::string&)> ProjectReader;
    static std::function<bool(CQNL4Doc&, const std::string&)> ProjectWriter;
    // Closing for a termination request: nothing is asked, unsaved changes are dropped.
    static bool DiscardChangesOnClose;

private:
    WxDocumentHost host{*this};
    std::unique_ptr<CQNL4Doc> document;
    wxDECLARE_DYNAMIC_CLASS(CQNL4WxDoc);
};

class CQNL4WxView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    void OnChangeFilename() override;

    CQNL4WxDoc* GetProjectDocument() const;
    ProjectFrame* GetChildFrame() const;
    // Makes, shows and activates the view's window with its panes and commands; false when it
    // cannot be made. The application installs it.
    static std::function<bool(CQNL4WxView& view, CQNL4WxDoc& doc)> CreateFrame;
    TreePane* Tree = nullptr;
    MapPane* Map = nullptr;

private:
    wxDECLARE_DYNAMIC_CLASS(CQNL4WxView);
};

// The canvas the document draws overlays with into the map picture.
std::unique_ptr<Canvas> CreateMapImageCanvas(RgbImage& image);
