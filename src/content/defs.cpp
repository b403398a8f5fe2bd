// defs.xml: the item definitions and their icon models.
#include "content/defs.h"

#include <cmath>
#include <cstring>

#include "base/strings.h"
#include "content/model.h"
#include "content/resources.h"
#include "content/sound.h"
#include "core/diagnostics.h"

// Works in two stages: the arrays that the turn leaves alone are copied as they are, then each
// position is rewritten from the source, and boxes and point normals are computed again from the
// new positions. The source model is only read.
ResourceHandle MakeIconModel(ResourceHandle model) {
    if (model < 0 || model >= Models.count) return -1;
    ResourceHandle slot = AllocateModel();
    if (slot < 0) return -1;
    // The table may have moved while the slot was taken: fetch the source only now.
    const Model* source = &Models.records[model];
    Model icon = {};
    // The new arrays have the source's own counts, so every copy below fits. On failure both the
    // partly built record and the reserved slot are given back.
    if (!AllocateModelArrays(&icon, source->pointCount, source->triangleCount, source->subsetCount)) {
        FreeModel(&icon);
        ReleaseModel(slot);
        return -1;
    }
    size_t points = (size_t)source->pointCount;
    // A count of zero may come with a null array, which memcpy must not be given even for zero
    // bytes.
    if (source->triangleCount > 0)
        memcpy(icon.triangles, source->triangles, sizeof(i32) * 3 * (size_t)source->triangleCount);
    if (source->subsetCount > 0)
        memcpy(icon.subsets, source->subsets, sizeof(ModelSubset) * (size_t)source->subsetCount);
    if (points > 0) {
        memcpy(icon.normals, source->normals, sizeof(f32) * 3 * points);
        memcpy(icon.uvs, source->uvs, sizeof(f32) * 2 * points);
    }

    f32 centre[3], extent[3];
    for (i32 k = 0; k < 3; k++) {
        centre[k] = (source->boxMin[k] + source->boxMax[k]) / 2.0f;
        extent[k] = source->boxMax[k] - source->boxMin[k];
    }
    // The box diagonal does not change under the turn, so it can be measured before it. A box of 3
    // by 4 by 12 has diagonal 13 and gets a scale of about 0.994 / 13 = 0.076.
    f32 diagonal = sqrtf(extent[0] * extent[0] + extent[1] * extent[1] + extent[2] * extent[2]);
    // A model of one point (or none) has no size to fit; leave it unscaled.
    f32 scale = diagonal > 0.0f ? tanf(0.3926991f) * 4.0f * 0.6f / diagonal : 1.0f;
    for (size_t i = 0; i < points; i++) {
        const f32* p = &source->positions[i * 3];
        f32* q = &icon.positions[i * 3];
        q[0] = (p[0] - centre[0]) * scale;
        // Old z becomes negative y and old y becomes z. This is a rotation, not a mirroring, so
        // the triangles copied above keep their winding.
        q[1] = -(p[2] - centre[2]) * scale;
        q[2] = (p[1] - centre[1]) * scale;
    }
    ComputeBoxes(&icon);
    ComputePointNormals(&icon);
    // The table record takes over the arrays along with the struct, so icon is not freed here.
    Models.records[slot] = icon;
    return slot;
}

// One attribute of an item; 0 fails the file.
static i32 ReadItemAttribute(i32 item, const XmlAttribute* attribute) {
    const char* value = attribute->value;
    if (XmlNameIs(attribute->name, "key")) {
        RegisterName(kKindItemDefinition, value, item);
    } else if (XmlNameIs(attribute->name, "name")) {
        // The terminating zero needs a byte too: a name exactly as long as the field is refused,
        // which keeps the strcpy below in bounds.
        if (strlen(value) >= sizeof(ItemDefinition::name)) return 0;
        strcpy(ItemDefinitions.records[item].name, value);
    } else if (XmlNameIs(attribute->name, "model")) {
        ResourceHandle model = LoadModel(value);
        if (model < 0) return 0;
        // Without an icon the item still loads; it then shows nothing.
        ResourceHandle icon = MakeIconModel(model);
        ItemDefinitions.records[item].iconModel = icon < 0 ? 0 : icon;
    } else if (XmlNameIs(attribute->name, "pickup_sound")) {
        ResourceHandle sound = LoadSound(value);
        if (sound < 0) return 0;
        ItemDefinitions.records[item].pickupSound = sound;
    } else if (XmlNameIs(attribute->name, "type")) {
        if (!XmlNameIs(value, "key")) {
            LogError("Unknown item type: %s", value);
            return 0;
        }
        ItemDefinitions.records[item].type = kItemKey;
    }
    // Attributes with other names are accepted without effect; lock passes through here and is
    // picked up by the second pass in ReadItemDefinition.
    return 1;
}

i32 ReadItemDefinition(const XmlElement* element) {
    ResourceHandle item = AllocateItemDefinition();
    if (item < 0) return 0;
    for (i32 a = 0; a < element->attributeCount; a++) {
        if (!ReadItemAttribute(item, &element->attributes[a])) {
            ReleaseItemDefinition(item);
            return 0;
        }
    }
    // Locks are read last, so that a lock may stand before the type that makes it count.
    if (ItemDefinitions.records[item].type != kItemKey) return 1;
    for (i32 a = 0; a < element->attributeCount; a++) {
        if (!XmlNameIs(element->attributes[a].name, "lock")) continue;
        if (!ParseInt(element->attributes[a].value, -1, &ItemDefinitions.records[item].lockId)) {
            ReleaseItemDefinition(item);
            return 0;
        }
    }
    return 1;
}

// Only direct children of the root are looked at. The first bad item ends the reading, and items
// defined before it stay in the table.
i32 ReadDefinitions(const XmlDocument* document) {
    const XmlElement* root = FindXmlElement(document, "defs");
    if (!root) {
        LogError("<defs/> element not found");
        return 0;
    }
    for (i32 c = 0; c < root->childCount; c++) {
        const XmlElement* element = &root->children[c];
        if (!XmlNameIs(element->name, "item")) continue;
        if (!ReadItemDefinition(element)) return 0;
    }
    return 1;
}

i32 LoadDefinitions(const char* path) {
    XmlDocument document;
    if (!ReadXmlFile(&document, path)) return 0;
    i32 ok = ReadDefinitions(&document);
    // Reached whether or not the items were accepted, so the document is released on both
    // outcomes.
    FreeXmlDocument(&document);
    return ok;
}
