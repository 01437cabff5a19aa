#pragma once
// Decoded images for the widgets: image-list entries and pictures as Qt pixmaps, decoded once
// and kept until their list changes.

#include <QIcon>
#include <QPixmap>
#include <string_view>

namespace rt {
class TCustomImageList;
}

namespace rt::qt {

// Image index of list at the list's size (a null pixmap when out of range or undecodable).
QPixmap PixmapOf(const TCustomImageList* list, int index);
QIcon IconOf(const TCustomImageList* list, int index);
// The bytes of an image file decoded (a null pixmap when they do not decode).
QPixmap PixmapOfBytes(std::string_view bytes);

} // namespace rt::qt
