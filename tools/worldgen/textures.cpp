// Procedural textures: floors of the six ground materials, walls, ceilings, doors,
// glass, grate, metal, lamps, furniture, items, characters, the night sky and the corona.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "worldgen.h"

namespace {

// Colour as floats, with 1 as full brightness. Mul and Lerp don't clamp, so a value may run past 1
// between steps, and there is no alpha here; transparency goes through the last argument of Put.
struct Rgb {
    f32 r, g, b;
};

// An image filled texel by texel with colour(x, y).
template <typename F>
Image Paint(i32 width, i32 height, F colour) {
    // The callback runs once per texel, row by row, and knows nothing of its neighbours. Patterns
    // that stamp shapes over earlier texels, or that need alpha, therefore loop over their own
    // image instead.
    Image img = MakeImage(width, height);
    for (i32 y = 0; y < height; y++)
        for (i32 x = 0; x < width; x++) {
            Rgb c = colour(x, y);
            SetPixel(&img, x, y, c.r, c.g, c.b);
        }
    return img;
}

Rgb Lerp(Rgb a, Rgb b, f32 t) { return Rgb{Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }
Rgb Mul(Rgb a, f32 s) { return Rgb{a.r * s, a.g * s, a.b * s}; }

void Put(Image* image, i32 x, i32 y, Rgb c, f32 a = 1.0f) { SetPixel(image, x, y, c.r, c.g, c.b, a); }

// A cell of a running-bond layout (bricks, flags, planks, tiles): which cell a texel lies in
// and how far it is from the nearest joint, in texels.
struct Cell {
    i32 id;
    f32 edge;
    f32 u, v;  // position inside the cell, 0..1
};

// The shift grows with the row: it is row * rowShift, wrapped at texW. With 32 x 16 cells and a
// rowShift of 16, texel (33, 18) is in row 1, xs is 49 and col 1, so px is 17.5, py is 2.5 and
// edge is 2.5. For the layout to join up at the texture's side, texW should be a multiple of
// cellW.
Cell Bond(i32 x, i32 y, i32 cellW, i32 cellH, i32 rowShift, i32 texW) {
    i32 row = y / cellH;
    i32 xs = (x + row * rowShift) % texW;
    i32 col = xs / cellW;
    f32 px = (f32)(xs % cellW) + 0.5f, py = (f32)(y % cellH) + 0.5f;
    Cell c;
    // With at most 8 columns the column part stays at or below 119, less than the 131 between
    // rows, so no two cells get the same id and each can have its own tint.
    c.id = row * 131 + col * 17;
    // Positions are taken at texel centres, so the smallest edge is 0.5, then 1.5, 2.5 and so on.
    // Callers' joint thresholds have to be read against those steps.
    c.edge = std::fmin(std::fmin(px, cellW - px), std::fmin(py, cellH - py));
    c.u = px / cellW;
    c.v = py / cellH;
    return c;
}

// A pure function of id and seed: a fresh generator is made on each call, so all texels of one
// cell get the same number without any table. The product wraps as unsigned arithmetic, and the
// first output is thrown away before the one that is returned.
f32 CellRand(i32 id, u32 seed) {
    Rng r = MakeRng((u32)id * 2654435761u + seed);
    NextU32(&r);
    return NextFloat(&r);
}

// Stone flags: irregular slabs round jittered points (a tiling Voronoi pattern), each slab a
// little different, with dark mortar where two slabs meet.
Image StoneFlags(Rgb base, u32 seed, i32 size, f32 joint) {
    const i32 cells = 4;
    // For a 128 texel image each grid cell is 32 texels wide and holds one slab centre.
    const f32 cell = (f32)size / cells;
    f32 px[cells][cells], py[cells][cells];
    Rng rng = MakeRng(seed);
    for (i32 j = 0; j < cells; j++)
        for (i32 i = 0; i < cells; i++) {
            // The jitter keeps a point between 0.2 and 0.8 of its own cell. The 3 x 3 search below
            // depends on this.
            px[j][i] = (i + NextRange(&rng, 0.2f, 0.8f)) * cell;
            py[j][i] = (j + NextRange(&rng, 0.2f, 0.8f)) * cell;
        }
    return Paint(size, size, [&](i32 x, i32 y) {
        f32 fx = x + 0.5f, fy = y + 0.5f;
        f32 d1 = 1e9f, d2 = 1e9f;
        i32 id = 0;
        i32 ci = (i32)(fx / cell), cj = (i32)(fy / cell);
        // Nine cells are enough to find the nearest point: the one in the texel's own cell is at
        // most 0.8 * sqrt(2), about 1.13 cells away, while a point two cells over is at least 1.2
        // away. A wider jitter would break this and cut slabs off along cell borders.
        for (i32 dj = -1; dj <= 1; dj++)
            for (i32 di = -1; di <= 1; di++) {
                i32 i = ci + di, j = cj + dj;
                // Adding cells before the remainder keeps it from going negative. For i = -1, wi
                // is 3 and the point is moved by (i - wi) * cell = -4 * 32 = -128 texels, one
                // whole texture to the left.
                i32 wi = (i + cells) % cells, wj = (j + cells) % cells;
                // The neighbour's point, moved by whole tiles so the pattern wraps.
                f32 qx = px[wj][wi] + (i - wi) * cell, qy = py[wj][wi] + (j - wj) * cell;
                f32 d = std::sqrt((fx - qx) * (fx - qx) + (fy - qy) * (fy - qy));
                // Both nearest distances are kept in one pass: when a closer point turns up, the
                // former nearest becomes the second nearest. The id uses the wrapped indices, so a
                // slab cut by the border has the same tint on both sides.
                if (d < d1) {
                    d2 = d1;
                    d1 = d;
                    id = wj * cells + wi;
                } else if (d < d2) {
                    d2 = d;
                }
            }
        // With distances of 14 and 20 this gives 3 texels. It is exact on the line between the two
        // points and too small to either side, so the joints widen away from that line.
        f32 edge = (d2 - d1) * 0.5f;  // distance to the joint between the two nearest slabs
        f32 tint = 0.82f + 0.3f * CellRand(id, seed);
        // At size 128 the noise coordinates run from 0 to 8, and size / 16 passes that same 8 as
        // the period, so the noise meets itself at the borders. Other textures pair divisor and
        // period in the same way; change both together.
        f32 n = TileFbm(x / 16.0f, y / 16.0f, size / 16, 4, seed + 7);
        f32 grit = CellRand(x * 977 + y * 131, seed) * 0.1f;
        // A middling grit of 0.05 is cancelled by the subtraction, so grit both lightens and
        // darkens without moving the average.
        Rgb col = Mul(base, tint * (0.75f + 0.45f * n) + grit - 0.05f);
        col = Mul(col, 0.7f + 0.3f * SmoothStep(0.0f, 5.0f, edge));  // worn rims
        // Mortar replaces the finished colour, so this has to come after the tint and the worn
        // rims.
        if (edge < joint) col = Mul(base, 0.28f + 0.08f * n);
        return col;
    });
}

Image Bricks(Rgb brick, Rgb mortar, i32 size, i32 bw, i32 bh, u32 seed) {
    return Paint(size, size, [&](i32 x, i32 y) {
        // Bond multiplies the shift by the row number, which still works out for odd rows: in row
        // 3 with 32 texel bricks, 3 * 16 = 48, and 48 % 32 is again half a brick.
        Cell c = Bond(x, y, bw, bh, (y / bh) % 2 ? bw / 2 : 0, size);  // odd courses shifted
        f32 n = TileFbm(x / 8.0f, y / 8.0f, size / 8, 3, seed);
        f32 t = 0.75f + 0.4f * CellRand(c.id, seed);
        Rgb col = Mul(brick, t * (0.8f + 0.35f * n));
        col = Mul(col, 0.8f + 0.2f * SmoothStep(0.5f, 3.0f, c.edge));
        // Of the possible distances 0.5, 1.5 and so on, just 0.5 is below 1.2, so each brick gives
        // up its outer texel and a joint is two texels wide.
        if (c.edge < 1.2f) col = Mul(mortar, 0.8f + 0.3f * n);
        return col;
    });
}

// Works in plank coordinates, px along the grain and py across it, and swaps them for vertical
// planks. That is possible because the image is square. The size should be a multiple of 32 and of
// plankH, or the grain and the last plank won't meet across the border.
Image Planks(Rgb wood, i32 size, i32 plankH, u32 seed, bool vertical) {
    return Paint(size, size, [&](i32 x, i32 y) {
        i32 px = vertical ? y : x, py = vertical ? x : y;
        i32 row = py / plankH;
        // Joints at the plank ends, staggered per row.
        i32 shift = (i32)(CellRand(row, seed) * size);
        i32 lx = (px + shift) % size;
        // Each row holds two planks of half the texture's length. At size 128, lx = 70 falls in
        // segment 1, and the random shift of the row decides where the two joints land.
        i32 segment = lx / (size / 2);
        // Distance to the plank's long side, measured from the texel centre: 0.5 for the first and
        // last row of the plank. The next line does the same for its ends.
        f32 ey = std::fmin((f32)(py % plankH) + 0.5f, (f32)(plankH - py % plankH) - 0.5f);
        f32 ex = std::fmin((f32)(lx % (size / 2)) + 0.5f, (f32)(size / 2 - lx % (size / 2)) - 0.5f);
        // Multiplying the row by 7 leaves room for the segment, 0 or 1, so the two planks of a row
        // get different tones.
        f32 tone = 0.8f + 0.35f * CellRand(row * 7 + segment, seed + 3);
        // Grain: noise stretched along the plank, with rings.
        f32 g = TileFbm(px / 32.0f, py / 2.0f, size / 32, 3, seed + row);
        // The phase moves 0.6 radians per texel across the plank, about one ring in 10.5 texels.
        // The noise g bends these lines, and because its seed includes the row, neighbouring
        // planks differ.
        f32 rings = 0.5f + 0.5f * std::sin(g * 18.0f + py * 0.6f);
        Rgb col = Mul(wood, tone * (0.72f + 0.22f * rings + 0.18f * g));
        // The outermost texel on all sides becomes the gap, two texels wide between planks. The
        // second texel along the long sides is then just dimmed, which rounds the edge.
        if (ey < 1.0f || ex < 0.7f) col = Mul(wood, 0.22f);
        else if (ey < 2.0f) col = Mul(col, 0.8f);
        return col;
    });
}

// Raised wooden wall panels, two by two: a frame of stiles and rails round a bevelled field.
Image Panels(Rgb wood, u32 seed) {
    return Paint(128, 128, [&](i32 x, i32 y) {
        i32 lx = x % 64, ly = y % 64;
        // Distance to the nearest side of the 64 texel panel, from 0 to 31. It alone sorts a texel
        // into frame (0 to 7), bevel (8 to 11) or field (12 and up).
        i32 border = std::min(std::min(lx, 63 - lx), std::min(ly, 63 - ly));
        bool frame = border < 8;
        f32 grain = frame && (lx < 8 || lx > 55) ? TileFbm(x / 32.0f, y / 2.0f, 4, 3, seed)
                                                  : TileFbm(x / 2.0f, y / 32.0f, 64, 3, seed + 1);
        f32 rings = 0.5f + 0.5f * std::sin(grain * 16.0f);
        Rgb col = Mul(wood, 0.75f + 0.2f * rings + 0.15f * grain);
        if (frame) col = Mul(col, 0.85f);
        else if (border < 12) {
            // The bevel: lit from above and the left.
            bool lit = (ly - 8 < 4 && ly <= lx && ly <= 63 - lx) || (lx - 8 < 4 && lx <= ly && lx <= 63 - ly);
            // The comparisons of lx with ly split the bevel along the diagonals, so the sides meet
            // in mitred corners. Texel (30, 9) is in the top wedge and gets 1.25; (30, 54) is at
            // the bottom and gets 0.65.
            col = Mul(col, lit ? 1.25f : 0.65f);
        }
        // Two dark outlines, drawn last over the shading: where one panel meets the next, and
        // where the frame meets the bevel.
        if (border == 0 || border == 8) col = Mul(wood, 0.35f);
        return col;
    });
}

Image Earth(u32 seed) {
    Image img = MakeImage(128, 128);
    Rng rng = MakeRng(seed);
    for (i32 y = 0; y < 128; y++)
        for (i32 x = 0; x < 128; x++) {
            f32 n = TileFbm(x / 16.0f, y / 16.0f, 8, 5, seed);
            f32 m = TileFbm(x / 32.0f, y / 32.0f, 4, 3, seed + 5);
            Rgb col = Lerp(Rgb{0.36f, 0.27f, 0.18f}, Rgb{0.5f, 0.42f, 0.3f}, n);
            // Greenish patches come from a second, broader noise with its own seed, so they don't
            // follow the light and dark of the soil. They cover at most half of the soil colour.
            col = Lerp(col, Rgb{0.3f, 0.3f, 0.2f}, SmoothStep(0.55f, 0.75f, m) * 0.5f);
            // No two texels of the 128 x 128 image get the same id: 373 and 9277 have no common
            // factor, so a clash would need texels at least 373 apart.
            f32 speck = CellRand(x * 373 + y * 9277, seed);
            if (speck > 0.96f) col = Mul(col, 1.3f);
            if (speck < 0.04f) col = Mul(col, 0.7f);
            Put(&img, x, y, col);
        }
    // Pebbles.
    for (i32 i = 0; i < 60; i++) {
        f32 cx = NextRange(&rng, 0, 128), cy = NextRange(&rng, 0, 128), r = NextRange(&rng, 1.0f, 2.6f);
        f32 tone = NextRange(&rng, 0.45f, 0.7f);
        // Pebble radii stop at 2.6, so a reach of 3 texels covers the largest. Raising the radius
        // range means widening these loops too.
        for (i32 dy = -3; dy <= 3; dy++)
            for (i32 dx = -3; dx <= 3; dx++) {
                f32 d = std::sqrt((f32)(dx * dx + dy * dy));
                if (d > r) continue;
                // Light comes from the upper left. With r = 2, the texel at (-1, -1) gets 1.125
                // times the tone and the one at (1, 1) gets 0.875.
                f32 shade = tone * (1.0f - 0.25f * (dx + dy) / (r * 2.0f));
                Put(&img, (i32)cx + dx, (i32)cy + dy, Rgb{shade, shade * 0.95f, shade * 0.88f});
            }
    }
    return img;
}

Image TreadPlate(u32 seed) {
    return Paint(128, 128, [&](i32 x, i32 y) {
        f32 n = TileFbm(x / 16.0f, y / 16.0f, 8, 4, seed);
        f32 base = 0.42f + 0.12f * n;
        // Diamond treads: raised lozenges every 16 texels, alternating direction.
        i32 cx = x % 16, cy = y % 16;
        // Neighbouring 16 texel squares alternate like a checkerboard, which turns the lozenges at
        // right angles to each other.
        bool flip = ((x / 16) + (y / 16)) % 2;
        f32 u = (cx - 7.5f), v = (cy - 7.5f);
        f32 d = flip ? std::fabs(u + v) * 0.7f + std::fabs(u - v) * 0.18f
                     : std::fabs(u - v) * 0.7f + std::fabs(u + v) * 0.18f;
        // The weights 0.7 and 0.18 stretch the shape along one diagonal. There u reaches 2.2 /
        // 0.36, about 6.1, and across it 2.2 / 1.4, about 1.6, so a lozenge stays inside its
        // square, where u goes to 7.5.
        f32 tread = d < 2.2f ? 1.0f : 0.0f;
        f32 lit = tread * (flip ? (u - v > 0 ? 0.12f : -0.06f) : (u + v > 0 ? 0.12f : -0.06f));
        f32 v0 = base + 0.08f * tread + lit;
        // Plate seams and rivets.
        i32 sx = x % 64, sy = y % 64;
        // A dark line followed by a lighter one makes each 64 texel plate look as if it had a
        // raised lip at its top and left.
        if (sx == 0 || sy == 0) v0 = 0.12f;
        else if (sx == 1 || sy == 1) v0 *= 1.25f;
        // Offsets from the nearest of the four rivets, which sit 4 texels in from the plate's
        // corners, at 4 and 60. With a radius of 2 they stay clear of the seam at 0 and 1.
        i32 ax = sx < 32 ? sx - 4 : sx - 60, ay = sy < 32 ? sy - 4 : sy - 60;
        // The rivet is brighter at its upper left: 0.82 at offset (-1, -1), 0.42 at (1, 1).
        if (ax * ax + ay * ay <= 4) v0 = 0.62f - 0.1f * (ax + ay);
        return Rgb{v0 * 0.95f, v0 * 0.98f, v0 * 1.05f};
    });
}

Image Carpet(u32 seed) {
    Image img = MakeImage(128, 128);
    Rgb red{0.5f, 0.09f, 0.08f}, gold{0.75f, 0.56f, 0.22f}, navy{0.1f, 0.12f, 0.3f};
    for (i32 y = 0; y < 128; y++)
        for (i32 x = 0; x < 128; x++) {
            // Centring on 31.5 puts the middle between texels, so the motif is symmetrical and its
            // halves match where two repeats meet.
            f32 u = (x % 64) - 31.5f, v = (y % 64) - 31.5f;
            // The sum of the two distances is constant along a diamond, so comparing this one
            // number draws nested diamonds. It takes whole values, from 1 at the centre to 63 at
            // the corners.
            f32 diamond = std::fabs(u) + std::fabs(v);
            f32 ring = std::fmod(diamond, 16.0f);
            Rgb col = red;
            if (diamond < 8) col = gold;
            else if (diamond < 11) col = navy;
            else if (ring > 12.5f && ring < 14.5f) col = gold;
            // Both distances end in .5, so their difference is whole and below 1 just when they
            // are equal: a cross one texel thick on the diagonals. It is drawn after the rings and
            // so runs over the gold ones.
            if (std::fabs(std::fabs(u) - std::fabs(v)) < 1.0f && diamond > 14 && diamond < 40) col = navy;
            f32 fibre = 0.82f + 0.3f * CellRand(x * 131 + y * 7919, seed) * 0.6f +
                        0.2f * TileFbm(x / 8.0f, y / 8.0f, 16, 2, seed);
            Put(&img, x, y, Mul(col, fibre));
        }
    return img;
}

Image Tiles(Rgb a, Rgb b, i32 size, i32 tile, u32 seed, f32 grout = 1.5f) {
    return Paint(size, size, [&](i32 x, i32 y) {
        Cell c = Bond(x, y, tile, tile, 0, size);
        // This agrees with the cells of Bond because the shift is 0. The number of tiles per side
        // should be even, as in 128 / 32 = 4, or two tiles of one colour meet at the border.
        bool odd = ((x / tile) + (y / tile)) % 2;
        Rgb col = odd ? b : a;
        f32 n = TileFbm(x / 8.0f, y / 8.0f, size / 8, 2, seed);
        col = Mul(col, 0.9f + 0.12f * n + 0.06f * CellRand(c.id, seed));
        // A soft glaze highlight toward one corner of each tile.
        col = Mul(col, 1.0f + 0.12f * (1.0f - c.u) * (1.0f - c.v));
        // Grout covers the glaze, so it comes last. Distances start at 0.5 and go up by 1, so a
        // grout of 1.5 and one of 0.8 both take the outermost texel of a tile.
        if (c.edge < grout) col = Rgb{0.55f, 0.54f, 0.5f};
        return col;
    });
}

Image Plaster(Rgb base, u32 seed, bool stains) {
    return Paint(128, 128, [&](i32 x, i32 y) {
        f32 n = TileFbm(x / 32.0f, y / 32.0f, 4, 5, seed);
        f32 fine = CellRand(x * 3571 + y * 313, seed) * 0.05f;
        Rgb col = Mul(base, 0.84f + 0.24f * n + fine);
        if (stains) {
            // Stains use a noise twice as broad as the plaster's own and a separate seed. Below
            // 0.62 nothing changes, so they stay in patches, and even the darkest covers 45
            // percent of the wall colour.
            f32 s = TileFbm(x / 64.0f, y / 64.0f, 2, 3, seed + 9);
            col = Lerp(col, Mul(Rgb{0.5f, 0.42f, 0.3f}, 0.9f), SmoothStep(0.62f, 0.8f, s) * 0.45f);
        }
        return col;
    });
}

Image Rubble(u32 seed) {
    return Paint(128, 128, [&](i32 x, i32 y) {
        i32 row = y / 21;
        // Block width goes by course: 24, 30, 36, then 24 again.
        i32 bw = 24 + (row % 3) * 6;
        // The height 128 / 6 is 21, the same as the divisor used for row above; the two must agree
        // or width and course would go out of step. Bond multiplies the shift by the row once
        // more: in row 2 the shift is 22, so the course moves 44 texels, which is 8 on a 36 texel
        // block.
        Cell c = Bond(x, y, bw, 128 / 6, (row * 11) % bw, 128);
        // Six courses of 21 fill 126 rows. The two left over would start a seventh course, so they
        // are given an edge below the joint limit and become mortar.
        if (y >= 126) c.edge = 0.5f;
        f32 n = TileFbm(x / 16.0f, y / 16.0f, 8, 4, seed);
        f32 t = 0.7f + 0.45f * CellRand(c.id, seed);
        Rgb col = Mul(Rgb{0.46f, 0.44f, 0.4f}, t * (0.75f + 0.4f * n));
        col = Mul(col, 0.75f + 0.25f * SmoothStep(0.0f, 4.0f, c.edge));
        if (c.edge < 1.6f) col = Mul(Rgb{0.22f, 0.21f, 0.19f}, 0.8f + 0.4f * n);
        return col;
    });
}

// Visits the ring's bounding box, one texel larger to allow for rounding, and paints those whose
// centre lies between the two radii. The shade falls from about 1.0 at the top to 0.6 at the
// bottom. The caller keeps the ring inside the image.
void DrawRing(Image* img, f32 cx, f32 cy, f32 r0, f32 r1, Rgb c) {
    for (i32 y = (i32)(cy - r1 - 1); y <= (i32)(cy + r1 + 1); y++)
        for (i32 x = (i32)(cx - r1 - 1); x <= (i32)(cx + r1 + 1); x++) {
            f32 d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy));
            if (d >= r0 && d <= r1) Put(img, x, y, Mul(c, 0.8f + 0.4f * (cy - y) / (r1 * 2)));
        }
}

