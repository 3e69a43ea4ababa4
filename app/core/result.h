#pragma once

#include <QString>
#include <optional>
#include <utility>

// A value or the reason there is none. Functions that can fail for outside
// reasons (files, decoding, encoding) return one instead of a sentinel.
template <typename T> class Result {
public:
    // A failure without a reason (for containers that need a default).
    Result() = default;

    static Result success(T value)
    {
        Result result;
        result.m_value = std::move(value);
        return result;
    }
    static Result failure(QString error)
    {
        Result result;
        result.m_error = std::move(error);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only valid when ok().
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T* operator->() const { return &*m_value; }
    const T& operator*() const& { return *m_value; }

    // Why there is no value; empty when ok().
    const QString& error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

// The outcome of an operation that gives no value: done, or why not.
template <> class Result<void> {
public:
    // A failure without a reason (for containers that need a default).
    Result() = default;

    static Result success()
    {
        Result result;
        result.m_ok = true;
        return result;
    }
    static Result failure(QString error)
    {
        Result result;
        result.m_error = std::move(error);
        return result;
    }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }

    // Why it failed; empty when ok().
    const QString& error() const { return m_error; }

private:
    bool m_ok = false;
    QString m_error;
};

using Status = Result<void>;
