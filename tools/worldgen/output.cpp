// Output helpers of the world builder: files, PNG and WAV encoding, noise and numbers.
#include "output.h"

#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Callers depend on this never returning: they go on to use a file or pointer right after the
// check, with no other way out.
void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "gw_worldgen: ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    exit(1);
}

void AddLine(TextFile* file, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole line would have had, even when it was cut to fit the
    // buffer, so the limit below also catches lines longer than the buffer.
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n <= 0) Fail("empty line in a generated text file");
    // Every reader of these files takes lines of at most 199 characters.
    if (n > 199) Fail("generated line longer than 199 characters: %.60s...", line);
    file->text += line;
    file->text += '\n';
}

// The file system calls take an error code: the builder stops with a message, never throws.
static std::string OutPath(const BuildPaths& paths, const std::string& relative) {
    // Missing parent directories are made here, so callers can write to any subdirectory without
    // preparing it.
    std::string path = paths.out + "/" + relative;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) Fail("cannot make the directory of %s: %s", path.c_str(), error.message().c_str());
    return path;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) && !error;
}

// Binary mode keeps line feeds as they are on every platform.
void WriteBytes(const BuildPaths& paths, const std::string& relative, const void* bytes, size_t size) {
    std::string path = OutPath(paths, relative);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) Fail("cannot write %s", path.c_str());
    // An empty file is valid: fwrite is skipped for size 0, when bytes may be null.
    if (size && fwrite(bytes, 1, size, f) != size) Fail("cannot write %s", path.c_str());
    // Buffered data may reach the disk only at this point, so a full disk can show up here and not
    // in fwrite.
    if (fclose(f) != 0) Fail("cannot write %s", path.c_str());
}

void WriteTextFile(const BuildPaths& paths, const std::string& relative, const TextFile& file) {
    WriteBytes(paths, relative, file.text.data(), file.text.size());
}

std::string ReadSourceFile(const BuildPaths& paths, const std::string& relative) {
    std::string path = paths.data + "/" + relative;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) Fail("cannot read %s", path.c_str());
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

// Rounds to four decimals: 1.5 becomes "1.5", 2 becomes "2", and -0.00001 first becomes "-0.0000",
// then "-0", then "0".
std::string Num(f32 value) {
    char text[64];
    snprintf(text, sizeof text, "%.4f", (double)value);
    // Trim trailing zeros (and the point) so files stay small and readable.
    char* point = strchr(text, '.');
    if (point) {
        // Trimming stops at the point, so the zeros of a whole number such as 100 are kept.
        char* end = text + strlen(text) - 1;
        while (end > point && *end == '0') *end-- = 0;
        if (end == point) *end = 0;
    }
    if (strcmp(text, "-0") == 0) return "0";
    return text;
}

// Starts as transparent black. The cast makes the size calculation use size_t rather than 32-bit
// arithmetic.
Image MakeImage(i32 width, i32 height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign((size_t)width * height * 4, 0);
    return image;
}

static u8 ToByte(f32 v) {
    v = Clamp01(v);
    return (u8)(v * 255.0f + 0.5f);
}

// The masks wrap coordinates, which lets patterns run over an edge and still tile. This works only
// for power-of-two sizes: at width 64, x = -1 becomes 63 and x = 64 becomes 0.
void SetPixel(Image* image, i32 x, i32 y, f32 r, f32 g, f32 b, f32 a) {
    x &= image->width - 1;
    y &= image->height - 1;
    u8* p = &image->rgba[((size_t)y * image->width + x) * 4];
    p[0] = ToByte(r);
    p[1] = ToByte(g);
    p[2] = ToByte(b);
    p[3] = ToByte(a);
}

void GetPixel(const Image& image, i32 x, i32 y, f32* r, f32* g, f32* b, f32* a) {
    x &= image.width - 1;
    y &= image.height - 1;
    const u8* p = &image.rgba[((size_t)y * image.width + x) * 4];
    *r = p[0] / 255.0f;
    *g = p[1] / 255.0f;
    *b = p[2] / 255.0f;
    *a = p[3] / 255.0f;
}

// Holds the encoded image in memory, so the file is opened only after encoding has succeeded.
struct PngBuffer {
    std::vector<u8> bytes;
};

// libpng calls this repeatedly with pieces of the stream; the buffer is the pointer given to
// png_set_write_fn.
static void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    PngBuffer* buffer = (PngBuffer*)png_get_io_ptr(png);
    buffer->bytes.insert(buffer->bytes.end(), data, data + length);
}

// Memory needs no flushing.
static void PngFlush(png_structp) {}