// Door leaf, 64 x 128: vertical planks, braces, and either iron bands or a ring handle.
Image Door(bool iron, u32 seed) {
    Image img = MakeImage(64, 128);
    Rgb wood = iron ? Rgb{0.38f, 0.25f, 0.14f} : Rgb{0.55f, 0.36f, 0.2f};
    // Planks makes square images, so a 128 one is drawn and its left 64 columns are copied: four
    // upright planks of 16 texels.
    Image planks = Planks(wood, 128, 16, seed, true);
    for (i32 y = 0; y < 128; y++)
        for (i32 x = 0; x < 64; x++) {
            f32 r, g, b, a;
            GetPixel(planks, x, y, &r, &g, &b, &a);
            Rgb col{r, g, b};
            // Horizontal braces near top and bottom.
            bool brace = (y > 14 && y < 24) || (y > 104 && y < 114);
            if (brace) col = Mul(wood, 0.85f + 0.15f * TileFbm(x / 4.0f, y / 2.0f, 16, 2, seed));
            // Iron replaces the colour on both braces and adds a third band at rows 59 to 65, so
            // this has to follow the brace colour above.
            if (iron && (brace || (y > 58 && y < 66))) {
                f32 n = TileFbm(x / 8.0f, y / 8.0f, 8, 2, seed + 1);
                col = Rgb{0.2f + 0.1f * n, 0.2f + 0.1f * n, 0.22f + 0.1f * n};
                // Studs are 3 texels wide and repeat each 12, starting at x = 8.
                if (((x + 4) % 12) < 3 && ((y % 8) == 3 || (y % 8) == 4 || brace)) col = Rgb{0.45f, 0.44f, 0.42f};
            }
            // The rim is darkened after wood and iron are settled, so the bands are shaded at the
            // edge of the leaf as well.
            if (x < 2 || x > 61 || y < 2 || y > 125) col = Mul(col, 0.6f);
            Put(&img, x, y, col);
        }
    if (iron) {
        // Keyhole plate and keyhole.
        for (i32 y = 68; y < 84; y++)
            for (i32 x = 48; x < 58; x++) Put(&img, x, y, Rgb{0.35f, 0.33f, 0.3f});
        for (i32 y = 72; y < 80; y++) Put(&img, 52, y, Rgb{0.02f, 0.02f, 0.02f}), Put(&img, 53, y, Rgb{0.02f, 0.02f, 0.02f});
    } else {
        // The handle sits in the same column as the iron door's keyhole, so both leaves open from
        // the same side of the texture.
        DrawRing(&img, 52, 70, 3.0f, 5.0f, Rgb{0.3f, 0.3f, 0.32f});
    }
    return img;
}

