#pragma once
// Errors are values: every fallible host operation answers a value or an
// error text that reaches the page unchanged.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kinetta {

struct Error {
    std::string message;
};

template <typename T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    // Lets `return nullptr;` or `return "text";` build the value in place.
    template <typename U>
        requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
                 !std::is_same_v<std::decay_t<U>, Error>)
    Result(U&& value) : state_(std::in_place_type<T>, std::forward<U>(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<T>(state_); }
    T& value() & { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const std::string& error() const { return std::get<Error>(state_).message; }

private:
    std::variant<T, Error> state_;
};

struct Unit {};

// A Result that carries no value on success.
using Status = Result<Unit>;

inline Status ok_status() { return Status(Unit{}); }
inline Error make_error(std::string message) { return Error{std::move(message)}; }

}  // namespace kinetta
