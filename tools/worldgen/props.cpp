// Props: doors, furniture, lamps, the grate, the metal tank, window panes and the items.
// Every model stands on its origin (y = 0 is the floor under it, up is -y).
#include "mesh.h"
#include "worldgen.h"

namespace {

Surface Wood(const char* tex = "wood_dark.png", f32 scale = 1.0f) { return MakeSurface(tex, "wood", false, scale); }

// Box given by centre x and z, width (x), depth (z), bottom and top heights above the floor.
void Block(Mesh* m, const Surface& s, f32 cx, f32 cz, f32 w, f32 d, f32 bottom, f32 top, f32 cell = 10.0f,
           const std::set<i32>& skip = {}) {
    AddBox(m, s, V3(cx - w / 2, -top, cz - d / 2), V3(cx + w / 2, -bottom, cz + d / 2), cell, skip);
}

// A door leaf hinged at the origin, reaching along +x across a doorway of the given width.
void Door(const BuildPaths& paths, const char* name, const char* texture, f32 width, f32 height) {
    Mesh m;
    Surface leaf = MakeSurface(texture, "wood");
    leaf.texelScale = width - 0.06f;
    leaf.texelScaleV = height - 0.02f;
    AddBox(&m, leaf, V3(0.03f, -height + 0.01f, -0.04f), V3(width - 0.03f, -0.01f, 0.04f), 0.6f);
    // Shut, the doorway's portal is closed and the room behind is not drawn: the crack
    // around the leaf would show the sky. A slab a little thinner than the leaf, reaching
    // into the jambs, the lintel and the floor, fills it; it is not solid.
    Surface backing = MakeSurface(texture);
    backing.texelScale = leaf.texelScale;
    backing.texelScaleV = leaf.texelScaleV;
    AddBox(&m, backing, V3(-0.02f, -height - 0.02f, -0.035f), V3(width + 0.02f, 0.02f, 0.035f), 0.6f);
    // Handles on both faces, and the hinge straps' pins.
    Surface iron = MakeSurface("metal_dark.png", "metal");
    Block(&m, iron, width - 0.16f, 0.07f, 0.05f, 0.06f, 0.98f, 1.12f);
    Block(&m, iron, width - 0.16f, -0.07f, 0.05f, 0.06f, 0.98f, 1.12f);
    Block(&m, iron, 0.03f, 0.0f, 0.04f, 0.1f, 0.3f, 0.45f);
    Block(&m, iron, 0.03f, 0.0f, 0.04f, 0.1f, height - 0.45f, height - 0.3f);
    WriteModel(paths, name, m, "door leaf, hinged at the origin, closed along +x");
}

void Table(const BuildPaths& paths, const char* name, f32 w, f32 d, f32 h, const char* topTex, const char* topMat) {
    Mesh m;
    Surface top = MakeSurface(topTex, topMat, false, 1.0f);
    Block(&m, top, 0, 0, w, d, h - 0.06f, h);
    Surface legs = Wood();
    for (i32 i = 0; i < 4; i++) {
        f32 x = (i & 1 ? 1 : -1) * (w / 2 - 0.08f), z = (i & 2 ? 1 : -1) * (d / 2 - 0.08f);
        Block(&m, legs, x, z, 0.07f, 0.07f, 0, h - 0.06f, 10.0f, {2});
    }
    // A rail under the top keeps it from looking like a floating board.
    Block(&m, legs, 0, d / 2 - 0.08f, w - 0.2f, 0.03f, h - 0.16f, h - 0.06f, 10.0f, {2});
    Block(&m, legs, 0, -d / 2 + 0.08f, w - 0.2f, 0.03f, h - 0.16f, h - 0.06f, 10.0f, {2});
    WriteModel(paths, name, m, "table");
}

void Crate(const BuildPaths& paths, const char* name, f32 size) {
    Mesh m;
    Surface s = MakeSurface("crate.png", "wood", false, size);
    Block(&m, s, 0, 0, size, size, 0, size, 10.0f, {3});
    WriteModel(paths, name, m, "wooden crate");
}

void Counter(const BuildPaths& paths) {
    Mesh m;
    Surface body = MakeSurface("wood_dark.png", "wood", false, 1.0f);
    Block(&m, body, 0, 0, 2.4f, 0.6f, 0, 0.86f, 10.0f, {2, 3});
    Surface top = MakeSurface("wall_tiles.png", "ceramic", false, 0.5f);
    Block(&m, top, 0, 0, 2.5f, 0.7f, 0.86f, 0.92f, 10.0f, {3});
    WriteModel(paths, "counter.mdl", m, "kitchen counter with a tiled top");
}

void Bookshelf(const BuildPaths& paths) {
    Mesh m;
    Surface frame = MakeSurface("wood_dark.png", "wood", false, 1.0f);
    const f32 w = 2.0f, h = 2.4f, d = 0.4f;
    // The back, sides and top are plain wood; the front shows the books.
    Block(&m, frame, 0, 0, w, d, 0, h, 10.0f, {3, 5});
    Surface books = MakeSurface("books.png", "wood");
    books.texelScale = w;
    books.texelScaleV = h / 2;
    AddRect(&m, books, V3(-w / 2, -h, d / 2), V3(w, 0, 0), V3(0, h, 0), 1.0f);
    WriteModel(paths, "bookshelf.mdl", m, "bookshelf, its front toward +z");
}

// The raised reading platform with its stairs, front edge at z = 0, platform behind (+z).
void LibraryStairs(const BuildPaths& paths) {
    Mesh m;
    const f32 rise = 0.3f, depth = 0.3f;
    Surface carpet = MakeSurface("floor_carpet.png", "carpet", false, 1.5f);
    Surface side = MakeSurface("wall_panel.png", "wood", false, 1.2f);
    // Platform: carpet on top, panelled front and sides.
    AddRect(&m, carpet, V3(-2.9f, -4 * rise, 0), V3(5.8f, 0, 0), V3(0, 0, 2.3f), 1.0f);
    AddRect(&m, side, V3(2.9f, -4 * rise, 0), V3(-5.8f, 0, 0), V3(0, 4 * rise, 0), 1.0f);
    AddRect(&m, side, V3(-2.9f, -4 * rise, 2.3f), V3(0, 0, -2.3f), V3(0, 4 * rise, 0), 1.0f);
    AddRect(&m, side, V3(2.9f, -4 * rise, 0), V3(0, 0, 2.3f), V3(0, 4 * rise, 0), 1.0f);
    // Light treads over dark risers, so each step reads on its own.
    Surface tread = MakeSurface("floor_wood.png", "wood", false, 1.0f);
    Surface riser = MakeSurface("wood_dark.png", "wood", false, 1.0f);
    for (i32 k = 1; k <= 3; k++) {
        f32 z0 = -depth * (4 - k), z1 = -depth * (3 - k);
        AddBox(&m, riser, V3(-0.8f, -rise * k, z0), V3(0.8f, 0, z1), 10.0f, {2, 3, 5});
        AddRect(&m, tread, V3(-0.8f, -rise * k, z0), V3(1.6f, 0, 0), V3(0, 0, z1 - z0), 1.0f);
    }
    WriteModel(paths, "library_stairs.mdl", m, "reading platform 1.2 high with three steps of 0.3");
}

void GratePanel(const BuildPaths& paths) {
    Mesh m;
    const f32 w = 2.8f, h = 2.4f;
    Surface grate = MakeSurface("grate@d.png", "metal", false, 0.5f);
    // One face draws both sides; a second, back-facing copy makes it solid from behind too.
    AddRect(&m, grate, V3(-w / 2, -h, 0), V3(w, 0, 0), V3(0, h, 0), 0.7f);
    AddRect(&m, grate, V3(w / 2, -h, 0), V3(-w, 0, 0), V3(0, h, 0), 0.7f);
    Surface frame = MakeSurface("metal_dark.png", "metal", false, 0.5f);
    Block(&m, frame, 0, 0, w + 0.1f, 0.08f, h, h + 0.08f);
    Block(&m, frame, -w / 2 - 0.02f, 0, 0.06f, 0.08f, 0, h);
    Block(&m, frame, w / 2 + 0.02f, 0, 0.06f, 0.08f, 0, h);
    WriteModel(paths, "grate.mdl", m, "two-sided grate panel in the xy plane");
}

void Tank(const BuildPaths& paths) {
    Mesh m;
    Surface metal = MakeSurface("env_metal.png", "metal");
    AddCylinder(&m, metal, metal, V3(0, 0, 0), 0.5f, 1.6f, 16);
    Surface pipe = MakeSurface("metal_dark.png", "metal");
    AddCylinder(&m, pipe, pipe, V3(0.2f, -1.6f, 0), 0.06f, 1.6f, 6, false);
    Block(&m, pipe, 0, 0, 1.1f, 1.1f, 0, 0.08f);
    WriteModel(paths, "tank.mdl", m, "polished metal tank, environment-mapped");
}

// Lantern on a wall bracket; the wall is at z = 0 and the lantern stands out along +z.
void WallLantern(const BuildPaths& paths) {
    Mesh m;
    Surface iron = MakeSurface("metal_dark.png", "metal");
    Block(&m, iron, 0, 0.1f, 0.06f, 0.2f, 0.36f, 0.42f);       // bracket
    Block(&m, iron, 0, 0.25f, 0.22f, 0.22f, 0.36f, 0.4f);      // roof
    Block(&m, iron, 0, 0.25f, 0.2f, 0.2f, 0.0f, 0.04f);        // base
    Surface glass = MakeSurface("lamp_glass@e9.png");
    Block(&m, glass, 0, 0.25f, 0.16f, 0.16f, 0.04f, 0.36f, 10.0f, {2, 3});
    WriteModel(paths, "lantern.mdl", m, "wall lantern, its light at about 0.2 above the origin");
}

// Lamp hanging from the ceiling at the origin.
void HangingLamp(const BuildPaths& paths) {
    Mesh m;
    Surface iron = MakeSurface("metal_dark.png", "metal");
    Block(&m, iron, 0, 0, 0.03f, 0.03f, -0.6f, 0.0f);
    AddCylinder(&m, iron, iron, V3(0, 0.6f, 0), 0.3f, 0.08f, 10);
    Surface glass = MakeSurface("lamp_glass@e9.png");
    AddCylinder(&m, glass, glass, V3(0, 0.85f, 0), 0.16f, 0.25f, 10);
    WriteModel(paths, "lamp_hanging.mdl", m, "hanging lamp, hung from the origin");
}

void TubeLight(const BuildPaths& paths) {
    Mesh m;
    Surface iron = MakeSurface("metal_dark.png", "metal");
    AddBox(&m, iron, V3(-0.7f, 0, -0.09f), V3(0.7f, 0.08f, 0.09f));
    Surface glass = MakeSurface("lamp_glass@e9.png");
    AddBox(&m, glass, V3(-0.65f, 0.08f, -0.04f), V3(0.65f, 0.14f, 0.04f), 10.0f, {2});
    WriteModel(paths, "tube_light.mdl", m, "fluorescent tube fixed under the ceiling at the origin");
}

void Candle(const BuildPaths& paths) {
    Mesh m;
    Surface brass = MakeSurface("candlestick.png", "metal");
    AddCylinder(&m, brass, brass, V3(0, 0, 0), 0.07f, 0.02f, 8);
    AddCylinder(&m, brass, brass, V3(0, -0.02f, 0), 0.02f, 0.12f, 6);
    Surface wax = MakeSurface("wax.png");
    AddCylinder(&m, wax, wax, V3(0, -0.14f, 0), 0.025f, 0.12f, 8);
    Surface flame = MakeSurface("lamp_glass@e9.png");
    Block(&m, flame, 0, 0, 0.015f, 0.015f, 0.27f, 0.31f);
    WriteModel(paths, "candle.mdl", m, "candle in a brass candlestick");
}

void Bench(const BuildPaths& paths) {
    Mesh m;
    Surface seat = Wood("floor_wood.png", 1.0f);
    Block(&m, seat, 0, 0, 1.8f, 0.45f, 0.42f, 0.48f);
    Block(&m, seat, -0.75f, 0, 0.08f, 0.4f, 0, 0.42f, 10.0f, {2});
    Block(&m, seat, 0.75f, 0, 0.08f, 0.4f, 0, 0.42f, 10.0f, {2});
    WriteModel(paths, "bench.mdl", m, "garden bench");
}

// Window glass in the xy plane, bottom centre at the origin, with a cross of glazing bars.
void WindowPane(const BuildPaths& paths) {
    Mesh m;
    const f32 w = 1.0f, h = 1.2f;
    Surface glass = MakeSurface("window@dt3.png");
    glass.texelScale = 0.5f;
    AddRect(&m, glass, V3(-w / 2, -h, 0), V3(w, 0, 0), V3(0, h, 0), 1.0f);
    Surface bar = Wood();
    Block(&m, bar, 0, 0, 0.05f, 0.05f, 0, h);
    Block(&m, bar, 0, 0, w, 0.05f, h / 2 - 0.025f, h / 2 + 0.025f);
    WriteModel(paths, "window_pane.mdl", m, "window glass, two-sided and translucent");
}

void Barrel(const BuildPaths& paths) {
    Mesh m;
    Surface staves = MakeSurface("barrel.png", "wood");
    AddCylinder(&m, staves, Wood("wood_dark.png"), V3(0, 0, 0), 0.32f, 0.95f, 12);
    Surface hoop = MakeSurface("metal_dark.png", "metal");
    for (f32 y : {0.12f, 0.78f}) AddCylinder(&m, hoop, hoop, V3(0, -y, 0), 0.335f, 0.06f, 12, false);
    WriteModel(paths, "barrel.mdl", m, "wooden barrel with iron hoops");
}

// A round stone well with a low wall; its opening is covered by boards.
void Well(const BuildPaths& paths) {
    Mesh m;
    Surface stone = MakeSurface("wall_stone.png", "stone", false, 1.0f);
    AddCylinder(&m, stone, stone, V3(0, 0, 0), 0.9f, 0.8f, 16);
    Surface boards = Wood("crate.png", 1.6f);
    Block(&m, boards, 0, 0, 1.5f, 1.5f, 0.8f, 0.85f, 10.0f, {3});
    Surface post = Wood();
    Block(&m, post, -0.8f, 0, 0.12f, 0.12f, 0.8f, 2.2f, 10.0f, {3});
    Block(&m, post, 0.8f, 0, 0.12f, 0.12f, 0.8f, 2.2f, 10.0f, {3});
    Block(&m, post, 0, 0, 1.8f, 0.14f, 2.2f, 2.34f);
    WriteModel(paths, "well.mdl", m, "covered stone well");
}

// A rug lying on the floor, a hair above it so it is what the feet find.
void Rug(const BuildPaths& paths) {
    Mesh m;
    Surface carpet = MakeSurface("floor_carpet.png", "carpet", false, 1.2f);
    Block(&m, carpet, 0, 0, 2.0f, 3.0f, 0.0f, 0.015f, 1.0f, {3});
    WriteModel(paths, "rug.mdl", m, "rug");
}

// A framed painting on a wall at z = 0, facing +z, its lower edge at the origin's height.
void PaintingFrame(const BuildPaths& paths) {
    Mesh m;
    Surface canvas = MakeSurface("painting.png");
    canvas.texelScale = 1.2f;
    canvas.texelScaleV = -0.6f;
    // Built from the lower right corner upward, so it faces +z and reads the right way
    // round to someone facing it.
    AddRect(&m, canvas, V3(0.6f, 0, 0.03f), V3(-1.2f, 0, 0), V3(0, -0.6f, 0), 1.0f, 0.0f, 1.0f);
    Surface frame = Wood("candlestick.png", 0.5f);
    Block(&m, frame, 0, 0.02f, 1.34f, 0.05f, 0.53f, 0.6f + 0.07f);
    Block(&m, frame, 0, 0.02f, 1.34f, 0.05f, -0.07f, 0.0f);
    Block(&m, frame, -0.635f, 0.02f, 0.07f, 0.05f, 0.0f, 0.6f);
    Block(&m, frame, 0.635f, 0.02f, 0.07f, 0.05f, 0.0f, 0.6f);
    WriteModel(paths, "painting.mdl", m, "framed painting, hung on a wall at z = 0");
}

void Stove(const BuildPaths& paths) {
    Mesh m;
    Surface iron = MakeSurface("metal_dark.png", "metal", false, 0.5f);
    Block(&m, iron, 0, 0, 1.0f, 0.7f, 0, 0.85f, 10.0f, {3});
    Surface glow = MakeSurface("lamp_glass@e9.png");
    AddRect(&m, glow, V3(-0.25f, -0.45f, 0.351f), V3(0.5f, 0, 0), V3(0, 0.25f, 0), 1.0f);  // the fire door
    AddCylinder(&m, iron, iron, V3(0.3f, -0.85f, -0.2f), 0.08f, 2.3f, 8, false);
    WriteModel(paths, "stove.mdl", m, "iron stove with a glowing fire door toward +z");
}

// A tree: a trunk and a crown of crossed, two-sided planes of leaves with gaps the sky
// shows through.
void Tree(const BuildPaths& paths) {
    Mesh m;
    Surface bark = MakeSurface("bark.png", "wood");
    AddCylinder(&m, bark, bark, V3(0, 0, 0), 0.18f, 2.8f, 8);
    Surface leaves = MakeSurface("leaves@d.png");
    for (i32 layer = 0; layer < 2; layer++) {
        f32 size = layer ? 2.2f : 3.0f, bottom = layer ? 3.0f : 1.9f;
        for (i32 k = 0; k < 3; k++) {
            f32 a = 3.14159265f * (k / 3.0f + layer / 6.0f);
            Vec3 across = V3(std::cos(a) * size, 0, std::sin(a) * size);
            Surface s = leaves;
            s.texelScale = size;
            AddRect(&m, s, Add(Scale(across, -0.5f), V3(0, -bottom - size, 0)), across, V3(0, size, 0), 10.0f);
        }
    }
    WriteModel(paths, "tree.mdl", m, "tree: trunk and crossed planes of leaves");
}

// Keys lie flat, bow at -x, bit at +x.
void Key(const BuildPaths& paths, const char* name, const char* texture) {
    Mesh m;
    Surface s = MakeSurface(texture, "metal", false, 0.1f);
    const f32 t = 0.02f;
    Block(&m, s, -0.1f, -0.0375f, 0.1f, 0.025f, 0, t);  // the bow's four sides
    Block(&m, s, -0.1f, 0.0375f, 0.1f, 0.025f, 0, t);
    Block(&m, s, -0.1375f, 0.0f, 0.025f, 0.05f, 0, t);
    Block(&m, s, -0.0625f, 0.0f, 0.025f, 0.05f, 0, t);
    Block(&m, s, 0.03f, 0.0f, 0.16f, 0.022f, 0, t);     // shaft
    Block(&m, s, 0.08f, 0.03f, 0.05f, 0.04f, 0, t);     // bit
    WriteModel(paths, name, m, "key lying flat");
}

// Low-poly sphere, for the apple.
void Sphere(Mesh* m, const Surface& s, Vec3 centre, f32 radius, i32 rings, i32 segments) {
    i32 first = (i32)m->points.size();
    for (i32 r = 0; r <= rings; r++) {
        f32 phi = 3.14159265f * r / rings;
        for (i32 k = 0; k <= segments; k++) {
            f32 th = 6.2831853f * k / segments;
            Vec3 p = V3(std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th));
            AddPoint(m, Add(centre, Scale(p, radius)), (f32)k / segments, (f32)r / rings);
        }
    }
    for (i32 r = 0; r < rings; r++)
        for (i32 k = 0; k < segments; k++) {
            i32 a = first + r * (segments + 1) + k, b = a + 1, c = a + segments + 1, d = c + 1;
            // Rings run from the top (-y) down; this order faces outward.
            AddTriangle(m, s, a, d, b);
            AddTriangle(m, s, a, c, d);
        }
}