Image Glass() {
    return Paint(64, 64, [&](i32 x, i32 y) {
        f32 streak = 0.5f + 0.5f * std::sin((x + y) * 0.35f + TileFbm(x / 16.0f, y / 16.0f, 4, 2, 3) * 4.0f);
        f32 v = 0.45f + 0.25f * streak;
        Rgb col{v * 0.7f, v * 0.85f, v};
        // Leaded panes: thin dark cames in a diamond lattice.
        i32 a = (x + y) % 32, b = (x - y + 64) % 32;
        // x - y goes down to -63, and adding 64 keeps its remainder from turning negative;
        // otherwise half the pane would pass the test and go dark. A spacing of 32 divides the 64
        // texel image, so the lattice continues across the borders.
        if (a < 1 || b < 1) col = Rgb{0.08f, 0.08f, 0.09f};
        return col;
    });
}

Image Grate() {
    Image img = MakeImage(64, 64);
    for (i32 y = 0; y < 64; y++)
        for (i32 x = 0; x < 64; x++) {
            i32 cx = x % 16, cy = y % 16;
            // Bars are 4 texels wide on a 16 texel mesh, leaving holes of 12 x 12. The holes are
            // written with alpha 0, which is why this texture isn't made through Paint.
            bool bar = cx < 4 || cy < 4;
            if (!bar) {
                Put(&img, x, y, Rgb{0, 0, 0}, 0.0f);
                continue;
            }
            // Round bars: lit along their upper and left sides.
            f32 shade = 0.35f;
            // Across the four texels of a bar this adds 0.24, 0.12, 0 and -0.12. At a crossing
            // both bars add their share.
            if (cx < 4) shade += 0.12f * (2 - cx);
            if (cy < 4) shade += 0.12f * (2 - cy);
            f32 rust = TileFbm(x / 8.0f, y / 8.0f, 8, 3, 11);
            Rgb col = Lerp(Rgb{shade, shade, shade * 1.05f}, Rgb{0.4f, 0.22f, 0.1f}, SmoothStep(0.55f, 0.8f, rust));
            Put(&img, x, y, col);
        }
    return img;
}

