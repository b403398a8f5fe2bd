// Model building and the model file writer.
#include "mesh.h"

#include <algorithm>
#include <map>

// The fields not passed here keep their defaults, so the v scale follows texelScale and no
// occluder inset applies until the caller sets them.
Surface MakeSurface(const std::string& texture, const std::string& material, bool occluder, f32 texelScale) {
    Surface s;
    s.texture = texture;
    s.material = material;
    s.occluder = occluder;
    s.texelScale = texelScale;
    return s;
}

// Points and texture coordinates grow together, which keeps uvs at exactly two entries per point;
// WriteModel indexes them on that basis.
i32 AddPoint(Mesh* mesh, Vec3 p, f32 u, f32 v) {
    mesh->points.push_back(p);
    mesh->uvs.push_back(u);
    mesh->uvs.push_back(v);
    return (i32)mesh->points.size() - 1;
}

// Names get their index in order of first use, and a repeated name returns its old index. Because
// WriteModel sorts by these indices, first use also decides the order of the subsets in the file.
static i32 IndexOf(std::vector<std::string>* list, const std::string& name) {
    for (size_t i = 0; i < list->size(); i++)
        if ((*list)[i] == name) return (i32)i;
    list->push_back(name);
    return (i32)list->size() - 1;
}

// The point indices are stored unchecked; WriteModel stops the build if one is out of range.
void AddTriangle(Mesh* mesh, const Surface& surface, i32 a, i32 b, i32 c) {
    MeshTriangle t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.texture = IndexOf(&mesh->textures, surface.texture);
    t.material = surface.material.empty() ? -1 : IndexOf(&mesh->materials, surface.material);
    t.occluder = surface.occluder ? 1 : 0;
    mesh->triangles.push_back(t);
}

// Every call adds its own grid of points, so two rectangles that touch share no vertex and each
// may have its own texture and coordinates.
void AddRect(Mesh* mesh, const Surface& surface, Vec3 o, Vec3 ea, Vec3 eb, f32 cellSize, f32 u0, f32 v0) {
    f32 la = Length(ea), lb = Length(eb);
    // The small subtraction stops a rounding error from adding a cell: 20.001 / 10 gives 2 cells,
    // not 3, while 25 / 10 gives 3 cells of 8.33. The minimum of 1 keeps the divisions below valid
    // for a zero length.
    i32 na = std::max(1, (i32)std::ceil(la / cellSize - 0.001f)), nb = std::max(1, (i32)std::ceil(lb / cellSize - 0.001f));
    i32 first = (i32)mesh->points.size();
    for (i32 j = 0; j <= nb; j++)
        for (i32 i = 0; i <= na; i++) {
            f32 fa = (f32)i / na, fb = (f32)j / nb;
            Vec3 p = Add(o, Add(Scale(ea, fa), Scale(eb, fb)));
            AddPoint(mesh, p, u0 + fa * la / surface.texelScale, v0 + fb * lb / ScaleV(surface));
        }
    for (i32 j = 0; j < nb; j++)
        for (i32 i = 0; i < na; i++) {
            // Points lie row by row, na + 1 to a row. With first = 0 and na = 2, cell i = 1, j = 1
            // has the corners 4, 5, 7 and 8.
            i32 p00 = first + j * (na + 1) + i, p10 = p00 + 1, p01 = p00 + na + 1, p11 = p01 + 1;
            AddTriangle(mesh, surface, p00, p10, p11);
            AddTriangle(mesh, surface, p00, p11, p01);
        }
}

