// The reader's inside: a JSON text (or an already parsed value) laid out as a flat list of
// tokens, and a cursor that the typed readers walk. nlohmann's SAX parser does the lexing; the
// records then read the tape by recursive descent, so each record states its keys once and
// the same code serves store files and command arguments.
#pragma once

#include "base/json/error.h"
#include "base/json/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby::json::detail {

enum class Kind : std::uint8_t {
    null,
    boolean,
    integer,           // a negative integer, or "-0" (int64)
    unsigned_integer,  // a non-negative integer (uint64)
    floating,          // a number written with a fraction or exponent, or beyond 64 bits
    string,
    key,
    begin_object,
    end_object,
    begin_array,
    end_array,
};

// Sixteen bytes a token; texts live in the tape's arena.
struct Item {
    Kind kind = Kind::null;
    bool boolean = false;
    std::uint32_t skip_to = 0;  // begin_*: index just past the matching end_*
    union {
        std::int64_t integer = 0;
        std::uint64_t unsigned_integer;
        double floating;
        struct {
            std::uint32_t offset;
            std::uint32_t length;
        } text;               // string, key
        std::uint64_t count;  // begin_*: number of members or elements
    };
};

static_assert(sizeof(Item) == 16);

struct Tape {
    std::vector<Item> items;
    std::string arena;

    std::string_view text(const Item& item) const { return {arena.data() + item.text.offset, item.text.length}; }
};

// Nesting deeper than this is refused ("recursion limit exceeded"): the readers recurse.
inline constexpr std::size_t kMaxDepth = 128;

// Lays `text` out on `tape`; the text must hold one JSON value and nothing but white space
// after it. Returns the reader's error for malformed text.
std::optional<DecodeError> parse_text(std::string_view text, Tape& tape);

// Lays an already parsed value out on `tape`.
std::optional<DecodeError> lay_out_value(const Value& value, Tape& tape);

// "string \"abc\"", "integer `5`", "floating point `1.5`", "boolean `true`", "null",
// "sequence", "map": what was found, as the invalid-type message names it.
std::string describe_found(const Tape& tape, const Item& item);

// Thrown inside a read and turned into a DecodeError at its boundary; the path is gathered
// while the throw unwinds through the containers.
struct Failure {
    std::string message;
    struct Step {
        std::string_view key;
        std::size_t index = 0;
        bool is_index = false;
    };
    std::vector<Step> steps;  // innermost first
    std::string_view record;

    DecodeError to_error() &&;
};

class Cursor {
public:
    explicit Cursor(const Tape& tape) : tape(&tape), begin(tape.items.data()), at(tape.items.data()) {}
    // At the value that starts at item `index` (a member of an object read elsewhere).
    Cursor(const Tape& tape, std::size_t index) : tape(&tape), begin(tape.items.data()), at(begin + index) {}

    const Item& peek() const { return *at; }
    const Item& next() { return *at++; }
    std::string_view text(const Item& item) const { return tape->text(item); }
    // Steps over the value that starts here, whatever it holds.
    void skip_value() {
        const Item& item = *at;
        at = (item.kind == Kind::begin_object || item.kind == Kind::begin_array) ? begin + item.skip_to : at + 1;
    }
    // "string \"abc\"", "integer `5`", …: what the invalid-type message says was found.
    std::string describe(const Item& item) const;

private:
    const Tape* tape;
    const Item* begin;
    const Item* at;
};

[[noreturn]] void fail(std::string message);
[[noreturn]] void fail_invalid_type(const Cursor& cursor, const Item& found, std::string_view expected);
[[noreturn]] void fail_invalid_value(const Cursor& cursor, const Item& found, std::string_view expected);
[[noreturn]] void fail_invalid_length(std::size_t length, std::string_view expected);


}  // namespace tumbleby::json::detail
