/*
 * One process-wide slot holds the log function under a mutex; logError writes through it, or to
 * the server log when none is set.
 */
#include "kormel/app/ErrorLog.h"

#include <mutex>

#include "rt/Log.h"

namespace kormel::app {

namespace {

struct ErrorLogSlot {
    std::mutex lock;
    std::function<void(const std::string&)> log;
};

ErrorLogSlot& slot() {
    static ErrorLogSlot s;
    return s;
}

} // namespace

void setErrorLog(std::function<void(const std::string&)> log) {
    std::lock_guard guard(slot().lock);
    slot().log = std::move(log);
}

void logError(std::string_view text) {
    // The lock is held during the write, so a log function must not call logError or setErrorLog.
    std::lock_guard guard(slot().lock);
    if (slot().log)
        slot().log(std::string(text));
    else
        rt::LogServer.Write(text);
}

std::string hiddenError(std::string_view place, const std::exception& e) {
    logError(std::string(place) + ": " + e.what());
    return std::string(place) + " failed on the server (the server log has the details)";
}

} // namespace kormel::app
