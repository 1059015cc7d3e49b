// Records: each states its keys once, in table order, and gets its reader and writer from
// that one declaration.
//
//   template <>
//   inline constexpr auto json::record_of<MyBirthday> = json::record("MyBirthday",
//       json::key("month", &MyBirthday::month),
//       json::key("day", &MyBirthday::day),
//       json::key("year", &MyBirthday::year),
//       json::key("name", &MyBirthday::name));
//
// A key's type is its member's type (codec.h). A missing key keeps the member's value in a
// default-constructed record, so the defaults are the record's member initialisers;
// `json::required` makes a missing key fail with "missing field `…`" (the first one missing
// in table order); `json::key(…, json::array_required)` lets an object leave the key out but
// not the array form; `json::key(…, json::omit_empty)` leaves an absent optional or empty
// container out of the written object. Reading a record:
// - an object: keys matched exactly, unknown keys skipped with their value, a known key given
//   twice fails with "duplicate field `…`" (only a text can repeat a key: an already parsed
//   value has kept the last one);
// - or an array of the values in table order, which may stop early where the keys left off
//   have defaults;
// - anything else fails with "invalid type: …, expected struct Name".
// Writing: every key in table order, nested records in place.
#pragma once

#include "base/json/codec.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

namespace tumbleby::json {

template <typename R, typename M>
struct Key {
    std::string_view name;
    M R::*member;
    bool required = false;        // missing fails, in an object and in the array form
    bool array_required = false;  // an object may leave it out; the array form must reach it
    bool omit_empty = false;      // an absent optional or empty container is not written
};

struct OmitEmpty {};
inline constexpr OmitEmpty omit_empty{};
struct ArrayRequired {};
inline constexpr ArrayRequired array_required{};

template <typename R, typename M, typename... Options>
constexpr Key<R, M> key(std::string_view name, M R::*member, Options...) {
    return {name, member, false, (std::is_same_v<Options, ArrayRequired> || ...),
            (std::is_same_v<Options, OmitEmpty> || ...)};
}
template <typename R, typename M>
constexpr Key<R, M> required(std::string_view name, M R::*member) {
    return {name, member, true, true, false};
}

template <typename R, typename... Keys>
struct RecordSpec {
    std::string_view name;  // "AppSettings": reader errors expect "struct AppSettings"
    std::tuple<Keys...> keys;
};

template <typename R, typename... M>
constexpr RecordSpec<R, Key<R, M>...> record(std::string_view name, Key<R, M>... keys) {
    return {name, {keys...}};
}

namespace detail {

// Bit i set when `pick` holds for key i.
template <typename Keys, typename Pick>
constexpr std::uint64_t key_mask(const Keys& keys, Pick pick) {
    return std::apply(
        [&](const auto&... each) {
            std::uint64_t mask = 0, bit = 1;
            ((mask |= pick(each) ? bit : 0, bit <<= 1), ...);
            return mask;
        },
        keys);
}

}  // namespace detail

struct NotARecord {};
template <typename T>
inline constexpr NotARecord record_of{};

template <typename T>
concept Record = !std::same_as<std::remove_cvref_t<decltype(record_of<T>)>, NotARecord>;

template <Record R>
struct Codec<R> {
    static constexpr const auto& kSpec = record_of<R>;
    static constexpr std::size_t kSize = std::tuple_size_v<decltype(kSpec.keys)>;
    static_assert(kSize <= 64, "a record has at most 64 keys");

    static std::string expected() { return fmt::format("struct {}", kSpec.name); }

    static void read(detail::Cursor& cursor, R& out) {
        try {
            const detail::Item& head = cursor.next();
            if (head.kind == detail::Kind::begin_object) {
                read_object(cursor, out);
            } else if (head.kind == detail::Kind::begin_array) {
                read_array(cursor, out, head.count);
            } else {
                detail::fail_invalid_type(cursor, head, expected());
            }
        } catch (detail::Failure& failure) {
            if (failure.record.empty()) failure.record = kSpec.name;
            throw;
        }
    }

    template <typename W>
    static void write(W& writer, const R& value) {
        writer.begin_object();
        std::apply([&](const auto&... keys) { (write_key(writer, value, keys), ...); }, kSpec.keys);
        writer.end_object();
    }

private:
    using Reader = void (*)(detail::Cursor&, R&);

    template <std::size_t I>
    static void read_key(detail::Cursor& cursor, R& out) {
        constexpr auto member = std::get<I>(kSpec.keys).member;
        using Member = std::remove_cvref_t<decltype(out.*member)>;
        Codec<Member>::read(cursor, out.*member);
    }

    static constexpr std::array<Reader, kSize> kReaders = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Reader, kSize>{&read_key<I>...};
    }(std::make_index_sequence<kSize>{});

    static constexpr std::array<std::string_view, kSize> kNames =
        std::apply([](const auto&... keys) { return std::array<std::string_view, kSize>{keys.name...}; }, kSpec.keys);

    static constexpr std::uint64_t kRequiredMask = detail::key_mask(kSpec.keys, [](const auto& k) { return k.required; });
    static constexpr std::uint64_t kArrayRequiredMask =
        detail::key_mask(kSpec.keys, [](const auto& k) { return k.array_required; });

    // Files this program wrote list the keys in table order, so the key after the last one
    // found is tried first.
    static std::size_t find(std::string_view name, std::size_t hint) {
        if (hint < kSize && kNames[hint] == name) return hint;
        for (std::size_t i = 0; i < kSize; ++i) {
            if (kNames[i] == name) return i;
        }
        return kSize;
    }

    static void read_one(detail::Cursor& cursor, R& out, std::size_t index) {
        try {
            kReaders[index](cursor, out);
        } catch (detail::Failure& failure) {
            failure.steps.push_back({kNames[index]});
            throw;
        }
    }

    static void read_object(detail::Cursor& cursor, R& out) {
        std::uint64_t seen = 0;
        std::size_t hint = 0;
        while (cursor.peek().kind != detail::Kind::end_object) {
            const std::size_t index = find(cursor.text(cursor.next()), hint);
            if (index == kSize) {
                cursor.skip_value();
                continue;
            }
            const std::uint64_t bit = std::uint64_t{1} << index;
            if (seen & bit) detail::fail(fmt::format("duplicate field `{}`", kNames[index]));
            seen |= bit;
            hint = index + 1;
            read_one(cursor, out, index);
        }
        cursor.next();
        if (const std::uint64_t missing = kRequiredMask & ~seen) {
            for (std::size_t i = 0; i < kSize; ++i) {
                if (missing & (std::uint64_t{1} << i)) detail::fail(fmt::format("missing field `{}`", kNames[i]));
            }
        }
    }

    static void read_array(detail::Cursor& cursor, R& out, std::size_t count) {
        if (count > kSize) detail::fail_invalid_length(count, length_expected());
        std::size_t index = 0;
        for (; cursor.peek().kind != detail::Kind::end_array; ++index) read_one(cursor, out, index);
        cursor.next();
        if (index < kSize && (kArrayRequiredMask >> index) != 0) detail::fail_invalid_length(index, length_expected());
    }

    static std::string length_expected() { return fmt::format("struct {} with {} elements", kSpec.name, kSize); }

    template <typename W, typename K>
    static void write_key(W& writer, const R& value, const K& key) {
        const auto& member = value.*(key.member);
        if (key.omit_empty && is_empty_value(member)) return;
        writer.key(key.name);
        Codec<std::remove_cvref_t<decltype(member)>>::write(writer, member);
    }
};

}  // namespace tumbleby::json
