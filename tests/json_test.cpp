// The strict record layer: number and string forms, the reader's messages, the record rules
// (required keys, duplicates, unknown keys, the array form, null and absence), and whole files.
#include "base/json/arguments.h"
#include "base/json/file.h"
#include "base/json/json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <unistd.h>

namespace tumbleby {
namespace {

// Declares a few small records, describes each to the JSON layer with a table of keys, and then
// sends them through the text, value, argument and file readers and through the writers. The
// tables are specialisations in tumbleby::json, so they have to stand after the types and before
// the first test that reads or writes one. Most tests are tables of input and expected outcome,
// where "(read)" stands for success and other texts are the exact error message. A failed read
// also carries the record, path or position, which separate tests check.
enum class Mode { edit, play };

// The smallest record with one required key and one default. The defaulted comparison lets tests
// compare whole records, so a member changed by mistake shows up too.
struct Inner {
    std::string id;
    std::int32_t n = 1;
    bool operator==(const Inner&) const = default;
};

// Holds one member for each kind of value the reader handles. Several defaults differ from zero or
// empty (7, "x", one tag), so a default that was kept can be told from a member that was merely
// cleared.
struct Sample {
    bool flag = false;
    std::uint32_t count = 7;
    std::int32_t delta = 0;
    std::uint8_t small = 0;
    std::uint64_t big = 0;
    double ratio = 0;
    std::string label = "x";
    std::optional<std::string> note;
    std::vector<std::string> tags = {"default"};
    std::pair<std::string, std::string> pair;
    std::array<std::uint32_t, 3> triple{};
    std::map<std::string, bool> flags;
    Mode mode = Mode::edit;
    json::Value any;
    bool operator==(const Sample&) const = default;
};

// The required members stand at the two ends, which lets a test see that the search for missing
// keys follows the table and goes on past the optional ones.
struct Outer {
    std::string name;
    Inner inner;
    std::optional<Inner> maybe;
    std::optional<std::optional<std::string>> change;  // missing, null, or a text
    std::vector<Inner> list;
    std::string last;
    bool operator==(const Outer&) const = default;
};

// A partial change: every key may be missing from an object, but the array form must give
// the first two.
struct Patch {
    std::optional<double> x;
    std::optional<bool> mirror;
    // The outer optional says whether the key was there, the inner one whether it held a text or
    // null. A plain optional such as x reads both as empty.
    std::optional<std::optional<std::string>> note;
    bool operator==(const Patch&) const = default;
};

}  // namespace
}  // namespace tumbleby

namespace tumbleby::json {

// array_required refuses an array that ends before that element, while an object may still lack
// the key; omit_empty leaves an empty member out when writing. The two options are given in either
// order here, and the order makes no difference.
template <>
inline constexpr auto record_of<Patch> = record("Patch",
    key("x", &Patch::x, array_required, omit_empty),
    key("mirror", &Patch::mirror, omit_empty, array_required),
    key("note", &Patch::note, omit_empty));

// Names are matched with their case, so "Play" is refused, and the error message lists them in
// this order.
template <>
inline constexpr auto enum_names<Mode> = names<Mode>({{Mode::edit, "edit"}, {Mode::play, "play"}});

// In the array form the id alone is enough, as n has a default: ["i"] reads, while [] does not.
template <>
inline constexpr auto record_of<Inner> = record("Inner", required("id", &Inner::id), key("n", &Inner::n));

// No key is required here, so both {} and [] read as a record of defaults. note is the one key
// that vanishes from the output when empty.
template <>
inline constexpr auto record_of<Sample> = record("Sample",
    key("flag", &Sample::flag),
    key("count", &Sample::count),
    key("delta", &Sample::delta),
    key("small", &Sample::small),
    key("big", &Sample::big),
    key("ratio", &Sample::ratio),
    key("label", &Sample::label),
    key("note", &Sample::note, omit_empty),
    key("tags", &Sample::tags),
    key("pair", &Sample::pair),
    key("triple", &Sample::triple),
    key("flags", &Sample::flags),
    key("mode", &Sample::mode),
    key("any", &Sample::any));

// The order of the table is the order of the written keys and of the elements in the array form,
// so moving a line changes both. maybe has no omit_empty and is written as null when empty, while
// change is left out when missing.
template <>
inline constexpr auto record_of<Outer> = record("Outer",
    required("name", &Outer::name),
    key("inner", &Outer::inner),
    key("maybe", &Outer::maybe),
    key("change", &Outer::change, omit_empty),
    key("list", &Outer::list),
    required("last", &Outer::last));

}  // namespace tumbleby::json