// Reflection map: rows run from straight up (top) to straight down (bottom).
Image EnvMetal() {
    return Paint(64, 64, [&](i32 x, i32 y) {
        f32 v = (y + 0.5f) / 64.0f, u = (x + 0.5f) / 64.0f;
        Rgb col;
        if (v < 0.5f) col = Lerp(Rgb{0.35f, 0.38f, 0.45f}, Rgb{0.8f, 0.8f, 0.78f}, SmoothStep(0.1f, 0.5f, v));
        else col = Lerp(Rgb{0.5f, 0.42f, 0.32f}, Rgb{0.18f, 0.15f, 0.12f}, SmoothStep(0.5f, 0.9f, v));
        // Two lamp highlights and a window.
        f32 d1 = (u - 0.3f) * (u - 0.3f) + (v - 0.25f) * (v - 0.25f);
        f32 d2 = (u - 0.75f) * (u - 0.75f) + (v - 0.35f) * (v - 0.35f);
        // The lamp fades to nothing where d1 reaches 1 / 150, about 0.08 of the image or 5 texels.
        // The window's factor of 300 makes it smaller, about 3.7 texels.
        col = Lerp(col, Rgb{1.0f, 0.95f, 0.8f}, Clamp01(1.0f - d1 * 150.0f));
        col = Lerp(col, Rgb{0.9f, 0.95f, 1.0f}, Clamp01(1.0f - d2 * 300.0f) * 0.8f);
        return col;
    });
}

Image LampGlass() {
    return Paint(32, 32, [&](i32 x, i32 y) {
        f32 u = (x + 0.5f) / 32.0f, v = (y + 0.5f) / 32.0f;
        // Two full waves fit across the width, so the left and right borders join when the glass
        // is wrapped round a lamp.
        f32 glow = 0.75f + 0.25f * std::sin(u * 6.2831853f * 2.0f) * 0.5f;
        f32 filament = std::fabs(v - 0.5f - 0.1f * std::sin(u * 25.0f)) < 0.06f ? 0.15f : 0.0f;
        // Red can reach 0.875 + 0.15 + 0.1 and is capped at 1. Blue gets no share of the filament,
        // which keeps the light warm.
        return Rgb{std::fmin(1.0f, glow + filament + 0.1f), glow * 0.86f + filament, glow * 0.55f};
    });
}

Image Crate() {
    Image img = Planks(Rgb{0.6f, 0.45f, 0.26f}, 64, 16, 21, false);
    for (i32 y = 0; y < 64; y++)
        for (i32 x = 0; x < 64; x++) {
            bool frame = x < 7 || x > 56 || y < 7 || y > 56;
            bool brace = std::abs(x - y) < 4;
            if (frame || brace) {
                f32 n = TileFbm(x / 8.0f, y / 2.0f, 8, 2, 5);
                Rgb col = Mul(Rgb{0.5f, 0.36f, 0.2f}, 0.8f + 0.3f * n);
                if ((frame && (x == 7 || x == 56 || y == 7 || y == 56)) || (brace && std::abs(x - y) == 3))
                    col = Mul(col, 0.5f);
                Put(&img, x, y, col);
            }
            // One nail in each corner, tested outside the block above so that it lies on top of
            // the frame.
            if ((x == 3 || x == 60) && (y == 3 || y == 60)) Put(&img, x, y, Rgb{0.3f, 0.3f, 0.3f});
        }
    return img;
}

Image BookSpines() {
    Image img = MakeImage(128, 64);
    Rng rng = MakeRng(77);
    Rgb colours[6] = {{0.5f, 0.1f, 0.08f}, {0.1f, 0.25f, 0.12f}, {0.12f, 0.15f, 0.35f},
                      {0.45f, 0.33f, 0.15f}, {0.3f, 0.1f, 0.25f}, {0.2f, 0.18f, 0.15f}};
    for (i32 shelf = 0; shelf < 2; shelf++) {
        i32 top = shelf * 32;
        i32 x = 0;
        while (x < 128) {
            i32 w = 3 + (i32)(NextFloat(&rng) * 5);
            // The last book is cut to the space that remains, so the row ends exactly at 128: at x
            // = 126 a width of 5 becomes 2. This also ends the loop.
            if (x + w > 128) w = 128 - x;
            i32 h = 20 + (i32)(NextFloat(&rng) * 9);
            Rgb c = Mul(colours[NextU32(&rng) % 6], NextRange(&rng, 0.8f, 1.2f));
            for (i32 y = top; y < top + 32; y++)
                for (i32 i = 0; i < w; i++) {
                    Rgb col{0.06f, 0.04f, 0.03f};
                    if (y >= top + 30) col = Rgb{0.35f, 0.24f, 0.13f};  // the shelf board
                    else if (y >= top + 30 - h) {
                        // The darker first column separates a book from its left neighbour even
                        // when both have the same colour.
                        col = Mul(c, i == 0 ? 0.6f : 1.0f);
                        i32 band = y - (top + 30 - h);
                        // Gilt bands sit 3 rows below the top of the book and 5 above its foot.
                        // With h = 20 the book starts at top + 10 and the bands are at top + 13
                        // and top + 25.
                        if (band == 3 || band == h - 5) col = Rgb{0.7f, 0.58f, 0.25f};
                    }
                    Put(&img, x + i, y, col);
                }
            x += w;
        }
    }
    return img;
}

