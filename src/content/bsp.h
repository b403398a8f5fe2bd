// The BSP file: planes and nodes of the one tree that tells whether a point is in a room.
#pragma once

#include "base/types.h"
#include "content/records.h"

// Reads the file into tree (its old nodes are freed first). 1, or 0 with the tree empty
// and one logged line naming the file and the reason.
i32 ReadBspFile(BspTree* tree, const char* path);

// Frees the nodes; the count becomes 0.
void FreeBspTree(BspTree* tree);
