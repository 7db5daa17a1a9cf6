/*
 * Ties contouring to wx in one installer call. It stores an opener that runs the dialog modally
 * and turns its fields into a ContourChoice, with an empty optional when the user does not press
 * OK. It also routes three command ids to one handler, which calls OnContour while a scope guard
 * holds the main window disabled.
 */
#include "Quenlor6/commands/ui/ContourCommand.h"

#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/OverlayCommands.h"
#include "Quenlor6/commands/ui/DocCommandHandler.h"
#include "Quenlor6/themes/ui/ContourDialogs.h"

#include <wx/app.h>
#include <wx/window.h>

namespace {

wxWindow* MainWindow() {
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Keeps the main window from taking commands until the contour is made.
class MainWindowDisabled {
public:
    // The pointer is kept only when this object did the disabling. If the window was already
    // disabled, it becomes null, so a nested guard cannot enable the window before the outer one
    // ends.
    MainWindowDisabled() : window(MainWindow()) {
        if (window && window->IsEnabled())
            window->Disable();
        else
            window = nullptr;
    }
    ~MainWindowDisabled() {
        if (window)
            window->Enable();
    }
    MainWindowDisabled(const MainWindowDisabled&) = delete;
    MainWindowDisabled& operator=(const MainWindowDisabled&) = delete;

private:
    wxWindow* window;
};

} // namespace

void InstallContourCommands() {
    ContourDialogOpener() = [](CQNL4Doc&, const CThemeLegendData* legend, double smallest,
                               double largest) -> std::optional<ContourChoice> {
        CContourDialog dialog(MainWindow(), legend, smallest, largest);
        dialog.ShowHelp = [](int topic) {
            if (const auto& show = GetDocCommandAppHooks().ShowHelpTopic)
                show(topic);
        };
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        ContourChoice choice;
        choice.Interval = dialog.Interval;
        choice.Offset = dialog.Offset;
        choice.CreatePolygons = dialog.CreatePolygons;
        choice.UseLegendClasses = dialog.UseLegendClasses;
        return choice;
    };
    for (int id : {doccmd::Contour, doccmd::ContourOutput, doccmd::MapContour})
        RegisterDocCommand(id, [](DocCommandContext& c) {
            // A local guard, so the window is enabled again on an early return or an exception
            // too.
            MainWindowDisabled disabled;
            OnContour(c.Doc);
        });
}
