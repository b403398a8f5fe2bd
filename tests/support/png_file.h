// PNG files for the tests on every platform: a writer of our own (stored deflate blocks,
// so it needs no compression library) and a reader through the platform's PNG decoder,
// the one the game uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/loading.h"
#include "platform/platform.h"

namespace testpng {

inline uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 3; i >= 0; i--) out->push_back((uint8_t)(v >> (8 * i)));
}

inline void Chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& body) {
    Put32(out, (uint32_t)body.size());
    size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), body.begin(), body.end());
    Put32(out, Crc32(out->data() + start, out->size() - start));
}

}  // namespace testpng

// Writes width x height pixels of channels (3 RGB or 4 RGBA) bytes each, rows top-down.
// Returns 1, or 0 when the file cannot be written.
inline int WritePngFile(const std::string& path, int width, int height, int channels,
                        const uint8_t* pixels) {
    using namespace testpng;
    std::vector<uint8_t> raw;
    size_t row = (size_t)width * (size_t)channels;
    for (int y = 0; y < height; y++) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), pixels + (size_t)y * row, pixels + (size_t)(y + 1) * row);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    do {
        size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back((uint8_t)n);
        z.push_back((uint8_t)(n >> 8));
        z.push_back((uint8_t)~n);
        z.push_back((uint8_t)(~n >> 8));
        z.insert(z.end(), raw.begin() + (long)at, raw.begin() + (long)(at + n));
        at += n;
    } while (at < raw.size());
    Put32(&z, (b << 16) | a);
    std::vector<uint8_t> header;
    Put32(&header, (uint32_t)width);
    Put32(&header, (uint32_t)height);
    header.push_back(8);
    header.push_back(channels == 4 ? 6 : 2);
    header.insert(header.end(), {0, 0, 0});
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(&file, "IHDR", header);
    Chunk(&file, "IDAT", z);
    Chunk(&file, "IEND", {});
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    size_t written = fwrite(file.data(), 1, file.size(), f);
    return (fclose(f) == 0 && written == file.size()) ? 1 : 0;
}

// Reads a PNG as 8-bit RGB (alpha dropped). Returns 1, or 0 when it cannot be read.
inline int ReadPngRgb(const std::string& path, std::vector<uint8_t>* rgb, int* width, int* height) {
    u8* bytes = nullptr;
    u64 size = 0;
    if (!ReadWholeFile(path.c_str(), &bytes, &size)) return 0;
    u8* rgba = nullptr;
    u32 w = 0, h = 0;
    int ok = PlatformDecodePng(bytes, (size_t)size, 1u << 14, &rgba, &w, &h);
    free(bytes);
    if (!ok) return 0;
    rgb->resize((size_t)w * h * 3);
    for (size_t i = 0; i < (size_t)w * h; i++)
        for (int k = 0; k < 3; k++) (*rgb)[i * 3 + k] = rgba[i * 4 + k];
    free(rgba);
    *width = (int)w;
    *height = (int)h;
    return 1;
}
