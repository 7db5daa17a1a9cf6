/*
 * Decides whether a document command may run and who runs it. ExecuteDocCommand turns exceptions
 * into a message around RunDocCommand, which checks the caret item for selection-driven commands,
 * then tries the built-in switch, then the registered handlers. The handlers sit in one
 * process-wide map whose accesses are guarded by one mutex. IsBuiltIn repeats the ids of the
 * switch in RunBuiltIn, so the two lists must change together.
 */
#include "Quenlor6/commands/DocCommandRouter.h"

#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/tree/TreeModel.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

namespace {

using namespace doccmd;

std::map<int, DocCommandFn>& Registry() {
    // Created on first use, so a registration from another file's static initialiser finds the map
    // ready.
    static std::map<int, DocCommandFn> registry;
    return registry;
}

std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

int MapMode(const DocCommandContext& context) {
    // Without a map view, Identify stands in as the current mode.
    return context.Map ? context.Map->GetToolMode() : toolmode::Identify;
}

// The commands served here, whatever else is registered.
bool RunBuiltIn(int id, DocCommandContext& c) {
    CQNL4Doc& doc = c.Doc;
    // True means the id was served, even when nothing changed. Since the switch is tried before
    // the registry, a handler registered for one of these ids is not reached.
    switch (id) {
    case PointerZoomIn:
        SetPointerMode(doc, c.Map, toolmode::ZoomIn);
        return true;
    case PointerZoomOut:
        SetPointerMode(doc, c.Map, toolmode::ZoomOut);
        return true;
    case PointerPan:
        SetPointerMode(doc, c.Map, toolmode::Pan);
        return true;
    case PointerIdentify:
        SetPointerMode(doc, c.Map, toolmode::Identify);
        return true;
    case doccmd::CreatePoints:
        SetShapeMode(doc, c.Map, toolmode::CreatePoints);
        return true;
    case doccmd::CreateLines:
        SetShapeMode(doc, c.Map, toolmode::CreateLines);
        return true;
    case doccmd::CreatePolygons:
        SetShapeMode(doc, c.Map, toolmode::CreatePolygons);
        return true;
    case SaveShapes:
        SaveShapesCommand(doc, MapMode(c));
        return true;
    // The id and the global function share a name, and the using directive makes the bare name
    // ambiguous; hence doccmd:: for the id and a leading :: for the call.
    case doccmd::ClearShapes:
        ::ClearShapes(doc, c.Map);
        return true;
    case doccmd::DeleteCurrentShape:
        ::DeleteCurrentShape(doc, c.Map);
        return true;
    case doccmd::DeleteLastShape:
        ::DeleteLastShape(doc, c.Map);
        return true;
    case ZoomFactor10:
    case ZoomFactor20:
    case ZoomFactor30:
    case ZoomFactor40:
    case ZoomFactor50:
        // The factor comes from the command table, so the five zoom ids must keep their entries
        // there.
        doc.ZoomFactor = FindDocCommand(id)->Parameter;
        return true;
    case VectorBringToTop:
        // Caret is used unchecked, so this id must count as selection-driven for CaretServes to
        // have run first. The same goes for the two cases below.
        BringToTopCommand(doc, c.Caret->VectorTheme);
        return true;
    case ContourBringToTop:
        BringToTopCommand(doc, c.Caret->ContourTheme);
        return true;
    case WindVectorBringToTop:
        BringToTopCommand(doc, c.Caret->WindVectorTheme);
        return true;
    case ToggleContour:
        // Whatever is selected, the views, the legend and the flag are refreshed.
        if (c.Caret && c.Caret->Kind == treekind::ContourTheme && c.Caret->ContourTheme)
            c.Caret->ContourTheme->Visible = c.Caret->ContourTheme->Visible ? 0 : 1;
        RunAfterSteps(doc, FindDocCommand(ToggleContour)->Steps);
        return true;
    default:
        return false;
    }
}

bool IsBuiltIn(int id) {
    static const int ids[] = {PointerZoomIn,
                              PointerZoomOut,
                              PointerPan,
                              PointerIdentify,
                              doccmd::CreatePoints,
                              doccmd::CreateLines,
                              doccmd::CreatePolygons,
                              SaveShapes,
                              doccmd::ClearShapes,
                              doccmd::DeleteCurrentShape,
                              doccmd::DeleteLastShape,
                              ZoomFactor10,
                              ZoomFactor20,
                              ZoomFactor30,
                              ZoomFactor40,
                              ZoomFactor50,
                              VectorBringToTop,
                              ContourBringToTop,
                              WindVectorBringToTop,
                              ToggleContour};
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The kinds a tree command serves; 32919 stands only in the wind-vector pop-up.
bool CaretServes(int id, const DocCommandContext& c) {
    if (!c.Caret)
        return false;
    if (id == WindVectorBringToTop)
        return c.Caret->Kind == treekind::WindVectorTheme && c.Caret->WindVectorTheme;
    const DocCommandInfo* info = FindDocCommand(id);
    // The table lists the item kinds a command accepts; an id without an entry serves none.
    if (!info ||
        std::find(info->TreeKinds.begin(), info->TreeKinds.end(), c.Caret->Kind) == info->TreeKinds.end())
        return false;
    // A missing object in the item counts as another kind.
    switch (c.Caret->Kind) {
    case treekind::Area:
    case treekind::RunsGroup:
        return c.Caret->Area != nullptr;
    case treekind::Run:
        // Only the run itself is vouched for here. A handler that also needs the run's area must
        // test Caret->Area, as the one for DeleteRun does.
        return c.Caret->Run != nullptr;
    case treekind::AuxiliaryGridTheme:
        return c.Caret->GridTheme != nullptr;
    case treekind::VectorTheme:
        return c.Caret->VectorTheme != nullptr;
    case treekind::ContourTheme:
        return c.Caret->ContourTheme != nullptr;
    case treekind::WindVectorTheme:
        return c.Caret->WindVectorTheme != nullptr;
    case treekind::TextOutput:
        return c.Caret->TextOutput != nullptr;
    default:
        // A kind without an object to test is accepted once the table lists it.
        return true;
    }
}

} // namespace

void RegisterDocCommand(int id, DocCommandFn handler) {
    std::lock_guard lock(RegistryMutex());
    Registry()[id] = std::move(handler);
}

void UnregisterDocCommand(int id) {
    std::lock_guard lock(RegistryMutex());
    Registry().erase(id);
}

bool IsSelectionDrivenCommand(int id) {
    if (id == WindVectorBringToTop)
        return true;
    const DocCommandInfo* info = FindDocCommand(id);
    // The comparison is for equality, so a command offered in the tree and somewhere else as well
    // is not selection-driven and runs without the caret check.
    return info && info->Places == PlaceTree && id != ProjectProperties && id != AreaProperties;
}

bool IsDocCommandServed(int id) {
    if (IsBuiltIn(id))
        return true;
    std::lock_guard lock(RegistryMutex());
    return Registry().count(id) == 1;
}

namespace {

bool RunDocCommand(int id, DocCommandContext& context) {
    // With an item of the wrong kind nothing runs, but the answer still tells whether a handler
    // exists. A registered DeleteRun on a vector theme returns true and deletes nothing; an id
    // nobody serves returns false.
    if (IsSelectionDrivenCommand(id) && !CaretServes(id, context))
        return IsDocCommandServed(id);
    if (RunBuiltIn(id, context))
        return true;
    // The handler is copied out and the lock released before the call. The mutex is not recursive,
    // so a handler that registers or queries commands would otherwise block itself, and the copy
    // outlives an unregistration during the run.
    DocCommandFn handler;
    {
        std::lock_guard lock(RegistryMutex());
        const auto found = Registry().find(id);
        if (found == Registry().end())
            return false;
        handler = found->second;
    }
    handler(context);
    return true;
}

} // namespace

std::string DocCommandFailureText(const std::string& operation, const std::string& reason) {
    // With no Operation given, command 32946 failing for lack of memory reads "Command 32946"
    // could not be completed, then the reason on the next line.
    return "\"" + operation + "\" could not be completed:\n" + reason +
           "\n\nThe project stays open; save it under a new name if in doubt.";
}

bool ExecuteDocCommand(int id, DocCommandContext& context) {
    // A handler that throws (a file asking for more memory than there is, say) ends the command,
    // never the program or the open project.
    const std::string operation =
        context.Operation.empty() ? "Command " + std::to_string(id) : context.Operation;
    // bad_alloc derives from std::exception, so its handler has to come first to give the plain
    // memory text.
    try {
        return RunDocCommand(id, context);
    } catch (const std::bad_alloc&) {
        platform::GetUi().Message(DocCommandFailureText(operation, "Not enough memory."), "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Error);
    } catch (const std::exception& e) {
        platform::GetUi().Message(DocCommandFailureText(operation, e.what()), "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Error);
    }
    // A command that failed was still served, so the caller does not take it for one without a
    // handler.
    return true;
}
