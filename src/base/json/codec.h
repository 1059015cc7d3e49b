// How each C++ type reads from and writes to JSON. A record's keys name their member types;
// the reader and writer of each member come from here:
//
//   bool                  true or false                      "a boolean"
//   integers              integers in the type's range,      "u32", "i32", "u8", …
//                         no fraction, no exponent
//   double                any number                         "f64"
//   std::string           a string                           "a string"
//   std::optional<T>      null (none) or T; written as null, or left out with `omit_empty`;
//                         std::optional<std::optional<T>> tells a missing key from null
//   std::vector<T>        an array                           "a sequence"
//   std::array<T, N>      an array of exactly N              "an array of length N"
//   std::pair<A, B>       an array of exactly 2              "a tuple of size 2"
//   std::map<string, T>   an object; a repeated key keeps    "a map"
//                         its last value; written in key order
//   Value                 anything; objects written with keys in ascending byte order
//   enums                 one of the names of `enum_names<E>`
//   records               see record.h                       "struct Name"
#pragma once

#include "base/json/tape.h"
#include "base/json/value.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tumbleby::json {

// Declared but not defined, so using a type that has no codec fails to compile. Each
// specialisation gives `expected()`, the wording for error messages, `read`, which consumes one
// whole value from the cursor, and `write`, which works with any writer offering the calls it
// makes.
template <typename T>
struct Codec;

template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;

// Whether a key marked `omit_empty` is left out: an absent optional, an empty container.
template <typename T>
bool is_empty_value(const T& value) {
    // Only the outer optional counts. A `std::optional<std::optional<T>>` holding an inner none
    // has a value, so it is written as null and not left out, which keeps null and a missing key
    // apart on the way back. An optional holding an empty string is kept too.
    if constexpr (is_optional<T>) {
        return !value.has_value();
    } else if constexpr (requires { value.empty(); }) {
        return value.empty();
    } else {
        // Numbers and booleans have no empty state, so 0 and false are still written.
        return false;
    }
}

namespace detail {

// Reads one element of a container, naming its place when it fails.
template <typename T>
void read_at(Cursor& cursor, T& out, std::size_t index) {
    // Steps are added while the exception unwinds, so the innermost place comes first. If the
    // second element of the first inner array fails in `[[1,"x"]]`, index 1 is pushed and then
    // index 0; whoever builds the path has to walk the steps backwards. Catching by reference and
    // rethrowing with a bare `throw` keeps the added step.
    try {
        Codec<T>::read(cursor, out);
    } catch (Failure& failure) {
        failure.steps.push_back({{}, index, true});
        throw;
    }
}

// Consumes the item even when it does not match. For a container this leaves the cursor just
// behind the opening item, on the first element or key or on the closing item.
inline const Item& expect(Cursor& cursor, Kind kind, std::string_view expected) {
    const Item& item = cursor.next();
    if (item.kind != kind) fail_invalid_type(cursor, item, expected);
    return item;
}

}  // namespace detail

template <>
struct Codec<bool> {
    static std::string expected() { return "a boolean"; }
    static void read(detail::Cursor& cursor, bool& out) {
        out = detail::expect(cursor, detail::Kind::boolean, "a boolean").boolean;
    }
    template <typename W>
    static void write(W& writer, bool value) {
        writer.boolean(value);
    }
};

// `bool` has its own codec. Plain `char` is shut out, so a `char` member does not compile, while
// `signed char` and `unsigned char` count as one-byte integers.
template <typename T>
concept JsonInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

template <JsonInteger T>
struct Codec<T> {
    // The name follows from size and sign, not from the C++ type, so `long long` and any other
    // signed eight-byte type are both reported as "i64".
    static constexpr std::string_view kName = [] {
        constexpr bool s = std::is_signed_v<T>;
        switch (sizeof(T)) {
            case 1: return s ? "i8" : "u8";
            case 2: return s ? "i16" : "u16";
            case 4: return s ? "i32" : "u32";
            default: return s ? "i64" : "u64";
        }
    }();
    static std::string expected() { return std::string(kName); }
    static void read(detail::Cursor& cursor, T& out) {
        const detail::Item& item = cursor.next();
        if (item.kind == detail::Kind::unsigned_integer) {
            // Compared as 64-bit unsigned values, before the narrowing cast. For an `i8` the limit
            // is 127, so 127 is stored and 200 is refused instead of wrapping to a negative
            // number.
            if (item.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                detail::fail_invalid_value(cursor, item, kName);
            }
            out = static_cast<T>(item.unsigned_integer);
        } else if (item.kind == detail::Kind::integer) {  // negative, or "-0"
            if constexpr (std::is_unsigned_v<T>) {
                // An unsigned target takes "-0" as 0 and refuses -1 as an invalid value, not as an
                // invalid type.
                if (item.integer != 0) detail::fail_invalid_value(cursor, item, kName);
                out = 0;
            } else {
                // Items of this kind are not above zero, so the lower bound is enough: an `i8`
                // takes -128 and refuses -129.
                if (item.integer < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
                    detail::fail_invalid_value(cursor, item, kName);
                }
                out = static_cast<T>(item.integer);
            }
        } else {
            detail::fail_invalid_type(cursor, item, kName);
        }
    }
    template <typename W>
    static void write(W& writer, T value) {
        if constexpr (std::is_signed_v<T>) {
            writer.integer(value);
        } else {
            writer.unsigned_integer(value);
        }
    }
};

