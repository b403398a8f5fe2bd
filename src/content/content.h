// The content pipeline's public header: tables, records, paths and the text reader.
#pragma once

#include "content/records.h"
#include "content/resources.h"
#include "content/textreader.h"
#include "content/world.h"
