/*
 * Checks an XML reader by parsing short documents held in strings. A test first calls parse() on
 * an XmlDocument, then walks from the root to child elements, attributes and text through
 * XmlElement views. A missing element comes back as a view that is not valid and a missing
 * attribute as an empty optional. When parsing fails, error() holds the exact reason and the
 * document has no valid root.
 */
#include "engine/net/XmlDocument.h"

#include <gtest/gtest.h>

using namespace engine::net;

namespace {

TEST(XmlDocumentTest, ReadsElementsAndAttributesByName) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parse(R"(<?xml version="1.0"?>
<GameData>
  <moregames mgImgLink1="https://a/1.png" mgLinkto1="https://store/1"/>
  <iconpromo iconimg1="https://a/i.png">text &amp; more</iconpromo>
</GameData>)")) << doc.error();
    XmlElement root = doc.element("GameData");
    ASSERT_TRUE(root.valid());
    EXPECT_EQ(root.children().size(), 2u);
    XmlElement more = root.child("moregames");
    EXPECT_EQ(more.attribute("mgImgLink1").value_or(""), "https://a/1.png");
    EXPECT_FALSE(more.attribute("mgImgLink2").has_value());
    EXPECT_EQ(root.child("iconpromo").text(), "text & more");
    EXPECT_FALSE(root.child("landscapepromo").valid());
    EXPECT_FALSE(doc.element("Other").valid());
}

// Bytes that are not UTF-8 come out replaced, so they cannot break JSON or text drawing later.
TEST(XmlDocumentTest, InvalidUtf8ComesOutReplaced) {
    XmlDocument doc;
    // The byte ff occurs in no UTF-8 text, and the last c3 opens a two-byte sequence that the
    // closing tag cuts off. Each becomes U+FFFD (EF BF BD), while the complete pair C3 A9 stays.
    ASSERT_TRUE(doc.parse("<r a=\"x\xff\"><c>caf\xc3\xa9 \xc3</c></r>")) << doc.error();
    EXPECT_EQ(doc.root().attribute("a").value_or(""), "x\xEF\xBF\xBD");
    EXPECT_EQ(doc.root().child("c").text(), "caf\xC3\xA9 \xEF\xBF\xBD");
}

TEST(XmlDocumentTest, HostileDocumentsAreRefusedWithAReason) {
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "<a>";
    for (int i = 0; i < 100; ++i) deep += "</a>";
    struct Case {
        std::string text;
        std::string error;
    };
    // Offsets count bytes: in the mismatch case 3 + 10 + 2 bytes come before the r of the closing
    // tag, hence 15. The large text is 2097152 spaces plus 4 bytes of markup.
    const Case cases[] = {
        {R"(<!DOCTYPE r [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]><r>&b;</r>)",
         "XML with a document type declaration is refused."},
        {"<!DOCTYPE html SYSTEM \"file:///etc/passwd\"><r/>", "XML with a document type declaration is refused."},
        {deep, "The XML document nests deeper than 32 elements."},
        {std::string(2u << 20, ' ') + "<r/>", "The XML document is 2097156 bytes, beyond the limit of 1048576."},
        {"<r><unclosed></r>", "Start-end tags mismatch at offset 15"},
        {"just text", "No document element found at offset 9"},
        {"", "No document element found at offset 0"},
        {"<!-- only a comment -->", "No document element found at offset 23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        XmlDocument doc;
        EXPECT_FALSE(doc.parse(c.text));
        EXPECT_EQ(doc.error(), c.error);
        EXPECT_FALSE(doc.root().valid());
    }
}

TEST(XmlDocumentTest, ViewsReadEmptyOnceTheirDocumentIsGone) {
    XmlElement stale;
    {
        XmlDocument doc;
        ASSERT_TRUE(doc.parse("<r a=\"1\"><c/></r>"));
        // The view is assigned to a variable outside the block, so it outlives doc.
        stale = doc.root().child("c");
        ASSERT_TRUE(stale.valid());
    }
    EXPECT_FALSE(stale.valid());
    EXPECT_EQ(stale.name(), "");
    EXPECT_FALSE(stale.child("x").valid());

    XmlDocument doc;
    ASSERT_TRUE(doc.parse("<r a=\"1\"/>"));
    XmlElement old = doc.root();
    ASSERT_TRUE(doc.parse("<s/>"));
    EXPECT_FALSE(old.attribute("a").has_value());  // re-parsing drops the old tree
    EXPECT_EQ(doc.root().name(), "s");
}

}  // namespace
