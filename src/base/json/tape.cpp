/*
 * Lays JSON out as a flat tape of items, with the bytes of strings and keys in one shared arena,
 * and words the errors met while parsing or reading it. A text goes through nlohmann's SAX parser,
 * whose events TapeBuilder appends one by one; an already parsed value is walked by recursion.
 * Both ways clear the tape first and give a container its element count and the index just past
 * its end. Readers report trouble by throwing a Failure, which gathers path steps as it passes
 * outwards and finally becomes a DecodeError.
 */
#include "base/json/tape.h"

#include "base/json/number.h"
#include "base/json/string_escape.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace tumbleby::json::detail {
namespace {

TextPosition position_at(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    TextPosition position{1, 1};
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
    }
    return position;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// nlohmann's SAX events onto the tape. Every callback returns false to stop the parse.
class TapeBuilder {
public:
    TapeBuilder(std::string_view text, Tape& tape) : text(text), tape(tape), items(tape.items) {}

    // A null pointer from push() means that the tape is full and `error` is already set; the false
    // passed on here stops the parser.
    bool null() { return push(Kind::null) != nullptr; }
    bool boolean(bool value) {
        Item* item = push(Kind::boolean);
        if (item) item->boolean = value;
        return item != nullptr;
    }
    bool number_integer(std::int64_t value) {
        Item* item = push(Kind::integer);
        if (item) item->integer = value;
        return item != nullptr;
    }
    bool number_unsigned(std::uint64_t value) {
        Item* item = push(Kind::unsigned_integer);
        if (item) item->unsigned_integer = value;
        return item != nullptr;
    }
    bool number_float(double value, const std::string&) {
        Item* item = push(Kind::floating);
        if (item) item->floating = value;
        return item != nullptr;
    }
    // Copied, not moved: the lexer keeps its buffer's capacity for the next text.
    bool string(std::string& value) { return push_text(Kind::string, value); }
    bool key(std::string& value) { return push_text(Kind::key, value); }
    bool binary(Value::binary_t&) { return false; }  // JSON text never holds one
    bool start_object(std::size_t) { return open(Kind::begin_object); }
    bool end_object() { return close(Kind::end_object); }
    bool start_array(std::size_t) { return open(Kind::begin_array); }
    bool end_array() { return close(Kind::end_array); }

    // The parser calls this for errors it finds itself. When a callback returns false it just
    // stops, so an `error` set by open() or too_large() is not overwritten from here.
    bool parse_error(std::size_t offset, const std::string&, const nlohmann::detail::exception& ex) {
        DecodeError failure;
        failure.message = classify(ex);
        failure.position = position_at(text, offset);
        error = std::move(failure);
        return false;
    }

    std::optional<DecodeError> error;

private:
    // The returned pointer holds only until the next item is added, since the vector may then
    // move.
    Item* push(Kind kind) {
        if (items.size() >= std::numeric_limits<std::uint32_t>::max()) {
            too_large();
            return nullptr;
        }
        // With no container open, this item is the root value. Otherwise the innermost container
        // counts it, but not keys: {"a":1,"b":2} has a count of 2.
        if (open_items.empty()) {
            root_done = true;
        } else if (kind != Kind::key) {
            ++items[open_items.back()].count;
        }
        Item& item = items.emplace_back();
        item.kind = kind;
        return &item;
    }
    bool push_text(Kind kind, const std::string& value) {
        // Offsets and lengths are stored in 32 bits, so the arena must stay below that limit.
        if (tape.arena.size() + value.size() >= std::numeric_limits<std::uint32_t>::max()) return too_large();
        Item* item = push(kind);
        if (!item) return false;
        // The offset is the arena's size before the bytes are appended; the order of these lines
        // matters.
        item->text.offset = static_cast<std::uint32_t>(tape.arena.size());
        item->text.length = static_cast<std::uint32_t>(value.size());
        tape.arena += value;
        return true;
    }
    bool open(Kind kind) {
        if (open_items.size() >= kMaxDepth) {
            error = DecodeError{"recursion limit exceeded", {}, {}, std::nullopt};
            return false;
        }
        // An index is kept rather than the pointer because later items may move the vector.
        const std::size_t index = items.size();
        Item* item = push(kind);
        if (!item) return false;
        // push() has just marked a root container as finished, although it is only opened; close()
        // marks it again at its end.
        root_done = false;
        item->count = 0;
        open_items.push_back(index);
        return true;
    }
    bool close(Kind kind) {
        items.emplace_back().kind = kind;
        // The index just past the end item: [1,2] at index 0 takes items 0 to 3 and gets skip_to
        // 4.
        items[open_items.back()].skip_to = static_cast<std::uint32_t>(items.size());
        open_items.pop_back();
        if (open_items.empty()) root_done = true;
        return true;
    }
    bool too_large() {
        error = DecodeError{"document too large", {}, {}, std::nullopt};
        return false;
    }

