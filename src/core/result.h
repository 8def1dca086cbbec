#pragma once
// A value or a message: every operation that can fail returns one of these.
// Nothing is thrown across a subsystem boundary.
#include <string>
#include <utility>
#include <variant>

namespace qm {

struct Failure {
    std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

struct Unit {};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : data_(std::in_place_index<1>, std::move(failure.message)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The message; only valid when !ok().
    const std::string& error() const { return std::get<1>(data_); }

private:
    std::variant<T, std::string> data_;
};

// Success without a value, or a message.
using Status = Result<Unit>;
inline Status success() { return Unit{}; }

}  // namespace qm
