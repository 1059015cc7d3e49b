// Strict JSON records: the table of contents of the layer.
//
// - value.h   `Value`, the generic JSON value (keys in ascending byte order)
// - codec.h   how each C++ type reads and writes; enums as texts (`enum_names`)
// - record.h  declaring a record: `record_of<R> = record("Name", key(...), required(...), ...)`
// - writer.h  the pretty and compact forms
// - number.h  the shortest round-trip form of doubles
// - error.h   `DecodeError` and `Decoded<T>`
// - file.h    reading a whole store file, writing one by temporary file and rename
// - arguments.h  one command argument by its key, with the dispatcher's messages
#pragma once

#include "base/json/codec.h"
#include "base/json/error.h"
#include "base/json/record.h"
#include "base/json/tape.h"
#include "base/json/value.h"
#include "base/json/writer.h"

#include <string>
#include <string_view>

namespace tumbleby::json {

namespace detail {

template <typename T>
Decoded<T> decode(Cursor cursor) {
    T out{};
    try {
        Codec<T>::read(cursor, out);
    } catch (Failure& failure) {
        return std::move(failure).to_error();
    }
    return Decoded<T>(std::move(out));
}

template <typename T>
Decoded<T> decode(const Tape& tape) {
    return decode<T>(Cursor(tape));
}

}  // namespace detail

// From the text of a store file (a byte-order mark is the caller's to strip): one JSON value,
// nothing after it but white space; a key repeated in one object of a record fails.
template <typename T>
Decoded<T> read_text(std::string_view text) {
    detail::Tape tape;
    if (auto error = detail::parse_text(text, tape)) return std::move(*error);
    return detail::decode<T>(tape);
}

// From an already parsed value (command arguments, where a repeated key has kept its last
// value).
template <typename T>
Decoded<T> read_value(const Value& value) {
    detail::Tape tape;
    if (auto error = detail::lay_out_value(value, tape)) return std::move(*error);
    return detail::decode<T>(tape);
}

// Parses a text into a generic value by the same strict rules (numbers beyond a double are
// refused, nothing may follow the value); a repeated key keeps its last value.
inline Decoded<Value> parse_value(std::string_view text) { return read_text<Value>(text); }

template <typename T>
void append_pretty(std::string& out, const T& value) {
    PrettyWriter writer(out);
    Codec<T>::write(writer, value);
}

template <typename T>
void append_compact(std::string& out, const T& value) {
    CompactWriter writer(out);
    Codec<T>::write(writer, value);
}

// The store-file form: two spaces per level, no final line end.
template <typename T>
std::string write_pretty(const T& value) {
    std::string out;
    append_pretty(out, value);
    return out;
}

// The form of payloads, replies and the state snapshot: no white space.
template <typename T>
std::string write_compact(const T& value) {
    std::string out;
    append_compact(out, value);
    return out;
}

}  // namespace tumbleby::json
