/*
 * Builds a generic `Value` from the tape by recursion, and words the error for a name that an
 * enumeration does not list. Each call of `read` consumes exactly one whole value, closing item
 * included, so the caller's cursor is left on whatever follows it.
 */
#include "base/json/codec.h"

namespace tumbleby::json {

// Generic values accept everything, so nothing here fails.
void Codec<Value>::read(detail::Cursor& cursor, Value& out) {
    const detail::Item& item = cursor.next();
    switch (item.kind) {
        case detail::Kind::null: out = nullptr; return;
        case detail::Kind::boolean: out = item.boolean; return;
        case detail::Kind::integer: out = item.integer; return;
        case detail::Kind::unsigned_integer: out = item.unsigned_integer; return;
        case detail::Kind::floating: out = item.floating; return;
        case detail::Kind::string: out = std::string(cursor.text(item)); return;
        case detail::Kind::begin_object: {
            out = Value::object();
            auto& members = out.get_ref<Value::object_t&>();
            while (cursor.peek().kind != detail::Kind::end_object) {
                const std::string_view key = cursor.text(cursor.next());
                // The files this program writes hold keys in ascending order: each one goes at
                // the end without a search. A repeated key is read again over its first value.
                const auto slot = members.empty() || members.rbegin()->first < key
                                      ? members.emplace_hint(members.end(), std::piecewise_construct,
                                                             std::forward_as_tuple(key), std::forward_as_tuple())
                                      : members.try_emplace(std::string(key)).first;
                // For a repeated key the slot still holds the first value. Each branch of `read`
                // assigns `out` afresh, so nothing is merged: `{"a":[1,2],"a":{}}` gives an empty
                // object under `a`.
                read(cursor, slot->second);
            }
            cursor.next();
            return;
        }
        case detail::Kind::begin_array: {
            out = Value::array();
            auto& elements = out.get_ref<Value::array_t&>();
            // The tape already knows the element count, so the array is allocated once and
            // finished elements are not moved as it grows.
            elements.reserve(item.count);
            while (cursor.peek().kind != detail::Kind::end_array) read(cursor, elements.emplace_back());
            cursor.next();
            return;
        }
        default: detail::fail_invalid_type(cursor, item, "any value");  // a well-formed tape never gets here
    }
}

namespace detail {

// With the names `a` and `b` the text ends "expected `a` or `b`"; with a third it ends "expected
// one of `a`, `b`, `c`", in the order of the table.
std::string unknown_variant_message(std::string_view found, const std::string_view* names, std::size_t count) {
    std::string message = fmt::format("unknown variant `{}`, expected ", found);
    if (count == 0) return message + "nothing";
    if (count == 1) return message + fmt::format("`{}`", names[0]);
    if (count == 2) return message + fmt::format("`{}` or `{}`", names[0], names[1]);
    message += "one of ";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) message += ", ";
        message += fmt::format("`{}`", names[i]);
    }
    return message;
}

}  // namespace detail
}  // namespace tumbleby::json