namespace tumbleby {
namespace {

// Gives one text for success and failure alike, so a single table can mix accepted and refused
// inputs.
std::string error_of_sample(std::string_view text) {
    auto read = json::read_text<Sample>(text);
    return read ? "(read)" : read.error();
}

TEST(JsonNumber, WritesTheShortestFormThatReadsBack) {
    struct Case {
        double value;
        const char* text;
    };
    // Plain digits are used from 0.00001 up to just below 1e16, an exponent outside that range.
    // Whole values keep ".0" so that they read back as floating point rather than as integers.
    // JSON has no form for NaN and the infinities, which become null.
    const Case cases[] = {
        {180, "180.0"},
        {0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123.456, "123.456"},
        {1e15, "1000000000000000.0"},
        {1234567890123456.0, "1234567890123456.0"},
        {1e16, "1e16"},
        {1.5e17, "1.5e17"},
        {1e30, "1e30"},
        {0.00001, "0.00001"},
        {0.000012, "0.000012"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {DBL_MAX, "1.7976931348623157e308"},
        {NAN, "null"},
        {INFINITY, "null"},
        {-INFINITY, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(json::format_double(c.value), c.text) << c.text;
}

TEST(JsonNumber, EveryFiniteDoubleReadsBackExactly) {
    // The fixed seed gives the same doubles on each run, so a failure can be repeated.
    std::mt19937_64 random(20261218);
    for (int i = 0; i < 20000; ++i) {
        double value;
        const std::uint64_t bits = random();
        // Copying random bits reaches the whole range of exponents, tiny subnormal values
        // included, which a uniform distribution would hardly touch.
        std::memcpy(&value, &bits, sizeof value);
        // NaN and the infinities are written as null and could not read back as a number.
        if (!std::isfinite(value)) continue;
        const std::string text = json::format_double(value);
        auto read = json::read_text<double>(text);
        ASSERT_TRUE(read) << text << ": " << read.error();
        // Compares bits because == would take -0.0 and 0.0 for equal and miss a lost sign.
        ASSERT_EQ(std::memcmp(&*read, &value, sizeof value), 0) << text;
    }
}

TEST(JsonReader, NamesWhatItFoundAndWhatItExpected) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The wording depends on how the number was written. 30.0 and 3e1 are floating point, so for
    // u32 the type is wrong; -1 is an integer, so its value is wrong. 18446744073709551616 is one
    // more than u64 holds and is read as floating point, hence a type error. A number too large
    // for a double is refused, while one too small, such as 1e-999, is accepted.
    const Case cases[] = {
        {R"({"flag": 1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"flag": null})", "invalid type: null, expected a boolean"},
        {R"({"flag": "true"})", "invalid type: string \"true\", expected a boolean"},
        {R"({"label": false})", "invalid type: boolean `false`, expected a string"},
        {R"({"label": 1.5})", "invalid type: floating point `1.5`, expected a string"},
        {R"({"label": []})", "invalid type: sequence, expected a string"},
        {R"({"label": {}})", "invalid type: map, expected a string"},
        {R"({"label": "a\"b\\c\nd"})", "(read)"},
        {R"({"count": "a\"b"})", "invalid type: string \"a\\\"b\", expected u32"},
        {R"({"count": 30.0})", "invalid type: floating point `30.0`, expected u32"},
        {R"({"count": 3e1})", "invalid type: floating point `30.0`, expected u32"},
        {R"({"count": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"count": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"count": 4294967295})", "(read)"},
        {R"({"count": -0})", "(read)"},
        {R"({"delta": -2147483648})", "(read)"},
        {R"({"delta": -2147483649})", "invalid value: integer `-2147483649`, expected i32"},
        {R"({"delta": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"small": 256})", "invalid value: integer `256`, expected u8"},
        {R"({"big": 18446744073709551615})", "(read)"},
        {R"({"big": 18446744073709551616})", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {R"({"ratio": "1"})", "invalid type: string \"1\", expected f64"},
        {R"({"ratio": 1e999})", "number out of range"},
        {R"({"ratio": -1e999})", "number out of range"},
        {R"({"ratio": 1e-999})", "(read)"},
        {R"({"tags": "a"})", "invalid type: string \"a\", expected a sequence"},
        {R"({"tags": [1]})", "invalid type: integer `1`, expected a string"},
        {R"({"pair": ["a"]})", "invalid length 1, expected a tuple of size 2"},
        {R"({"pair": ["a", "b", "c"]})", "invalid length 3, expected a tuple of size 2"},
        {R"({"triple": [1, 2]})", "invalid length 2, expected an array of length 3"},
        {R"({"flags": []})", "invalid type: sequence, expected a map"},
        {R"({"flags": {"a": 1}})", "invalid type: integer `1`, expected a boolean"},
        {R"({"mode": "Play"})", "unknown variant `Play`, expected `edit` or `play`"},
        {R"({"mode": 1})", "invalid type: integer `1`, expected a string"},
        {R"({"note": null})", "(read)"},
        {R"({"any": {"deep": [1, {"x": null}]}})", "(read)"},
        {R"("text")", "invalid type: string \"text\", expected struct Sample"},
        {R"(5)", "invalid type: integer `5`, expected struct Sample"},
        {R"(null)", "invalid type: null, expected struct Sample"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of_sample(c.text), c.error) << c.text;
}

TEST(JsonReader, RefusesMalformedText) {
    struct Case {
        std::string text;
        const char* error;
    };
    // The message tells what the reader was waiting for: "[1" ends inside a list, "[1," ends where
    // a value must follow. After a complete value the first character that is not white space is
    // enough for "trailing characters", so the unclosed string behind {} is not reported as such.
    // The last case nests 200 lists, which is beyond the depth limit.
    const Case cases[] = {
        {"", "EOF while parsing a value"},
        {" \t\r\n ", "EOF while parsing a value"},
        {"{} x", "trailing characters"},
        {"{}{}", "trailing characters"},
        {"{} \"open", "trailing characters"},
        {"{}\n\t ", "(read)"},
        {"[1", "EOF while parsing a list"},
        {"[1,", "EOF while parsing a value"},
        {"{\"flag\":", "EOF while parsing a value"},
        {"{\"flag\": true", "EOF while parsing an object"},
        {"{", "EOF while parsing an object"},
        {"{\"la", "EOF while parsing a string"},
        {"{\"flag\": true,}", "trailing comma"},
        {"{\"tags\": [\"a\",]}", "trailing comma"},
        {"{\"flag\" true}", "expected `:`"},
        {"{\"flag\": true \"count\": 1}", "expected `,` or `}`"},
        {"{\"tags\": [\"a\" \"b\"]}", "expected `,` or `]`"},
        {"{1: true}", "key must be a string"},
        {"{\"flag\": tru}", "expected value"},
        {"{\"count\": 01}", "invalid number"},
        {"{\"label\": \"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string"},
        {"{\"label\": \"\\q\"}", "invalid escape"},
        {"{\"label\": \"\xff\"}", "invalid unicode code point"},
        {"{\"flag\": true} // note", "trailing characters"},
        {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded"},
    };
    for (const auto& c : cases) {
        // Reads into a generic value, so no key table can refuse anything and the syntax alone
        // decides.
        auto read = json::read_text<json::Value>(c.text);
        EXPECT_EQ(read ? std::string("(read)") : read.error(), c.error) << c.text;
    }
}

TEST(JsonReader, GivesThePositionOfMalformedText) {
    auto read = json::read_text<Sample>("{\n  \"flag\": true,\n  \"count\": 1,\n}");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "trailing comma");
    ASSERT_TRUE(read.failure().position.has_value());
    EXPECT_EQ(read.failure().position->line, 4u);
    // error() is the bare message; describe() adds the position.
    EXPECT_EQ(read.failure().describe(), "trailing comma at line 4 column 2");
}

TEST(JsonRecord, ReportsTheFirstMissingRequiredKeyInTableOrder) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A missing inner keeps its default without a complaint about its id; once inner is given,
    // even as {}, the id is demanded. Keys outside the table are skipped whole, so "extra" may be
    // repeated and may hold repeated keys itself, and "Name" is such a key because case counts.
    // The array form needs all six elements here, since the last one is required, and a seventh is
    // refused. The length message names the full count of the table even where fewer elements
    // would do.
    const Case cases[] = {
        {R"({})", "missing field `name`"},
        {R"({"last": "z"})", "missing field `name`"},
        {R"({"name": "a"})", "missing field `last`"},
        {R"({"name": "a", "last": "z", "inner": {}})", "missing field `id`"},
        {R"({"name": "a", "last": "z", "inner": {"id": "i"}})", "(read)"},
        {R"({"name": "a", "last": "z", "maybe": null})", "(read)"},
        {R"({"name": "a", "last": "z", "maybe": 3})", "invalid type: integer `3`, expected struct Inner"},
        {R"({"name": "a", "last": "z", "inner": null})", "invalid type: null, expected struct Inner"},
        {R"({"name": "a", "name": "b", "last": "z"})", "duplicate field `name`"},
        {R"({"name": "a", "last": "z", "inner": {"id": "i", "n": 1, "n": 2}})", "duplicate field `n`"},
        {R"({"name": "a", "last": "z", "extra": 1, "extra": {"x": 1, "x": 2}})", "(read)"},
        {R"({"Name": "a", "name": "b", "last": "z"})", "(read)"},
        {R"(["a"])", "invalid length 1, expected struct Outer with 6 elements"},
        {R"(["a", {"id": "i"}, null, null, [], "z"])", "(read)"},
        {R"(["a", ["i"], null, null, [["j", 2]], "z"])", "(read)"},
        {R"(["a", {"id": "i"}, null, null, [], "z", 1])", "invalid length 7, expected struct Outer with 6 elements"},
        {R"(["a", [], null, null, [], "z"])", "invalid length 0, expected struct Inner with 2 elements"},
    };
    for (const auto& c : cases) {
        auto read = json::read_text<Outer>(c.text);
        EXPECT_EQ(read ? std::string("(read)") : read.error(), c.error) << c.text;
    }
}

TEST(JsonRecord, AKeyAnObjectMayLeaveOutButTheArrayFormMustReach) {
    struct Case {
        const char* text;
        const char* outcome;
    };
    // A null x is the same as no x and is not written back, while a null note is a value of its
    // own and is. [1] stops before mirror and fails; [null, null] reaches it, and the elements may
    // be null. The 1 comes back as 1.0 because x is a double.
    const Case cases[] = {
        {"{}", R"({})"},
        {R"({"x": null, "note": null})", R"({"note":null})"},
        {"[]", "invalid length 0, expected struct Patch with 3 elements"},
        {"[1]", "invalid length 1, expected struct Patch with 3 elements"},
        {"[null, null]", R"({})"},
        {R"([1, true, "n"])", R"({"x":1.0,"mirror":true,"note":"n"})"},
    };
    for (const auto& c : cases) {
        auto read = json::read_text<Patch>(c.text);
        EXPECT_EQ(read ? json::write_compact(*read) : read.error(), c.outcome) << c.text;
    }
}

TEST(JsonRecord, MissingKeysKeepDefaultsAndPresentSubRecordsUseTheirOwn) {
    // The flag inside the unknown key must not find its way into the record's own flag.
    auto read = json::read_text<Sample>(R"({"extra": {"flag": true}, "count": 3})");
    ASSERT_TRUE(read) << read.error();
    Sample expected;
    expected.count = 3;
    EXPECT_EQ(*read, expected);

    auto outer = json::read_text<Outer>(R"({"name": "a", "last": "z", "maybe": {"id": "m"}})");
    ASSERT_TRUE(outer) << outer.error();
    ASSERT_TRUE(outer->maybe.has_value());
    // The id was given without n, so n comes from Inner's own default and is not left at 0.
    EXPECT_EQ(outer->maybe->n, 1);

    // An array given in full replaces the default rather than adding to it.
    auto tags = json::read_text<Sample>(R"({"tags": ["a", "b"]})");
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->tags, (std::vector<std::string>{"a", "b"}));
}

TEST(JsonRecord, TellsAMissingKeyFromNullFromAValue) {
    // Left without its closing brace, so that each text below can add its own ending.
    const char* base = R"({"name": "a", "last": "z")";
    auto missing = json::read_text<Outer>(std::string(base) + "}");
    auto null = json::read_text<Outer>(std::string(base) + R"(, "change": null})");
    auto text = json::read_text<Outer>(std::string(base) + R"(, "change": "t"})");
    ASSERT_TRUE(missing && null && text);
    EXPECT_FALSE(missing->change.has_value());
    // Has to stop the test on failure, because the next line looks inside the outer optional.
    ASSERT_TRUE(null->change.has_value());
    EXPECT_FALSE(null->change->has_value());
    // The nested optionals are spelled out to compare against a set outer optional that holds a
    // set inner one.
    EXPECT_EQ(text->change, std::optional<std::optional<std::string>>(std::optional<std::string>("t")));
}

TEST(JsonRecord, NamesTheRecordAndPathThatFailed) {
    auto read = json::read_text<Outer>(R"({"name": "a", "last": "z", "list": [{"id": "0"}, {"id": "1", "n": "2"}]})");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "invalid type: string \"2\", expected i32");
    // The innermost record is named, not the Outer that was asked for; the path starts from the
    // outermost one and counts list elements from 0.
    EXPECT_EQ(read.failure().record, "Inner");
    EXPECT_EQ(read.failure().path, "list[1].n");
    EXPECT_EQ(read.failure().describe(), "invalid type: string \"2\", expected i32 (in Inner at list[1].n)");
}

