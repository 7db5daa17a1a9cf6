#pragma once
// What the status bar reads of the map view: its pointer mode, the value under the mouse, the
// mouse position in landscape units and the scale. The map view implements it.

class MapStatusSource {
public:
    virtual ~MapStatusSource() = default;
    virtual int GetToolMode() const = 0;
    // Value of the visible theme under the mouse, in display units.
    virtual double GetValueAtMouse() const = 0;
    // The mouse point converted to landscape x (east) and y (north).
    virtual void GetMouseWorldPoint(double& x, double& y) const = 0;
    virtual double GetScaleDenominator() const = 0;
};
