// The XML reader of defs.xml and scene.xml: a plain subset of XML turned into a tree of
// fixed-size elements. See xml.cpp for the accepted syntax.
#pragma once

#include "base/types.h"

struct XmlAttribute {
    char name[64];    // at most 62 characters
    char value[128];  // at most 126 characters, raw
};

struct XmlElement {
    i32 childCount;
    struct XmlElement* children;  // null when there are none
    i32 attributeCount;
    XmlAttribute* attributes;     // null when there are none
    char name[64];                // at most 62 characters
    char text[512];               // at most 510 characters: the character data, raw
};

struct XmlDocument {
    i32 elementCount;
    XmlElement* elements;         // the top-level elements, in file order
};

// Reads and parses a whole file (path as given). 1 with the document filled, or 0 when the
// file cannot be opened or its syntax is not accepted; nothing is written and nothing of a
// failed document is left allocated.
i32 ReadXmlFile(XmlDocument* document, const char* path);

// Frees the whole tree and empties the document. 1.
i32 FreeXmlDocument(XmlDocument* document);

// Names compare without regard to letter case (ASCII).
i32 XmlNameIs(const char* name, const char* wanted);

// The first top-level element of that name, or null.
const XmlElement* FindXmlElement(const XmlDocument* document, const char* name);

// The first attribute of that name, or null.
const XmlAttribute* FindXmlAttribute(const XmlElement* element, const char* name);
