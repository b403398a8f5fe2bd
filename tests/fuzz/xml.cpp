// Fuzz target: the XML reader over the input as a file, then a walk of the whole tree.
#include <stdint.h>
#include <string.h>

#include "content/xml.h"
#include "support/fuzz_files.h"

static void Walk(const XmlElement* e, i32 depth) {
    // Every fixed-size text is terminated inside its buffer.
    if (!memchr(e->name, 0, sizeof e->name) || !memchr(e->text, 0, sizeof e->text)) __builtin_trap();
    for (i32 i = 0; i < e->attributeCount; i++)
        if (!memchr(e->attributes[i].value, 0, sizeof e->attributes[i].value)) __builtin_trap();
    for (i32 i = 0; i < e->childCount; i++) Walk(&e->children[i], depth + 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = FuzzWriteFile("xml", data, size);
    if (!path) return 0;
    XmlDocument document;
    if (ReadXmlFile(&document, path)) {
        for (i32 i = 0; i < document.elementCount; i++) Walk(&document.elements[i], 0);
        FindXmlElement(&document, "scene");
        FreeXmlDocument(&document);
    }
    return 0;
}
