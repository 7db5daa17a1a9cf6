#pragma once
// The rules of the overlay style dialogs apart from their controls: which dialog a vector theme
// opens, what the point, line and polygon "Properties" dialogs and "Vantrel Perimeters" show and
// store, and the arrow of the vector sample.

#include <cstdint>
#include <string>

class Canvas;
class CVectorTheme;

enum class VectorStyleKind { None, Point, Line, Polygon, Perimeters };

// The dialog of a vector theme: perimeters for a fire-growth perimeter theme, else by shape type
// (points 1, 8, 11, 18, 21, 28; lines 3, 13, 23; polygons 5, 15, 25); None for any other type.
VectorStyleKind StyleKindOfTheme(const CVectorTheme& theme);
VectorStyleKind StyleKindOfShapeType(int shapeType);

inline constexpr const char* BlankTitleMessage = "Title can not be blank.";
inline constexpr const char* PointShapeNames[3] = {"Circle", "Triangle", "Square"};

// What the controls of a properties dialog hold. Style is the line-style list's text for lines
// and polygons; the point dialog uses the shape list's position instead.
struct VectorStyleValues {
    std::string title;
    std::string source;
    bool visible = true;
    std::string widthText; // "1" to "10", empty for none
    std::string styleName;
    int pointShape = -1;
    uint32_t colour = 0;
};

class VectorStyleRules {
public:
    // The values a dialog of the kind opens with.
    static VectorStyleValues Load(const CVectorTheme& theme, VectorStyleKind kind);
    // The message that keeps the dialog open, or empty.
    static std::string Check(const VectorStyleValues& values);
    // OK after a successful Check: name, visible flag, width, style (or point shape) and colour.
    // The source path is never changed.
    static void Store(CVectorTheme& theme, VectorStyleKind kind, const VectorStyleValues& values);
};

// "Vantrel Perimeters". Mode: 0 all perimeters, 1 every n-th time step, 2 by burn period, 3 final.
struct PerimeterStyleValues {
    bool visible = true;
    std::string widthText;
    std::string styleName;
    uint32_t colour = 0;
    int mode = 0;
    int stepMultiple = 1; // the spin's position, 1 to 100
};

class PerimeterStyleRules {
public:
    static PerimeterStyleValues Load(const CVectorTheme& theme);
    // The step edit and its spin are enabled only for mode 1.
    static bool StepEnabled(int mode) { return mode == 1; }
    // Writes the polygon style fields, the visible flag, the mode and the multiple.
    static void Store(CVectorTheme& theme, const PerimeterStyleValues& values);
};

// The vector sample: a right-pointing arrow of the given pen width and colour over the button face.
void DrawVectorArrow(Canvas& canvas, int left, int top, int right, int bottom, int width, uint32_t colour,
                     uint32_t face);
