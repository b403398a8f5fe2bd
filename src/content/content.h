// The content pipeline's public header: tables, records, paths, the text reader and every
// data-file loader.
#pragma once

#include "content/animation.h"
#include "content/bsp.h"
#include "content/defs.h"
#include "content/font.h"
#include "content/geometry.h"
#include "content/model.h"
#include "content/records.h"
#include "content/resources.h"
#include "content/scene.h"
#include "content/sound.h"
#include "content/texture.h"
#include "content/world.h"
#include "content/xml.h"
#include "core/textreader.h"
