// TImage: a picture on a form.

#include <algorithm>

#include "rt/ui/ExtCtrls.h"

namespace rt {

RT_REGISTER_CLASS(TImage, [](ClassBuilder<TImage>& b) {
    b.object("Picture", &TImage::Picture, &TImage::SetPicture);
    b.boolean("Stretch", &TImage::Stretch, &TImage::SetStretch);
    b.boolean("Center", &TImage::Center, &TImage::SetCenter);
    b.boolean("Proportional", &TImage::Proportional, &TImage::SetProportional);
    b.boolean("Transparent", &TImage::Transparent, &TImage::SetTransparent);
    b.boolean("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize);
})

TImage::TImage(TComponent* owner)
    : TGraphicControl(owner), m_picture(std::make_unique<TPicture>()) {
    // Starts at 105 by 105 pixels; only AutoSize with a measurable picture changes the size later.
    SetBounds(0, 0, 105, 105);
    // Every change to the picture's bytes then resizes the image (with AutoSize) and asks the peer
    // to redraw.
    m_picture->OnChange = TNotifyEvent::bind<&TImage::pictureChanged>(this);
}

TImage::~TImage() {
    // The binding points at this object, which is finished before the m_picture member is
    // destroyed, so it is cleared first.
    m_picture->OnChange = {};
}

void TImage::pictureChanged(TObject*) {
    // An empty picture, or one whose size is still unknown (0 by 0), leaves the bounds as they
    // are.
    if (m_autoSize && !m_picture->Empty()) {
        int w = m_picture->Width();
        int h = m_picture->Height();
        if (w > 0 && h > 0)
            SetBounds(Left(), Top(), w, h);
    }
    // Sent even when the bounds did not change, because the new bytes must be drawn anyway.
    PeerChanged(PeerChange::State);
}

void TImage::SetStretch(bool v) {
    m_stretch = v;
    PeerChanged(PeerChange::State);
}

void TImage::SetCenter(bool v) {
    m_center = v;
    PeerChanged(PeerChange::State);
}

void TImage::SetProportional(bool v) {
    m_proportional = v;
    PeerChanged(PeerChange::State);
}

void TImage::SetTransparent(bool v) {
    m_transparent = v;
    PeerChanged(PeerChange::State);
}

void TImage::SetAutoSize(bool v) {
    m_autoSize = v;
    // Turning AutoSize on sizes the image to the current picture at once; turning it off keeps the
    // present bounds.
    if (v)
        pictureChanged(nullptr);
}

TRect TImage::DestRect() const {
    int pw = m_picture->Width();
    int ph = m_picture->Height();
    // An empty or not yet measurable picture draws nowhere: the empty rectangle.
    if (pw <= 0 || ph <= 0)
        return {};
    int w = pw;
    int h = ph;
    int cw = ClientWidth();
    int ch = ClientHeight();
    // Proportional alone only shrinks a picture larger than the client area; a smaller one keeps
    // its natural size unless Stretch is set.
    if (m_stretch || (m_proportional && (pw > cw || ph > ch))) {
        if (m_proportional && cw > 0 && ch > 0) {
            // The larger of the two ratios decides, so the whole picture fits.
            if (static_cast<long long>(pw) * ch > static_cast<long long>(ph) * cw) {
                w = cw;
                h = static_cast<int>(static_cast<long long>(ph) * cw / pw);
            } else {
                h = ch;
                w = static_cast<int>(static_cast<long long>(pw) * ch / ph);
            }
        } else {
            // Stretch without Proportional, or a client with a zero side, fills the whole client
            // area and may distort the picture.
            w = cw;
            h = ch;
        }
    }
    // A picture wider than the client gives a negative x, so Center cuts equal parts off both
    // sides; the integer division rounds toward zero.
    int x = m_center ? (cw - w) / 2 : 0;
    int y = m_center ? (ch - h) / 2 : 0;
    return Rect(x, y, x + w, y + h);
}

} // namespace rt
