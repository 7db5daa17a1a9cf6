#pragma once
// Routing of the document's commands without a toolkit: the handlers this program part serves
// itself (pointer modes, shapes, zoom factors, draw order, the contour toggle), the handlers other
// parts register for theirs, and the check that tree commands act on an item of their kind.

#include "Quenlor6/document/DocumentHost.h"

#include <functional>
#include <string>

class CQNL4Doc;
class MapModeTarget;
class ProjectTree;
struct CTreeItem;

struct DocCommandContext {
    explicit DocCommandContext(CQNL4Doc& doc) : Doc(doc) {}
    CQNL4Doc& Doc;
    MapModeTarget* Map = nullptr; // the document's map view, null without one
    ProjectTree* Tree = nullptr;  // the document's project tree, null without one
    TreeItemHandle CaretItem = nullptr;
    const CTreeItem* Caret = nullptr; // the data of the tree's caret item
    std::string CaretText;
    std::string Operation; // what the user chose (the menu text), for messages; may be empty
};

using DocCommandFn = std::function<void(DocCommandContext&)>;

// Handlers of the parts that build them; a later registration replaces an earlier one.
void RegisterDocCommand(int id, DocCommandFn handler);
void UnregisterDocCommand(int id);

// Whether a command has a handler: one of ours or a registered one. Commands without one are
// shown greyed.
bool IsDocCommandServed(int id);

// Runs the command. Tree commands do nothing, silently, without a caret item of their kind.
// False when nothing served the command. An exception from a handler ends the command with a
// message naming the operation; the document stays open.
bool ExecuteDocCommand(int id, DocCommandContext& context);
// The text of that message.
std::string DocCommandFailureText(const std::string& operation, const std::string& reason);

// Tree-only commands that act on the selected item (all but the two property commands).
bool IsSelectionDrivenCommand(int id);
