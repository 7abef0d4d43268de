// The error kinds of Loamwick. Every failure is an exception derived from
// lw::Error whose message text is the text users see (and tests pin).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lw {

// Base of every exception the program raises on purpose.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    // Set when nothing more can be written after this failure (a full disk, a
    // transaction the database threw away, an output file or log that cannot
    // be written): the run stops at it instead of counting one bad row.
    bool StopsRun = false;
};

// The error with StopsRun set.
template <class E>
E Stopping(E error) {
    error.StopsRun = true;
    return error;
}

// True when the exception is an Error that stops the run.
inline bool StopsRun(const std::exception& e) {
    auto* error = dynamic_cast<const Error*>(&e);
    return error && error->StopsRun;
}

// Input that cannot be parsed; the message names the file and the line.
class ParseError : public Error {
public:
    ParseError(const std::string& message, std::string file = {}, int64_t line = 0, int64_t column = 0)
        : Error(message), File(std::move(file)), Line(line), Column(column) {}
    std::string File;
    int64_t Line = 0;
    int64_t Column = 0;
};

// A value that cannot be converted; the message names the value.
class ConversionError : public Error {
public:
    using Error::Error;
};

// A file-system failure (open, read, write, create folder).
class IoError : public Error {
public:
    using Error::Error;
};

// A failure reported by a database; the message is the database's own text.
class DatabaseError : public Error {
public:
    DatabaseError(const std::string& message, std::string sqlState = {}, int64_t nativeCode = 0)
        : Error(message), SqlState(std::move(sqlState)), NativeCode(nativeCode) {}
    // The same error (codes and StopsRun kept) with text put before its
    // message, such as the statement that failed.
    DatabaseError Prefixed(const std::string& text) const {
        DatabaseError out(text + what(), SqlState, NativeCode);
        out.StopsRun = StopsRun;
        return out;
    }
    std::string SqlState;
    int64_t NativeCode = 0;
};

// Raises the error again, of its own kind (with its file and line, or its
// database codes), as one that stops the run.
[[noreturn]] inline void ThrowStopping(const std::exception& e) {
    if (auto* db = dynamic_cast<const DatabaseError*>(&e)) throw Stopping(*db);
    if (auto* parse = dynamic_cast<const ParseError*>(&e)) throw Stopping(*parse);
    if (auto* io = dynamic_cast<const IoError*>(&e)) throw Stopping(*io);
    if (auto* conversion = dynamic_cast<const ConversionError*>(&e)) throw Stopping(*conversion);
    if (auto* error = dynamic_cast<const Error*>(&e)) throw Stopping(*error);
    throw Stopping(Error(e.what()));
}

}  // namespace lw
