// The content pipeline's public header: tables, records, paths, the text reader and every
// data-file loader.
//
// Owns: the resource tables and their names, every data-file format (textures, models,
// animations, BSP, fonts, definitions, the scene, sounds, dialogue scripts) and the world
// tables the definitions and the scene fill (entities, areas, portals, lights, doors,
// actors, items).
// Includes: base, platform and core only.
// Entry points: LoadTexture, LoadModel, LoadAnimation, LoadDialogue, LoadFont, LoadSound,
// LoadDefinitions and LoadScene (game start-up calls them), FindByName, the world tables.
#pragma once

#include "content/animation.h"
#include "content/bsp.h"
#include "content/defs.h"
#include "content/dialoguescript.h"
#include "content/font.h"
#include "content/geometry.h"
#include "content/loading.h"
#include "content/model.h"
#include "content/records.h"
#include "content/resources.h"
#include "content/scene.h"
#include "content/sound.h"
#include "content/texture.h"
#include "content/world.h"
#include "content/xml.h"
#include "core/core.h"