TEST(JsonRecord, AParsedValueHasKeptTheLastOfARepeatedKey) {
    const char* text = R"({"name": "a", "name": "b", "last": "z"})";
    EXPECT_EQ(json::read_text<Outer>(text).error(), "duplicate field `name`");
    // Parsing folds repeated keys into one before the record reader sees them, so the duplicate
    // rule can hold for texts but not for parsed values. Code that must refuse duplicates has to
    // read from the text.
    auto parsed = json::parse_value(text);
    ASSERT_TRUE(parsed);
    auto read = json::read_value<Outer>(*parsed);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->name, "b");
    // The rest of the rules hold for parsed values as for texts.
    EXPECT_EQ(json::read_value<Outer>(json::Value::parse(R"({"last": "z"})")).error(), "missing field `name`");
    EXPECT_EQ(json::read_value<Sample>(json::Value::parse(R"({"count": 30.0})")).error(),
              "invalid type: floating point `30.0`, expected u32");
    EXPECT_EQ(json::read_value<Sample>(json::Value::parse(R"({"count": -5})")).error(),
              "invalid value: integer `-5`, expected u32");
    // An empty array is enough for Sample, because none of its keys is required or marked
    // array_required.
    EXPECT_EQ(std::move(json::read_value<Sample>(json::Value::parse("[]"))).into_result().ok(), true);
}

