/*
 * Checks the JSON layer between the backend's text and the game's typed records. JsonReader turns
 * text into a value or an error message, RecordReader reads fields from that value by type, and
 * RecordWriter builds the fields to send. BackendUser uses the last two to load itself and write
 * itself out. The common rule is that bad input gives an empty result or an error text, not an
 * exception.
 */
#include "engine/services/BackendObject.h"
#include "engine/services/JsonReader.h"
#include "engine/services/RecordReader.h"
#include "engine/services/RecordWriter.h"

#include <gtest/gtest.h>

using namespace engine::services;
using engine::core::Json;

namespace {

TEST(JsonReaderTest, HostileTextGivesAClearErrorNotACrash) {
    struct Case {
        std::string name;
        std::string text;
        std::string errorStart;
    };
    // The expected texts also fix the order of the checks. The deep inputs are never closed, yet
    // the depth is reported and not the missing brackets. The last input is 5 * 2^20 = 5242880
    // spaces, which is not valid JSON either, yet the size is reported.
    const Case cases[] = {
        {"deep arrays", std::string(100000, '['), "The JSON text nests deeper than 64 levels."},
        {"deep objects", [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "{\"a\":";
             return s;
         }(), "The JSON text nests deeper than 64 levels."},
        {"huge exponent", "{\"n\": 1e999}", "The JSON text is malformed: number overflow parsing '1e999'"},
        {"truncated", "{\"showAD\": tr", "The JSON text is malformed: "},
        {"bad utf-8", "{\"s\": \"\xff\xfe\"}", "The JSON text is malformed: "},
        {"trailing garbage", "{} {}", "The JSON text is malformed: "},
        {"too big", std::string(5u << 20, ' '), "The JSON text is 5242880 bytes, beyond the limit of 4194304."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonParseResult r = JsonReader::parse(c.text);
        EXPECT_FALSE(r.ok);
        // rfind with position 0 is a prefix test. The wording after "malformed: " comes from the
        // parser, so most cases pin only the start.
        EXPECT_EQ(r.error.rfind(c.errorStart, 0), 0u) << r.error;
        EXPECT_TRUE(r.value.is_null());
    }
    // Brackets inside strings are not nesting.
    JsonParseResult inString = JsonReader::parse("{\"s\": \"" + std::string(1000, '[') + "\\\"\"}");
    // The string holds 1000 brackets and then an escaped quote, so the depth count must follow
    // escapes to know where the string really ends.
    EXPECT_TRUE(inString.ok) << inString.error;
    // The limit is inclusive: exactly 64 levels still parse.
    EXPECT_TRUE(JsonReader::parse(std::string(64, '[') + std::string(64, ']')).ok);
}

// A getter gives nullopt for a missing key, a null or another type instead of converting, so
// callers can tell "absent or wrong" from a real false or 0.
TEST(RecordReaderTest, TypedGettersReadOnlyTheirOwnType) {
    RecordReader r(Json::parse(R"({
        "yes": true, "no": false, "text": "True", "int": 42, "neg": -7, "float": 1.5, "whole": 3.0,
        "bigUnsigned": 18446744073709551615, "bigFloat": 1e300, "null": null, "list": [1], "obj": {"a": 1},
        "ptr": {"__type": "Pointer", "className": "DialogInfo", "objectId": "abc"},
        "inc": {"__type": "Object", "className": "DialogInfo", "objectId": "def", "infoTitle": "Hi"},
        "fakePtr": {"__type": "Pointer", "className": 5, "objectId": "x"}
    })"));
    EXPECT_EQ(r.getBool("yes"), true);
    EXPECT_EQ(r.getBool("no"), false);
    EXPECT_EQ(r.getBool("text"), std::nullopt);  // the text "True" is not a boolean
    EXPECT_EQ(r.getBool("int"), std::nullopt);
    EXPECT_EQ(r.getBool("missing"), std::nullopt);
    EXPECT_EQ(r.getInt("int"), 42);
    EXPECT_EQ(r.getInt("neg"), -7);
    // A float counts as an integer when it has no fraction: 3.0 reads as 3, while 1.5 gives
    // nothing.
    EXPECT_EQ(r.getInt("whole"), 3);
    EXPECT_EQ(r.getInt("float"), std::nullopt);
    // 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer; it is refused and not
    // wrapped to -1.
    EXPECT_EQ(r.getInt("bigUnsigned"), std::nullopt);
    EXPECT_EQ(r.getInt("bigFloat"), std::nullopt);
    EXPECT_EQ(r.getInt("text"), std::nullopt);
    EXPECT_EQ(r.getNumber("float"), 1.5);
    EXPECT_EQ(r.getString("text"), "True");
    EXPECT_EQ(r.getString("int"), std::nullopt);
    EXPECT_EQ(r.getString("null"), std::nullopt);
    EXPECT_EQ(r.getPointer("ptr"), (BackendPointer{"DialogInfo", "abc"}));
    // An included object also carries a class name and an id, so it can be read as a pointer. The
    // reverse fails: a plain pointer has no fields to read as an included record.
    EXPECT_EQ(r.getPointer("inc"), (BackendPointer{"DialogInfo", "def"}));
    EXPECT_EQ(r.getPointer("fakePtr"), std::nullopt);
    EXPECT_EQ(r.getPointer("obj"), std::nullopt);
    EXPECT_FALSE(r.getIncluded("ptr").has_value());
    ASSERT_TRUE(r.getIncluded("inc").has_value());
    EXPECT_EQ(r.getIncluded("inc")->getString("infoTitle"), "Hi");
    EXPECT_EQ(r.typeOf("ptr"), "pointer");
    EXPECT_EQ(r.typeOf("list"), "array");
    EXPECT_EQ(r.typeOf("missing"), "");

    // A root that is not an object acts as a record without fields, and "0" is not taken as an
    // array index.
    RecordReader notAnObject(Json::parse("[1, 2, 3]"));
    EXPECT_TRUE(notAnObject.keys().empty());
    EXPECT_EQ(notAnObject.getInt("0"), std::nullopt);
}

TEST(RecordWriterTest, PutsTypedValuesByKey) {
    RecordWriter w;
    w.put("flag", false);
    w.put("count", 3);
    w.put("name", "crowd");
    // 1.0 / 0.0 is infinity, which JSON cannot express, so the field is kept but holds null.
    w.put("ratio", 1.0 / 0.0);
    w.putPointer("link", {"DialogInfo", "abc"});
    EXPECT_EQ(w.fields(), Json::parse(R"({"flag": false, "count": 3, "name": "crowd", "ratio": null,
        "link": {"__type": "Pointer", "className": "DialogInfo", "objectId": "abc"}})"));
    RecordReader back(w.fields());
    EXPECT_EQ(back.getPointer("link"), (BackendPointer{"DialogInfo", "abc"}));
    // The stray byte 0xFF comes out as EF BF BD, the UTF-8 form of the replacement character
    // U+FFFD.
    EXPECT_EQ(JsonReader::dump(Json("bad \xff text")), "\"bad \xEF\xBF\xBD text\"");  // invalid UTF-8 never throws
}

TEST(BackendObjectTest, BaseFieldsAndUsersReadAndWrite) {
    BackendUser u;
    u.readFields(RecordReader(Json::parse(R"({"objectId": "ThrongSw", "createdAt": "2024-01-01 00:00:00",
        "updatedAt": 5, "username": "player", "sessionToken": "tok", "emailVerified": true,
        "ACL": {"*": {"read": true}, "ThrongSw": {"read": true, "write": true}, "bad": 3}})")));
    EXPECT_EQ(u.objectId, "ThrongSw");
    EXPECT_EQ(u.createdAt, "2024-01-01 00:00:00");
    EXPECT_EQ(u.updatedAt, "");  // wrong type reads as empty
    EXPECT_EQ(u.username, "player");
    EXPECT_EQ(u.sessionToken, "tok");
    EXPECT_EQ(u.emailVerified, true);
    // The "bad" entry is a number and not a set of rights, so it is dropped and two of the three
    // entries remain. For "*" only read is given, and the absent write counts as false.
    EXPECT_EQ(u.acl.size(), 2u);
    EXPECT_EQ(u.acl["*"], (AclRights{true, false}));
    RecordWriter out;
    // The second argument decides whether the ACL is written. The session token stays out in both
    // cases.
    u.write(out, false);
    EXPECT_EQ(out.fields(), Json::parse(R"({"username": "player"})"));  // no token, no ACL
    RecordWriter all;
    u.write(all, true);
    EXPECT_TRUE(all.has("ACL"));
    EXPECT_FALSE(all.has("sessionToken"));
}

}  // namespace