template <>
struct Codec<double> {
    static std::string expected() { return "f64"; }
    static void read(detail::Cursor& cursor, double& out) {
        const detail::Item& item = cursor.next();
        switch (item.kind) {
            case detail::Kind::floating: out = item.floating; return;
            // A whole number is accepted where a double is wanted, but beyond 2^53 it may be
            // rounded: 9007199254740993 becomes 9007199254740992.
            case detail::Kind::unsigned_integer: out = static_cast<double>(item.unsigned_integer); return;
            case detail::Kind::integer: out = static_cast<double>(item.integer); return;
            default: detail::fail_invalid_type(cursor, item, "f64");
        }
    }
    template <typename W>
    static void write(W& writer, double value) {
        writer.floating(value);
    }
};

template <>
struct Codec<std::string> {
    static std::string expected() { return "a string"; }
    static void read(detail::Cursor& cursor, std::string& out) {
        // `cursor.text` gives only a view; assigning copies the characters, so the string does not
        // depend on the tape afterwards.
        out.assign(cursor.text(detail::expect(cursor, detail::Kind::string, "a string")));
    }
    template <typename W>
    static void write(W& writer, const std::string& value) {
        writer.string(value);
    }
};

template <typename T>
struct Codec<std::optional<T>> {
    static std::string expected() { return Codec<T>::expected(); }
    // null belongs to the innermost optional: for std::optional<std::optional<T>> a null
    // gives an outer value holding none, a missing key leaves the outer one empty.
    static void read(detail::Cursor& cursor, std::optional<T>& out) {
        if constexpr (!is_optional<T>) {
            if (cursor.peek().kind == detail::Kind::null) {
                cursor.next();
                out.reset();
                return;
            }
        }
        // `emplace` first makes a default `T` for the read to fill. For a null read into
        // `std::optional<std::optional<int>>`, the outer optional is engaged here and the inner
        // read then resets only its own. If the read throws, `out` is left engaged.
        Codec<T>::read(cursor, out.emplace());
    }
    template <typename W>
    static void write(W& writer, const std::optional<T>& value) {
        if (value) {
            Codec<T>::write(writer, *value);
        } else {
            writer.null();
        }
    }
};

template <typename T>
struct Codec<std::vector<T>> {
    static std::string expected() { return "a sequence"; }
    static void read(detail::Cursor& cursor, std::vector<T>& out) {
        const detail::Item& head = detail::expect(cursor, detail::Kind::begin_array, "a sequence");
        // Earlier contents are dropped, so reading into a used vector replaces its elements and
        // does not append to them.
        out.clear();
        out.reserve(head.count);
        for (std::size_t index = 0; cursor.peek().kind != detail::Kind::end_array; ++index) {
            // `std::vector<bool>` packs its elements and hands out proxies, not `bool&`, so the
            // element is read into a local and then pushed.
            if constexpr (std::is_same_v<T, bool>) {
                bool element = false;
                detail::read_at(cursor, element, index);
                out.push_back(element);
            } else {
                detail::read_at(cursor, out.emplace_back(), index);
            }
        }
        cursor.next();
    }
    template <typename W>
    static void write(W& writer, const std::vector<T>& value) {
        writer.begin_array();
        for (const auto& element : value) Codec<T>::write(writer, element);
        writer.end_array();
    }
};

template <typename T, std::size_t N>
struct Codec<std::array<T, N>> {
    static std::string expected() { return fmt::format("an array of length {}", N); }
    static void read(detail::Cursor& cursor, std::array<T, N>& out) {
        const detail::Item& head = detail::expect(cursor, detail::Kind::begin_array, expected());
        // The length is checked before any element is read, so three elements for an array of two
        // fail on the length even if the first one also has the wrong type. The loop below relies
        // on this: it counts to `N` without looking for the closing item.
        if (head.count != N) detail::fail_invalid_length(head.count, expected());
        for (std::size_t index = 0; index < N; ++index) detail::read_at(cursor, out[index], index);
        // Exactly `N` values have been consumed by now, so this takes the closing item.
        cursor.next();
    }
    template <typename W>
    static void write(W& writer, const std::array<T, N>& value) {
        writer.begin_array();
        for (const auto& element : value) Codec<T>::write(writer, element);
        writer.end_array();
    }
};

template <typename A, typename B>
struct Codec<std::pair<A, B>> {
    static std::string expected() { return "a tuple of size 2"; }
    static void read(detail::Cursor& cursor, std::pair<A, B>& out) {
        const detail::Item& head = detail::expect(cursor, detail::Kind::begin_array, "a tuple of size 2");
        if (head.count != 2) detail::fail_invalid_length(head.count, "a tuple of size 2");
        // Both halves are read with their index, so a failure in the second one is placed at 1, as
        // in an array.
        detail::read_at(cursor, out.first, 0);
        detail::read_at(cursor, out.second, 1);
        cursor.next();
    }
    template <typename W>
    static void write(W& writer, const std::pair<A, B>& value) {
        writer.begin_array();
        Codec<A>::write(writer, value.first);
        Codec<B>::write(writer, value.second);
        writer.end_array();
    }
};

