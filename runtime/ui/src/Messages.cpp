// Window handles, SendMessage and PostMessage.

#include <deque>
#include <unordered_map>

#include "HandleTable.h"
#include "WindowSystem.h"

namespace rt {

namespace {

// One queued message; it keeps the handle rather than the control, so DeliverPosted can find out
// whether the control still exists when the message comes due.
struct Posted {
    HWND handle;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// The platform's window registry: handle numbers and the posted-message queue.
struct Registry {
    std::unordered_map<HWND, TWinControl*> controls;
    // Handle numbers start at 1 and only ever increase, so Allocate never hands out a released
    // number again.
    HWND next = 1;
    std::deque<Posted> posted;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

namespace handles {

HWND Allocate(TWinControl* control) {
    Registry& r = registry();
    HWND h = r.next++;
    r.controls[h] = control;
    return h;
}

void Release(HWND handle) {
    registry().controls.erase(handle);
}

TWinControl* Lookup(HWND handle) {
    auto& map = registry().controls;
    auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
}

void Post(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    registry().posted.push_back({handle, msg, wParam, lParam});
    windowsystem::WakeUp();
}

// The queue is swapped out before any message is delivered. Anything posted by a Perform during
// delivery lands in the fresh queue and waits for the next call. The result is true whenever the
// queue was non-empty, even if every target control had already been released.
bool DeliverPosted() {
    Registry& r = registry();
    if (r.posted.empty())
        return false;
    std::deque<Posted> batch;
    batch.swap(r.posted);
    for (const Posted& p : batch)
        // Looked up at delivery: the control may have gone in between.
        if (TWinControl* c = Lookup(p.handle))
            c->Perform(p.msg, p.wParam, p.lParam);
    return true;
}

int PendingPosted() {
    return static_cast<int>(registry().posted.size());
}

} // namespace handles

// An unknown handle gives 0, the same as a Perform call that returns 0.
LRESULT SendMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* c = handles::Lookup(handle);
    return c ? c->Perform(msg, wParam, lParam) : 0;
}

// The handle is checked both here and again at delivery, so false means only that the handle was
// unknown when the message was posted.
bool PostMessage(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handles::Lookup(handle))
        return false;
    handles::Post(handle, msg, wParam, lParam);
    return true;
}

TWinControl* TWinControl::FindControl(HWND handle) {
    return handles::Lookup(handle);
}

} // namespace rt
