// Model files: the text format, storage, point normals and boxes, and table loading.
//
// The file opens with seven section headers (SUBSETS, COLLIDERS, OCCLUDERS, TRIANGLES,
// POINTS, UVS, WEIGHTS, each "KEYWORD count") and then holds one line per record, block by
// block: subsets "texture first end", colliders "material first end", occluders
// "Occlusion first end", triangles "a b c", points "x y z", uv pairs "u v", then (when
// there are uv pairs) one "i j k" uv-index line per triangle of each subset in subset
// order, weights "bone weight x y z" and (when there are weights) one "first count" range
// per point. Every index is checked against its count as it is read; a bad one fails the
// load like a malformed line ("Error reading <block>"). Counts must lie in
// 0..kMaxSectionCount.
#include "content/model.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "content/loading.h"
#include "content/resources.h"
#include "content/texture.h"
#include "core/diagnostics.h"
#include "core/textreader.h"

// Turns a model text file into a Model whose arrays live on the heap and belong to the record.
// ReadBody takes the seven counts first, sizes the arrays from them and fills the blocks in file
// order, because later blocks are checked against those counts or indexed through earlier blocks.
// Normals and boxes are derived once everything is read. A failure can leave the record partly
// filled; ReadModelFile then frees it, relying on unset pointers being null. LoadModel stores the
// finished record in the shared table under its name.
constexpr f32 kBoxExtreme = 3.4028235e38f;

// A name's position is the number MaterialByName returns and colliders store, so reordering the
// list changes loaded models. The loop there counts to 6 and must follow the list's length.
static const char* const kMaterialNames[] = {"stone", "ground", "wood", "metal", "carpet", "ceramic"};

// Compares without regard to ASCII case, up to and including the terminating NUL: "Wood" equals
// "wood", but "wood" differs from "woods" because the NUL meets an "s".
static i32 SameLetters(const char* a, const char* b) {
    for (;; a++, b++) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
        if (x != y) return 0;
        if (!x) return 1;
    }
}

i32 MaterialByName(const char* name) {
    for (i32 i = 0; i < 6; i++)
        if (SameLetters(name, kMaterialNames[i])) return i;
    return -1;
}

// A zero-filled block of count records; null for a count of 0. *ok becomes 0 on failure.
static void* ZeroBlock(i32 count, size_t size, i32* ok) {
    if (count <= 0) return nullptr;
    void* block = calloc((size_t)count, size);
    // The flag is only ever cleared here, so a caller can pass the same one through several
    // allocations and test it once at the end.
    if (!block) *ok = 0;
    return block;
}

// The record is overwritten first, so it must own nothing on entry or its old arrays leak. On 0
// some arrays may be allocated while the counts are already set; the caller then has to pass the
// record to FreeModel. UVs get their zeroed array even if the file has none.
i32 AllocateModelArrays(Model* record, i32 pointCount, i32 triangleCount, i32 subsetCount) {
    *record = {};
    i32 ok = 1;
    record->pointCount = pointCount;
    record->triangleCount = triangleCount;
    record->subsetCount = subsetCount;
    record->positions = (f32*)ZeroBlock(pointCount, sizeof(f32) * 3, &ok);
    record->normals = (f32*)ZeroBlock(pointCount, sizeof(f32) * 3, &ok);
    record->uvs = (f32*)ZeroBlock(pointCount, sizeof(f32) * 2, &ok);
    record->triangles = (i32*)ZeroBlock(triangleCount, sizeof(i32) * 3, &ok);
    record->subsets = (ModelSubset*)ZeroBlock(subsetCount, sizeof(ModelSubset), &ok);
    return ok;
}

i32 AllocateModelColliders(Model* record, i32 colliderCount) {
    i32 ok = 1;
    record->colliderCount = colliderCount;
    record->colliders = (ModelCollider*)ZeroBlock(colliderCount, sizeof(ModelCollider), &ok);
    return ok;
}

i32 AllocateModelOccluders(Model* record, i32 occluderCount) {
    i32 ok = 1;
    record->occluderCount = occluderCount;
    record->occluders = (ModelOccluder*)ZeroBlock(occluderCount, sizeof(ModelOccluder), &ok);
    return ok;
}