void Apple(const BuildPaths& paths) {
    Mesh m;
    Sphere(&m, MakeSurface("apple.png", "ground"), V3(0, -0.065f, 0), 0.065f, 6, 10);
    Block(&m, MakeSurface("wood_dark.png", "ground"), 0, 0, 0.01f, 0.01f, 0.12f, 0.15f);
    WriteModel(paths, "apple.mdl", m, "apple");
}

void Book(const BuildPaths& paths) {
    Mesh m;
    const f32 w = 0.3f, d = 0.22f, h = 0.06f;
    Surface cover = MakeSurface("book_cover.png", "wood");
    cover.texelScale = w;
    cover.texelScaleV = d / 0.72f;
    AddRect(&m, cover, V3(-w / 2, -h, -d / 2), V3(w, 0, 0), V3(0, 0, d), 1.0f);
    AddRect(&m, cover, V3(-w / 2, 0, d / 2), V3(w, 0, 0), V3(0, 0, -d), 1.0f);
    Surface pages = MakeSurface("book_cover.png", "wood");
    pages.texelScale = w;
    pages.texelScaleV = h / 0.2f;
    AddRect(&m, pages, V3(-w / 2, -h, d / 2), V3(w, 0, 0), V3(0, h, 0), 1.0f, 0.0f, 0.78f);
    AddRect(&m, pages, V3(w / 2, -h, -d / 2), V3(-w, 0, 0), V3(0, h, 0), 1.0f, 0.0f, 0.78f);
    AddRect(&m, pages, V3(w / 2, -h, d / 2), V3(0, 0, -d), V3(0, h, 0), 1.0f, 0.0f, 0.78f);
    AddRect(&m, cover, V3(-w / 2, -h, -d / 2), V3(0, 0, d), V3(0, h, 0), 1.0f);  // spine
    WriteModel(paths, "book.mdl", m, "old book lying closed");
}