template <typename T, typename Compare>
struct Codec<std::map<std::string, T, Compare>> {
    using Map = std::map<std::string, T, Compare>;
    static std::string expected() { return "a map"; }
    static void read(detail::Cursor& cursor, Map& out) {
        detail::expect(cursor, detail::Kind::begin_object, "a map");
        out.clear();
        while (cursor.peek().kind != detail::Kind::end_object) {
            const std::string_view key = cursor.text(cursor.next());
            // A fresh element for each key keeps a repeated key from reading over its first value.
            // `{"a":1,"a":2}` leaves 2 under `a`, and for records no member of the first value
            // survives.
            T element{};
            try {
                Codec<T>::read(cursor, element);
            } catch (detail::Failure& failure) {
                // A step made from a key alone; `read_at` sets the index and its flag instead.
                failure.steps.push_back({key});
                throw;
            }
            out.insert_or_assign(std::string(key), std::move(element));
        }
        cursor.next();
    }
    template <typename W>
    static void write(W& writer, const Map& value) {
        writer.begin_object();
        for (const auto& [key, element] : value) {
            writer.key(key);
            Codec<T>::write(writer, element);
        }
        writer.end_object();
    }
};

template <>
struct Codec<Value> {
    static std::string expected() { return "any value"; }
    static void read(detail::Cursor& cursor, Value& out);
    template <typename W>
    static void write(W& writer, const Value& value) {
        switch (value.type()) {
            case Value::value_t::boolean: writer.boolean(value.get<bool>()); return;
            // Signed and unsigned numbers go out through separate calls, so 18446744073709551615,
            // too big for `std::int64_t`, is written unchanged.
            case Value::value_t::number_integer: writer.integer(value.get<std::int64_t>()); return;
            case Value::value_t::number_unsigned: writer.unsigned_integer(value.get<std::uint64_t>()); return;
            case Value::value_t::number_float: writer.floating(value.get<double>()); return;
            case Value::value_t::string: writer.string(value.get_ref<const std::string&>()); return;
            case Value::value_t::array:
                writer.begin_array();
                for (const auto& element : value.get_ref<const Value::array_t&>()) write(writer, element);
                writer.end_array();
                return;
            case Value::value_t::object:
                writer.begin_object();
                for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
                    writer.key(key);
                    write(writer, member);
                }
                writer.end_object();
                return;
            // Null itself comes here, and so does any kind of value that JSON text cannot express.
            default: writer.null(); return;
        }
    }
};

// Enumerations travel as texts: specialise `enum_names` with the (value, name) pairs.
//   template <> inline constexpr auto json::enum_names<Mode> =
//       json::names<Mode>({{Mode::edit, "edit"}, {Mode::play, "play"}});
struct NotAnEnum {};
// The fallback for types without a table. `NamedEnum` looks for its type, so an enumeration
// without names gets no codec and is refused at compile time.
template <typename E>
inline constexpr NotAnEnum enum_names{};

// Taking the list as an array reference lets `N` be deduced from the braces. The copy is needed
// because a built-in array cannot be returned.
template <typename E, std::size_t N>
constexpr std::array<std::pair<E, std::string_view>, N> names(const std::pair<E, std::string_view> (&list)[N]) {
    std::array<std::pair<E, std::string_view>, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = list[i];
    return out;
}

template <typename E>
concept NamedEnum = std::is_enum_v<E> && !std::same_as<std::remove_cvref_t<decltype(enum_names<E>)>, NotAnEnum>;

namespace detail {
// Takes a pointer and a count, so one ordinary function serves tables of every size.
std::string unknown_variant_message(std::string_view found, const std::string_view* names, std::size_t count);
}

template <NamedEnum E>
struct Codec<E> {
    static std::string expected() { return "a string"; }
    static void read(detail::Cursor& cursor, E& out) {
        const std::string_view text = cursor.text(detail::expect(cursor, detail::Kind::string, "a string"));
        // The comparison is exact, case included. Two names may share a value: with "edit" and
        // then "modify" both listed for `Mode::edit`, either one reads, and `write` gives "edit",
        // the first match.
        for (const auto& [value, name] : enum_names<E>) {
            if (name == text) {
                out = value;
                return;
            }
        }
        // The names are gathered only after the search has failed, so a successful read does not
        // pay for the message.
        std::array<std::string_view, enum_names<E>.size()> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = enum_names<E>[i].second;
        detail::fail(detail::unknown_variant_message(text, all.data(), all.size()));
    }
    template <typename W>
    static void write(W& writer, E value) {
        for (const auto& [candidate, name] : enum_names<E>) {
            if (candidate == value) {
                writer.string(name);
                return;
            }
        }
        writer.null();  // a value outside the table; the reader will refuse it
    }
};

}  // namespace tumbleby::json