// Noise sets the contrast and leaves the average alone: a noise value of 0.5 gives a factor of 1
// whatever the setting. With noise = 0.5 the factor goes from 0.75 to 1.25.
Image Solid(i32 size, Rgb c, f32 noise, u32 seed) {
    Image img = MakeImage(size, size);
    for (i32 y = 0; y < size; y++)
        for (i32 x = 0; x < size; x++)
            Put(&img, x, y, Mul(c, 1.0f - noise * 0.5f + noise * TileFbm(x / 4.0f, y / 4.0f, size / 4, 3, seed)));
    return img;
}

Image KeyMetal(Rgb c, f32 rust, u32 seed) {
    return Paint(32, 32, [&](i32 x, i32 y) {
        f32 n = TileFbm(x / 4.0f, y / 4.0f, 8, 3, seed);
        Rgb col = Mul(c, 0.7f + 0.6f * n);
        // The rust argument scales the blend: 0 leaves clean metal, while 1 lets the patches where
        // n passes 0.7 turn fully to rust colour.
        col = Lerp(col, Rgb{0.45f, 0.2f, 0.08f}, rust * SmoothStep(0.4f, 0.7f, n));
        if ((x + y) % 11 == 0) col = Mul(col, 1.3f);
        return col;
    });
}

Image Apple() {
    return Paint(32, 32, [&](i32 x, i32 y) {
        f32 n = TileFbm(x / 4.0f, y / 2.0f, 8, 2, 4);
        Rgb col = Lerp(Rgb{0.7f, 0.1f, 0.06f}, Rgb{0.8f, 0.6f, 0.15f}, SmoothStep(0.55f, 0.8f, n));
        if (y < 4) col = Rgb{0.3f, 0.2f, 0.08f};  // the stalk end
        return col;
    });
}

Image BookCover() {
    // An atlas in two parts, which models must match: rows 0 to 47 are the cover, with the
    // ornament centred at (32, 24), and rows 48 to 63 are page edges, drawn as alternating light
    // and dark lines.
    return Paint(64, 64, [&](i32 x, i32 y) {
        f32 n = TileFbm(x / 8.0f, y / 8.0f, 8, 3, 8);
        Rgb col = Mul(Rgb{0.35f, 0.09f, 0.07f}, 0.8f + 0.4f * n);
        // Pages on the lower half of the atlas, gilt border on the cover.
        if (y >= 48) col = Mul(Rgb{0.85f, 0.8f, 0.65f}, (y % 2) ? 0.9f : 1.0f);
        else if (x < 3 || x > 60 || y < 3 || y > 44) col = Rgb{0.7f, 0.55f, 0.2f};
        else if (std::abs(x - 32) + std::abs(y - 24) < 10 && std::abs(x - 32) + std::abs(y - 24) > 7)
            col = Rgb{0.75f, 0.6f, 0.22f};
        return col;
    });
}

// Leaves for the tree crowns: overlapping blobs of foliage with clear gaps between them,
// denser toward the middle.
Image Leaves(u32 seed) {
    // Gaps between leaves are texels that no blob writes, so they keep the value MakeImage gave
    // them.
    Image img = MakeImage(128, 128);
    Rng rng = MakeRng(seed);
    for (i32 i = 0; i < 520; i++) {
        f32 cx = NextRange(&rng, 0, 128), cy = NextRange(&rng, 0, 128);
        f32 dx = (cx - 64) / 64, dy = (cy - 64) / 64;
        // Leaves within 0.32 of the half width from the centre are all kept, and further out the
        // chance falls until none remain at the rim. At a squared distance of 0.55, a draw below
        // 0.5 rejects the leaf.
        if (dx * dx + dy * dy > 0.9f * NextFloat(&rng) + 0.1f) continue;
        f32 r = NextRange(&rng, 2.0f, 4.5f), tone = NextRange(&rng, 0.6f, 1.2f);
        for (i32 y = (i32)(cy - r); y <= (i32)(cy + r); y++)
            for (i32 x = (i32)(cx - r); x <= (i32)(cx + r); x++) {
                // Leaves are cut at the border and not wrapped: a crown is one picture, not a
                // repeating pattern.
                if (x < 0 || y < 0 || x >= 128 || y >= 128) continue;
                f32 d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy));
                if (d > r) continue;
                f32 lit = 1.0f - 0.35f * ((x - cx) + (y - cy)) / (2 * r);
                Put(&img, x, y, Mul(Rgb{0.16f, 0.3f, 0.12f}, tone * lit));
            }
    }
    return img;
}

// A small oil painting of hills under a dusk sky, for the hall.
Image Painting() {
    Image img = MakeImage(128, 64);
    for (i32 y = 0; y < 64; y++)
        for (i32 x = 0; x < 128; x++) {
            f32 u = x / 128.0f, v = y / 64.0f;
            // The edges are given in falling order, so the result is 1 at the top and 0 at v =
            // 0.55. This needs a SmoothStep that accepts a negative span.
            Rgb col = Lerp(Rgb{0.85f, 0.55f, 0.3f}, Rgb{0.2f, 0.25f, 0.45f}, SmoothStep(0.55f, 0.0f, v));
            f32 d = (u - 0.72f) * (u - 0.72f) * 4 + (v - 0.28f) * (v - 0.28f) * 16;
            if (d < 0.02f) col = Rgb{0.95f, 0.9f, 0.7f};  // the sun going down
            // The noise is read along u at a fixed second coordinate, so each column has one ridge
            // height. A smaller v is higher in the picture.
            f32 far = 0.55f - 0.12f * TileFbm(u * 4, 0.5f, 4, 3, 31);
            f32 near = 0.72f - 0.1f * TileFbm(u * 3, 1.5f, 3, 3, 32);
            if (v > far) col = Lerp(Rgb{0.3f, 0.32f, 0.4f}, Rgb{0.25f, 0.3f, 0.25f}, (v - far) * 3);
            // Painted from back to front: the near hills cover the far ones, which cover the sun
            // and the sky.
            if (v > near) col = Lerp(Rgb{0.22f, 0.35f, 0.15f}, Rgb{0.12f, 0.2f, 0.08f}, (v - near) * 3);
            // Brush strokes: short streaks of brighter and darker paint.
            col = Mul(col, 0.9f + 0.2f * TileFbm(x / 2.0f, y / 8.0f, 64, 2, 33));
            Put(&img, x, y, col);
        }
    return img;
}