// Call after AllocateModelArrays: the ranges are sized by the record's pointCount, one for each
// point.
i32 AllocateModelWeights(Model* record, i32 weightCount) {
    i32 ok = 1;
    record->weightCount = weightCount;
    record->weights = (ModelWeight*)ZeroBlock(weightCount, sizeof(ModelWeight), &ok);
    record->weightRanges =
        (ModelWeightRange*)ZeroBlock(record->pointCount, sizeof(ModelWeightRange), &ok);
    return ok;
}

// Works on a partly allocated record, since free ignores null. The reset at the end makes a second
// call harmless.
void FreeModel(Model* record) {
    free(record->positions);
    free(record->triangles);
    free(record->subsets);
    free(record->normals);
    free(record->uvs);
    free(record->weights);
    free(record->weightRanges);
    free(record->colliders);
    free(record->occluders);
    *record = {};
}

// Sums the cross products of the triangles around each point, then scales each sum to length 1.
// Triangle indices must already be checked, as they are used here without a test.
void ComputePointNormals(Model* record) {
    f32* n = record->normals;
    const f32* p = record->positions;
    for (i32 i = 0; i < record->pointCount * 3; i++) n[i] = 0.0f;
    for (i32 t = 0; t < record->triangleCount; t++) {
        const i32* tri = &record->triangles[t * 3];
        const f32* a = &p[tri[0] * 3];
        const f32* b = &p[tri[1] * 3];
        const f32* c = &p[tri[2] * 3];
        f32 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        f32 v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // Left unscaled, its length is twice the triangle's area, so larger triangles pull the
        // normal harder. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping two corners
        // flips the sign.
        f32 cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                        u[0] * v[1] - u[1] * v[0]};
        for (i32 k = 0; k < 3; k++)
            for (i32 j = 0; j < 3; j++) n[tri[k] * 3 + j] += cross[j];
    }
    for (i32 i = 0; i < record->pointCount; i++) {
        f32* m = &n[i * 3];
        f32 squared = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
        // A point in no triangle, or whose sums cancel out, keeps a zero normal instead of
        // dividing by zero. A sum of (0,0,4) has squared length 16 and scale 0.25, giving (0,0,1).
        if (squared > 0.0f) {
            f32 scale = 1.0f / sqrtf(squared);
            m[0] *= scale;
            m[1] *= scale;
            m[2] *= scale;
        }
    }
}

// The box starts inside out so that the first point sets both ends. If no point follows, as for an
// empty triangle range, min stays above max.
static void StartBox(f32 boxMin[3], f32 boxMax[3]) {
    for (i32 k = 0; k < 3; k++) {
        boxMin[k] = kBoxExtreme;
        boxMax[k] = -kBoxExtreme;
    }
}

static void GrowBox(f32 boxMin[3], f32 boxMax[3], const f32* point) {
    for (i32 k = 0; k < 3; k++) {
        // The two tests are independent because the first point has to replace both min and max.
        if (point[k] < boxMin[k]) boxMin[k] = point[k];
        if (point[k] > boxMax[k]) boxMax[k] = point[k];
    }
}

// Collider boxes follow the corners of their own triangles, while the model's box takes in every
// point, even one that no triangle uses.
void ComputeBoxes(Model* record) {
    for (i32 c = 0; c < record->colliderCount; c++) {
        ModelCollider* collider = &record->colliders[c];
        StartBox(collider->boxMin, collider->boxMax);
        for (i32 t = collider->firstTriangle; t < collider->endTriangle; t++)
            for (i32 k = 0; k < 3; k++)
                GrowBox(collider->boxMin, collider->boxMax,
                        &record->positions[record->triangles[t * 3 + k] * 3]);
    }
    StartBox(record->boxMin, record->boxMax);
    for (i32 i = 0; i < record->pointCount; i++)
        GrowBox(record->boxMin, record->boxMax, &record->positions[i * 3]);
}

