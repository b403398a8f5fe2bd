// The XML reader: elements, attributes, text, skipped constructs, limits and failures.
#include "data_dir.h"

namespace {

// Feeds small XML texts to ReadXmlFile and checks the return code and the element tree it builds.
// Parse writes its text to t.xml in the data directory and reads that file back into the fixture's
// single document, which the test then inspects. Parse frees nothing, so a test that parses
// several texts calls FreeXmlDocument before the next one, and TearDown frees the last tree. The
// later tests pin the exact length and depth limits and the inputs that must be refused.
class Xml : public DataDir {
  protected:
    XmlDocument document = {};
    void TearDown() override {
        FreeXmlDocument(&document);
        DataDir::TearDown();
    }
    i32 Parse(const std::string& text) {
        Write("t.xml", text);
        return ReadXmlFile(&document, "gloamwick_data/t.xml");
    }
};

// --- Accepted documents -----------------------------------------------------------------

TEST_F(Xml, SelfClosingRootWithOneAttribute) {
    ASSERT_EQ(Parse("<scene bsp=\"world.bsp\"/>"), 1);
    ASSERT_EQ(document.elementCount, 1);
    const XmlElement& e = document.elements[0];
    EXPECT_STREQ(e.name, "scene");
    ASSERT_EQ(e.attributeCount, 1);
    EXPECT_STREQ(e.attributes[0].name, "bsp");
    EXPECT_STREQ(e.attributes[0].value, "world.bsp");
    EXPECT_EQ(e.childCount, 0);
    EXPECT_EQ(e.children, nullptr);
    EXPECT_STREQ(e.text, "");
}

TEST_F(Xml, DeclarationAndCommentsAreSkipped) {
    ASSERT_EQ(Parse("<?xml version=\"1.0\"?>\n<!-- a comment -->\n<defs><!-- inner --><item/></defs>\n"), 1);
    ASSERT_EQ(document.elementCount, 1);
    EXPECT_STREQ(document.elements[0].name, "defs");
    ASSERT_EQ(document.elements[0].childCount, 1);
    EXPECT_STREQ(document.elements[0].children[0].name, "item");
}

TEST_F(Xml, MixedTextAndChildKeepAllButLeadingBlanks) {
    ASSERT_EQ(Parse("<a>  hello <b/> world  </a>"), 1);
    const XmlElement& e = document.elements[0];
    // The two blanks before "hello" go, but the one after it and the one before "world" both stay,
    // so they meet where the child stood and give two in a row.
    EXPECT_STREQ(e.text, "hello  world  ");
    ASSERT_EQ(e.childCount, 1);
    EXPECT_STREQ(e.children[0].name, "b");
}

TEST_F(Xml, BlanksAroundEqualsAndRawValues) {
    // A value ends only at its closing double quote, so '<', '>' and a line break inside it are
    // kept as they are.
    ASSERT_EQ(Parse("<a k = \"x<y>\nz\" other=\"2\"></a>"), 1);
    const XmlElement& e = document.elements[0];
    ASSERT_EQ(e.attributeCount, 2);
    EXPECT_STREQ(e.attributes[0].value, "x<y>\nz");
    EXPECT_STREQ(e.attributes[1].name, "other");
}

TEST_F(Xml, OnlyACommentGivesNoElements) {
    // A file without elements is a success with an empty list, not a failure; lookups must then
    // give null.
    ASSERT_EQ(Parse("<!-- nothing -->"), 1);
    EXPECT_EQ(document.elementCount, 0);
    EXPECT_EQ(FindXmlElement(&document, "scene"), nullptr);
}

TEST_F(Xml, NamesCompareWithoutLetterCase) {
    ASSERT_EQ(Parse("<Scene BSP=\"b\"><Room/><room/></Scene>"), 1);
    const XmlElement* scene = FindXmlElement(&document, "scene");
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(FindXmlAttribute(scene, "bsp"), nullptr);
    EXPECT_EQ(scene->childCount, 2);
}

TEST_F(Xml, ListsAreShrunkToTheirCounts) {
    std::string text = "<r>";
    for (int i = 0; i < 7; i++) text += "<c a=\"1\" b=\"2\" c=\"3\"/>";
    text += "</r>";
    ASSERT_EQ(Parse(text), 1);
    EXPECT_EQ(document.elements[0].childCount, 7);
    // Index 6 is the last of the seven children; reading it checks that late entries keep their
    // attributes too.
    EXPECT_EQ(document.elements[0].children[6].attributeCount, 3);
}

// --- Limits -----------------------------------------------------------------------------

TEST_F(Xml, LengthLimits) {
    // Each pair straddles one limit: values hold up to 126 characters, element and attribute names
    // 62, text 510. One more character fails the whole file.
    struct Case {
        std::string text;
        i32 accepted;
    } cases[] = {
        {"<a v=\"" + std::string(126, 'x') + "\"/>", 1},
        {"<a v=\"" + std::string(127, 'x') + "\"/>", 0},
        {"<" + std::string(62, 'n') + "/>", 1},
        {"<" + std::string(63, 'n') + "/>", 0},
        {"<a " + std::string(62, 'n') + "=\"1\"/>", 1},
        {"<a " + std::string(63, 'n') + "=\"1\"/>", 0},
        {"<a>" + std::string(510, 't') + "</a>", 1},
        {"<a>" + std::string(511, 't') + "</a>", 0},
    };
    for (const Case& c : cases) {
        // The first round frees a still empty document, so freeing must cope with one that holds
        // nothing.
        FreeXmlDocument(&document);
        // The printed size tells the cases apart: 6 + 126 + 3 = 135 for the longest value, 136 for
        // the one refused.
        EXPECT_EQ(Parse(c.text), c.accepted) << c.text.size();
    }
}

TEST_F(Xml, DeepNestingFailsInsteadOfExhaustingTheStack) {
    std::string text;
    // These tags are never closed, so 0 alone would not prove a depth limit; the point here is
    // that the call returns at all. The loop below pins the limit with properly closed tags.
    for (int i = 0; i < 100000; i++) text += "<a>";
    EXPECT_EQ(Parse(text), 0);
    // Exactly at the limit: 64 closed levels parse, 65 do not.
    for (int depth : {64, 65}) {
        std::string nested;
        for (int i = 0; i < depth; i++) nested += "<a>";
        for (int i = 0; i < depth; i++) nested += "</a>";
        FreeXmlDocument(&document);
        EXPECT_EQ(Parse(nested), depth == 64 ? 1 : 0) << depth;
    }
}

// --- Failures ---------------------------------------------------------------------------

TEST_F(Xml, SyntaxErrorsFailTheFile) {
    const char* cases[] = {
        "<scene></scen>",             // shorter closing name
        "<scene></scene >",           // blank before '>'
        "<scene></scenes>",           // longer closing name
        "<scene\nbsp=\"a\"/>",        // start tag over two lines
        "<scene bsp=\"a\"\n/>",       // attributes continued on the next line
        "<a v='x'/>",                 // apostrophes: runs to the end of the file
        "</a>",                       // closing tag with nothing open
        "<1a/>",                      // bad first name character
        "<a/x>",                      // '/' not followed by '>'
        "<a><b></a>",                 // mismatched nesting
        "<a>",                        // end of file inside content
        "<a 1=\"x\"/>",               // bad attribute name
    };
    for (const char* text : cases) {
        FreeXmlDocument(&document);
        EXPECT_EQ(Parse(text), 0) << text;
        // A failure must leave no partial tree, even when elements were read before the error, as
        // in the mismatched nesting case.
        EXPECT_EQ(document.elementCount, 0) << text;
    }
}

TEST_F(Xml, ApostropheValueRunsToTheNextDoubleQuote) {
    // The reader passes over 'x' w= to reach the first double quote and takes what lies between
    // the quotes. So v gets "y" and w never becomes an attribute.
    ASSERT_EQ(Parse("<a v='x' w=\"y\"/>"), 1);
    ASSERT_EQ(document.elements[0].attributeCount, 1);
    EXPECT_STREQ(document.elements[0].attributes[0].name, "v");
    EXPECT_STREQ(document.elements[0].attributes[0].value, "y");
}

TEST_F(Xml, MissingFileFails) { EXPECT_EQ(ReadXmlFile(&document, "gloamwick_data/none.xml"), 0); }

}  // namespace