void Pouch(const BuildPaths& paths) {
    Mesh m;
    Surface leather = MakeSurface("leather.png", "carpet");
    AddCylinder(&m, leather, leather, V3(0, 0, 0), 0.09f, 0.09f, 10);
    AddCylinder(&m, leather, leather, V3(0, -0.09f, 0), 0.05f, 0.04f, 8);
    AddCylinder(&m, leather, leather, V3(0, -0.13f, 0), 0.07f, 0.02f, 8);
    WriteModel(paths, "pouch.mdl", m, "leather pouch of coins");
}

void Bottle(const BuildPaths& paths) {
    Mesh m;
    Surface glass = MakeSurface("bottle_glass.png", "ceramic");
    AddCylinder(&m, glass, glass, V3(0, 0, 0), 0.07f, 0.22f, 10);
    AddCylinder(&m, glass, glass, V3(0, -0.22f, 0), 0.035f, 0.05f, 8);
    AddCylinder(&m, glass, glass, V3(0, -0.27f, 0), 0.02f, 0.07f, 8);
    Surface cork = MakeSurface("wood_dark.png", "wood");
    AddCylinder(&m, cork, cork, V3(0, -0.34f, 0), 0.018f, 0.025f, 6);
    WriteModel(paths, "bottle.mdl", m, "corked bottle");
}

}  // namespace

