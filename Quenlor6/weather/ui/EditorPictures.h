#pragma once
// The editors' bitmap buttons: pictures named by the button's caption and a state letter, U (up),
// D (down), F (focused) and X (disabled), from the pictures folder.

#include <string>

#include <wx/bmpbuttn.h>

// The folder holding "<CAPTION><state>.png"; by default the data folder's pictures/editor.
void SetEditorPictureFolder(const std::string& folder);
const std::string& EditorPictureFolder();

// A bitmap button with the four pictures of the caption and its tool tip. Without the pictures
// it shows the caption as text.
wxButton* MakeEditorButton(wxWindow* parent, int id, const std::string& caption, const std::string& tip);
