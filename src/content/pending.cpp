// Loaders not yet written: each fails until its reader lands.
#include "content/animation.h"
#include "content/bsp.h"
#include "content/defs.h"
#include "content/font.h"
#include "content/model.h"
#include "content/scene.h"
#include "content/sound.h"
#include "content/texture.h"
#include "content/xml.h"
#include "dialogue/script.h"

// Each function here gives a fixed result and opens no file: loaders that return a handle give -1,
// and those that return a status give 0, so callers take their failure path. FreeXmlDocument is
// the only one that changes its argument.
i32 ReadXmlFile(XmlDocument*, const char*) { return 0; }
i32 FreeXmlDocument(XmlDocument* d) { *d = {}; return 1; }
i32 DecodeImage(Texture*, const char*, i32) { return 0; }
i32 DecodeImageBytes(Texture*, const u8*, size_t, i32) { return 0; }
i32 ParseTextureFlags(Texture*, const char*) { return 0; }
i32 MakeCheckerTexture(Texture*, i32, i32, i32, u16, u16) { return 0; }
i32 FreeTexturePixels(Texture*) { return 1; }
const char* ReloadTextures(void) { return ""; }
ResourceHandle LoadTexture(const char*) { return -1; }
// Given -1, ReadBody in model.cpp stores texture 0 for the subset and carries on.
ResourceHandle FindOrLoadTexture(const char*) { return -1; }
ResourceHandle LoadModel(const char*) { return -1; }
ResourceHandle LoadAnimation(const char*) { return -1; }
i32 ReadBspFile(BspTree*, const char*) { return 0; }
i32 LoadFont(Font*, const char*) { return 0; }
ResourceHandle LoadSound(const char*) { return -1; }
i32 LoadDefinitions(const char*) { return 0; }
i32 LoadScene(const char*) { return 0; }
i32 LinkPortals(void) { return 0; }
i32 LinkDoorsToPortals(void) { return 1; }
// Static storage starts zeroed, which is the empty table TakeSlot can grow from.
SlotTable<DialogueScript> Dialogues;
ResourceHandle LoadDialogue(const char*) { return -1; }