void BuildProps(const BuildPaths& paths) {
    Door(paths, "door_wood.mdl", "door_wood.png", 1.2f, 2.2f);
    Door(paths, "door_iron.mdl", "door_iron.png", 1.2f, 2.2f);
    Table(paths, "table.mdl", 1.4f, 0.8f, 0.78f, "wood_dark.png", "wood");
    Table(paths, "workbench.mdl", 2.0f, 0.9f, 0.86f, "floor_metal.png", "metal");
    Crate(paths, "crate.mdl", 1.4f);
    Crate(paths, "crate_small.mdl", 0.7f);
    Counter(paths);
    Bookshelf(paths);
    LibraryStairs(paths);
    GratePanel(paths);
    Tank(paths);
    WallLantern(paths);
    HangingLamp(paths);
    TubeLight(paths);
    Candle(paths);
    Bench(paths);
    WindowPane(paths);
    Barrel(paths);
    Well(paths);
    Rug(paths);
    PaintingFrame(paths);
    Stove(paths);
    Tree(paths);
    Key(paths, "key_iron.mdl", "key_iron.png");
    Key(paths, "key_brass.mdl", "key_brass.png");
    Key(paths, "key_rusty.mdl", "key_rusty.png");
    Apple(paths);
    Book(paths);
    Pouch(paths);
    Bottle(paths);
}
