#include "base/json/codec.h"

namespace tumbleby::json {

// Generic values accept everything, so nothing here fails; keys may be moved off the tape.
void Codec<Value>::read(detail::Cursor& cursor, Value& out) {
    detail::Item& item = cursor.next();
    switch (item.kind) {
        case detail::Kind::null: out = nullptr; return;
        case detail::Kind::boolean: out = item.boolean; return;
        case detail::Kind::integer: out = item.integer; return;
        case detail::Kind::unsigned_integer: out = item.unsigned_integer; return;
        case detail::Kind::floating: out = item.floating; return;
        case detail::Kind::string: out = std::move(item.text); return;
        case detail::Kind::begin_object: {
            out = Value::object();
            auto& members = out.get_ref<Value::object_t&>();
            while (cursor.peek().kind != detail::Kind::end_object) {
                detail::Item& key = cursor.next();
                read(cursor, members[std::move(key.text)]);  // a repeated key keeps its last value
            }
            cursor.next();
            return;
        }
        case detail::Kind::begin_array: {
            out = Value::array();
            auto& elements = out.get_ref<Value::array_t&>();
            while (cursor.peek().kind != detail::Kind::end_array) read(cursor, elements.emplace_back());
            cursor.next();
            return;
        }
        default: detail::fail_invalid_type(item, "any value");  // a well-formed tape never gets here
    }
}

namespace detail {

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