// Cuts the rectangle into a grid whose lines include the hole edges, then leaves out the cells
// that lie in a hole. No polygon clipping is needed, because a cell is either in a hole or out of
// it, apart from small shifts where close lines are merged.
void AddRectWithHoles(Mesh* mesh, const Surface& surface, Vec3 o, Vec3 da, Vec3 db, f32 lenA, f32 lenB,
                      const std::vector<Hole>& holes, f32 cellSize, f32 uOffset, f32 vOffset) {
    // Break lines: the edges, every hole edge, and a regular step so lighting has vertices.
    auto breaks = [&](f32 len, bool alongA) {
        std::vector<f32> v;
        i32 n = std::max(1, (i32)std::ceil(len / cellSize - 0.001f));
        for (i32 i = 0; i <= n; i++) v.push_back(len * i / n);
        for (const Hole& h : holes) {
            f32 lo = alongA ? h.a0 : h.b0, hi = alongA ? h.a1 : h.b1;
            // A hole edge on or beyond the border adds no line, so a hole may reach past the
            // rectangle without stretching it.
            if (lo > 0 && lo < len) v.push_back(lo);
            if (hi > 0 && hi < len) v.push_back(hi);
        }
        std::sort(v.begin(), v.end());
        std::vector<f32> out;
        // Lines within 0.02 of the last one kept are merged to avoid sliver cells; a hole edge at
        // 2.01 thus snaps to a regular line at 2.0. The far border wins over its neighbour
        // instead, so 4.99 followed by a len of 5 becomes 5 and the rectangle keeps its full size.
        for (f32 x : v)
            if (out.empty() || x - out.back() > 0.02f) out.push_back(x);
            else if (x == len) out.back() = len;
        return out;
    };
    std::vector<f32> as = breaks(lenA, true), bs = breaks(lenB, false);
    // Maps a grid position to its point, so neighbouring cells share vertices. Points are made on
    // first request, which means that grid corners used by no cell are never stored.
    std::map<std::pair<i32, i32>, i32> index;
    auto point = [&](i32 i, i32 j) {
        auto key = std::make_pair(i, j);
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        Vec3 p = Add(o, Add(Scale(da, as[i]), Scale(db, bs[j])));
        i32 k = AddPoint(mesh, p, (as[i] + uOffset) / surface.texelScale, (bs[j] + vOffset) / ScaleV(surface));
        index[key] = k;
        return k;
    };
    for (size_t j = 0; j + 1 < bs.size(); j++)
        for (size_t i = 0; i + 1 < as.size(); i++) {
            // The centre is tested rather than the corners, since corners lie on hole edges. For a
            // hole from 1 to 2 and lines at 0, 1, 2 and 3, the centres are 0.5, 1.5 and 2.5, and
            // only the middle one is inside.
            f32 ca = (as[i] + as[i + 1]) * 0.5f, cb = (bs[j] + bs[j + 1]) * 0.5f;
            bool inHole = false;
            for (const Hole& h : holes) inHole |= ca > h.a0 && ca < h.a1 && cb > h.b0 && cb < h.b1;
            if (inHole) continue;
            bool edge = false;
            if (surface.occluder && surface.occluderInset > 0) {
                f32 m = surface.occluderInset;
                // Only the borders at b = 0, a = 0 and a = lenA count; cells along b = lenB go on
                // occluding.
                if (surface.insetBorder) edge = bs[j] < m || as[i] < m || as[i + 1] > lenA - m;
                // Tests whether the cell overlaps the hole grown by m on all sides. With a hole
                // from 2 to 3 and m = 0.5, cells reaching into 1.5 to 3.5 along a are affected, if
                // they also overlap along b.
                for (const Hole& h : holes)
                    edge |= as[i + 1] > h.a0 - m && as[i] < h.a1 + m && bs[j + 1] > h.b0 - m && bs[j] < h.b1 + m;
            }
            // The flag is dropped on a copy, so it affects this cell alone, which is still drawn
            // and keeps its collider material.
            Surface cell = surface;
            if (edge) cell.occluder = false;
            i32 p00 = point(i, j), p10 = point(i + 1, j), p01 = point(i, j + 1), p11 = point(i + 1, j + 1);
            AddTriangle(mesh, cell, p00, p10, p11);
            AddTriangle(mesh, cell, p00, p11, p01);
        }
}

