#pragma once
// A value or a message: every operation that can fail returns one of these.
// Nothing is thrown across a subsystem boundary.
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace qm {

struct Failure {
    std::string message;
};

inline Failure fail(std::string message) {
    return Failure{std::move(message)};
}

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
inline Status success() {
    return Unit{};
}

// The message of an operation that ran out of memory.
inline constexpr const char* out_of_memory = "Out of memory";

// Runs one operation so that running out of memory ends it with out_of_memory instead of an
// exception that would leave the action, and the program, behind.
template <class Operation>
auto memory_guarded(Operation&& operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return fail(out_of_memory);
    } catch (const std::length_error&) {  // a string or vector asked to outgrow its limit
        return fail(out_of_memory);
    }
}

}  // namespace qm