// Characters: one 128 x 128 atlas per person. Regions (x0, y0, 64 x 64 each): face at
// (0, 0), hair at (64, 0), coat at (0, 64), trousers at (64, 64).
Image Character(Rgb coat, Rgb trousers, Rgb hair, Rgb skin, bool beard, u32 seed) {
    // Within each region later tests overwrite earlier ones, so their order is the order of
    // layers, from skin to features to beard. The positions are fixed texels that the character
    // models' texture coordinates rely on.
    return Paint(128, 128, [&](i32 x, i32 y) {
        f32 n = TileFbm(x / 8.0f, y / 8.0f, 16, 3, seed);
        i32 lx = x % 64, ly = y % 64;
        Rgb col;
        if (y < 64 && x < 64) {
            col = Mul(skin, 0.92f + 0.12f * n);
            if (ly < 14) col = Mul(hair, 0.8f + 0.3f * n);  // hairline
            bool eye = (ly >= 24 && ly < 29) && ((lx >= 14 && lx < 24) || (lx >= 40 && lx < 50));
            if (eye) col = (lx % 10 >= 3 && lx % 10 < 7) ? Rgb{0.08f, 0.06f, 0.05f} : Rgb{0.85f, 0.82f, 0.78f};
            if (ly >= 19 && ly < 22 && ((lx >= 12 && lx < 26) || (lx >= 38 && lx < 52))) col = Mul(hair, 0.7f);
            if (lx >= 29 && lx < 35 && ly >= 28 && ly < 40) col = Mul(col, 0.85f);  // nose shadow
            if (ly >= 45 && ly < 48 && lx >= 22 && lx < 42) col = Rgb{0.45f, 0.18f, 0.15f};
            // The beard starts at row 42 on the cheeks but at row 49 in the middle, columns 20 to
            // 43, which leaves the mouth at rows 45 to 47 uncovered.
            if (beard && ly >= 42 && (lx < 20 || lx >= 44 || ly >= 49)) col = Mul(hair, 0.75f + 0.3f * n);
        } else if (y < 64) {
            col = Mul(hair, 0.75f + 0.4f * n);
        } else if (x < 64) {
            col = Mul(coat, 0.8f + 0.3f * n);
            if (lx >= 30 && lx < 34) col = Mul(coat, 0.55f);  // the coat's front seam
            // One button in each 12 rows, at 6, 18, 30, 42 and 54, just right of the seam. None
            // falls on the belt at rows 44 to 47.
            if (lx >= 35 && lx < 38 && ly % 12 == 6) col = Rgb{0.7f, 0.6f, 0.3f};  // buttons
            if (ly >= 44 && ly < 48) col = Rgb{0.18f, 0.12f, 0.08f};  // belt
        } else {
            col = Mul(trousers, 0.8f + 0.3f * n);
            if (ly >= 56) col = Rgb{0.1f, 0.08f, 0.07f};  // boots
        }
        return col;
    });
}

// --- Sky ---------------------------------------------------------------------------

f32 Hash3(i32 x, i32 y, i32 z) {
    // Negative lattice coordinates are turned into unsigned values first, so the products wrap in
    // a defined way and the same corner gives the same hash on each thread.
    u32 h = (u32)x * 73856093u ^ (u32)y * 19349663u ^ (u32)z * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // 24 bits fit a float exactly, and dividing by the largest such number gives 0 to 1 with both
    // ends included.
    return (h & 0xFFFFFF) / 16777215.0f;
}

f32 Noise3(Vec3 p) {
    // Floor is needed since directions have negative parts: -0.5 must give cell -1 and fraction
    // 0.5, where a plain cast would give cell 0 and fraction -0.5.
    i32 x0 = (i32)std::floor(p.x), y0 = (i32)std::floor(p.y), z0 = (i32)std::floor(p.z);
    f32 fx = p.x - x0, fy = p.y - y0, fz = p.z - z0;
    // The curve is flat at 0 and 1, so the slope doesn't jump from one lattice cell to the next
    // and no grid shows in the sky.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    fz = fz * fz * (3 - 2 * fz);
    f32 v[8];
    // The bits of i choose the corner: i = 5 is one step along x and z and none along y. The first
    // four corners lie on the near z plane, the last four on the far one.
    for (i32 i = 0; i < 8; i++) v[i] = Hash3(x0 + (i & 1), y0 + ((i >> 1) & 1), z0 + (i >> 2));
    f32 a = Mix(Mix(v[0], v[1], fx), Mix(v[2], v[3], fx), fy);
    f32 b = Mix(Mix(v[4], v[5], fx), Mix(v[6], v[7], fx), fy);
    return Mix(a, b, fz);
}

f32 Fbm3(Vec3 p, i32 octaves) {
    f32 sum = 0, amp = 0.5f, total = 0;
    for (i32 i = 0; i < octaves; i++) {
        sum += amp * Noise3(p);
        total += amp;
        // A factor slightly off 2 keeps the lattices of the octaves from lining up.
        p = Scale(p, 2.03f);
        amp *= 0.5f;
    }
    // Dividing by the summed weights keeps the result between 0 and 1 for any octave count, so
    // thresholds mean the same with 4 or 5. At least one octave is needed, or this divides zero by
    // zero.
    return sum / total;
}

// The moon hangs just above the house's roof line as seen from the start, inside the
// top of the view.
const Vec3 kMoon = Normalize(V3(0.28f, -0.435f, 1.0f));

// The sky's colour in a world direction (y down), without stars.
Rgb SkyColour(Vec3 d) {
    // Expects d at unit length: this sine, the acos of the moon's angle and the width of the milky
    // way all depend on it.
    f32 up = -d.y;  // sine of the elevation
    Rgb zenith{0.012f, 0.018f, 0.05f}, horizon{0.07f, 0.09f, 0.17f};
    Rgb col = Lerp(horizon, zenith, SmoothStep(0.0f, 0.6f, up));
    // A warm glow of a distant town low in the west-north-west.
    Vec3 town = Normalize(V3(-0.8f, 0.0f, 0.6f));
    // Compares headings alone, with the height removed. Straight up would leave a zero vector, but
    // the texel centres of an even-sized face don't hit that direction.
    f32 t = Clamp01(Dot(Normalize(V3(d.x, 0, d.z)), town));
    // The sixth power narrows the glow round the town's heading: at t = 0.9 it is already down to
    // 0.53. It ends at a sine of 0.25, about 14 degrees up.
    col = Lerp(col, Rgb{0.22f, 0.13f, 0.08f}, std::pow(t, 6.0f) * (1.0f - SmoothStep(0.0f, 0.25f, up)) * 0.8f);
    // The milky way: a band of faint light along a tilted great circle.
    Vec3 pole = Normalize(V3(0.3f, 0.5f, -0.6f));
    // Directions at right angles to the pole form the great circle, where the dot product is 0 and
    // the band is 1. At a dot product of 0.22 it has dropped to 0.37.
    f32 band = std::exp(-std::pow(Dot(d, pole) / 0.22f, 2.0f));
    f32 clouds = Fbm3(Scale(d, 6.0f), 5);
    col = Lerp(col, Rgb{0.16f, 0.16f, 0.22f}, band * SmoothStep(0.35f, 0.8f, clouds) * 0.55f * SmoothStep(-0.05f, 0.2f, up));
    // Thin clouds lit from below by the moon and the town.
    f32 wisps = SmoothStep(0.58f, 0.78f, Fbm3(Scale(V3(d.x * 2.0f, d.y * 6.0f, d.z * 2.0f), 1.5f), 5));
    // The noise coordinates are stretched three times more in y than sideways, which flattens the
    // clouds into level streaks. They fade out near the horizon and again toward the zenith.
    col = Lerp(col, Rgb{0.1f, 0.1f, 0.14f}, wisps * 0.6f * SmoothStep(0.02f, 0.3f, up) * (1.0f - SmoothStep(0.5f, 0.9f, up)));
    // The moon: a pale disc with darker seas, and a halo.
    f32 c = Dot(d, kMoon);
    // Rounding can push the dot product just above 1, where acos returns NaN; the cap prevents
    // this.
    f32 angle = std::acos(std::fmin(1.0f, c));
    // A broad glow and a tight one are added. At the centre they make 0.6; at 0.1 radians the sum
    // is about 0.19.
    f32 halo = std::exp(-angle * 7.0f) * 0.35f + std::exp(-angle * 30.0f) * 0.25f;
    col = Lerp(col, Rgb{0.55f, 0.6f, 0.7f}, Clamp01(halo));
    const f32 radius = 0.042f;
    if (angle < radius) {
        f32 seas = Fbm3(Scale(d, 90.0f), 4);
        // Height of a sphere's surface over the disc: 1 in the middle, 0 at the rim. The test
        // angle < radius keeps the root's argument positive.
        f32 limb = std::sqrt(1.0f - (angle / radius) * (angle / radius));
        f32 v = (0.78f + 0.2f * limb) * (seas > 0.55f ? 0.78f : 1.0f);
        Rgb moon{v * 0.97f, v * 0.96f, v * 0.88f};
        // The edges fall from radius to 0.85 of it, so the outer 15 percent of the disc blends
        // into the halo and the rim isn't jagged.
        col = Lerp(col, moon, SmoothStep(radius, radius * 0.85f, angle));
    }
    // Below the horizon: the dark land.
    if (up < 0) col = Lerp(col, Rgb{0.015f, 0.017f, 0.025f}, SmoothStep(0.0f, 0.05f, -up));
    return col;
}

