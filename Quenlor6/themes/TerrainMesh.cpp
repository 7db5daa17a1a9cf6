/*
 * Turns a rectangle of elevation cells into a triangle mesh within a vertex budget. Build empties
 * the mesh, lets DecimateTerrain choose the steps, reads the chosen cells through CTheme::ReadRow,
 * then makes vertices, faces, normals and bounding sphere in that order, since each stage reads
 * the arrays of earlier ones. The stored heights are kept beside the vertices, because the no-data
 * test needs the value before exaggeration and shift. DrawnIndices later leaves out the faces that
 * touch a no-data cell.
 */
#include "Quenlor6/themes/TerrainMesh.h"

#include "Quenlor6/themes/Theme.h"

#include <algorithm>

namespace {

// The counts are taken in 64 bits: in 32 bits a very large area wraps round to a small count and
// the mesh would be built at full size.
bool TooBig(uint64_t rows, uint64_t columns, uint64_t rowStep, uint64_t columnStep, uint64_t maxVertices) {
    const uint64_t meshRows = rows / rowStep;
    const uint64_t meshColumns = columns / columnStep;
    if (columns * meshRows / columnStep > maxVertices)
        return true;
    // Must come before the face count: with zero mesh rows or columns the unsigned subtractions
    // below would wrap to huge numbers.
    if (meshRows == 0 || meshColumns == 0)
        return false;
    return (2 * meshColumns - 2) * (meshRows - 1) > maxVertices;
}

} // namespace

// Raises the row step first and the column step only if that was not enough, so the steps differ
// by one at most. For 3000 x 3000 cells and a limit of 1000000, steps 4 and 4 still give 1498 x
// 749 = 1122002 faces; row step 5 gives 1498 x 599 = 897302, so the mesh is 600 x 750. The loop
// ends at the latest when a step exceeds its cell count and the mesh becomes empty.
TerrainDecimation DecimateTerrain(uint32_t rows, uint32_t columns, uint32_t maxVertices) {
    TerrainDecimation result;
    uint32_t& r = result.RowStep;
    uint32_t& c = result.ColumnStep;
    while (TooBig(rows, columns, r, c, maxVertices)) {
        ++r;
        if (TooBig(rows, columns, r, c, maxVertices))
            ++c;
    }
    result.MeshRows = rows / r;
    result.MeshColumns = columns / c;
    return result;
}

void TerrainMesh::Clear() {
    MeshRows = MeshColumns = 0;
    RowStep = ColumnStep = 1;
    Vertices.clear();
    Faces.clear();
    Attributes.clear();
    Centre = {};
    Radius = 1.0f;
}

