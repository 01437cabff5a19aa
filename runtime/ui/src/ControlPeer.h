#pragma once
// The window-system side of a control, seen from the Qt-free runtime. Each control may own
// one peer; the control keeps its state and calls Changed() after each change, and the peer
// reads what it needs from the control. The Qt implementation (src/qt/QtPeer.h) derives a
// class per control family and registers it by control class with RegisterPeerFactory.

#include <functional>
#include <memory>

#include "rt/ui/Controls.h"

namespace rt {

class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    // The control stopped existing as a whole: no more calls into it.
    virtual void Detach() = 0;
    // Mirrors one aspect of the control's state into the widget.
    virtual void Changed(PeerChange what) = 0;
    // Mirrors everything (after creation).
    virtual void SyncAll() = 0;
    // Gives the widget the window system's focus.
    virtual void SetFocus() = 0;
    virtual void Invalidate() = 0;
    virtual void Repaint() = 0;
    // The toolkit's widget (a QWidget*), for code that knows the toolkit.
    virtual void* NativeWidget() const = 0;
};

// Makes the peer of a control; returns nullptr when the control gets none.
using PeerFactory = std::function<std::unique_ptr<ControlPeer>(TControl& control)>;

// Installs the factory for controls of class cls and its descendants (the nearest registered
// ancestor class wins).
void RegisterPeerFactory(const TClassInfo& cls, PeerFactory factory);
// The peer for control, or nullptr when no window system runs or no factory fits.
std::unique_ptr<ControlPeer> CreatePeerFor(TControl& control);

} // namespace rt
