// defs.xml: the item definitions and their icon models.
#pragma once

#include "base/types.h"
#include "content/xml.h"

// Reads the file (path as given, e.g. "gloamwick_data/defs.xml") and defines its items.
// 1, or 0 (the caller reports "Failed to load defs.xml").
i32 LoadDefinitions(const char* path);
i32 ReadDefinitions(const XmlDocument* document);
// One <item> element of the file: defines the item. 1, or 0 with nothing of it kept.
i32 ReadItemDefinition(const XmlElement* element);

// A copy of a model centred, turned a quarter turn about x and scaled to a diagonal of
// about 0.994, for the inventory display. The new handle, or -1.
ResourceHandle MakeIconModel(ResourceHandle model);
