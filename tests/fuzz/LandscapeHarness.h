#pragma once
// A landscape opened by the program (the document's loader), shown and its themes saved.

#include "DocUse.h"

#include "Quenlor6/themes/Theme.h"

namespace fuzz {

inline int OpenLandscape(const char* name, const uint8_t* data, size_t size) {
    Scope scope;
    const std::string path = WriteFile(name, data, size);
    Host host;
    CQNL4Doc doc(&host);
    if (doc.LoadLandscape(path) != 0)
        return 0;
    RenderDocument(doc);
    if (!doc.GridThemes.empty())
        doc.GridThemes.front()->SaveBinary(Folder() + "/band.qth");
    return 0;
}

} // namespace fuzz