namespace {

// One line buffer serves the whole read, so each line's values must be scanned out before the next
// is fetched.
struct ModelFile {
    FileReader* reader;
    char line[kLineCapacity];
};

i32 NextLine(ModelFile* f) { return ReadContentLine(f->reader, f->line, kLineCapacity); }

// The end is exclusive and an empty range is allowed: with a count of 12, "12 12" fits and "12 13"
// does not. The three tests together also keep first within count.
i32 RangeFits(i32 first, i32 end, i32 count) { return first >= 0 && first <= end && end <= count; }

i32 Fail(const char* block) {
    LogError("Error reading %s", block);
    return 0;
}

// Sets the system error text instead of logging a block name, and returns 0 so that callers can
// return it directly.
i32 OutOfMemory(void) {
    SetSystemErrorText(kErrorOutOfMemory);
    return 0;
}

i32 ReadBody(FileReader* reader, void* context) {
    ModelFile file = {reader, {}};
    ModelFile* f = &file;
    Model* m = (Model*)context;
    static const char* const kKeywords[7] = {"SUBSETS ", "COLLIDERS ", "OCCLUDERS ", "TRIANGLES ",
                                             "POINTS ", "UVS ", "WEIGHTS "};
    i32 counts[7];
    for (i32 i = 0; i < 7; i++) {
        // The upper limit also keeps the index arithmetic below within i32: three indices for each
        // of 1048576 triangles make 3145728.
        if (!ReadSectionHeader(f->reader, f->line, kLineCapacity, kKeywords[i], &counts[i]) ||
            counts[i] > kMaxSectionCount) {
            LogError("Invalid file header");
            return 0;
        }
        // Subsets, triangles and points size arrays: negative is malformed. The optional
        // sections (colliders, occluders, UVs, weights) are read only when positive, so a
        // negative count there means none.
        if (counts[i] < 0) {
            if (i == 0 || i == 3 || i == 4) {
                LogError("Invalid file header");
                return 0;
            }
            counts[i] = 0;
        }
    }
    i32 subsets = counts[0], colliders = counts[1], occluders = counts[2];
    i32 triangles = counts[3], points = counts[4], uvCount = counts[5], weights = counts[6];

    if (!AllocateModelArrays(m, points, triangles, subsets)) return OutOfMemory();

    for (i32 i = 0; i < subsets; i++) {
        char texture[100];
        ModelSubset* s = &m->subsets[i];
        // The %s conversion takes two arguments, the buffer and its size, so three conversions are
        // matched by four arguments. The range is checked against the declared triangle count, as
        // the triangles themselves come later in the file.
        if (!NextLine(f) || ScanLine(f->reader, f->line, "%s %d %d", texture, (int)sizeof texture,
                                        &s->firstTriangle, &s->endTriangle) != 3 ||
            !RangeFits(s->firstTriangle, s->endTriangle, triangles))
            return Fail("subsets");
        if (SameLetters(texture, "Missing")) {
            s->texture = 0;
        } else {
            s->texture = FindOrLoadTexture(texture);
            // A texture that cannot be loaded falls back to handle 0, the same as "Missing", so it
            // does not fail the model.
            if (s->texture < 0) s->texture = 0;
        }
    }

    if (colliders > 0) {
        if (!AllocateModelColliders(m, colliders)) return OutOfMemory();
        for (i32 i = 0; i < colliders; i++) {
            char material[100];
            ModelCollider* c = &m->colliders[i];
            if (!NextLine(f) ||
                ScanLine(f->reader, f->line, "%s %d %d", material, (int)sizeof material,
                            &c->firstTriangle, &c->endTriangle) != 3 ||
                !RangeFits(c->firstTriangle, c->endTriangle, triangles))
                return Fail("subsets");
            i32 value = MaterialByName(material);
            // An unknown material name is accepted as stone.
            c->material = value < 0 ? kMaterialStone : value;
        }
    }

    if (occluders >= 1) {
        if (!AllocateModelOccluders(m, occluders)) return 0;
        for (i32 i = 0; i < occluders; i++) {
            ModelOccluder* o = &m->occluders[i];
            if (!NextLine(f) ||
                ScanLine(f->reader, f->line, "Occlusion %d %d", &o->firstTriangle, &o->endTriangle) != 2 ||
                !RangeFits(o->firstTriangle, o->endTriangle, triangles))
                return Fail("subsets");
        }
    }

    for (i32 i = 0; i < triangles; i++) {
        i32* t = &m->triangles[i * 3];
        if (!NextLine(f) || ScanLine(f->reader, f->line, "%d %d %d", &t[0], &t[1], &t[2]) != 3)
            return Fail("triangles");
        // Point indices are checked here once; the UV, normal and box code then index the point
        // arrays with them directly.
        for (i32 k = 0; k < 3; k++)
            if (t[k] < 0 || t[k] >= points) return Fail("triangles");
    }

    for (i32 i = 0; i < points; i++) {
        f32* p = &m->positions[i * 3];
        if (!NextLine(f) || ScanLine(f->reader, f->line, "%f %f %f", &p[0], &p[1], &p[2]) != 3)
            return Fail("points");
    }

    if (uvCount >= 1) {
        // The file indexes UV pairs separately for each triangle corner, but the record keeps one
        // pair per point, so the pairs are held here only until they are handed out.
        f32* pairs = (f32*)malloc(sizeof(f32) * 2 * (size_t)uvCount);
        if (!pairs) return OutOfMemory();
        // Errors clear this flag rather than return, so that every path reaches the free below.
        i32 ok = 1;
        for (i32 i = 0; i < uvCount && ok; i++)
            ok = NextLine(f) && ScanLine(f->reader, f->line, "%f %f", &pairs[i * 2], &pairs[i * 2 + 1]) == 2;
        // Index lines come subset by subset; a point shared by several triangles keeps
        // the pair of the last line naming it.
        for (i32 s = 0; s < subsets && ok; s++) {
            // Only triangles inside a subset have an index line, and one lying in two subsets has
            // two. Points reached by none keep UV (0,0).
            for (i32 t = m->subsets[s].firstTriangle; t < m->subsets[s].endTriangle && ok; t++) {
                i32 index[3];
                ok = NextLine(f) &&
                     ScanLine(f->reader, f->line, "%d %d %d", &index[0], &index[1], &index[2]) == 3;
                for (i32 k = 0; k < 3 && ok; k++) {
                    if (index[k] < 0 || index[k] >= uvCount) {
                        ok = 0;
                        break;
                    }
                    // For triangle 4 and corner 1 this reads triangles[13]. If that is point 7 and
                    // the index is 2, pairs[4] and pairs[5] go to uvs[14] and uvs[15].
                    i32 point = m->triangles[t * 3 + k];
                    m->uvs[point * 2] = pairs[index[k] * 2];
                    m->uvs[point * 2 + 1] = pairs[index[k] * 2 + 1];
                }
            }
        }
        free(pairs);
        if (!ok) return Fail("uvs");
    }

    if (weights >= 1) {
        if (!AllocateModelWeights(m, weights)) return OutOfMemory();
        for (i32 i = 0; i < weights; i++) {
            ModelWeight* w = &m->weights[i];
            if (!NextLine(f) ||
                ScanLine(f->reader, f->line, "%d %f %f %f %f", &w->bone, &w->weight, &w->x, &w->y,
                            &w->z) != 5 ||
                w->bone < 0 || w->bone >= kMaxSectionCount)
                return Fail("weights");
            // Ends as the highest bone index plus one: bones 0, 3 and 1 give 4. The bound on bone
            // above keeps the addition from overflowing.
            if (w->bone + 1 > m->skinBoneCount) m->skinBoneCount = w->bone + 1;
        }
        // Ranges come in point order and must lie within the weights: with 10 weights, "6 4" fits
        // and "7 4" fails. The sum is taken in i64 because two large i32 values could overflow.
        for (i32 i = 0; i < points; i++) {
            ModelWeightRange* r = &m->weightRanges[i];
            if (!NextLine(f) ||
                ScanLine(f->reader, f->line, "%d %d", &r->firstWeight, &r->weightCount) != 2 ||
                r->firstWeight < 0 || r->weightCount < 0 ||
                (i64)r->firstWeight + r->weightCount > weights)
                return Fail("weights");
        }
    }

    // Both need the final positions and checked triangles, and the boxes need the collider ranges,
    // so they run last.
    ComputePointNormals(m);
    ComputeBoxes(m);
    return 1;
}

}  // namespace

// The record is cleared before the file is opened, so FreeModel has valid null pointers even if
// ReadBody never runs. Anything the record owned before must already be freed.
i32 ReadModelFile(Model* record, const char* path) {
    *record = {};
    i32 ok = ReadTextFile(path, kReaderCapacityText, ReadBody, record);
    if (!ok) FreeModel(record);
    return ok;
}

// LoadNamedRecord does not free the record when reading fails; it depends on ReadModelFile having
// done so.
ResourceHandle LoadModel(const char* name) {
    return LoadNamedRecord(&Models, kKindModel, "models", name, ReadModelFile, FreeModel, "model");
}