// Each face is a separate AddRect with its own points, so a box with one cell per face has 24
// points, not 8. mn must be the lower corner on each axis: swapping the ends of a single axis
// would turn the faces inward.
void AddBox(Mesh* mesh, const Surface& s, Vec3 mn, Vec3 mx, f32 cell, const std::set<i32>& skip) {
    f32 dx = mx.x - mn.x, dy = mx.y - mn.y, dz = mx.z - mn.z;
    // Each face: corner and two edges whose cross product points outward.
    if (!skip.count(0)) AddRect(mesh, s, V3(mn.x, mn.y, mn.z), V3(0, 0, dz), V3(0, dy, 0), cell);
    if (!skip.count(1)) AddRect(mesh, s, V3(mx.x, mn.y, mx.z), V3(0, 0, -dz), V3(0, dy, 0), cell);
    if (!skip.count(2)) AddRect(mesh, s, V3(mn.x, mn.y, mn.z), V3(dx, 0, 0), V3(0, 0, dz), cell);
    if (!skip.count(3)) AddRect(mesh, s, V3(mn.x, mx.y, mx.z), V3(dx, 0, 0), V3(0, 0, -dz), cell);
    if (!skip.count(4)) AddRect(mesh, s, V3(mx.x, mn.y, mn.z), V3(-dx, 0, 0), V3(0, dy, 0), cell);
    if (!skip.count(5)) AddRect(mesh, s, V3(mn.x, mn.y, mx.z), V3(dx, 0, 0), V3(0, dy, 0), cell);
}

// The height is taken toward -y, which is up, so base is the centre of the bottom ring. The side
// and the caps have separate points, as their textures may differ and WriteModel refuses a point
// used by two textures.
void AddCylinder(Mesh* mesh, const Surface& side, const Surface& cap, Vec3 base, f32 radius, f32 height,
                 i32 segments, bool caps) {
    const f32 tau = 6.2831853f;
    i32 first = (i32)mesh->points.size();
    // Runs to segments inclusive, placing a second column over the first. Without it the last
    // segment would run u backwards from nearly 1 to 0. Eight segments give nine columns.
    for (i32 i = 0; i <= segments; i++) {
        f32 a = tau * i / segments;
        Vec3 r = V3(std::cos(a) * radius, 0, std::sin(a) * radius);
        AddPoint(mesh, Add(base, r), (f32)i / segments, 1.0f);
        AddPoint(mesh, Add(base, Add(r, V3(0, -height, 0))), (f32)i / segments, 0.0f);
    }
    for (i32 i = 0; i < segments; i++) {
        // Each column adds a bottom point, then a top point, so segment 3 uses first + 6 to first
        // + 9.
        i32 b0 = first + i * 2, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        // Outward: (b1 - b0) x (t1 - b0) points away from the axis.
        AddTriangle(mesh, side, b0, b1, t1);
        AddTriangle(mesh, side, b0, t1, t0);
    }
    if (!caps) return;
    for (i32 c = 0; c < 2; c++) {
        f32 y = c == 0 ? -height : 0.0f;
        i32 centre = AddPoint(mesh, Add(base, V3(0, y, 0)), 0.5f, 0.5f);
        // Taken after the centre is added, so it is the index of the first rim point.
        i32 ring = (i32)mesh->points.size();
        for (i32 i = 0; i <= segments; i++) {
            f32 a = tau * i / segments;
            AddPoint(mesh, Add(base, V3(std::cos(a) * radius, y, std::sin(a) * radius)), 0.5f + 0.5f * std::cos(a),
                     0.5f + 0.5f * std::sin(a));
        }
        for (i32 i = 0; i < segments; i++) {
            // The top cap faces -y, the bottom cap +y.
            if (c == 0) AddTriangle(mesh, cap, centre, ring + i, ring + i + 1);
            else AddTriangle(mesh, cap, centre, ring + i + 1, ring + i);
        }
    }
}

