#pragma once
// The "UP", "DOWN", "TOP" and "BOTTOM" picture buttons (controls 1096 to 1099) of the lists the
// user reorders. Each button shows the pictures named by its caption followed by U (up), D (down),
// F (focused) and X (disabled), e.g. "UPU.png", from the reorder picture folder.

#include "platform/core/ReorderMove.h"

#include <functional>
#include <string>

class wxSizer;
class wxWindow;

namespace platform {

inline constexpr int ReorderFirstId = 1096; // UP, DOWN, TOP, BOTTOM follow

// Where the pictures are; until set, pictures/reorder under the installed data folder.
void SetReorderPictureFolder(const std::string& folder);
std::string GetReorderPictureFolder();

// Makes the four buttons as children of parent, adds them to sizer (in a column) and calls onMove
// with the button's move when one is pressed. A picture that cannot be read leaves a text button.
void AddReorderButtons(wxWindow* parent, wxSizer* sizer, std::function<void(ReorderMove)> onMove);

} // namespace platform