void WritePng(const BuildPaths& paths, const std::string& relative, const Image& image) {
    // A power of two has a single bit set: 64 & 63 is 0, but 48 & 47 is 32. Zero and negative
    // sizes are refused too.
    auto pow2 = [](i32 v) { return v > 0 && (v & (v - 1)) == 0; };
    if (!pow2(image.width) || !pow2(image.height)) Fail("%s is not a power-of-two size", relative.c_str());
    bool alpha = false;
    for (size_t i = 3; i < image.rgba.size(); i += 4) alpha |= image.rgba[i] != 255;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler of its own, libpng reports later errors by jumping back to this
    // setjmp, which then returns non-zero and leads to Fail.
    if (!png || !info || setjmp(png_jmpbuf(png))) Fail("PNG encoding of %s failed", relative.c_str());
    PngBuffer buffer;
    png_set_write_fn(png, &buffer, PngWrite, PngFlush);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, image.width, image.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Sized for four channels; an RGB row fills only the first three quarters.
    std::vector<u8> row((size_t)image.width * 4);
    for (i32 y = 0; y < image.height; y++) {
        const u8* src = &image.rgba[(size_t)y * image.width * 4];
        if (alpha) {
            memcpy(row.data(), src, (size_t)image.width * 4);
        } else {
            for (i32 x = 0; x < image.width; x++) memcpy(&row[x * 3], &src[x * 4], 3);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    WriteBytes(paths, relative, buffer.bytes.data(), buffer.bytes.size());
}

// Low byte first, as WAV requires, whatever the byte order of the host: 0x1234 is stored as 34 12.
static void Put16(std::vector<u8>* out, u32 v) {
    out->push_back((u8)v);
    out->push_back((u8)(v >> 8));
}

static void Put32(std::vector<u8>* out, u32 v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void WriteWav(const BuildPaths& paths, const std::string& relative, const Sound& sound) {
    if (sound.bits != 8 && sound.bits != 16) Fail("%s: unsupported depth", relative.c_str());
    u32 bytesPerSample = sound.bits / 8;
    u32 dataSize = (u32)sound.samples.size() * bytesPerSample;
    std::vector<u8> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header but includes the padding byte. Three 8-bit
    // samples give 36 + 3 + 1 = 40 in a file of 48 bytes.
    Put32(&out, 36 + dataSize + (dataSize & 1));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(&out, 16);
    Put16(&out, 1);  // PCM
    Put16(&out, sound.channels);
    Put32(&out, sound.rate);
    // Bytes per second; the default mono 16-bit sound at 22050 gives 44100.
    Put32(&out, sound.rate * sound.channels * bytesPerSample);
    Put16(&out, sound.channels * bytesPerSample);
    Put16(&out, sound.bits);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(&out, dataSize);
    for (f32 s : sound.samples) {
        // Louder samples are clipped, as they would otherwise wrap round to the opposite sign.
        f32 v = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        if (sound.bits == 16) {
            Put16(&out, (u16)(int16_t)std::lround(v * 32767.0f));
        } else {
            // 8-bit WAV samples are unsigned with silence at 128, so -1, 0 and 1 become 1, 128 and
            // 255.
            out.push_back((u8)std::lround(v * 127.0f + 128.0f));
        }
    }
    // RIFF chunks are padded to an even length; dataSize itself does not count this byte.
    if (dataSize & 1) out.push_back(0);
    WriteBytes(paths, relative, out.data(), out.size());
}

// A zero state would make xorshift return zero forever, so seed 0 is replaced by a fixed non-zero
// value.
Rng MakeRng(u32 seed) { return Rng{seed ? seed : 0x9E3779B9u}; }

u32 NextU32(Rng* rng) {
    u32 x = rng->state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng->state = x;
    return x;
}

// Uses the upper 24 bits, which a float holds exactly, so the result can be 0 but never reaches 1.
f32 NextFloat(Rng* rng) { return (NextU32(rng) >> 8) * (1.0f / 16777216.0f); }

f32 NextRange(Rng* rng, f32 lo, f32 hi) { return lo + (hi - lo) * NextFloat(rng); }

// Hashes a lattice point to a value from 0 to 1. It keeps no state, so the same point and seed
// agree from whichever cell they are asked; unsigned overflow is intended.
static f32 LatticeValue(i32 x, i32 y, u32 seed) {
    u32 h = (u32)x * 374761393u + (u32)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) * (1.0f / 16777215.0f);
}

f32 TileNoise(f32 x, f32 y, i32 period, u32 seed) {
    i32 x0 = (i32)std::floor(x), y0 = (i32)std::floor(y);
    f32 fx = x - x0, fy = y - y0;
    // The second modulo handles negative cells: with period 4, -1 becomes 3. At x = 3.5 the noise
    // blends cells 3 and 0, which closes the tile.
    auto wrap = [period](i32 v) { return ((v % period) + period) % period; };
    f32 sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    f32 a = LatticeValue(wrap(x0), wrap(y0), seed), b = LatticeValue(wrap(x0 + 1), wrap(y0), seed);
    f32 c = LatticeValue(wrap(x0), wrap(y0 + 1), seed), d = LatticeValue(wrap(x0 + 1), wrap(y0 + 1), seed);
    return Mix(Mix(a, b, sx), Mix(c, d, sx), sy);
}

// Coordinates and period double together, so every octave repeats over the same distance. Dividing
// by the summed weights, 0.875 for three octaves, restores the 0 to 1 range; octaves must be at
// least 1.
f32 TileFbm(f32 x, f32 y, i32 period, i32 octaves, u32 seed) {
    f32 sum = 0, amp = 0.5f, total = 0;
    for (i32 o = 0; o < octaves; o++) {
        sum += amp * TileNoise(x, y, period, seed + o * 101);
        total += amp;
        x *= 2;
        y *= 2;
        period *= 2;
        amp *= 0.5f;
    }
    return sum / total;
}

f32 Clamp01(f32 v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
f32 Mix(f32 a, f32 b, f32 t) { return a + (b - a) * t; }
// The edges must differ. If e0 is above e1 the curve falls instead of rising. SmoothStep(0, 4, 1)
// has t = 0.25 and returns 0.15625.
f32 SmoothStep(f32 e0, f32 e1, f32 x) {
    f32 t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