TEST(JsonRecord, MapsAndGenericValuesKeepTheLastOfARepeatedKey) {
    // The names inside a map or a generic value are data, not keys of a table, so a repeated one
    // is no error: b ends as false and z as 3. The generic value is written with its names sorted,
    // which puts a first.
    auto read = json::read_text<Sample>(R"({"flags": {"b": true, "a": false, "b": false}, "any": {"z": 1, "a": 2, "z": 3}})");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->flags, (std::map<std::string, bool>{{"a", false}, {"b", false}}));
    EXPECT_EQ(json::write_compact(read->any), R"({"a":2,"z":3})");
}

TEST(JsonWriter, WritesThePrettyAndCompactForms) {
    Outer outer;
    outer.name = "n";
    outer.inner.id = "i";
    outer.list = {Inner{"a", 2}};
    outer.last = "z";
    EXPECT_EQ(json::write_pretty(outer),
              "{\n"
              "  \"name\": \"n\",\n"
              "  \"inner\": {\n"
              "    \"id\": \"i\",\n"
              "    \"n\": 1\n"
              "  },\n"
              "  \"maybe\": null,\n"
              "  \"list\": [\n"
              "    {\n"
              "      \"id\": \"a\",\n"
              "      \"n\": 2\n"
              "    }\n"
              "  ],\n"
              "  \"last\": \"z\"\n"
              "}");
    EXPECT_EQ(json::write_compact(outer), R"({"name":"n","inner":{"id":"i","n":1},"maybe":null,"list":[{"id":"a","n":2}],"last":"z"})");

    // Assigning an empty inner optional sets the outer one, so the key appears as null. Assigning
    // std::nullopt would clear the outer one and leave the key out.
    outer.change = std::optional<std::string>();
    outer.list.clear();
    EXPECT_EQ(json::write_compact(outer), R"({"name":"n","inner":{"id":"i","n":1},"maybe":null,"change":null,"list":[],"last":"z"})");

    // Objects in a generic value come out sorted by name, and empty lists and objects stay on one
    // line at any depth. 2.0 keeps its fraction and does not turn into an integer.
    const auto nested = json::Value::parse(R"({"b": [[], {}, [1, 2.0, -3]], "a": {"e": {}}})");
    EXPECT_EQ(json::write_pretty(nested),
              "{\n"
              "  \"a\": {\n"
              "    \"e\": {}\n"
              "  },\n"
              "  \"b\": [\n"
              "    [],\n"
              "    {},\n"
              "    [\n"
              "      1,\n"
              "      2.0,\n"
              "      -3\n"
              "    ]\n"
              "  ]\n"
              "}");
    EXPECT_EQ(json::write_pretty(json::Value::object()), "{}");
    EXPECT_EQ(json::write_pretty(json::Value::array()), "[]");
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
    struct Case {
        std::string text;
        std::string written;
    };
    // The slash, the delete character and U+2028 pass through unescaped. In the broken sequences
    // here each bad byte becomes a replacement character of its own: the two bytes of the cut
    // sequence give two, the three of the surrogate three. The text with a NUL is built with its
    // length, as it would otherwise end at once.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"çğü 🐱 \u2028", "\"çğü 🐱 \u2028\""},
        {"bad \xff byte", "\"bad \xEF\xBF\xBD byte\""},
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::write_compact(c.text), c.written) << c.text;
        auto back = json::read_text<std::string>(json::write_compact(c.text));
        EXPECT_TRUE(back) << c.text;  // whatever the program holds, what it writes reads back
    }
}

