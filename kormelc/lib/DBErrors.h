#pragma once
// Exception classes the alert log knows how to take apart: the database engine error with its
// list of sub-errors, and the operating-system and input/output errors with their error codes.

#include <utility>
#include <vector>

#include "rt/Exceptions.h"

namespace kc {

using rt::AnsiString;
using rt::Integer;

// One entry of a database engine error: the engine's code and message.
struct TDBError {
    Integer ErrorCode = 0;
    AnsiString Message;
};

// A failure of the database engine carrying every sub-error it reported; the message is the
// first sub-error's unless one is given.
class EDBEngineError : public rt::Exception {
public:
    explicit EDBEngineError(std::vector<TDBError> errors, AnsiString message = {})
        : rt::Exception(message.empty() && !errors.empty() ? errors.front().Message
                                                           : std::move(message)),
          m_errors(std::move(errors)) {}
    const char* ClassName() const override { return "EDBEngineError"; }

    int ErrorCount() const { return static_cast<int>(m_errors.size()); }
    // The sub-error at 0-based index.
    const TDBError& Errors(int index) const { return m_errors.at(static_cast<size_t>(index)); }

private:
    std::vector<TDBError> m_errors;
};

// A failed operating-system call with its error number.
class EWin32Error : public rt::EOSError {
public:
    EWin32Error(AnsiString message, Integer errorCode)
        : rt::EOSError(std::move(message)), m_errorCode(errorCode) {}
    const char* ClassName() const override { return "EWin32Error"; }
    Integer ErrorCode() const { return m_errorCode; }

private:
    Integer m_errorCode;
};

// An input/output failure with its error number; the runtime's EInOutError carries none.
class EInOutErrorCode : public rt::EInOutError {
public:
    EInOutErrorCode(AnsiString message, Integer errorCode)
        : rt::EInOutError(std::move(message)), m_errorCode(errorCode) {}
    Integer ErrorCode() const { return m_errorCode; }

private:
    Integer m_errorCode;
};

} // namespace kc
