// The game's icon: a lit window at night, four warm panes in a dark frame on a night-blue
// tile, with the light spilling round it. Each size is drawn on its own pixel grid (not
// scaled down from the large one), so the panes and the cross between them stay sharp
// even at 16x16. Writes the PNGs the Linux desktop uses and the .ico of the Windows exe.
//   gw_icon OUTDIR  ->  OUTDIR/gloamwick.png (256), gloamwick-SIZE.png, gloamwick.ico
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

typedef int32_t i32;
typedef uint32_t u32;
typedef uint8_t u8;
typedef float f32;

namespace {

struct Rgba {
    f32 r, g, b, a;
};

struct Image {
    i32 size;
    std::vector<u8> rgba;
};

struct Box {
    f32 x0, y0, x1, y1;
};

f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
f32 Mix(f32 a, f32 b, f32 t) { return a + (b - a) * t; }
bool Inside(const Box& b, f32 x, f32 y) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; }

// Distance from a point to a box (0 inside).
f32 BoxDistance(const Box& b, f32 x, f32 y) {
    f32 dx = std::fmax(std::fmax(b.x0 - x, 0.0f), x - b.x1);
    f32 dy = std::fmax(std::fmax(b.y0 - y, 0.0f), y - b.y1);
    return std::sqrt(dx * dx + dy * dy);
}

// The smallest width of at least `least` pixels with the parity of `span`, nearest to
// `want`, so that a bar of it splits the span into two equal whole-pixel halves.
i32 SplitBar(i32 span, f32 want, i32 least) {
    i32 w = (i32)std::lround(want);
    if (w < least) w = least;
    if ((w & 1) != (span & 1)) w += 1;
    return w;
}

// The layout of one size in whole pixels: the window's inner opening on a 16-unit grid,
// the frame, the bars between the panes and the sill below.
struct Layout {
    i32 size;
    Box tile;
    f32 corner;
    Box frame, opening, sill;
    Box panes[4];
};

Layout MakeLayout(i32 size) {
    Layout l;
    l.size = size;
    f32 u = size / 16.0f;
    l.tile = Box{0, 0, (f32)size, (f32)size};
    l.corner = 2.5f * u;
    i32 ox0 = (i32)std::lround(4 * u), ox1 = (i32)std::lround(12 * u);
    i32 oy0 = (i32)std::lround(3 * u), oy1 = (i32)std::lround(12 * u);
    l.opening = Box{(f32)ox0, (f32)oy0, (f32)ox1, (f32)oy1};
    i32 frame = std::max(1, (i32)std::lround(size * 0.04f));
    l.frame = Box{(f32)(ox0 - frame), (f32)(oy0 - frame), (f32)(ox1 + frame), (f32)(oy1 + frame)};
    i32 sillH = std::max(1, (i32)std::lround(size * 0.05f));
    i32 sillOut = std::max(1, (i32)std::lround(size * 0.045f));
    l.sill = Box{l.frame.x0 - sillOut, l.frame.y1, l.frame.x1 + sillOut, l.frame.y1 + sillH};
    i32 w = ox1 - ox0, h = oy1 - oy0;
    i32 barV = SplitBar(w, w * 0.09f, 2);
    i32 barH = SplitBar(h, w * 0.09f, 1);
    i32 pw = (w - barV) / 2, ph = (h - barH) / 2;
    i32 xs[2] = {ox0, ox1 - pw}, ys[2] = {oy0, oy1 - ph};
    for (i32 j = 0; j < 2; j++)
        for (i32 i = 0; i < 2; i++)
            l.panes[j * 2 + i] = Box{(f32)xs[i], (f32)ys[j], (f32)(xs[i] + pw), (f32)(ys[j] + ph)};
    return l;
}