TEST(JsonWriter, OmitsOnlyTheKeysMarkedSo) {
    Sample sample;
    // An empty list is still written, as [], because tags is not marked omit_empty; being empty is
    // not enough to be left out.
    sample.tags.clear();
    const std::string compact = json::write_compact(sample);
    EXPECT_EQ(compact.find("\"note\""), std::string::npos);
    EXPECT_NE(compact.find(R"("tags":[])"), std::string::npos);
    sample.note = "n";
    EXPECT_NE(json::write_compact(sample).find(R"("note":"n")"), std::string::npos);
    EXPECT_EQ(json::write_compact(Mode::play), R"("play")");
}

TEST(JsonArguments, WrapTheReadersMessageForTheCommand) {
    // Repeated keys are no error when the text is wrapped. The error comes when the argument
    // concerned is read, so a broken "twice" does not get in the way of "id".
    const json::ArgumentText arguments(R"({"id": "c1", "count": 3.5, "view": null, "inner": {"n": 2}, "twice": 1, "twice": 2, "dup": {"id": "a", "id": "b"}})");
    struct Case {
        std::function<Result<std::string>()> read;
        std::string outcome;
    };
    // Brings results of different types to one type, with the value as compact JSON, so that they
    // fit in one table.
    const auto text = [](auto result) -> Result<std::string> {
        if (!result) return make_error(result.error());
        return json::write_compact(*result);
    };
    // For a required type a missing key and a null give different messages, while an optional type
    // reads both as empty. An optional does not soften a wrong type, though: 3.5 is still refused
    // for i32. Empty text and an array count as having no arguments, so the key is reported as
    // missing. The last case takes its ending from the record reader itself, so the two wordings
    // cannot drift apart.
    const Case cases[] = {
        {[&] { return text(arguments.read<std::string>("remove_overlay", "id")); }, R"("c1")"},
        {[&] { return text(arguments.read<std::string>("remove_overlay", "missing")); },
         "command remove_overlay missing required key missing"},
        {[&] { return text(arguments.read<std::string>("open_library", "view")); },
         "invalid args `view` for command `open_library`: invalid type: null, expected a string"},
        {[&] { return text(arguments.read<std::optional<std::string>>("open_library", "view")); }, "null"},
        {[&] { return text(arguments.read<std::optional<std::string>>("open_library", "absent")); }, "null"},
        {[&] { return text(arguments.read<std::optional<std::int32_t>>("birthday_play", "count")); },
         "invalid args `count` for command `birthday_play`: invalid type: floating point `3.5`, expected i32"},
        {[&] { return text(arguments.read<double>("break_snooze", "count")); }, "3.5"},
        {[&] { return text(arguments.read<Inner>("stage_ready", "inner")); },
         "invalid args `inner` for command `stage_ready`: missing field `id`"},
        {[&] { return text(json::ArgumentText("").read<std::string>("quit_app", "id")); },
         "command quit_app missing required key id"},
        {[&] { return text(json::ArgumentText("[1]").read<std::string>("quit_app", "id")); },
         "command quit_app missing required key id"},
        // A key given twice: the argument itself, and a key inside a record, as a store file.
        {[&] { return text(arguments.read<double>("set_mode", "twice")); },
         "invalid args `twice` for command `set_mode`: duplicate field `twice`"},
        {[&] { return text(arguments.read<std::optional<double>>("set_mode", "twice")); },
         "invalid args `twice` for command `set_mode`: duplicate field `twice`"},
        {[&] { return text(arguments.read<Inner>("stage_ready", "dup")); },
         "invalid args `dup` for command `stage_ready`: " + json::read_text<Inner>(R"({"id": "a", "id": "b"})").error()},
    };
    for (const auto& c : cases) {
        const auto result = c.read();
        EXPECT_EQ(result ? *result : result.error(), c.outcome);
    }
}