// World direction of texel (a, b) of a sky face, a and b from -1 to 1: the inverse of the
// renderer's choice of face and face coordinates.
Vec3 SkyDirection(i32 face, f32 a, f32 b) {
    // The results aren't unit length; the caller normalises them. SkyFaceCoords must undo this
    // exactly: for face 0 the direction (1, b, -a) gives m = a, and m / d.x returns a. A sign
    // changed in one has to be changed in the other, or stars land in the wrong place.
    switch (face) {
        case 0: return V3(1, b, -a);
        case 1: return V3(-1, b, a);
        case 2: return V3(a, 1, -b);
        case 3: return V3(a, -1, b);
        case 4: return V3(-a, b, -1);
        default: return V3(a, b, 1);
    }
}

// Face coordinates of a direction on a face (the renderer's rule), or false when the
// direction lies on another face by more than a texel or so.
bool SkyFaceCoords(i32 face, Vec3 d, f32* a, f32* b) {
    // The sign test in each case rejects directions behind the face and also rules out a division
    // by zero.
    f32 m = -d.z;
    switch (face) {
        case 0: if (d.x <= 0) return false; *a = m / d.x; *b = d.y / d.x; break;
        case 1: if (d.x >= 0) return false; *a = -m / -d.x; *b = d.y / -d.x; break;
        case 2: if (d.y <= 0) return false; *a = d.x / d.y; *b = m / d.y; break;
        case 3: if (d.y >= 0) return false; *a = d.x / -d.y; *b = -m / -d.y; break;
        case 4: if (m <= 0) return false; *a = -d.x / m; *b = d.y / m; break;
        default: if (m >= 0) return false; *a = d.x / -m; *b = d.y / -m; break;
    }
    // The margin of 0.03 is about 7.7 texels on a 512 face, more than a star's reach. A star just
    // past the seam is therefore accepted here too, and its spill is drawn on this face.
    return std::fabs(*a) < 1.03f && std::fabs(*b) < 1.03f;
}

void BuildSky(const BuildPaths& paths) {
    const i32 size = 512;
    // Stars as points on the sphere, shared by all faces so they cross the seams whole.
    struct Star {
        Vec3 d;
        f32 bright;
        Rgb tint;
    };
    std::vector<Star> stars;
    Rng rng = MakeRng(1234);
    for (i32 i = 0; i < 3600; i++) {
        Vec3 d;
        // Points are drawn in a cube and kept inside the unit sphere, which spreads the directions
        // evenly; without this they would crowd toward the cube's corners. Points very near the
        // centre are dropped because normalising them is unreliable.
        do {
            d = V3(NextRange(&rng, -1, 1), NextRange(&rng, -1, 1), NextRange(&rng, -1, 1));
        } while (Dot(d, d) > 1 || Dot(d, d) < 0.01f);
        d = Normalize(d);
        // The fifth power makes bright stars rare: a draw of 0.5 gives 0.03 and a final brightness
        // of 0.27, while 0.9 gives 0.59 and 0.69.
        f32 b = std::pow(NextFloat(&rng), 5.0f);
        f32 t = NextFloat(&rng);
        Rgb tint = t < 0.2f ? Rgb{1.0f, 0.85f, 0.7f} : (t > 0.8f ? Rgb{0.75f, 0.85f, 1.0f} : Rgb{1, 1, 1});
        // Stars below or very near the horizon are dropped after their random numbers are drawn,
        // so moving this limit leaves the other stars as they were.
        if (-d.y < 0.03f) continue;
        stars.push_back(Star{d, 0.25f + 0.75f * b, tint});
    }
    // The faces are independent; each is drawn on a thread of its own, into its own image.
    Image faces[6];
    // Runs on six threads at once without locks: stars is just read, and each call writes to its
    // own element of faces. Anything added here that changes shared state would need guarding.
    auto drawFace = [&](i32 face) {
        // The face is first kept in floats, because stars are added to the sky before the colours
        // are clamped and rounded.
        std::vector<Rgb> px((size_t)size * size);
        for (i32 y = 0; y < size; y++)
            for (i32 x = 0; x < size; x++) {
                f32 a = (x + 0.5f) / size * 2 - 1, b = (y + 0.5f) / size * 2 - 1;
                px[(size_t)y * size + x] = SkyColour(Normalize(SkyDirection(face, a, b)));
            }
        for (const Star& s : stars) {
            f32 a, b;
            if (!SkyFaceCoords(face, s.d, &a, &b)) continue;
            if (std::acos(std::fmin(1.0f, Dot(s.d, kMoon))) < 0.12f) continue;  // drowned by the moon
            // The inverse of the texel centre formula above; the -0.5 makes whole numbers fall on
            // texel centres.
            f32 fx = (a + 1) * 0.5f * size - 0.5f, fy = (b + 1) * 0.5f * size - 0.5f;
            f32 fade = SmoothStep(0.03f, 0.25f, -s.d.y);
            // A 4 x 4 block with the star between its middle texels. The weight is 0.2 at a
            // distance of 1 and under 0.002 at 2, so cutting it off there doesn't show.
            for (i32 dy = -1; dy <= 2; dy++)
                for (i32 dx = -1; dx <= 2; dx++) {
                    // Floor and not a cast, as fx is negative for a star just left of the face.
                    i32 ix = (i32)std::floor(fx) + dx, iy = (i32)std::floor(fy) + dy;
                    // Parts off this face are skipped here; the neighbouring face draws them from
                    // the same star.
                    if (ix < 0 || iy < 0 || ix >= size || iy >= size) continue;
                    f32 ddx = ix - fx, ddy = iy - fy;
                    f32 w = std::exp(-(ddx * ddx + ddy * ddy) * 1.6f) * s.bright * fade;
                    Rgb& p = px[(size_t)iy * size + ix];
                    p = Rgb{p.r + s.tint.r * w, p.g + s.tint.g * w, p.b + s.tint.b * w};
                }
        }
        // The sky is shown exactly as stored in 5-bit channels: diffuse the rounding error
        // here so the dark gradient does not band.
        Image img = MakeImage(size, size);
        // Two rows of carried error, three channels each, with a spare cell at both ends. Texel x
        // uses cell x + 1, so spreading to x - 1 and x + 1 needs no border tests.
        std::vector<f32> err((size_t)(size + 2) * 3 * 2, 0.0f);
        for (i32 y = 0; y < size; y++) {
            f32* cur = &err[(y % 2) * (size + 2) * 3];
            f32* next = &err[((y + 1) % 2) * (size + 2) * 3];
            // The rows swap roles by parity, so next still holds the errors of an earlier row and
            // must be cleared. cur isn't cleared: it was filled while the row above was drawn.
            for (i32 i = 0; i < (size + 2) * 3; i++) next[i] = 0;
            for (i32 x = 0; x < size; x++) {
                Rgb p = px[(size_t)y * size + x];
                f32 ch[3] = {p.r, p.g, p.b};
                u8 out[3];
                for (i32 c = 0; c < 3; c++) {
                    f32 v = Clamp01(ch[c]) * 31.0f + cur[(x + 1) * 3 + c];
                    i32 q = (i32)std::lround(v);
                    // Carried error can push v below 0 or above 31, and such a level would not fit
                    // in 5 bits.
                    if (q < 0) q = 0;
                    if (q > 31) q = 31;
                    f32 e = v - q;
                    // Floyd-Steinberg weights, which add up to 1. For v = 10.4, q is 10 and the
                    // error 0.4 is shared as 0.175 to the right, then 0.075, 0.125 and 0.025 to
                    // the row below.
                    cur[(x + 2) * 3 + c] += e * 7 / 16;
                    next[x * 3 + c] += e * 3 / 16;
                    next[(x + 1) * 3 + c] += e * 5 / 16;
                    next[(x + 2) * 3 + c] += e * 1 / 16;
                    // Repeating the top three bits in the low ones spreads 0 to 31 over 0 to 255:
                    // 16 becomes 132 and 31 becomes 255. Dropping the low three bits gives back q.
                    out[c] = (u8)((q << 3) | (q >> 2));
                }
                u8* d = &img.rgba[((size_t)y * size + x) * 4];
                d[0] = out[0];
                d[1] = out[1];
                d[2] = out[2];
                d[3] = 255;
            }
        }
        faces[face] = img;
    };
    std::vector<std::thread> threads;
    for (i32 face = 0; face < 6; face++) threads.emplace_back(drawFace, face);
    // All threads must finish before the faces are read, and before stars and faces, which they
    // hold by reference, go out of scope.
    for (std::thread& t : threads) t.join();
    for (i32 face = 0; face < 6; face++) {
        char name[64];
        // Files are numbered from 1 in the order of the cases in SkyDirection, so face 0, toward
        // +x, is sky_night01.
        snprintf(name, sizeof name, "textures/sky_night%02d.png", face + 1);
        WritePng(paths, name, faces[face]);
    }
}