// To place one part of a mesh, note points.size() before building it and pass that as first. The
// turn is about the origin and comes before the offset, so the part should be built around the
// origin. Bone weights keep their stored local positions.
void TransformPoints(Mesh* mesh, i32 first, Vec3 offset, f32 yawDegrees) {
    // At 90 degrees s is 1 and c is about 0, so the point (0, 0, 1) goes to (-1, 0, 0).
    f32 w = yawDegrees * 0.017453292f, s = std::sin(w), c = std::cos(w);
    for (size_t i = first; i < mesh->points.size(); i++) {
        Vec3 p = mesh->points[i];
        // The game places models by x' = x cos w - z sin w, z' = z cos w + x sin w.
        mesh->points[i] = Add(V3(p.x * c - p.z * s, p.y, p.z * c + p.x * s), offset);
    }
}

// Boxes of the models written in this run, by name. Entries appear only once WriteModel has
// finished, so anything that asks about a model must be built after it.
static std::map<std::string, std::pair<Vec3, Vec3>> g_models;

bool ModelWritten(const std::string& name) { return g_models.count(name) != 0; }

// An unknown name ends the build, so both outputs are set whenever this returns.
void ModelBox(const std::string& name, Vec3* min, Vec3* max) {
    auto it = g_models.find(name);
    if (it == g_models.end()) Fail("model %s is not built", name.c_str());
    *min = it->second.first;
    *max = it->second.second;
}

