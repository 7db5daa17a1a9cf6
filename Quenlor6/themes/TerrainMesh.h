#pragma once
// The 3-D view's terrain: the elevation cells of an analysis area, decimated to a vertex budget,
// as a surface of vertices (position, normal, texture coordinates) and triangles. Positions are
// in OpenGL's right-handed frame: x east, y up, z south, so a camera looking along -z looks north.

#include "Quenlor6/themes/CellRect.h"
#include "Quenlor6/themes/TerrainMath.h"

#include <cstdint>
#include <vector>

class CTheme;

inline constexpr uint32_t TerrainVertexLimit = 1000000;

// Row and column steps that keep the vertices and the faces of an area within the limit.
struct TerrainDecimation {
    uint32_t RowStep = 1;
    uint32_t ColumnStep = 1;
    uint32_t MeshRows = 0;
    uint32_t MeshColumns = 0;
};
TerrainDecimation DecimateTerrain(uint32_t rows, uint32_t columns, uint32_t maxVertices);

// 32 bytes, as the vertex buffer holds it.
struct TerrainVertex {
    float Position[3];
    float Normal[3];
    float Uv[2];
};
static_assert(sizeof(TerrainVertex) == 32);

// What the mesh is built from: the elevation theme, its cells in the area, the area's bounds and
// the elevation legend's range (stored values).
struct TerrainSource {
    const CTheme* Elevation = nullptr;
    CellRect Rect;
    double West = 0, North = 0, East = 0, South = 0;
    double LegendMin = 0, LegendMax = 0;
    float Exaggeration = 1.0f;
    uint32_t MaxVertices = TerrainVertexLimit;
};

class TerrainMesh {
public:
    // Replaces the mesh; without an elevation theme the mesh is empty.
    void Build(const TerrainSource& source);
    void Clear();
    bool IsEmpty() const { return MeshRows == 0 || MeshColumns == 0; }
    // Vertex numbers of the faces of attribute 0, three per face.
    std::vector<uint32_t> DrawnIndices() const;
    size_t FaceCount() const { return Attributes.size(); }

    uint32_t MeshRows = 0, MeshColumns = 0;
    uint32_t RowStep = 1, ColumnStep = 1;
    std::vector<TerrainVertex> Vertices; // column by column: vertex i * MeshRows + j
    std::vector<uint32_t> Faces;         // three vertex numbers per face
    std::vector<uint8_t> Attributes;     // per face: 0 drawn, 1 touches a cell without elevation
    // Bounding sphere of the vertices with elevation; the centre's height is 0.
    Vec3 Centre;
    float Radius = 1.0f;
};