// Inside the tile's rounded square?
bool InTile(const Layout& l, f32 x, f32 y) {
    if (!Inside(l.tile, x, y)) return false;
    f32 r = l.corner;
    f32 cx = std::fmin(std::fmax(x, r), l.size - r), cy = std::fmin(std::fmax(y, r), l.size - r);
    f32 dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

// A few stars, in 16-unit coordinates, drawn only where they can be more than a speck.
const f32 kStars[][3] = {{2.0f, 2.2f, 1.0f}, {13.6f, 1.6f, 0.8f}, {14.2f, 5.4f, 0.6f},
                         {1.6f, 7.0f, 0.6f}, {11.0f, 0.9f, 0.5f}, {5.4f, 1.1f, 0.45f}};

Rgba Sample(const Layout& l, f32 x, f32 y) {
    if (!InTile(l, x, y)) return Rgba{0, 0, 0, 0};
    f32 s = (f32)l.size, t = y / s;
    // The night: deep blue at the top, a little lighter towards the ground.
    Rgba c{Mix(0.035f, 0.09f, t), Mix(0.05f, 0.13f, t), Mix(0.14f, 0.27f, t), 1.0f};
    // The light spilling out of the window onto the wall round it; fainter on the small
    // sizes, where it would otherwise swamp the few pixels of night there are.
    f32 d = BoxDistance(l.frame, x, y) / s;
    f32 glow = (l.size >= 48 ? 0.5f : 0.22f) * std::exp(-d / 0.09f);
    c.r += glow * 0.95f;
    c.g += glow * 0.55f;
    c.b += glow * 0.18f;
    if (l.size >= 48) {
        for (const auto& star : kStars) {
            f32 dx = x / s * 16 - star[0], dy = y / s * 16 - star[1];
            f32 k = star[2] * std::exp(-(dx * dx + dy * dy) / 0.02f);
            c.r += k * 0.9f, c.g += k * 0.92f, c.b += k;
        }
    }
    if (Inside(l.sill, x, y)) {
        // Stone, lit from above by the window.
        f32 v = (y - l.sill.y0) / (l.sill.y1 - l.sill.y0);
        c = Rgba{Mix(0.62f, 0.30f, v), Mix(0.48f, 0.22f, v), Mix(0.34f, 0.17f, v), 1.0f};
    } else if (Inside(l.frame, x, y)) {
        c = Rgba{0.20f, 0.11f, 0.06f, 1.0f};  // dark wood
        for (const Box& p : l.panes) {
            if (!Inside(p, x, y)) continue;
            // Lamplight: brightest low in the middle of the room behind, orange at the edges.
            f32 cx = (l.opening.x0 + l.opening.x1) * 0.5f, cy = Mix(l.opening.y0, l.opening.y1, 0.65f);
            f32 r = std::hypot((x - cx) / (l.opening.x1 - l.opening.x0), (y - cy) / (l.opening.y1 - l.opening.y0));
            f32 k = Clamp01(1.0f - r * 1.4f);
            c = Rgba{Mix(0.93f, 1.0f, k), Mix(0.50f, 0.90f, k), Mix(0.12f, 0.52f, k), 1.0f};
        }
    }
    return c;
}

u8 ToByte(f32 v) { return (u8)std::lround(Clamp01(v) * 255.0f); }

// Each pixel is the mean of 8x8 samples: the window's edges lie on whole pixels and stay
// hard; the tile's rounded corners get their soft edge.
Image Draw(i32 size) {
    Layout l = MakeLayout(size);
    Image img{size, std::vector<u8>((size_t)size * size * 4)};
    const i32 n = 8;
    for (i32 y = 0; y < size; y++)
        for (i32 x = 0; x < size; x++) {
            f32 r = 0, g = 0, b = 0, a = 0;
            for (i32 j = 0; j < n; j++)
                for (i32 i = 0; i < n; i++) {
                    Rgba c = Sample(l, x + (i + 0.5f) / n, y + (j + 0.5f) / n);
                    r += Clamp01(c.r) * c.a, g += Clamp01(c.g) * c.a, b += Clamp01(c.b) * c.a, a += c.a;
                }
            u8* p = &img.rgba[((size_t)y * size + x) * 4];
            p[0] = a > 0 ? ToByte(r / a) : 0;
            p[1] = a > 0 ? ToByte(g / a) : 0;
            p[2] = a > 0 ? ToByte(b / a) : 0;
            p[3] = ToByte(a / (n * n));
        }
    return img;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = (std::vector<u8>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

i32 EncodePng(const Image& img, std::vector<u8>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) return 0;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, out, PngWrite, PngFlush);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, img.size, img.size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (i32 y = 0; y < img.size; y++) png_write_row(png, (png_bytep)&img.rgba[(size_t)y * img.size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 1;
}

void Put16(std::vector<u8>* out, u32 v) {
    out->push_back((u8)v);
    out->push_back((u8)(v >> 8));
}

void Put32(std::vector<u8>* out, u32 v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// An icon entry as a device-independent bitmap: the header with the height of colour and
// mask together, bottom-up BGRA rows, then the 1-bit mask (set where fully transparent)
// that renderers without alpha fall back on.
std::vector<u8> EncodeDib(const Image& img) {
    std::vector<u8> out;
    i32 s = img.size;
    Put32(&out, 40);
    Put32(&out, (u32)s);
    Put32(&out, (u32)(s * 2));
    Put16(&out, 1);
    Put16(&out, 32);
    Put32(&out, 0);  // uncompressed
    i32 maskStride = ((s + 31) / 32) * 4;
    Put32(&out, (u32)(s * s * 4 + maskStride * s));
    for (i32 i = 0; i < 4; i++) Put32(&out, 0);
    for (i32 y = s - 1; y >= 0; y--)
        for (i32 x = 0; x < s; x++) {
            const u8* p = &img.rgba[((size_t)y * s + x) * 4];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            out.push_back(p[3]);
        }
    for (i32 y = s - 1; y >= 0; y--) {
        std::vector<u8> row((size_t)maskStride, 0);
        for (i32 x = 0; x < s; x++)
            if (img.rgba[((size_t)y * s + x) * 4 + 3] == 0) row[x / 8] |= (u8)(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

i32 WriteFile(const std::string& path, const std::vector<u8>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "gw_icon: %s: cannot be written\n", path.c_str());
        return 0;
    }
    i32 ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok &= fclose(f) == 0;
    if (!ok) fprintf(stderr, "gw_icon: %s: write failed\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gw_icon OUTDIR\n");
        return 2;
    }
    std::string dir = argv[1];
    const i32 sizes[] = {16, 32, 48, 256};
    std::vector<std::vector<u8>> entries;
    for (i32 size : sizes) {
        Image img = Draw(size);
        std::vector<u8> png;
        if (!EncodePng(img, &png)) {
            fprintf(stderr, "gw_icon: PNG encoding of the %dx%d icon failed\n", size, size);
            return 1;
        }
        if (!WriteFile(dir + "/gloamwick-" + std::to_string(size) + ".png", png)) return 1;
        if (size == 256 && !WriteFile(dir + "/gloamwick.png", png)) return 1;
        // The large entry is stored as PNG (as Windows' own icons are); the small ones as
        // bitmaps, which every reader of .ico files takes.
        entries.push_back(size >= 256 ? png : EncodeDib(img));
    }
    std::vector<u8> ico;
    Put16(&ico, 0);
    Put16(&ico, 1);  // an icon, not a cursor
    Put16(&ico, (u32)entries.size());
    u32 offset = 6 + 16 * (u32)entries.size();
    for (size_t i = 0; i < entries.size(); i++) {
        ico.push_back(sizes[i] >= 256 ? 0 : (u8)sizes[i]);  // 0 stands for 256
        ico.push_back(sizes[i] >= 256 ? 0 : (u8)sizes[i]);
        ico.push_back(0);  // no palette
        ico.push_back(0);
        Put16(&ico, 1);
        Put16(&ico, 32);
        Put32(&ico, (u32)entries[i].size());
        Put32(&ico, offset);
        offset += (u32)entries[i].size();
    }
    for (const auto& e : entries) ico.insert(ico.end(), e.begin(), e.end());
    return WriteFile(dir + "/gloamwick.ico", ico) ? 0 : 1;
}