// Textures must already be in the output directory, so they have to be built before the models.
// The mesh itself is left unchanged; sorting works on a copy of its triangles.
void WriteModel(const BuildPaths& paths, const std::string& name, const Mesh& mesh, const char* comment) {
    if (name.size() >= 40) Fail("model name %s is too long for the name table", name.c_str());
    if (g_models.count(name)) Fail("model %s built twice", name.c_str());
    // A subset whose texture is missing would show the checkerboard in the game.
    for (const std::string& texture : mesh.textures)
        if (!FileExists(paths.out + "/textures/" + texture))
            Fail("%s: texture %s is not built", name.c_str(), texture.c_str());
    // Order the triangles so every texture, material and occluder run is contiguous.
    std::vector<MeshTriangle> tris = mesh.triangles;
    // The texture comes first because subsets must be unbroken. The sort is stable, so equal
    // triangles stay in the order they were added and the file is the same on each run.
    std::stable_sort(tris.begin(), tris.end(), [](const MeshTriangle& a, const MeshTriangle& b) {
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.material != b.material) return a.material < b.material;
        return a.occluder < b.occluder;
    });
    // Triangles from first up to but not including end.
    struct Range {
        std::string name;
        i32 first, end;
    };
    // For sorted triangles with (texture, material, occluder) of (0,0,0), (0,0,1), (0,1,1) and
    // (1,1,1), the subsets are 0-3 and 3-4, the colliders 0-2, 2-3 and 3-4, and the occluders 1-2,
    // 2-3 and 3-4.
    std::vector<Range> subsets, colliders, occluders;
    for (i32 i = 0; i < (i32)tris.size(); i++) {
        const MeshTriangle& t = tris[i];
        const MeshTriangle* prev = i ? &tris[i - 1] : nullptr;
        if (!prev || prev->texture != t.texture) subsets.push_back(Range{mesh.textures[t.texture], i, i + 1});
        else subsets.back().end = i + 1;
        if (t.material >= 0) {
            // The texture is compared as well, so a collider range never crosses from one subset
            // into the next, even when both use the same material.
            if (prev && prev->material == t.material && prev->texture == t.texture) colliders.back().end = i + 1;
            else colliders.push_back(Range{mesh.materials[t.material], i, i + 1});
        }
        if (t.occluder) {
            if (prev && prev->occluder && prev->material == t.material && prev->texture == t.texture)
                occluders.back().end = i + 1;
            else occluders.push_back(Range{"Occlusion", i, i + 1});
        }
    }
    // Points shared between subsets would take the texture coordinates (and environment
    // or fixed-light changes) of another subset, so the builders never share them.
    std::vector<i32> owner(mesh.points.size(), -1);
    // The first triangle to use a point claims it for its texture; a later claim by another
    // texture stops the build. The range check must come first, as owner is indexed by the same
    // number.
    for (const MeshTriangle& t : tris)
        for (i32 p : {t.a, t.b, t.c}) {
            if (p < 0 || p >= (i32)mesh.points.size()) Fail("%s: point index out of range", name.c_str());
            if (owner[p] >= 0 && owner[p] != t.texture) Fail("%s: a point is shared between subsets", name.c_str());
            owner[p] = t.texture;
        }
    size_t weightCount = 0;
    for (const auto& w : mesh.weights) weightCount += w.size();
    bool skinned = !mesh.weights.empty();
    // Weight lists are matched to points by position, so a skinned mesh needs one list per point,
    // even if a list is empty.
    if (skinned && mesh.weights.size() != mesh.points.size()) Fail("%s: weights for some points only", name.c_str());

    // The counts lead the file because the sections after them have no headings. The sections must
    // therefore follow in the order of the counts.
    TextFile f;
    AddLine(&f, "# %s", comment);
    AddLine(&f, "SUBSETS %d", (i32)subsets.size());
    AddLine(&f, "COLLIDERS %d", (i32)colliders.size());
    AddLine(&f, "OCCLUDERS %d", (i32)occluders.size());
    AddLine(&f, "TRIANGLES %d", (i32)tris.size());
    AddLine(&f, "POINTS %d", (i32)mesh.points.size());
    AddLine(&f, "UVS %d", (i32)mesh.points.size());
    AddLine(&f, "WEIGHTS %d", (i32)weightCount);
    for (const Range& r : subsets) AddLine(&f, "%s %d %d", r.name.c_str(), r.first, r.end);
    for (const Range& r : colliders) AddLine(&f, "%s %d %d", r.name.c_str(), r.first, r.end);
    for (const Range& r : occluders) AddLine(&f, "Occlusion %d %d", r.first, r.end);
    for (const MeshTriangle& t : tris) AddLine(&f, "%d %d %d", t.a, t.b, t.c);
    // Starts inside out so that the first point sets both corners. The box covers every point,
    // including those that no triangle uses.
    Vec3 mn = V3(1e30f, 1e30f, 1e30f), mx = V3(-1e30f, -1e30f, -1e30f);
    for (const Vec3& p : mesh.points) {
        AddLine(&f, "%s %s %s", Num(p.x).c_str(), Num(p.y).c_str(), Num(p.z).c_str());
        mn = V3(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx = V3(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
    }
    for (size_t i = 0; i < mesh.points.size(); i++)
        AddLine(&f, "%s %s", Num(mesh.uvs[i * 2]).c_str(), Num(mesh.uvs[i * 2 + 1]).c_str());
    // Texture coordinates are stored one per point, so each corner names its own point.
    for (const MeshTriangle& t : tris) AddLine(&f, "%d %d %d", t.a, t.b, t.c);
    if (skinned) {
        for (const auto& list : mesh.weights)
            for (const BoneWeight& w : list)
                AddLine(&f, "%d %s %s %s %s", w.bone, Num(w.weight).c_str(), Num(w.local.x).c_str(),
                        Num(w.local.y).c_str(), Num(w.local.z).c_str());
        // Each point gets the start and length of its run in the weight lines above. Lists of 2, 1
        // and 3 weights give "0 2", "2 1" and "3 3".
        i32 first = 0;
        for (const auto& list : mesh.weights) {
            AddLine(&f, "%d %d", first, (i32)list.size());
            first += (i32)list.size();
        }
    }
    WriteTextFile(paths, "models/" + name, f);
    // Recorded last: a failed write ends the program, so a name in the table means that its file
    // was written.
    g_models[name] = std::make_pair(mn, mx);
}
