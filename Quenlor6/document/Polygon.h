#pragma once
// A plain polygon: vertices with their bounding box, the signed area by the shoelace formula and a
// point-in-polygon test that sums how far the bearing to the vertices turns.

#include <vector>

class CPolygon {
public:
    struct Vertex {
        double x = 0;
        double y = 0;
    };

    // Makes room for n vertices (growing only) and forgets the cached area.
    bool SetVertexCount(int n);
    // False without room or for an index outside the vertex count. Vertex 0 starts the box.
    bool SetVertex(int i, double x, double y);
    // Positive for counter-clockwise vertices with y north; the closing edge is always included.
    double GetArea();
    // Callers test the bounding box first. A polygon without vertices contains nothing.
    bool IsPointInside(double x, double y);
    // Bearing of a vertex from the test point, clockwise from north in [0, 2 pi); 999.9 when the
    // difference in y is not a number.
    double AngleTo(double vx, double vy) const;
    void Clear();

    int GetVertexCount() const { return VertexCount; }

    static constexpr double NoAngle = 999.9;

    double TestX = 0, TestY = 0;
    std::vector<Vertex> Vertices;
    int VertexCount = 0;
    double Area = 0; // cached; 0 means not computed
    double MaxX = 0, MaxY = 0, MinX = 0, MinY = 0;
};
