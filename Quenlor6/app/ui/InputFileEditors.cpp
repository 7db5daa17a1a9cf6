/*
 * Connects the run-setup hooks and the weather editor's openers to the real editor dialogs.
 * InstallInputFileEditors stores lambdas that run later, when a page or an editor asks for a
 * dialog. Each editing helper follows the same path: copy the request and any saved layout into
 * the dialog, show it modally, then copy the outcome back. Grid layouts and graph colours live in
 * the shared AppSettings, which the lambdas hold by reference, so the settings object must outlive
 * the installed hooks.
 */
#include "Quenlor6/app/ui/InputFileEditors.h"

#include "Quenlor6/app/ui/AppDialogs.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/VantrelFbInputsPageRules.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/weather/ui/AtmDialog.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/EditorPictures.h"
#include "Quenlor6/weather/ui/RecordDateDlg.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "Quenlor6/weather/ui/WxsBulkEditDlg.h"
#include "Quenlor6/weather/ui/WxsGraphDlg.h"
#include "Quenlor6/weather/ui/WxsGraphPropertiesDlg.h"
#include "platform/core/Paths.h"

#include <wx/app.h>
#include <wx/window.h>

namespace {

// Prefers the top-level window around the active one, so an editor opened from another dialog sits
// over that dialog and not over the main window. The result is null when there is no application
// object either.
wxWindow* EditorParent() {
    if (wxWindow* active = wxGetActiveWindow())
        return wxGetTopLevelParent(active);
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

WxsEditorLayout ToEditorLayout(const GridWindowLayout& record) {
    WxsEditorLayout layout;
    layout.loaded = record.Loaded;
    layout.left = record.Left;
    layout.top = record.Top;
    layout.right = record.Right;
    layout.bottom = record.Bottom;
    layout.colWidths = record.ColWidths;
    layout.fontSize = record.FontSize;
    return layout;
}

// A layout not marked as loaded carries nothing worth keeping, so the stored record is left alone
// and is not overwritten with default values.
void FromEditorLayout(const WxsEditorLayout& layout, GridWindowLayout& record) {
    if (!layout.loaded)
        return;
    record.Loaded = true;
    record.Left = layout.left;
    record.Top = layout.top;
    record.Right = layout.right;
    record.Bottom = layout.bottom;
    record.ColWidths = layout.colWidths;
    record.FontSize = layout.fontSize;
}

// The path and the validity are returned however the dialog was closed, because the user may have
// saved under another name before closing it.
TextEditorResult EditTextFile(const TextEditorRequest& request) {
    CEditorDialog dialog(EditorParent());
    dialog.rules.fileKind = request.fileKind;
    dialog.rules.filePath = request.filePath;
    dialog.rules.contents = request.contents;
    dialog.rules.contentsChanged = request.contentsChanged;
    dialog.rules.showHelp = [](int topic) { ShowRunSetupHelp(topic); };
    dialog.ShowModal();
    return {dialog.rules.filePath, dialog.rules.contentsValid};
}

// A text result the desktop cannot open, shown read-only in the text-file editor.
void ShowTextReadOnly(const std::string& title, const std::string& path) {
    CEditorDialog dialog(EditorParent());
    dialog.rules.filePath = path;
    // Blocking edits in the text alone would not be enough: the buttons for new, open, save and
    // check are hidden as well, and the layout is then redone to close the gaps.
    dialog.textCtrl->SetEditable(false);
    for (int id :
         {IDC_EDITOR_NEW, IDC_EDITOR_OPEN, IDC_EDITOR_SAVE, IDC_EDITOR_SAVEAS, IDC_EDITOR_CHECKVALID})
        if (wxWindow* button = dialog.FindWindow(id))
            button->Hide();
    dialog.Layout();
    // Named after the text, not after its work file (the editor names itself when it opens);
    // wide enough for a report's last column.
    dialog.CallAfter([&dialog, title] {
        static_cast<wxDialog&>(dialog).SetTitle(wxString::FromUTF8(title));
        dialog.WidenToLongestLine();
    });
    dialog.ShowModal();
}

// Edits a weather stream in the grid editor. The dialog takes over the stream and burn periods
// from the request, and its values are copied to the result after both OK and Cancel. The caller
// must therefore look at ok before using them.
StreamEditorResult EditWeatherStream(AppSettings& settings, StreamEditorRequest& request) {
    CWxGraphSettings& graph = settings.WxGraphSettings;
    // Fire-growth runs keep their own layout record.
    GridWindowLayout& record =
        request.run && request.run->isVantrelRun ? settings.WxLayout : settings.QuenlorWxLayout;
    // The record was chosen once as a reference, so the layout is read from and later written to
    // the same place. The local copy is declared before the dialog, which holds a pointer to it,
    // and so outlives it.
    WxsEditorLayout layout = ToEditorLayout(record);
    const std::array<uint32_t, 3> colours = {graph.RecordColor[0], graph.RecordColor[1],
                                             graph.RecordColor[2]};
    const std::array<uint32_t, 3> defaults = {graph.DefaultRecordColor[0], graph.DefaultRecordColor[1],
                                              graph.DefaultRecordColor[2]};
    CWXSEditDialog dialog(EditorParent(), request.burnMode, colours, defaults, &layout);
    dialog.rules.filePath = request.filePath;
    dialog.rules.conditioningStart = request.conditioningStart;
    dialog.rules.conditioningEnd = request.conditioningEnd;
    if (request.stream) {
        // The stream is moved and not copied, and the reset leaves the request visibly without
        // one, so that nobody reads the emptied object.
        dialog.rules.stream = std::make_unique<WxStream>(std::move(*request.stream));
        request.stream.reset();
    }
    dialog.rules.SetBurnPeriods(std::move(request.burnPeriods));
    dialog.rules.showHelp = [](int topic) { ShowRunSetupHelp(topic); };

    StreamEditorResult result;
    result.ok = dialog.ShowModal() == wxID_OK;
    // The layout is kept after Cancel too, unlike the record colours, which are stored only after
    // OK.
    FromEditorLayout(layout, record);
    result.filePath = dialog.rules.filePath;
    result.valid = dialog.rules.valid;
    result.conditioningStart = dialog.rules.conditioningStart;
    result.conditioningEnd = dialog.rules.conditioningEnd;
    result.burnPeriods = dialog.rules.GetBurnPeriods();
    if (result.ok) {
        const std::array<uint32_t, 3> chosen = dialog.RecordColors();
        for (size_t i = 0; i < 3; ++i)
            graph.RecordColor[i] = chosen[i];
    }
    return result;
}

// The counterpart of ToEditorLayout for grids whose records hold column widths and font size but
// no window position.
GridColumnsLayout ToColumnsLayout(const GridLayout& record) {
    GridColumnsLayout layout;
    layout.loaded = record.Loaded;
    layout.colWidths = record.ColWidths;
    layout.fontSize = record.FontSize;
    return layout;
}

// Keeps the same rule as FromEditorLayout: a layout that was not loaded changes nothing.
void FromColumnsLayout(const GridColumnsLayout& layout, GridLayout& record) {
    if (!layout.loaded)
        return;
    record.Loaded = true;
    record.ColWidths = layout.colWidths;
    record.FontSize = layout.fontSize;
}

std::string EditAtmosphereFile(AppSettings& settings, const std::string& path, CRun& run,
                               const std::vector<BurnPeriod>& burnPeriods,
                               const platform::OleDateTime& conditioningStart) {
    GridColumnsLayout layout = ToColumnsLayout(settings.AtmLayout);
    // Lets the atmosphere editor ask for a file without knowing the picker dialog. An empty folder
    // becomes ".", the current one. Cancel gives no value, while OK with nothing selected gives
    // back the name that was passed in.
    auto pick = [](const std::string& folder, const std::string& name,
                   const std::string& title) -> std::optional<std::string> {
        CFileSelectDialog dialog(EditorParent());
        dialog.Folder = folder.empty() ? std::string(".") : folder;
        dialog.FileName = name;
        dialog.Title = title;
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return dialog.FileName;
    };
    AtmRunContext context = MakeAtmRunContext(run);
    // The caller's burn periods replace those in the context made from the run, so the editor
    // works with the periods passed to this call.
    context.burnPeriods = burnPeriods;
    const std::string result = EditAtmFile(
        EditorParent(), path, context, conditioningStart, pick, [](int topic) { ShowRunSetupHelp(topic); },
        &layout);
    FromColumnsLayout(layout, settings.AtmLayout);
    return result;
}

} // namespace

// Installs the editors. Calling it again simply replaces the earlier lambdas, but the settings
// passed in must stay alive as long as any hook can be called.
void InstallInputFileEditors(AppSettings& settings) {
    // The data folder is known only once start-up has placed the folders.
    auto usePictures = [&settings] {
        // Checked each time an editor opens, not at installation. While the folder is empty the
        // picture folder is left unset; afterwards it is "pictures" and then "editor" below the
        // data folder.
        if (!settings.DataFolder.empty())
            SetEditorPictureFolder(
                platform::JoinPath(platform::JoinPath(settings.DataFolder, "pictures"), "editor"));
    };
    RunSetupHooks& hooks = GetRunSetupHooks();
    // The picture folder has to be set before the dialog is built, hence usePictures comes first
    // here and in the other hooks that call it.
    hooks.editTextFile = [usePictures](const TextEditorRequest& request) {
        usePictures();
        return EditTextFile(request);
    };
    hooks.editWeatherStream = [&settings, usePictures](StreamEditorRequest& request) {
        usePictures();
        return EditWeatherStream(settings, request);
    };
    hooks.askRecordDates = [] { return AskRecordDates(EditorParent(), false); };
    RunTextViewer() = [usePictures](const std::string& title, const std::string& path) {
        usePictures();
        ShowTextReadOnly(title, path);
    };
    GetWxsEditorOpeners().showGraph = [&settings](wxWindow* parent, const WxStream& stream,
                                                  std::vector<BurnPeriod> burnPeriods,
                                                  const platform::OleDateTime& conditioningStart,
                                                  const platform::OleDateTime& conditioningEnd,
                                                  const std::array<uint32_t, 3>& recordColors) {
        CWxGraphSettings& graph = settings.WxGraphSettings;
        // The graph and its properties dialog both work on the shared settings, so the colours now
        // in use in the editor are written there before either is created.
        for (size_t i = 0; i < 3; ++i)
            graph.RecordColor[i] = recordColors[i];
        CWxsGraphDlg dialog(parent, graph, [&graph](wxWindow* graphWindow) {
            CWxsGraphPropertiesDlg properties(graphWindow, graph);
            properties.ShowModal();
        });
        // The graph reads the caller's stream through a pointer and makes no copy; this holds
        // because ShowModal returns before the caller can let the stream go. The burn periods
        // arrived by value and can be moved.
        dialog.stream = &stream;
        dialog.burnPeriods = std::move(burnPeriods);
        dialog.conditioningStart = conditioningStart;
        dialog.conditioningEnd = conditioningEnd;
        dialog.ShowModal();
    };
    GetWxsEditorOpeners().showBulkEdit = [&settings](wxWindow* parent, std::vector<int> rows,
                                                     WxStream& stream, std::function<void()> fillGrid) {
        GridColumnsLayout layout = ToColumnsLayout(settings.ConditionLayout);
        CWxsBulkEditDlg dialog(parent, &layout);
        // The rows, the stream and the refill function must be handed over before the dialog is
        // shown.
        dialog.SetRecords(std::move(rows), stream, std::move(fillGrid));
        dialog.ShowModal();
        // The column layout is stored whichever way the dialog was closed.
        FromColumnsLayout(layout, settings.ConditionLayout);
    };
    hooks.editAtmFile = [&settings, usePictures](const std::string& path, CRun& run,
                                                 const std::vector<BurnPeriod>& burnPeriods,
                                                 const platform::OleDateTime& conditioningStart) {
        usePictures();
        return EditAtmosphereFile(settings, path, run, burnPeriods, conditioningStart);
    };
}
