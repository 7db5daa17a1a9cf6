// A build without the map view and the project tree: project windows get no document commands.
#include "Quenlor6/app/ui/DocCommandHandler.h"

std::function<void(wxMenu& menu)> TreePopupHook;

void InstallDocumentCommands(CQNL4WxView*) {}

wxMenuBar* CreateDocumentMenuBar() {
    return nullptr;
}

int SystemCommandId(int wxId) {
    return wxId >= 2767 && wxId < 30000 ? wxId + 30000 : wxId;
}
