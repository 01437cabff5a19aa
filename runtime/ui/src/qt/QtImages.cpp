// Image decoding for the widgets, the image measuring hook, and the peer of TImage.

#include "QtImages.h"

#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>

#include "QtPeer.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/ImgList.h"

namespace rt::qt {

namespace {

// One decoded list: which change of the list it shows, and its pixmaps.
struct DecodedList {
    // When this differs from the list's ChangeCount, every pixmap decoded for the list is dropped.
    int changeCount = -1;
    QHash<int, QPixmap> pixmaps;
};

void clearCache();

// Keyed by the list's Serial. The post routine is registered once, on first use.
QHash<unsigned, DecodedList>& cache() {
    static QHash<unsigned, DecodedList> c;
    static const bool cleared = [] {
        // Pixmaps must not outlive the application.
        qAddPostRoutine(&clearCache);
        return true;
    }();
    (void)cleared;
    return c;
}

void clearCache() {
    cache().clear();
}

// Image-size hook: returns false when the bytes do not decode, leaving width and height untouched.
bool measure(std::string_view bytes, int& width, int& height) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size())))
        return false;
    width = image.width();
    height = image.height();
    return true;
}

class ImagePeer : public QtControlPeer {
public:
    explicit ImagePeer(TControl& c) : QtControlPeer(c, new QLabel) {}

protected:
    QLabel& label() const { return static_cast<QLabel&>(*Widget()); }
    TImage& image() const { return static_cast<TImage&>(*Control()); }

    // The canvas has the control's size, so new bounds need a redraw.
    void UpdateBounds() override {
        QtControlPeer::UpdateBounds();
        UpdateState();
    }
    void UpdateState() override {
        TImage& img = image();
        QPixmap source = PixmapOfBytes(img.Picture()->Data());
        TRect r = img.DestRect();
        // With no picture or an empty destination, the label is cleared.
        if (source.isNull() || r.Width() <= 0 || r.Height() <= 0) {
            label().setPixmap(QPixmap());
            return;
        }
        // Drawn into a pixmap of the control's size at the place the control computed.
        QPixmap canvas(std::max(1, img.Width()), std::max(1, img.Height()));
        canvas.fill(img.Transparent() ? Qt::transparent : ToQColor(img.Color()));
        {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The picture is stretched into DestRect with smooth scaling.
            p.drawPixmap(QRect(r.Left, r.Top, r.Width(), r.Height()), source);
        }
        label().setPixmap(canvas);
    }
};

[[maybe_unused]] const bool registered = [] {
    imagewindow::SetWindowHooks(&measure);
    RegisterPeerFactory(TImage::StaticClass(), [](TControl& c) -> std::unique_ptr<ControlPeer> {
        return std::make_unique<ImagePeer>(c);
    });
    return true;
}();

} // namespace

// Empty bytes give a null pixmap without decoding; undecodable bytes also give a null pixmap.
QPixmap PixmapOfBytes(std::string_view bytes) {
    QPixmap pixmap;
    if (!bytes.empty())
        pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<uint>(bytes.size()));
    return pixmap;
}

QPixmap PixmapOf(const TCustomImageList* list, int index) {
    // A null list or an index outside 0..Count-1 gives a null pixmap.
    if (!list || index < 0 || index >= list->Count())
        return {};
    DecodedList& decoded = cache()[list->Serial()];
    if (decoded.changeCount != list->ChangeCount()) {
        decoded.changeCount = list->ChangeCount();
        decoded.pixmaps.clear();
    }
    auto it = decoded.pixmaps.find(index);
    if (it != decoded.pixmaps.end())
        return *it;
    QPixmap pixmap = PixmapOfBytes(list->Image(index));
    // Images are stretched to the list's size, ignoring aspect: for example, a 32×32 image in a
    // 16×16 list is stored as 16×16.
    if (!pixmap.isNull() && (pixmap.width() != list->Width() || pixmap.height() != list->Height()))
        pixmap = pixmap.scaled(list->Width(), list->Height(), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    // Null results are cached too, so a failed decode is not retried until the list's ChangeCount
    // changes.
    decoded.pixmaps.insert(index, pixmap);
    return pixmap;
}

QIcon IconOf(const TCustomImageList* list, int index) {
    QPixmap pixmap = PixmapOf(list, index);
    // A null pixmap gives an empty QIcon.
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace rt::qt
