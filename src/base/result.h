// Result<T>: a value or an error text, returned at module boundaries instead of throwing.
// The text is what the user or the log will see, so it is the program's documented message
// wherever one is given.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tumbleby {

struct Error {
    std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

// E carries at least the `message` text; a richer failure (a reader's position, say) keeps its
// details for the callers that want them, and `into_result` drops them for those that only
// pass the text on.
template <typename T, typename E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : content(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : content(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return content.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(content); }
    const T& value() const& { assert(ok()); return std::get<0>(content); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(content)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return failure().message; }
    const E& failure() const { assert(!ok()); return std::get<1>(content); }
    E take_error() && { assert(!ok()); return std::get<1>(std::move(content)); }

    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

    Result<T> into_result() &&
        requires(!std::is_same_v<E, Error>)
    {
        if (ok()) return std::get<0>(std::move(content));
        return make_error(std::get<1>(std::move(content)).message);
    }

private:
    std::variant<T, E> content;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : held(std::move(error)) {}

    bool ok() const { return !held.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return failure().message; }
    const E& failure() const { assert(!ok()); return *held; }
    E take_error() && { assert(!ok()); return std::move(*held); }

private:
    std::optional<E> held;
};

using Status = Result<void>;

}  // namespace tumbleby
