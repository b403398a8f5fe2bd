// Shared helpers of the world builder: output paths, text files, PNG and WAV writers,
// the seeded random numbers and small vector maths.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

typedef int32_t i32;
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef float f32;

// Where everything goes: the data sources, the font directory and the output root.
struct BuildPaths {
    std::string data;   // data/ of the source tree
    std::string fonts;  // directory holding the DejaVu fonts
    std::string out;    // gloamwick_data/
};

// Stops the build with a message; the builder has no partial results worth keeping.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text file built line by line. The game's line reader takes an empty line ended by
// a bare line feed for the end of the file, so AddLine refuses empty lines.
struct TextFile {
    std::string text;
};
void AddLine(TextFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteTextFile(const BuildPaths& paths, const std::string& relative, const TextFile& file);
void WriteBytes(const BuildPaths& paths, const std::string& relative, const void* bytes, size_t size);
std::string ReadSourceFile(const BuildPaths& paths, const std::string& relative);
// Whether a file exists (errors of the file system count as missing).
bool FileExists(const std::string& path);

// Shortest fixed-point text of a number for the data files: no exponent, no "-0".
std::string Num(f32 value);

// RGBA image, 8 bits per channel, rows top-down.
struct Image {
    i32 width = 0, height = 0;
    std::vector<u8> rgba;
};
Image MakeImage(i32 width, i32 height);
void SetPixel(Image* image, i32 x, i32 y, f32 r, f32 g, f32 b, f32 a = 1.0f);
// Channels as 0..1 floats; coordinates wrap.
void GetPixel(const Image& image, i32 x, i32 y, f32* r, f32* g, f32* b, f32* a);
// Writes a PNG (RGB when every alpha is 255, else RGBA); sizes must be powers of two.
void WritePng(const BuildPaths& paths, const std::string& relative, const Image& image);

// PCM sound: samples in -1..1, interleaved by channel.
struct Sound {
    i32 rate = 22050;
    i32 channels = 1;
    i32 bits = 16;
    std::vector<f32> samples;
};
void WriteWav(const BuildPaths& paths, const std::string& relative, const Sound& sound);

// Deterministic random numbers (xorshift32); every generator starts from a fixed seed.
struct Rng {
    u32 state;
};
Rng MakeRng(u32 seed);
u32 NextU32(Rng* rng);
f32 NextFloat(Rng* rng);            // 0 .. 1
f32 NextRange(Rng* rng, f32 lo, f32 hi);

// Smooth value noise, tiling with the given period (in lattice cells).
f32 TileNoise(f32 x, f32 y, i32 period, u32 seed);
// Sum of octaves of TileNoise, 0..1; the period doubles per octave so the result tiles.
f32 TileFbm(f32 x, f32 y, i32 period, i32 octaves, u32 seed);
f32 Clamp01(f32 v);
f32 Mix(f32 a, f32 b, f32 t);
f32 SmoothStep(f32 e0, f32 e1, f32 x);

struct Vec3 {
    f32 x, y, z;
};
inline Vec3 V3(f32 x, f32 y, f32 z) { return Vec3{x, y, z}; }
inline Vec3 Add(Vec3 a, Vec3 b) { return V3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vec3 Sub(Vec3 a, Vec3 b) { return V3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vec3 Scale(Vec3 a, f32 s) { return V3(a.x * s, a.y * s, a.z * s); }
inline f32 Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return V3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline f32 Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalize(Vec3 a) {
    f32 l = Length(a);
    return l > 0 ? Scale(a, 1.0f / l) : a;
}