// Drawn by nearest sampling at hundreds of pixels across, so it has texels to spare.
Image Corona() {
    Image img = MakeImage(256, 256);
    for (i32 y = 0; y < 256; y++)
        for (i32 x = 0; x < 256; x++) {
            f32 dx = (x + 0.5f - 128) / 128, dy = (y + 0.5f - 128) / 128;
            f32 r = std::sqrt(dx * dx + dy * dy);
            // The corona is drawn large (its height is ten focal lengths over the distance),
            // so the halo stays faint and only the core is strong.
            f32 a = Clamp01(1.0f - r);
            // The core and the halo make 0.72 at the centre. The halo term reaches 0 at r = 1 and
            // the core is negligible there, so the square border of the image doesn't show.
            a = a * a * 0.12f + std::exp(-r * r * 60.0f) * 0.6f;
            // Faint rays along the diagonals and axes.
            f32 ang = std::atan2(dy, dx);
            // The twentieth power leaves narrow peaks where the cosine is 1 or -1, at 0, 90, 180
            // and 270 degrees; at 45 degrees the term is 0. The last factor ends the rays at the
            // rim.
            a += 0.08f * std::pow(std::fabs(std::cos(ang * 2.0f)), 20.0f) * Clamp01(1.0f - r);
            // Moves the colour from nearly white in the middle to orange outside, while red stays
            // at 1.
            f32 white = std::exp(-r * r * 12.0f);
            SetPixel(&img, x, y, 1.0f, Mix(0.78f, 1.0f, white), Mix(0.5f, 0.95f, white), Clamp01(a));
        }
    return img;
}

}  // namespace

// Seeds and sizes are fixed, so a rebuild draws the same patterns. Changing a seed changes just
// the texture it belongs to.
void BuildTextures(const BuildPaths& paths) {
    auto put = [&](const char* name, const Image& img) { WritePng(paths, std::string("textures/") + name, img); };
    // Floors, one per ground material.
    put("floor_stone.png", StoneFlags(Rgb{0.56f, 0.54f, 0.5f}, 101, 128, 1.0f));
    put("floor_earth.png", Earth(102));
    put("floor_wood.png", Planks(Rgb{0.62f, 0.42f, 0.24f}, 128, 16, 103, false));
    put("floor_metal.png", TreadPlate(104));
    put("floor_carpet.png", Carpet(105));
    put("floor_tiles.png", Tiles(Rgb{0.86f, 0.84f, 0.78f}, Rgb{0.22f, 0.45f, 0.45f}, 128, 32, 106));
    // Walls and ceilings.
    put("wall_plaster.png", Plaster(Rgb{0.78f, 0.72f, 0.6f}, 201, true));
    // 128 / 16 gives 8 courses, an even number, so the half-brick shift also fits where the
    // texture repeats vertically.
    put("wall_brick.png", Bricks(Rgb{0.46f, 0.25f, 0.19f}, Rgb{0.4f, 0.38f, 0.35f}, 128, 32, 16, 202));
    put("wall_stone.png", Rubble(203));
    put("wall_panel.png", Panels(Rgb{0.5f, 0.32f, 0.18f}, 204));
    put("wall_tiles.png", Tiles(Rgb{0.82f, 0.82f, 0.78f}, Rgb{0.75f, 0.78f, 0.74f}, 64, 16, 205, 0.8f));
    put("wall_metal.png", Solid(64, Rgb{0.4f, 0.42f, 0.45f}, 0.5f, 206));
    put("ceiling_beams.png", Planks(Rgb{0.4f, 0.27f, 0.15f}, 128, 32, 207, false));
    put("ceiling_plaster.png", Plaster(Rgb{0.7f, 0.68f, 0.62f}, 208, false));
    // Slates are laid like bricks, 16 x 8 texels with half a slate of shift per course, and a
    // nearly black joint.
    put("roof_slate.png", Bricks(Rgb{0.2f, 0.21f, 0.24f}, Rgb{0.1f, 0.1f, 0.11f}, 64, 16, 8, 209));
    // Doors, glass, grate, metal and light.
    put("door_wood.png", Door(false, 301));
    put("door_iron.png", Door(true, 302));
    put("window@dt3.png", Glass());
    put("grate@d.png", Grate());
    put("env_metal.png", EnvMetal());
    put("lamp_glass@e9.png", LampGlass());
    put("metal_dark.png", Solid(32, Rgb{0.18f, 0.18f, 0.2f}, 0.5f, 303));
    // Furniture.
    put("crate.png", Crate());
    put("wood_dark.png", Planks(Rgb{0.32f, 0.2f, 0.11f}, 64, 16, 401, false));
    put("books.png", BookSpines());
    put("wax.png", Solid(16, Rgb{0.9f, 0.86f, 0.72f}, 0.2f, 402));
    put("cloth.png", Solid(32, Rgb{0.45f, 0.4f, 0.3f}, 0.6f, 403));
    put("painting.png", Painting());
    put("leaves@d.png", Leaves(405));
    put("bark.png", Planks(Rgb{0.3f, 0.25f, 0.2f}, 64, 8, 406, true));
    put("barrel.png", Planks(Rgb{0.5f, 0.33f, 0.18f}, 64, 8, 404, true));
    // Items.
    put("key_iron.png", KeyMetal(Rgb{0.62f, 0.64f, 0.7f}, 0.0f, 501));
    put("key_brass.png", KeyMetal(Rgb{0.75f, 0.58f, 0.22f}, 0.0f, 502));
    // The one key with full rust; the others pass 0 and keep their metal colour.
    put("key_rusty.png", KeyMetal(Rgb{0.4f, 0.3f, 0.22f}, 1.0f, 503));
    put("apple.png", Apple());
    put("book_cover.png", BookCover());
    put("leather.png", Solid(32, Rgb{0.4f, 0.26f, 0.14f}, 0.7f, 504));
    put("bottle_glass.png", Solid(32, Rgb{0.15f, 0.4f, 0.2f}, 0.4f, 505));
    put("candlestick.png", KeyMetal(Rgb{0.7f, 0.55f, 0.25f}, 0.2f, 506));
    // Characters.
    put("keeper.png", Character(Rgb{0.2f, 0.3f, 0.22f}, Rgb{0.3f, 0.25f, 0.2f}, Rgb{0.55f, 0.55f, 0.55f},
                                Rgb{0.85f, 0.66f, 0.52f}, true, 601));
    put("scholar.png", Character(Rgb{0.35f, 0.12f, 0.2f}, Rgb{0.15f, 0.15f, 0.2f}, Rgb{0.25f, 0.15f, 0.08f},
                                 Rgb{0.9f, 0.72f, 0.6f}, false, 602));
    // The sky and the light corona.
    BuildSky(paths);
    put("corona@a.png", Corona());
}