    // The parser's own wording becomes the reader's messages.
    std::string classify(const nlohmann::detail::exception& ex) const {
        // The tests below search the parser's message for fragments, and their order matters where
        // one message contains several of them.
        const std::string_view what = ex.what();
        if (ex.id == 406) return "number out of range";
        // Decided by the builder's state, not by the wording: once the root is complete, whatever
        // else the parser objects to is trailing text.
        if (root_done && open_items.empty()) return "trailing characters";
        // A comma leaves no item on the tape, so the innermost open container is what tells "[1,]"
        // apart further down.
        const bool in_array = !open_items.empty() && items[open_items.back()].kind == Kind::begin_array;
        if (contains(what, "missing closing quote")) return "EOF while parsing a string";
        // Newer parsers (3.11.3, Debian 13) name a text with nothing in it on its own.
        if (contains(what, "attempting to parse an empty input")) return "EOF while parsing a value";
        if (contains(what, "unexpected end of input")) {
            if (contains(what, "while parsing value")) return "EOF while parsing a value";
            if (contains(what, "while parsing array")) return "EOF while parsing a list";
            return "EOF while parsing an object";
        }
        if (contains(what, "; last read:")) {  // the lexer refused a token
            if (contains(what, "control character")) return "control character (\\u0000-\\u001F) found while parsing a string";
            if (contains(what, "surrogate")) return "lone leading surrogate in hex escape";
            if (contains(what, "UTF-8")) return "invalid unicode code point";
            if (contains(what, "backslash") || contains(what, "\\u")) return "invalid escape";
            if (contains(what, "invalid number")) return "invalid number";
            return "expected value";
        }
        const bool after_number = !items.empty() && (items.back().kind == Kind::integer ||
                                                     items.back().kind == Kind::unsigned_integer ||
                                                     items.back().kind == Kind::floating);
        if (after_number && contains(what, "unexpected number literal")) return "invalid number";  // "01"
        if (contains(what, "while parsing object key")) {
            // An empty object never gets here, so a closing brace where a key is due must follow a
            // comma, as in {"a":1,}.
            return contains(what, "unexpected '}'") ? "trailing comma" : "key must be a string";
        }
        if (contains(what, "while parsing object separator")) return "expected `:`";
        // The key and separator messages also contain this fragment and have to be tested before
        // it.
        if (contains(what, "while parsing object")) return "expected `,` or `}`";
        if (contains(what, "while parsing array")) return "expected `,` or `]`";
        // After a comma the parser is looking for a value, so its message for "[1,]" does not say
        // "while parsing array".
        if (in_array && contains(what, "unexpected ']'")) return "trailing comma";
        return "expected value";
    }

    std::string_view text;
    Tape& tape;
    std::vector<Item>& items;
    // Indexes into `items` of the containers still open, outermost first; the size is the current
    // depth.
    std::vector<std::size_t> open_items;
    bool root_done = false;
};

void add_text(Tape& tape, Item& item, std::string_view text) {
    item.text.offset = static_cast<std::uint32_t>(tape.arena.size());
    item.text.length = static_cast<std::uint32_t>(text.size());
    tape.arena += text;
}

// Appends the value and all below it, parent first. False means containers nested too deeply, and
// the tape is then left incomplete.
bool lay_out(const Value& value, Tape& tape, std::size_t depth) {
    const std::size_t index = tape.items.size();
    tape.items.emplace_back();
    const auto item = [&]() -> Item& { return tape.items[index]; };  // the vector may move
    switch (value.type()) {
        case Value::value_t::boolean:
            item().kind = Kind::boolean;
            item().boolean = value.get<bool>();
            return true;
        case Value::value_t::number_integer: {
            // Only negative numbers keep the signed kind. The parser reports 5 in a text as
            // unsigned, so 5 gets the same kind from either source.
            const auto number = value.get<std::int64_t>();
            if (number < 0) {
                item().kind = Kind::integer;
                item().integer = number;
            } else {
                item().kind = Kind::unsigned_integer;
                item().unsigned_integer = static_cast<std::uint64_t>(number);
            }
            return true;
        }
        case Value::value_t::number_unsigned:
            item().kind = Kind::unsigned_integer;
            item().unsigned_integer = value.get<std::uint64_t>();
            return true;
        case Value::value_t::number_float:
            item().kind = Kind::floating;
            item().floating = value.get<double>();
            return true;
        case Value::value_t::string:
            item().kind = Kind::string;
            add_text(tape, item(), value.get_ref<const std::string&>());
            return true;
        case Value::value_t::object:
        case Value::value_t::array: {
            // The root has depth 0, which makes this the same limit as the one in
            // TapeBuilder::open().
            if (depth >= kMaxDepth) return false;
            const bool object = value.is_object();
            item().kind = object ? Kind::begin_object : Kind::begin_array;
            item().count = value.size();
            if (object) {
                for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
                    // This reference is used up before the recursion below, which may move the
                    // vector.
                    Item& key_item = tape.items.emplace_back();
                    key_item.kind = Kind::key;
                    add_text(tape, key_item, key);
                    if (!lay_out(member, tape, depth + 1)) return false;
                }
            } else {
                for (const auto& element : value.get_ref<const Value::array_t&>()) {
                    if (!lay_out(element, tape, depth + 1)) return false;
                }
            }
            tape.items.emplace_back().kind = object ? Kind::end_object : Kind::end_array;
            // Set last, when the end item is on the tape and the size is the index after it.
            item().skip_to = static_cast<std::uint32_t>(tape.items.size());
            return true;
        }
        default:  // null, and the binary and discarded kinds that JSON text never yields
            item().kind = Kind::null;
            return true;
    }
}

}  // namespace

