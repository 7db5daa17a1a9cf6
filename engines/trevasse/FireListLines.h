// Fire list files of random-ignition runs, one reader for the program and trevasse-run: one fire a
// line, "num x y" with blanks between the values or "num, x, y," with commas (the last comma may be
// left out). The number is not used.
#pragma once

#include <string>
#include <vector>

namespace trevasse {

// A line is a fire only when its three values read whole, as every setting of an inputs file does: a
// whole number and two numbers in the C locale, each alone between its blanks or commas. A letter typed
// for a digit ("48855O0"), a word or character after the last value ("4885500x"), a NUL byte or a fourth
// value make the line no fire, never a fire at the number's first digits.
bool ReadFireLine(const std::string& line, double& x, double& y);

struct ListedFire {
    double x = 0, y = 0;
    long line = 0; // from 1
};

// The lines of a list that are fires, whether inside an area or not, and what else it held.
struct FireListLines {
    std::vector<ListedFire> fires;
    long lines = 0;                      // lines read, blank ones included
    long notFires = 0, firstNotFire = 0; // lines neither blank nor a fire (a header line too)
    std::string firstNotFireText;        // its first 60 characters, control characters as '?'
};

enum class FireListRead { Read, CannotOpen, CannotRead };

// Reads a fire list by the suite's line rule (LF, CRLF, a lone CR; a line of more than 1023 characters
// is no fire). Only a regular file is opened; why names the file and the reason it cannot be opened.
FireListRead ReadFireListLines(const std::string& path, FireListLines& list, std::string* why = nullptr);

// What a run skipped of a fire list: its fires outside the area and its lines that are not fires.
struct SkippedFireLines {
    long outside = 0, firstOutside = 0;
    long notFires = 0, firstNotFire = 0;
};

// The list's fires that inside(x, y) takes, in file order; the others are counted in skipped, which
// also takes the list's lines that are not fires.
template <class Inside>
std::vector<ListedFire> FiresInside(const FireListLines& list, Inside&& inside, SkippedFireLines& skipped) {
    skipped = SkippedFireLines();
    skipped.notFires = list.notFires;
    skipped.firstNotFire = list.firstNotFire;
    std::vector<ListedFire> fires;
    for (const ListedFire& fire : list.fires) {
        if (inside(fire.x, fire.y))
            fires.push_back(fire);
        else if (skipped.outside++ == 0)
            skipped.firstOutside = fire.line;
    }
    return fires;
}

// "the analysis area (x W to E, y S to N)".
std::string AreaText(double west, double east, double south, double north);

// How a run names what it skipped, as a warning: "the fire list PATH: 1 fire outside AREA skipped, not
// counted (the first on line 2); 1 line that is not a fire skipped (the first is line 1)."; empty when
// nothing was.
std::string SkippedFireLinesText(const std::string& path, const SkippedFireLines& skipped,
                                 const std::string& area);

} // namespace trevasse
