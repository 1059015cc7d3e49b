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

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : content(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : content(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return content.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(content); }
    const T& value() const& { assert(ok()); return std::get<0>(content); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(content)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { assert(!ok()); return std::get<1>(content).message; }
    Error take_error() && { assert(!ok()); return std::get<1>(std::move(content)); }

    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> content;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : failure(std::move(error)) {}

    bool ok() const { return !failure.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { assert(!ok()); return failure->message; }
    Error take_error() && { assert(!ok()); return std::move(*failure); }

private:
    std::optional<Error> failure;
};

using Status = Result<void>;

}  // namespace tumbleby