// Nothing is returned on success. After an error the tape may hold the items read so far and is
// not to be decoded.
std::optional<DecodeError> parse_text(std::string_view text, Tape& tape) {
    tape.items.clear();
    tape.arena.clear();
    // nlohmann's lexer would skip a byte-order mark by itself; stripping one is the caller's
    // decision, so the reader refuses it as any other stray byte.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") return DecodeError{"expected value", {}, {}, TextPosition{1, 1}};
    // Room enough that neither grows for any ordinary text (the arena never outgrows the
    // text): untouched pages of a large reservation cost nothing, growing copies everything.
    tape.items.reserve(text.size() / 2 + 2);
    tape.arena.reserve(text.size());
    TapeBuilder builder(text, tape);
    // The strict flag makes the parser demand the end of the text after the root value.
    const bool ok = Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                     /*strict=*/true, /*ignore_comments=*/false);
    if (ok && !builder.error) return std::nullopt;
    if (builder.error) return std::move(builder.error);
    // Reached when the parse stopped without an `error`, as the binary callback would do.
    return DecodeError{"expected value", {}, {}, position_at(text, text.size())};
}

std::optional<DecodeError> lay_out_value(const Value& value, Tape& tape) {
    tape.items.clear();
    tape.arena.clear();
    // Depth is the one reason for lay_out() to fail, so the message can be fixed here.
    if (!lay_out(value, tape, 0)) return DecodeError{"recursion limit exceeded", {}, {}, std::nullopt};
    return std::nullopt;
}

std::string describe_found(const Tape& tape, const Item& item) {
    switch (item.kind) {
        case Kind::null: return "null";
        case Kind::boolean: return item.boolean ? "boolean `true`" : "boolean `false`";
        case Kind::integer: return fmt::format("integer `{}`", item.integer);
        case Kind::unsigned_integer: return fmt::format("integer `{}`", item.unsigned_integer);
        // format_double keeps ".0" on whole values, so a message shows `1.0` and not an integer.
        case Kind::floating: return fmt::format("floating point `{}`", format_double(item.floating));
        case Kind::string:
        case Kind::key: return "string " + quote_for_message(tape.text(item));
        case Kind::begin_object:
        case Kind::end_object: return "map";
        case Kind::begin_array:
        case Kind::end_array: return "sequence";
    }
    return "value";
}

// Steps are added from the innermost reader outwards, so they are read backwards: "month", index
// 2, "birthdays" gives "birthdays[2].month". The message is moved out, which leaves the Failure
// spent.
DecodeError Failure::to_error() && {
    DecodeError error;
    error.message = std::move(message);
    error.record = std::string(record);
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->is_index) {
            fmt::format_to(std::back_inserter(error.path), "[{}]", step->index);
        } else {
            if (!error.path.empty()) error.path += '.';
            error.path += step->key;
        }
    }
    return error;
}

// Record and steps start empty; the readers that catch the failure fill them in and throw it on.
void fail(std::string message) { throw Failure{std::move(message), {}, {}}; }

void fail_invalid_type(const Cursor& cursor, const Item& found, std::string_view expected) {
    fail(fmt::format("invalid type: {}, expected {}", cursor.describe(found), expected));
}

void fail_invalid_value(const Cursor& cursor, const Item& found, std::string_view expected) {
    fail(fmt::format("invalid value: {}, expected {}", cursor.describe(found), expected));
}

// For a record of four keys given five values: "invalid length 5, expected struct MyBirthday with
// 4 elements".
void fail_invalid_length(std::size_t length, std::string_view expected) {
    fail(fmt::format("invalid length {}, expected {}", length, expected));
}

std::string Cursor::describe(const Item& item) const { return describe_found(*tape, item); }

}  // namespace tumbleby::json::detail
