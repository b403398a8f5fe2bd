// The XML reader of defs.xml and scene.xml.
//
// Accepted: a subset of XML read one byte at a time. Before and between top-level elements
// everything up to a '<' is ignored; "<?...>" and "<!...>" are skipped up to the first '>'
// (so a comment holding '>' ends there). Names start with a letter, '_' or ':'; element
// names go on with letters, digits, '-', '.', ':' and '_', attribute names with letters,
// digits, '_', '-' and '.'. A start tag is written on one line. Attribute values are
// double-quoted and raw (any character but '"'); after an attribute name everything up to
// the next '=' and then the next '"' is skipped. Element text keeps everything from its
// first character that is not a blank, CR or LF, text around child elements joined. No
// entities, no CDATA, no escaping of '<'.
//
// Limits (reaching them fails the file): names 63 characters, values 127, text 511, and
// elements nested deeper than kMaxXmlDepth. A failed document is freed before returning.
#include "content/xml.h"

#include <cstdlib>
#include <cstring>

#include "content/loading.h"
#include "core/textreader.h"

// Deeper nesting than any world needs; it keeps the recursive parse off the stack's end.
constexpr i32 kMaxXmlDepth = 64;

namespace {

struct XmlParser {
    FileReader* reader;
    i32 depth;
};

i32 NextChar(XmlParser* p, char* c) { return ReadBytes(p->reader, c, 1, 1); }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsNameStart(char c) { return IsLetter(c) || c == '_' || c == ':'; }
bool IsElementNameChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == ':' || c == '_';
}
bool IsAttributeNameChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '-' || c == '.';
}

// Appends one record to a list whose capacity starts at 1 and grows by 4.
i32 AppendToList(void** list, i32* count, i32* capacity, size_t size, const void* item) {
    if (*count == *capacity) {
        i32 grown = *capacity == 0 ? 1 : *capacity + 4;
        void* block = realloc(*list, size * (size_t)grown);
        if (!block) return 0;
        *list = block;
        *capacity = grown;
    }
    memcpy((char*)*list + size * (size_t)*count, item, size);
    *count += 1;
    return 1;
}

// Shrinks a finished list to exactly its count.
void ShrinkList(void** list, i32 count, size_t size) {
    if (count == 0 || !*list) return;
    void* block = realloc(*list, size * (size_t)count);
    if (block) *list = block;
}

void FreeElement(XmlElement* element) {
    for (i32 i = 0; i < element->childCount; i++) FreeElement(&element->children[i]);
    free(element->children);
    free(element->attributes);
    element->children = nullptr;
    element->attributes = nullptr;
    element->childCount = 0;
    element->attributeCount = 0;
}

// Skips up to and including the next '>'.
i32 SkipPastClose(XmlParser* p) {
    char c;
    do {
        if (!NextChar(p, &c)) return 0;
    } while (c != '>');
    return 1;
}

// Entered with *c the blank after the element name; leaves *c at the '/' or '>' ending them.
i32 ParseAttributes(XmlParser* p, XmlElement* e, i32* capacity, char* c) {
    if (!NextChar(p, c)) return 0;
    for (;;) {
        if (IsBlank(*c)) {
            if (!NextChar(p, c)) return 0;
            continue;
        }
        if (*c == '/' || *c == '>') return 1;
        if (!IsNameStart(*c)) return 0;
        XmlAttribute attribute = {};
        i32 length = 0;
        attribute.name[length++] = *c;
        for (;;) {
            if (!NextChar(p, c)) return 0;
            if (!IsAttributeNameChar(*c)) break;
            attribute.name[length++] = *c;
            if (length >= 63) return 0;
        }
        while (*c != '=')
            if (!NextChar(p, c)) return 0;
        while (*c != '"')
            if (!NextChar(p, c)) return 0;
        length = 0;
        for (;;) {
            if (!NextChar(p, c)) return 0;
            if (*c == '"') break;
            attribute.value[length++] = *c;
            if (length >= 127) return 0;
        }
        if (!AppendToList((void**)&e->attributes, &e->attributeCount, capacity,
                          sizeof(XmlAttribute), &attribute))
            return 0;
        if (!NextChar(p, c)) return 0;
    }
}

i32 ParseElementBody(XmlParser* p, XmlElement* e, char first);

// Parses an element starting at its first name character into *e (zero-filled by the
// caller). On failure everything the element holds is freed.
i32 ParseElement(XmlParser* p, XmlElement* e, char first) {
    if (p->depth >= kMaxXmlDepth) return 0;
    p->depth++;
    i32 ok = ParseElementBody(p, e, first);
    p->depth--;
    if (!ok) FreeElement(e);
    return ok;
}

