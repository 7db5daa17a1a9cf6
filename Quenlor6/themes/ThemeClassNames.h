#pragma once
// Names of the classes of layers whose values are codes, shown beside the value in the legend
// window, the legend picture and KMZ legends: crown fire activity and fuel models.

#include <functional>
#include <string>

// The class's name, empty for layers whose values are measures or codes without a name.
std::string ThemeClassName(int layerType, float value);
// The legend text of a class: its value as formatted, followed by its name when it has one.
std::string ThemeClassLabel(int layerType, float value, const std::string& valueText);
// The part that knows the fuel-model table installs its namer (code to short name).
void SetFuelModelClassNamer(std::function<std::string(int code)> namer);