// Gives each test a new directory of its own, so files left by one cannot affect another.
class JsonFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // picked.
        char pattern[] = "/tmp/tumbleby-json-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void put(const std::string& name, std::string_view content) {
        // The stream is a temporary and closes at the end of the statement, so the content is in
        // the file before the test reads it. Binary mode keeps the bytes as given.
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    std::filesystem::path dir;
};

TEST_F(JsonFileTest, TellsDecodedMissingAndBrokenApart) {
    Sample defaults;
    // A label that Sample does not have by itself shows that the caller's defaults come back, not
    // a newly made record.
    defaults.label = "defaults";
    auto missing = json::read_file<Sample>(dir / "none.json", defaults);
    EXPECT_EQ(missing.state, json::FileState::missing);
    EXPECT_EQ(missing.record.label, "defaults");

    put("bom.json", "\xEF\xBB\xBF{\"label\": \"b\"}");
    auto bom = json::read_file<Sample>(dir / "bom.json", defaults);
    EXPECT_EQ(bom.state, json::FileState::decoded);
    EXPECT_EQ(bom.record.label, "b");

    // With the byte order mark taken off nothing is left, and an existing file without a value
    // counts as broken, not as missing.
    put("only-bom.json", "\xEF\xBB\xBF");
    auto only_bom = json::read_file<Sample>(dir / "only-bom.json", defaults);
    EXPECT_EQ(only_bom.state, json::FileState::broken);
    EXPECT_EQ(only_bom.error->message, "EOF while parsing a value");

    put("broken.json", R"({"name": "a", "last": "z", "list": [{"id": 5}]})");
    auto broken = json::read_file<Outer>(dir / "broken.json");
    EXPECT_EQ(broken.state, json::FileState::broken);
    // The name had been read before the list failed, yet nothing of the half-read record comes
    // through.
    EXPECT_EQ(broken.record, Outer{});
    ASSERT_TRUE(broken.error.has_value());
    EXPECT_EQ(broken.error->record, "Inner");
    EXPECT_EQ(broken.error->path, "list[0].id");
    EXPECT_EQ(broken.error->message, "invalid type: integer `5`, expected a string");

    // There, but no file that can be read: not a missing one.
    auto directory = json::read_file<Sample>(dir, defaults);
    EXPECT_EQ(directory.state, json::FileState::unreadable);
    EXPECT_EQ(directory.record.label, "defaults");
    EXPECT_NE(directory.read_error.find("Is a directory"), std::string::npos) << directory.read_error;
}

TEST_F(JsonFileTest, ReplacesAFileThroughItsTemporaryName) {
    const auto path = dir / "settings.json";
    // The suffix is added to the full name and the file stays in the same folder, where a rename
    // can put it in place of the old one.
    EXPECT_EQ(json::temporary_path_for(path), dir / "settings.json.tmp");
    put("settings.json", "old");
    ASSERT_TRUE(json::write_file_replacing(path, "{}").ok());
    EXPECT_EQ(json::read_whole_file(path), "{}");
    // A finished write leaves no temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp"));

    // Missing folders are not created; the caller gets the system's message with its error number.
    auto failed = json::write_file_replacing(dir / "missing-folder" / "settings.json", "{}");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tumbleby
