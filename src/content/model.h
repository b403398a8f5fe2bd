// Model files: the text format, the model record's storage, point normals and boxes, and
// loading through the model table.
#pragma once

#include "base/types.h"
#include "content/records.h"

// Reads a model file into record (zero-filled by the caller). 1, or 0 with a message
// ("Invalid file header", "Error reading <block>", out of memory) and nothing left
// allocated.
i32 ReadModelFile(Model* record, const char* path);

// Ground material by name, any letter case: stone 0, ground 1, wood 2, metal 3, carpet 4,
// ceramic 5; -1 for anything else.
i32 MaterialByName(const char* name);

// Area-weighted unit normals per point (zero for points of degenerate triangles only).
void ComputePointNormals(Model* record);

// Each collider's box over its triangles, and the model's box over all points; empty sets
// keep the inverted box (min 3.4028235e38, max -3.4028235e38).
void ComputeBoxes(Model* record);

// Storage: the point, normal, uv, triangle and subset arrays (zero-filled; every other
// field zeroed first); the colliders; the occluders; the weights with one range per point.
// Each returns 1, or 0 when an allocation fails (what was allocated stays for FreeModel).
i32 AllocateModelArrays(Model* record, i32 pointCount, i32 triangleCount, i32 subsetCount);
i32 AllocateModelColliders(Model* record, i32 colliderCount);
i32 AllocateModelOccluders(Model* record, i32 occluderCount);
i32 AllocateModelWeights(Model* record, i32 weightCount);
// Frees every array and zeroes the record.
void FreeModel(Model* record);

// Looks the name up, else reads "gloamwick_data/models/<name>" and takes a slot. The
// handle, or -1 ("Failed to load model \"<path>\"" when the file cannot be read).
ResourceHandle LoadModel(const char* name);