i32 ParseElementBody(XmlParser* p, XmlElement* e, char first) {
    if (!IsNameStart(first)) return 0;
    i32 length = 0;
    e->name[length++] = first;
    char c;
    for (;;) {
        if (!NextChar(p, &c)) return 0;
        if (!IsElementNameChar(c)) break;
        e->name[length++] = c;
        if (length >= 63) return 0;
    }
    i32 attributeCapacity = 0;
    if (IsBlank(c) && !ParseAttributes(p, e, &attributeCapacity, &c)) return 0;
    ShrinkList((void**)&e->attributes, e->attributeCount, sizeof(XmlAttribute));
    if (c == '/') {
        if (!NextChar(p, &c)) return 0;
        return c == '>' ? 1 : 0;
    }
    if (c != '>') return 0;

    i32 childCapacity = 0;
    i32 textLength = 0;
    if (!NextChar(p, &c)) return 0;
    for (;;) {
        if (c == '<') {
            if (!NextChar(p, &c)) return 0;
            if (c == '!') {
                if (!SkipPastClose(p)) return 0;
            } else if (c == '/') {
                break;
            } else {
                XmlElement child = {};
                if (!ParseElement(p, &child, c)) return 0;
                if (!AppendToList((void**)&e->children, &e->childCount, &childCapacity,
                                  sizeof(XmlElement), &child)) {
                    FreeElement(&child);
                    return 0;
                }
            }
        } else if (!(textLength == 0 && (IsBlank(c) || c == '\r' || c == '\n'))) {
            e->text[textLength++] = c;
            if (textLength >= 511) return 0;
        }
        if (!NextChar(p, &c)) return 0;
    }

    // The closing tag must name the element exactly, with nothing before the '>'.
    char closing[64];
    i32 closingLength = 0;
    for (;;) {
        if (!NextChar(p, &c)) return 0;
        if (c == '>') break;
        if (closingLength >= 63) return 0;
        closing[closingLength++] = c;
    }
    closing[closingLength] = 0;
    if (strcmp(closing, e->name) != 0) return 0;
    e->text[textLength] = 0;
    ShrinkList((void**)&e->children, e->childCount, sizeof(XmlElement));
    return 1;
}

i32 ParseDocument(XmlParser* p, XmlDocument* document) {
    i32 capacity = 0;
    char c;
    for (;;) {
        do {
            if (!NextChar(p, &c)) {
                ShrinkList((void**)&document->elements, document->elementCount,
                           sizeof(XmlElement));
                return 1;
            }
        } while (c != '<');
        if (!NextChar(p, &c)) return 0;
        if (c == '?' || c == '!') {
            if (!SkipPastClose(p)) return 0;
        } else if (c == '/') {
            return 0;
        } else {
            XmlElement element = {};
            if (!ParseElement(p, &element, c)) return 0;
            if (!AppendToList((void**)&document->elements, &document->elementCount, &capacity,
                              sizeof(XmlElement), &element)) {
                FreeElement(&element);
                return 0;
            }
        }
    }
}

i32 ParseFile(FileReader* reader, void* document) {
    XmlParser parser = {reader, 0};
    return ParseDocument(&parser, (XmlDocument*)document);
}

}  // namespace

i32 ReadXmlFile(XmlDocument* document, const char* path) {
    *document = {};
    i32 ok = ReadTextFile(path, kReaderCapacityXml, ParseFile, document);
    if (!ok) FreeXmlDocument(document);
    return ok;
}

i32 FreeXmlDocument(XmlDocument* document) {
    for (i32 i = 0; i < document->elementCount; i++) FreeElement(&document->elements[i]);
    free(document->elements);
    *document = {};
    return 1;
}

i32 XmlNameIs(const char* name, const char* wanted) {
    for (;; name++, wanted++) {
        char a = *name, b = *wanted;
        if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = (char)(b - 'A' + 'a');
        if (a != b) return 0;
        if (a == 0) return 1;
    }
}

const XmlElement* FindXmlElement(const XmlDocument* document, const char* name) {
    for (i32 i = 0; i < document->elementCount; i++)
        if (XmlNameIs(document->elements[i].name, name)) return &document->elements[i];
    return nullptr;
}

const XmlAttribute* FindXmlAttribute(const XmlElement* element, const char* name) {
    for (i32 i = 0; i < element->attributeCount; i++)
        if (XmlNameIs(element->attributes[i].name, name)) return &element->attributes[i];
    return nullptr;
}
