// Test fixture: a fresh gloamwick_data tree in a temporary directory that is the current
// directory for the test, with writers for text, PNG and WAV files, and empty tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/png_file.h"
#include "../support/temp_files.h"
#include "content/content.h"
#include "core/diagnostics.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"

class DataDir : public ::testing::Test {
  protected:
    std::filesystem::path previous;
    std::filesystem::path root;

    void SetUp() override {
        previous = std::filesystem::current_path();
        std::string made = MakeTempDirectory("gw_content_");
        ASSERT_FALSE(made.empty());
        root = made;
        std::filesystem::current_path(root);
        for (const char* sub : {"textures", "models", "animations", "sounds", "dialogues", "fonts"})
            std::filesystem::create_directories(root / "gloamwick_data" / sub);
        FreeContent();
        LastErrorText[0] = 0;
        Settings.textureDithering = 0;
    }

    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(root);
        FreeContent();
        LastErrorText[0] = 0;
    }

    // Frees what the loaded records own, then empties every table (the game itself never
    // frees content; tests start each world from nothing).
    static void FreeContent() {
        FreeLoadedContent();
        ResetDialogueTable();
    }

    // Writes bytes to gloamwick_data/<relative>.
    static void Write(const std::string& relative, const std::string& bytes) {
        std::ofstream out("gloamwick_data/" + relative, std::ios::binary);
        out << bytes;
    }

    // Writes an RGBA PNG to gloamwick_data/<relative>.
    static void WritePng(const std::string& relative, int width, int height,
                         const std::vector<uint8_t>& rgba) {
        std::string path = "gloamwick_data/" + relative;
        ASSERT_TRUE(WritePngFile(path, width, height, 4, rgba.data()));
    }

    // A PNG of one colour.
    static void WriteFlatPng(const std::string& relative, int width, int height, uint8_t r,
                             uint8_t g, uint8_t b, uint8_t a) {
        std::vector<uint8_t> rgba((size_t)width * height * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
            rgba[i + 3] = a;
        }
        WritePng(relative, width, height, rgba);
    }

    // The bytes of a PCM WAV file (format tag 1) holding data as given.
    static std::string WavBytes(int channels, int rate, int bits, const std::string& data,
                                int formatTag = 1) {
        std::string out;
        auto u32le = [&](uint32_t v) {
            for (int i = 0; i < 4; i++) out.push_back((char)((v >> (8 * i)) & 0xFF));
        };
        auto u16le = [&](uint16_t v) {
            out.push_back((char)(v & 0xFF));
            out.push_back((char)(v >> 8));
        };
        int blockAlign = channels * bits / 8;
        out += "RIFF";
        u32le((uint32_t)(36 + data.size()));
        out += "WAVEfmt ";
        u32le(16);
        u16le((uint16_t)formatTag);
        u16le((uint16_t)channels);
        u32le((uint32_t)rate);
        u32le((uint32_t)(rate * blockAlign));
        u16le((uint16_t)blockAlign);
        u16le((uint16_t)bits);
        out += "data";
        u32le((uint32_t)data.size());
        out += data;
        return out;
    }

    // Reserves what game start-up reserves: fallback texture 0, empty model, animation
    // and item definition 0.
    static void ReserveStartupSlots() {
        ResourceHandle fallback = AllocateTexture();
        ASSERT_EQ(fallback, 0);
        ASSERT_EQ(MakeCheckerTexture(&Textures.records[0], 64, 64, 8, 0x8000, 0xF81F), 1);
        Textures.records[0].flags = kTextureFixedLight;
        RegisterName(kKindTexture, "fallback", 0);
        ASSERT_EQ(AllocateModel(), 0);
        ASSERT_EQ(AllocateAnimation(), 0);
        ASSERT_EQ(AllocateItemDefinition(), 0);
    }

    static std::string Errors() { return LastErrorText; }
};
