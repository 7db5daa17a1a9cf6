#pragma once
// A button that shows its colour and drops down a menu: the automatic entry (its label and
// default colour) and "More colours..." (the Ui seam's colour picker). Colours are COLORREF
// values 0x00BBGGRR; a value above 0xFFFFFF stands for the automatic choice. A choice sends
// wxEVT_BUTTON with the button's id to the parent.

#include <cstdint>
#include <string>

#include <wx/button.h>

class wxMenu;

inline constexpr uint32_t AutomaticColour = 0xFFFFFFFF;

class ColourButton : public wxButton {
public:
    ColourButton(wxWindow* parent, int id, uint32_t colour, const wxSize& size = wxSize(40, -1));

    // The automatic entry of the menu.
    void EnableAutomatic(const std::string& label, uint32_t defaultColour);
    // The chosen colour, or a value above 0xFFFFFF when the automatic entry was chosen.
    uint32_t GetColour() const { return colour; }
    // The colour shown: the default colour for the automatic choice.
    uint32_t GetShownColour() const { return colour > 0xFFFFFF ? automaticColour : colour; }
    void SetColour(uint32_t value);
    bool HasAutomatic() const { return !automaticLabel.empty(); }
    uint32_t GetAutomaticColour() const { return automaticColour; }

    // Ids of the menu entries.
    static constexpr int AutomaticItemId = 1;
    static constexpr int MoreItemId = 2;
    wxMenu* BuildMenu() const;
    // What choosing a menu entry does (the click runs it on the user's choice).
    void Choose(int itemId);

    static wxColour ToWx(uint32_t colorRef);

private:
    void OnClick(wxCommandEvent& event);
    void UpdatePicture();
    void Notify();

    uint32_t colour;
    std::string automaticLabel;
    uint32_t automaticColour = 0;
};
