// The world from data/layout.txt: the courtyard, the house and its rooms as models, the
// portals of every opening, the BSP tree that tells the rooms apart, and scene.xml.
#include <cstdlib>
#include <map>

#include "mesh.h"
#include "worldgen.h"

namespace {

const f32 kHalfWall = 0.1f;  // walls are 0.2 thick, centred on the layout's lines
const f32 kCell = 1.0f;      // lighting is per vertex, so surfaces are cut this fine
const f32 kTexel = 2.0f;     // world units per repeat of a 128-texel floor or wall texture

struct Args {
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
};

Args ParseArgs(const std::string& line) {
    Args a;
    for (const std::string& w : SplitWords(line)) {
        size_t eq = w.find('=');
        if (eq == std::string::npos) a.words.push_back(w);
        else a.values[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return a;
}

f32 Number(const std::string& text, const std::string& line) {
    char* end = nullptr;
    f32 v = strtof(text.c_str(), &end);
    if (text.empty() || *end) Fail("layout.txt: bad number '%s' in: %s", text.c_str(), line.c_str());
    return v;
}

f32 Value(const Args& a, const char* key, f32 fallback, const std::string& line) {
    auto it = a.values.find(key);
    return it == a.values.end() ? fallback : Number(it->second, line);
}

std::string Text(const Args& a, const char* key, const std::string& line) {
    auto it = a.values.find(key);
    if (it == a.values.end()) Fail("layout.txt: missing %s= in: %s", key, line.c_str());
    return it->second;
}

struct Room {
    std::string name;
    f32 x0, x1, z0, z1;
    f32 ceiling;
    std::string floorTex, floorMat, wallTex, topTex;
    i32 area;                        // area index in scene order
    std::vector<std::string> xml;    // child elements of the room's element
};

struct Opening {
    std::string name, from, to;
    char axis;  // 'x': the wall is the plane x = line; 'z': the plane z = line
    f32 line, lo, hi, bottom, top;
    bool window;
};

// The collider material that goes with a wall or ceiling texture.
std::string MaterialOf(const std::string& texture) {
    if (texture.find("panel") != std::string::npos || texture.find("beams") != std::string::npos) return "wood";
    if (texture.find("tiles") != std::string::npos) return "ceramic";
    if (texture.find("metal") != std::string::npos) return "metal";
    return "stone";
}

// Rectangle from corner o along ea and eb, turned to face `normal`.
void RectFacing(Mesh* m, const Surface& s, Vec3 o, Vec3 ea, Vec3 eb, Vec3 normal) {
    if (Dot(Cross(ea, eb), normal) < 0) {
        o = Add(o, ea);
        ea = Scale(ea, -1);
    }
    AddRect(m, s, o, ea, eb, kCell);
}

// A vertical wall in the plane axis = face, from `from` to `to` along it and from the floor
// up to `top`, facing `facing` (+1 toward +axis). Openings on `line` become holes, with
// the part of their jambs that lies between the face and the line.
void Wall(Mesh* m, const Surface& wall, const Surface& floor, char axis, f32 face, f32 line, f32 from, f32 to, f32 top,
          i32 facing, const std::vector<const Opening*>& openings) {
    Vec3 o, da, db = V3(0, 1, 0);
    bool positive = (axis == 'z') == (facing > 0);  // wall coordinate grows with the world's
    if (axis == 'z') {
        o = V3(positive ? from : to, top, face);
        da = V3(positive ? 1.0f : -1.0f, 0, 0);
    } else {
        o = V3(face, top, positive ? from : to);
        da = V3(0, 0, positive ? 1.0f : -1.0f);
    }
    std::vector<Hole> holes;
    for (const Opening* op : openings) {
        Hole h;
        h.a0 = positive ? op->lo - from : to - op->hi;
        h.a1 = positive ? op->hi - from : to - op->lo;
        h.b0 = op->top - top;
        h.b1 = op->bottom - top;
        holes.push_back(h);
    }
    f32 uOffset = positive ? from : -to;
    AddRectWithHoles(m, wall, o, da, db, to - from, -top, holes, kCell, uOffset, top);
    // Jambs, from the face back to the line.
    Surface jamb = wall;
    jamb.occluder = false;
    for (const Opening* op : openings) {
        f32 depth = line - face;
        Vec3 along = axis == 'z' ? V3(1, 0, 0) : V3(0, 0, 1);
        Vec3 across = axis == 'z' ? V3(0, 0, depth) : V3(depth, 0, 0);
        auto at = [&](f32 s, f32 y) { return axis == 'z' ? V3(s, y, face) : V3(face, y, s); };
        f32 height = op->bottom - op->top;
        RectFacing(m, jamb, at(op->lo, op->top), across, V3(0, height, 0), along);
        RectFacing(m, jamb, at(op->hi, op->top), across, V3(0, height, 0), Scale(along, -1));
        Vec3 width = Scale(along, op->hi - op->lo);
        RectFacing(m, jamb, at(op->lo, op->top), width, across, V3(0, 1, 0));
        RectFacing(m, op->bottom == 0 ? floor : jamb, at(op->lo, op->bottom), width, across, V3(0, -1, 0));
    }
}

// Openings that lie on the line axis = line.
std::vector<const Opening*> OnLine(const std::vector<Opening>& openings, char axis, f32 line, const std::string& area) {
    std::vector<const Opening*> out;
    for (const Opening& op : openings)
        if (op.axis == axis && op.line == line && (op.from == area || op.to == area)) out.push_back(&op);
    return out;
}

// Floor facing up over [x0, x1] x [z0, z1] at height y (or a ceiling facing down).
void Horizontal(Mesh* m, const Surface& s, f32 x0, f32 x1, f32 z0, f32 z1, f32 y, bool up,
                const std::vector<Hole>& holes = {}) {
    if (up) AddRectWithHoles(m, s, V3(x0, y, z0), V3(1, 0, 0), V3(0, 0, 1), x1 - x0, z1 - z0, holes, kCell, x0, z0);
    else AddRectWithHoles(m, s, V3(x0, y, z1), V3(1, 0, 0), V3(0, 0, -1), x1 - x0, z1 - z0, holes, kCell, x0, -z1);
}

std::string Attr(const char* name, f32 v) { return std::string(" ") + name + "=\"" + Num(v) + "\""; }

std::string Corners(const Vec3 c[4]) {
    std::string s;
    for (i32 i = 0; i < 4; i++) {
        if (i) s += " ";
        s += Num(c[i].x) + "," + Num(c[i].y) + "," + Num(c[i].z);
    }
    return s;
}

}  // namespace

void BuildScene(const BuildPaths& paths) {
    std::vector<std::string> lines = SourceLines(ReadSourceFile(paths, "layout.txt"));
    Room yard{};
    yard.name = "courtyard";
    yard.area = 0;
    f32 wallHeight = 0, houseHeight = 0;
    f32 house[4] = {0, 0, 0, 0};
    std::string houseWall, houseRoof;
    struct Patch {
        f32 x0, x1, z0, z1;
        std::string texture, material;
    };
    std::vector<Patch> patches;
    std::vector<Room> rooms;
    std::vector<Opening> openings;
    std::vector<std::string> doors;
    std::map<std::string, ItemSource> items;
    for (const ItemSource& item : ReadItems(paths)) items[item.key] = item;

    auto findRoom = [&](const std::string& name, const std::string& line) -> Room* {
        if (name == "courtyard") return &yard;
        for (Room& r : rooms)
            if (r.name == name) return &r;
        Fail("layout.txt: no area named %s in: %s", name.c_str(), line.c_str());
    };
    auto needModel = [&](const std::string& model, const std::string& line) {
        if (!ModelWritten(model)) Fail("layout.txt: model %s is not built, in: %s", model.c_str(), line.c_str());
    };
    // Things placed in a room must stand in it, and courtyard things outside the house:
    // a light or prop in the wrong area is lit, drawn and hidden as if it were elsewhere.
    auto checkInside = [&](const Room* r, const Args& a, const std::string& line) {
        f32 x = Value(a, "x", 0, line), z = Value(a, "z", 0, line);
        f32 y = Value(a, "y", 0, line);
        bool inHouse = x > house[0] && x < house[1] && z > house[2] && z < house[3] && y > -houseHeight;
        bool ok = r->area ? (x >= r->x0 && x <= r->x1 && z >= r->z0 && z <= r->z1)
                          : (x >= r->x0 && x <= r->x1 && z >= r->z0 && z <= r->z1 && !inHouse) ||
                                (z < yard.z0 || z > yard.z1 || x < yard.x0 || x > yard.x1);
        if (!ok) Fail("layout.txt: outside its area %s: %s", r->name.c_str(), line.c_str());
    };
    auto placement = [&](const Args& a, const std::string& line) {
        return Attr("x", Value(a, "x", 0, line)) + Attr("y", Value(a, "y", 0, line)) + Attr("z", Value(a, "z", 0, line)) +
               Attr("yaw", Value(a, "yaw", 0, line));
    };

    for (const std::string& line : lines) {
        Args a = ParseArgs(line);
        const std::string& kind = a.words[0];
        auto word = [&](size_t i) -> const std::string& {
            if (i >= a.words.size()) Fail("layout.txt: too few fields in: %s", line.c_str());
            return a.words[i];
        };
        auto num = [&](size_t i) { return Number(word(i), line); };
        if (kind == "courtyard") {
            yard.x0 = num(1), yard.x1 = num(2), yard.z0 = num(3), yard.z1 = num(4);
            wallHeight = Value(a, "wall_height", 3.5f, line);
            yard.wallTex = Text(a, "wall", line);
            yard.floorTex = Text(a, "ground", line);
            yard.floorMat = Text(a, "material", line);
        } else if (kind == "house") {
            for (i32 i = 0; i < 4; i++) house[i] = num(1 + i);
            houseHeight = Value(a, "height", 4, line);
            houseWall = Text(a, "wall", line);
            houseRoof = Text(a, "roof", line);
        } else if (kind == "floor") {
            patches.push_back(Patch{num(1), num(2), num(3), num(4), Text(a, "texture", line), Text(a, "material", line)});
        } else if (kind == "room") {
            Room r{};
            r.name = word(1);
            r.x0 = num(2), r.x1 = num(3), r.z0 = num(4), r.z1 = num(5);
            r.ceiling = Value(a, "ceiling", -3, line);
            r.floorTex = Text(a, "floor", line);
            r.floorMat = Text(a, "material", line);
            r.wallTex = Text(a, "wall", line);
            r.topTex = Text(a, "top", line);
            r.area = (i32)rooms.size() + 1;
            rooms.push_back(r);
        } else if (kind == "opening") {
            Opening op{};
            op.name = word(1), op.from = word(2), op.to = word(3);
            op.axis = word(4)[0];
            op.line = num(5), op.lo = num(6), op.hi = num(7), op.bottom = num(8), op.top = num(9);
            op.window = a.words.size() > 10 && a.words[10] == "window";
            if ((op.axis != 'x' && op.axis != 'z') || op.lo >= op.hi || op.top >= op.bottom)
                Fail("layout.txt: bad opening: %s", line.c_str());
            findRoom(op.from, line);
            findRoom(op.to, line);
            openings.push_back(op);
        } else if (kind == "door") {
            const Opening* op = nullptr;
            for (const Opening& o : openings)
                if (o.name == word(1)) op = &o;
            if (!op) Fail("layout.txt: no opening %s", line.c_str());
            std::string model = word(2);
            needModel(model, line);
            bool hi = a.values.count("hinge") && a.values["hinge"] == "hi";
            // The leaf reaches along its +x, which a yaw w turns toward (cos w, 0, sin w).
            f32 s = hi ? op->hi : op->lo;
            f32 x = op->axis == 'z' ? s : op->line, z = op->axis == 'z' ? op->line : s;
            f32 yaw = op->axis == 'z' ? (hi ? 180.0f : 0.0f) : (hi ? -90.0f : 90.0f);
            // The door must hold the centre of its doorway's portals in its closed box.
            Vec3 mn, mx;
            ModelBox(model, &mn, &mx);
            f32 w = mx.x - mn.x;
            if (std::fabs(w - (op->hi - op->lo)) > 0.1f || mn.y > op->bottom - 1.0f || mx.y < op->bottom - 1.0f)
                Fail("layout.txt: %s does not fit opening %s", model.c_str(), op->name.c_str());
            doors.push_back("<door model=\"" + model + "\"" + Attr("x", x) + Attr("y", op->bottom) + Attr("z", z) +
                            Attr("yaw", yaw) + " lock=\"" + std::to_string((i32)Value(a, "lock", 0, line)) + "\"/>");
        } else if (kind == "static") {
            Room* r = findRoom(word(1), line);
            checkInside(r, a, line);
            needModel(word(2), line);
            r->xml.push_back("<static model=\"" + word(2) + "\"" + placement(a, line) + "/>");
        } else if (kind == "pickup") {
            Room* r = findRoom(word(1), line);
            checkInside(r, a, line);
            auto it = items.find(word(2));
            if (it == items.end()) Fail("layout.txt: no item %s in items.txt", word(2).c_str());
            needModel(it->second.model, line);
            r->xml.push_back("<pickup model=\"" + it->second.model + "\" item=\"" + it->first + "\"" + placement(a, line) + "/>");
        } else if (kind == "actor") {
            Room* r = findRoom(word(1), line);
            checkInside(r, a, line);
            std::string name = word(2);
            needModel(name + ".mdl", line);
            r->xml.push_back("<actor model=\"" + name + ".mdl\" animation=\"" + name + "_idle.anm\" dialogue=\"" + name +
                             ".dlg\"" + placement(a, line) + "/>");
        } else if (kind == "light") {
            Room* r = findRoom(word(1), line);
            checkInside(r, a, line);
            std::string e = "<light" + Attr("x", Value(a, "x", 0, line)) + Attr("y", Value(a, "y", 0, line)) +
                            Attr("z", Value(a, "z", 0, line)) + Attr("radius", Value(a, "radius", 5, line)) +
                            Attr("brightness", Value(a, "brightness", 1, line));
            for (const char* flag : {"shadow", "flare", "flicker"})
                if (a.values.count(flag)) e += std::string(" ") + flag + "=\"" + std::to_string((i32)Value(a, flag, 0, line)) + "\"";
            r->xml.push_back(e + "/>");
        } else {
            Fail("layout.txt: unknown line: %s", line.c_str());
        }
    }

    // The courtyard: ground with holes for the house and the paved patches, and its walls.
    {
        Mesh m;
        Surface ground = MakeSurface(yard.floorTex, yard.floorMat, false, kTexel);
        std::vector<Hole> holes;
        auto hole = [&](f32 x0, f32 x1, f32 z0, f32 z1) { holes.push_back(Hole{x0 - yard.x0, x1 - yard.x0, z0 - yard.z0, z1 - yard.z0}); };
        hole(house[0] - kHalfWall, house[1] + kHalfWall, house[2] - kHalfWall, house[3] + kHalfWall);
        for (const Patch& p : patches) {
            hole(p.x0, p.x1, p.z0, p.z1);
            Horizontal(&m, MakeSurface(p.texture, p.material, false, kTexel), p.x0, p.x1, p.z0, p.z1, 0, true);
        }
        Horizontal(&m, ground, yard.x0, yard.x1, yard.z0, yard.z1, 0, true, holes);
        Surface wall = MakeSurface(yard.wallTex, MaterialOf(yard.wallTex), true, kTexel);
        wall.occluderInset = 0.5f;
        wall.insetBorder = true;
        f32 top = -wallHeight;
        Wall(&m, wall, ground, 'z', yard.z0, yard.z0, yard.x0, yard.x1, top, +1, {});
        Wall(&m, wall, ground, 'z', yard.z1, yard.z1, yard.x0, yard.x1, top, -1, {});
        Wall(&m, wall, ground, 'x', yard.x0, yard.x0, yard.z0, yard.z1, top, +1, {});
        Wall(&m, wall, ground, 'x', yard.x1, yard.x1, yard.z0, yard.z1, top, -1, {});
        // Coping stones along the top of the walls.
        Surface coping = MakeSurface(yard.wallTex, "stone", false, 1.0f);
        const f32 c = 0.25f, h = 0.18f;
        AddBox(&m, coping, V3(yard.x0, top - h, yard.z0), V3(yard.x1, top, yard.z0 + c), kCell * 4, {3});
        AddBox(&m, coping, V3(yard.x0, top - h, yard.z1 - c), V3(yard.x1, top, yard.z1), kCell * 4, {3});
        AddBox(&m, coping, V3(yard.x0, top - h, yard.z0 + c), V3(yard.x0 + c, top, yard.z1 - c), kCell * 4, {3});
        AddBox(&m, coping, V3(yard.x1 - c, top - h, yard.z0 + c), V3(yard.x1, top, yard.z1 - c), kCell * 4, {3});
        WriteModel(paths, "courtyard.mdl", m, "courtyard ground and walls, facing inward");
        yard.xml.insert(yard.xml.begin(), "<static model=\"courtyard.mdl\"/>");
    }
    // The outside of the house: walls facing out with the outer half of every jamb, and the roof.
    {
        Mesh m;
        Surface wall = MakeSurface(houseWall, MaterialOf(houseWall), true, kTexel);
        wall.occluderInset = 0.5f;
        wall.insetBorder = true;
        Surface sill = MakeSurface(yard.floorTex, yard.floorMat, false, kTexel);
        f32 x0 = house[0] - kHalfWall, x1 = house[1] + kHalfWall, z0 = house[2] - kHalfWall, z1 = house[3] + kHalfWall;
        f32 top = -houseHeight;
        Wall(&m, wall, sill, 'z', z0, house[2], x0, x1, top, -1, OnLine(openings, 'z', house[2], "courtyard"));
        Wall(&m, wall, sill, 'z', z1, house[3], x0, x1, top, +1, OnLine(openings, 'z', house[3], "courtyard"));
        Wall(&m, wall, sill, 'x', x0, house[0], z0, z1, top, -1, OnLine(openings, 'x', house[0], "courtyard"));
        Wall(&m, wall, sill, 'x', x1, house[1], z0, z1, top, +1, OnLine(openings, 'x', house[1], "courtyard"));
        Horizontal(&m, MakeSurface(houseRoof, "stone", false, kTexel), x0, x1, z0, z1, top, true);
        // A stone cornice round the top and a chimney, so the house has an outline against
        // the sky.
        Surface trim = MakeSurface(yard.wallTex, "stone", false, 1.0f);
        const f32 proud = 0.12f, deep = 0.3f;
        AddBox(&m, trim, V3(x0 - proud, top - 0.05f, z0 - proud), V3(x1 + proud, top + deep, z0 + 0.2f));
        AddBox(&m, trim, V3(x0 - proud, top - 0.05f, z1 - 0.2f), V3(x1 + proud, top + deep, z1 + proud));
        AddBox(&m, trim, V3(x0 - proud, top - 0.05f, z0 + 0.2f), V3(x0 + 0.2f, top + deep, z1 - 0.2f));
        AddBox(&m, trim, V3(x1 - 0.2f, top - 0.05f, z0 + 0.2f), V3(x1 + proud, top + deep, z1 - 0.2f));
        Surface chimney = MakeSurface(houseWall, "stone", false, kTexel);
        AddBox(&m, chimney, V3(5.0f, top - 1.3f, 15.0f), V3(5.8f, top, 15.8f), kCell, {3});
        AddBox(&m, trim, V3(4.9f, top - 1.45f, 14.9f), V3(5.9f, top - 1.3f, 15.9f));
        WriteModel(paths, "house_shell.mdl", m, "the outside of the house, facing outward");
        yard.xml.insert(yard.xml.begin() + 1, "<static model=\"house_shell.mdl\"/>");
    }
    // The rooms, facing inward, each with the inner half of its jambs.
    for (Room& r : rooms) {
        Mesh m;
        Surface floor = MakeSurface(r.floorTex, r.floorMat, false, kTexel);
        Surface wall = MakeSurface(r.wallTex, MaterialOf(r.wallTex), true, kTexel);
        wall.occluderInset = 0.5f;
        Surface ceiling = MakeSurface(r.topTex, MaterialOf(r.topTex), false, kTexel);
        f32 x0 = r.x0 + kHalfWall, x1 = r.x1 - kHalfWall, z0 = r.z0 + kHalfWall, z1 = r.z1 - kHalfWall;
        Horizontal(&m, floor, x0, x1, z0, z1, 0, true);
        Horizontal(&m, ceiling, x0, x1, z0, z1, r.ceiling, false);
        Wall(&m, wall, floor, 'z', z0, r.z0, x0, x1, r.ceiling, +1, OnLine(openings, 'z', r.z0, r.name));
        Wall(&m, wall, floor, 'z', z1, r.z1, x0, x1, r.ceiling, -1, OnLine(openings, 'z', r.z1, r.name));
        Wall(&m, wall, floor, 'x', x0, r.x0, z0, z1, r.ceiling, +1, OnLine(openings, 'x', r.x0, r.name));
        Wall(&m, wall, floor, 'x', x1, r.x1, z0, z1, r.ceiling, -1, OnLine(openings, 'x', r.x1, r.name));
        std::string name = "room_" + r.name + ".mdl";
        WriteModel(paths, name, m, ("room " + r.name + ", facing inward").c_str());
        r.xml.insert(r.xml.begin(), "<static model=\"" + name + "\"/>");
    }
    // Portals: the two faces of every opening, each in its own area and facing into it;
    // windows also get their glass, in the courtyard when they look out on it.
    for (const Opening& op : openings) {
        Room* a = findRoom(op.from, op.name);
        Room* b = findRoom(op.to, op.name);
        Vec3 c[4];
        if (op.axis == 'z') {
            c[0] = V3(op.lo, op.bottom, op.line), c[1] = V3(op.hi, op.bottom, op.line);
            c[2] = V3(op.hi, op.top, op.line), c[3] = V3(op.lo, op.top, op.line);
        } else {
            c[0] = V3(op.line, op.bottom, op.lo), c[1] = V3(op.line, op.bottom, op.hi);
            c[2] = V3(op.line, op.top, op.hi), c[3] = V3(op.line, op.top, op.lo);
        }
        Vec3 n = Cross(Sub(c[1], c[0]), Sub(c[2], c[0]));
        // Which side of the line each area lies on: rooms by their middle; the courtyard
        // is on the side away from the room.
        auto side = [&](Room* r, Room* other) {
            Room* room = r->area ? r : other;
            f32 mid = op.axis == 'z' ? (room->z0 + room->z1) * 0.5f : (room->x0 + room->x1) * 0.5f;
            f32 s = mid > op.line ? 1.0f : -1.0f;
            return r->area ? s : -s;
        };
        f32 nAxis = op.axis == 'z' ? n.z : n.x;
        Vec3 rev[4] = {c[0], c[3], c[2], c[1]};
        for (Room* r : {a, b}) {
            const Vec3* corners = (nAxis > 0) == (side(r, r == a ? b : a) > 0) ? c : rev;
            r->xml.push_back("<portal points=\"" + Corners(corners) + "\"/>");
        }
        if (op.window) {
            Room* holder = a->area == 0 ? a : (b->area == 0 ? b : a);
            f32 mid = (op.lo + op.hi) * 0.5f;
            f32 x = op.axis == 'z' ? mid : op.line, z = op.axis == 'z' ? op.line : mid;
            holder->xml.push_back("<static model=\"window_pane.mdl\"" + Attr("x", x) + Attr("y", op.bottom) + Attr("z", z) +
                                  Attr("yaw", op.axis == 'z' ? 0.0f : 90.0f) + "/>");
        }
    }
    // The BSP tree: each room is a chain of the six planes of its box; a point in front of
    // all six is inside. Planes hold n . p - d >= 0 on the inside.
    TextFile bsp;
    AddLine(&bsp, "# one chain of six planes per room: x >= x0, x <= x1, y >= top, y <= bottom, z >= z0, z <= z1");
    AddLine(&bsp, "PLANES %d", (i32)rooms.size() * 6);
    AddLine(&bsp, "NODES %d", (i32)rooms.size() * 6);
    for (const Room& r : rooms) {
        f32 top = r.ceiling - 0.05f, bottom = 0.5f;
        AddLine(&bsp, "1 0 0 %s", Num(r.x0).c_str());
        AddLine(&bsp, "-1 0 0 %s", Num(-r.x1).c_str());
        AddLine(&bsp, "0 1 0 %s", Num(top).c_str());
        AddLine(&bsp, "0 -1 0 %s", Num(-bottom).c_str());
        AddLine(&bsp, "0 0 1 %s", Num(r.z0).c_str());
        AddLine(&bsp, "0 0 -1 %s", Num(-r.z1).c_str());
    }
    for (size_t k = 0; k < rooms.size(); k++)
        for (i32 i = 0; i < 6; i++) {
            i32 node = (i32)k * 6 + i;
            AddLine(&bsp, "%d %d 0", node, i < 5 ? node + 1 : 0);
        }
    WriteTextFile(paths, "world.bsp", bsp);

    // scene.xml: the courtyard is the root; the rooms nest in it.
    TextFile f;
    AddLine(&f, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    AddLine(&f, "<!-- The demo world, built from data/layout.txt. The courtyard is area 0. -->");
    AddLine(&f, "<scene bsp=\"world.bsp\" box=\"%s,%s,%s %s,%s,%s\">", Num(yard.x0).c_str(), Num(-wallHeight - 10).c_str(),
            Num(yard.z0).c_str(), Num(yard.x1).c_str(), Num(1).c_str(), Num(yard.z1).c_str());
    for (const std::string& e : yard.xml) AddLine(&f, "  %s", e.c_str());
    for (const std::string& e : doors) AddLine(&f, "  %s", e.c_str());
    for (size_t k = 0; k < rooms.size(); k++) {
        const Room& r = rooms[k];
        AddLine(&f, "  <!-- %s -->", r.name.c_str());
        AddLine(&f, "  <room box=\"%s,%s,%s %s,%s,%s\" bsp_node=\"%d\">", Num(r.x0).c_str(), Num(r.ceiling - 0.05f).c_str(),
                Num(r.z0).c_str(), Num(r.x1).c_str(), Num(0.5f).c_str(), Num(r.z1).c_str(), (i32)k * 6);
        for (const std::string& e : r.xml) AddLine(&f, "    %s", e.c_str());
        AddLine(&f, "  </room>");
    }
    AddLine(&f, "</scene>");
    WriteTextFile(paths, "scene.xml", f);
}
