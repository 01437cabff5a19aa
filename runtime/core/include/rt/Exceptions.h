#pragma once
// The runtime's exception classes. Every failure carries a message (bytes in the ACP) and a class
// name for logs; EAbort is the silent exception that user interfaces never show.

#include <exception>

#include "rt/Types.h"

namespace rt {

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : m_message(std::move(message)) {}

    const AnsiString& Message() const { return m_message; }
    void SetMessage(AnsiString message) { m_message = std::move(message); }
    // The class name as the platform would report it, e.g. "EConvertError".
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    AnsiString m_message;
};

#define RT_DECLARE_EXCEPTION(Name, Base)                                                           \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const override { return #Name; }                                   \
    }

RT_DECLARE_EXCEPTION(EAbort, Exception);
RT_DECLARE_EXCEPTION(EConvertError, Exception);
RT_DECLARE_EXCEPTION(EVariantError, Exception);
RT_DECLARE_EXCEPTION(ERangeError, Exception);
RT_DECLARE_EXCEPTION(EListError, Exception);
RT_DECLARE_EXCEPTION(EStringListError, EListError);
RT_DECLARE_EXCEPTION(EComponentError, Exception);
RT_DECLARE_EXCEPTION(EPropertyError, Exception);
RT_DECLARE_EXCEPTION(EClassNotFound, Exception);
RT_DECLARE_EXCEPTION(EReadError, Exception);
RT_DECLARE_EXCEPTION(EFilerError, Exception);
RT_DECLARE_EXCEPTION(EInOutError, Exception);
RT_DECLARE_EXCEPTION(EFOpenError, Exception);
RT_DECLARE_EXCEPTION(EFCreateError, Exception);
RT_DECLARE_EXCEPTION(EIniFileException, Exception);
RT_DECLARE_EXCEPTION(ERegistryException, Exception);
RT_DECLARE_EXCEPTION(EOSError, Exception);
RT_DECLARE_EXCEPTION(EInvalidOperation, Exception);
RT_DECLARE_EXCEPTION(EInvalidArgument, Exception);
RT_DECLARE_EXCEPTION(EInvalidPointer, Exception);

// An error raised by an automation server, carrying the callee's message and source.
class EOleException : public Exception {
public:
    EOleException(AnsiString message, Integer errorCode = -1, AnsiString source = {})
        : Exception(std::move(message)), m_errorCode(errorCode), m_source(std::move(source)) {}
    const char* ClassName() const override { return "EOleException"; }
    Integer ErrorCode() const { return m_errorCode; }
    const AnsiString& Source() const { return m_source; }

private:
    Integer m_errorCode;
    AnsiString m_source;
};

// Raises EAbort: ends the current operation without a message.
[[noreturn]] void Abort();

} // namespace rt