void TerrainMesh::Build(const TerrainSource& source) {
    // Clearing first means that the early returns below leave no faces of the previous area
    // behind.
    Clear();
    const CTheme* theme = source.Elevation;
    if (!theme)
        return;
    const CellRect& rect = source.Rect;
    // The rectangle's ends are inclusive, hence the + 1; 64 bits keep the difference of two
    // extreme 32-bit values from overflowing.
    const int64_t rows = int64_t{rect.lastRow} - rect.firstRow + 1;
    const int64_t columns = int64_t{rect.lastColumn} - rect.firstColumn + 1;
    if (rows <= 0 || columns <= 0 || rows > UINT32_MAX || columns > UINT32_MAX)
        return;
    const TerrainDecimation steps =
        DecimateTerrain(static_cast<uint32_t>(rows), static_cast<uint32_t>(columns), source.MaxVertices);
    RowStep = steps.RowStep;
    ColumnStep = steps.ColumnStep;
    MeshRows = steps.MeshRows;
    MeshColumns = steps.MeshColumns;
    if (IsEmpty())
        return;

    // Heights column by column, as the vertices are numbered.
    const size_t vertexCount = size_t{MeshRows} * MeshColumns;
    std::vector<float> heights(vertexCount);
    // Reads no further than the last column used: 10 columns at step 4 give 2 mesh columns, so 5
    // cells are read and cells 0 and 4 are kept.
    const int32_t readCount = static_cast<int32_t>((MeshColumns - 1) * ColumnStep + 1);
    std::vector<float> row(static_cast<size_t>(readCount));
    for (uint32_t j = 0; j < MeshRows; ++j) {
        theme->ReadRow(static_cast<int32_t>(rect.firstRow + int64_t{j} * RowStep), rect.firstColumn,
                       readCount, row.data());
        for (uint32_t i = 0; i < MeshColumns; ++i)
            heights[size_t{i} * MeshRows + j] = row[size_t{i} * ColumnStep];
    }

    // An area one cell wide or high has no extent along that axis.
    const int64_t columnSpan = int64_t{rect.lastColumn} - rect.firstColumn;
    const int64_t rowSpan = int64_t{rect.lastRow} - rect.firstRow;
    const float dx = columnSpan ? static_cast<float>((source.East - source.West) / columnSpan) : 0.0f;
    const float dz = rowSpan ? static_cast<float>((source.North - source.South) / rowSpan) : 0.0f;
    const float x0 = -static_cast<float>(MeshColumns - 1) * dx / 2;
    const float z0 = -static_cast<float>(MeshRows - 1) * dz / 2;
    const float e = source.Exaggeration;
    const float low = static_cast<float>(source.LegendMin) * e;
    const float high = static_cast<float>(source.LegendMax) * e;
    // The middle of the exaggerated legend range becomes height 0. With a legend of 200 to 1000
    // and exaggeration 2, mid is 1200, so a cell of 600 lands at y = 0.
    const float mid = (high - low) / 2 + low;
    const float noData = theme->NoDataValue;

    Vertices.resize(vertexCount);
    for (uint32_t i = 0; i < MeshColumns; ++i)
        for (uint32_t j = 0; j < MeshRows; ++j) {
            const size_t n = size_t{i} * MeshRows + j;
            TerrainVertex& v = Vertices[n];
            v.Position[0] = static_cast<float>(uint64_t{i} * ColumnStep) * dx + x0;
            v.Position[1] = heights[n] * e - mid;
            // North is -z here: the row's northing z0 - j * r * dz, mirrored.
            v.Position[2] = -(z0 - static_cast<float>(uint64_t{j} * RowStep) * dz);
            // Filled in once the faces are known.
            v.Normal[0] = v.Normal[1] = v.Normal[2] = 0.0f;
            // A mesh one vertex wide would divide by zero here, so its coordinate is 0.
            v.Uv[0] = MeshColumns > 1 ? static_cast<float>(i) / static_cast<float>(MeshColumns - 1) : 0.0f;
            v.Uv[1] = MeshRows > 1 ? static_cast<float>(j) / static_cast<float>(MeshRows - 1) : 0.0f;
        }

    const size_t faceCount = size_t{2} * (MeshRows - 1) * (MeshColumns - 1);
    Faces.reserve(faceCount * 3);
    Attributes.reserve(faceCount);
    const auto addFace = [&](uint32_t a, uint32_t b, uint32_t c) {
        Faces.insert(Faces.end(), {a, b, c});
        const bool hole = heights[a] == noData || heights[b] == noData || heights[c] == noData;
        Attributes.push_back(hole ? 1 : 0);
    };
    for (uint32_t i = 0; i + 1 < MeshColumns; ++i)
        for (uint32_t j = 0; j + 1 < MeshRows; ++j) {
            // The corners of one grid square: b is the next row, c the next column, d both. With 3
            // mesh rows the first square is 0, 1, 3, 4 and gives the faces 0-1-3 and 1-4-3, which
            // share the edge 1-3 and wind the same way.
            const uint32_t a = i * MeshRows + j;
            const uint32_t b = a + 1;
            const uint32_t c = a + MeshRows;
            const uint32_t d = c + 1;
            addFace(a, b, c);
            addFace(b, d, c);
        }

    // Area-weighted normals of the drawn faces only, so a hole's no-data corners do not tilt the
    // faces around it.
    std::vector<Vec3> normals(vertexCount);
    const auto position = [&](uint32_t n) {
        const float* p = Vertices[n].Position;
        return Vec3{p[0], p[1], p[2]};
    };
    for (size_t f = 0; f < Attributes.size(); ++f) {
        if (Attributes[f] != 0)
            continue;
        const uint32_t* corner = &Faces[f * 3];
        const Vec3 p0 = position(corner[0]);
        // The cross product is left unnormalised: its length is twice the triangle's area, which
        // is what weights the sum.
        Vec3 normal = Cross(position(corner[1]) - p0, position(corner[2]) - p0);
        // Keeps the normals on the upper side whichever way the corners wind, so neighbours do not
        // cancel out in the sum.
        if (normal.y < 0)
            normal = normal * -1.0f;
        for (int k = 0; k < 3; ++k)
            normals[corner[k]] += normal;
    }
    for (size_t n = 0; n < vertexCount; ++n) {
        Vec3 normal = normals[n].Normalized();
        // A sum without length has no direction, so straight up stands in for it.
        if (normal.Length() == 0)
            normal = {0, 1, 0};
        Vertices[n].Normal[0] = normal.x;
        Vertices[n].Normal[1] = normal.y;
        Vertices[n].Normal[2] = normal.z;
    }

    // Bounding sphere of the vertices with elevation: a no-data height would frame the view far
    // too wide.
    double sum[3] = {0, 0, 0};
    size_t counted = 0;
    for (size_t n = 0; n < vertexCount; ++n)
        if (heights[n] != noData) {
            for (int k = 0; k < 3; ++k)
                sum[k] += Vertices[n].Position[k];
            ++counted;
        }
    // Without a single elevation the centre and radius set by Clear stay in place.
    if (counted) {
        const Vec3 centre{static_cast<float>(sum[0] / counted), static_cast<float>(sum[1] / counted),
                          static_cast<float>(sum[2] / counted)};
        float radius = 0;
        for (size_t n = 0; n < vertexCount; ++n)
            if (heights[n] != noData)
                radius = std::max(radius, (position(static_cast<uint32_t>(n)) - centre).Length());
        Centre = {centre.x, 0.0f, centre.z};
        // A single point still needs a view volume.
        Radius = radius > 0 ? radius : 1.0f;
    }
}

std::vector<uint32_t> TerrainMesh::DrawnIndices() const {
    std::vector<uint32_t> indices;
    // An upper bound, reached when no face is a hole; it avoids regrowing the vector.
    indices.reserve(Faces.size());
    for (size_t f = 0; f < Attributes.size(); ++f)
        if (Attributes[f] == 0)
            indices.insert(indices.end(), Faces.begin() + static_cast<std::ptrdiff_t>(f * 3),
                           Faces.begin() + static_cast<std::ptrdiff_t>(f * 3 + 3));
    return indices;
}
