#pragma once
// Image lists (TImageList) and pictures (TPicture, what a TImage shows).
//
// Images are kept as the bytes of PNG or BMP files; only the window system decodes them. A
// layout carries an image list's images as "Bitmap = {...}" in the KIL1 stream format (see
// ImageStream.h) and a picture's file bytes as "Picture.Data = {...}".
//
// Deviations from the platform:
// - Add takes one image file's bytes and adds one image (no strip splitting, no mask bitmap);
//   an image of another size is scaled to Width x Height when drawn.
// - Without a window system only the file signature is checked; with one, bytes it cannot
//   decode are refused with EInvalidGraphic.
// - Clients follow changes through AddChangeListener instead of TChangeLink objects.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/Component.h"
#include "rt/ui/ImageStream.h"

namespace rt {

class TCustomImageList : public TComponent {
    RT_CLASS(TCustomImageList, TComponent)
public:
    explicit TCustomImageList(TComponent* owner = nullptr);
    ~TCustomImageList() override;

    // Changing the size of a list that holds images clears it, as on the platform.
    int Width() const { return m_width; }
    void SetWidth(int v);
    int Height() const { return m_height; }
    void SetHeight(int v);
    int Count() const { return static_cast<int>(m_images.size()); }

    // Adds the bytes of one PNG or BMP file and returns its index; EInvalidGraphic otherwise.
    int Add(std::string_view imageBytes);
    // Adds an image file; EFOpenError when it cannot be read.
    int AddFromFile(std::string_view fileName);
    // Appends the images of another list.
    void AddImages(const TCustomImageList* other);
    void Replace(int index, std::string_view imageBytes);
    // EListError when out of range.
    void Delete(int index);
    void Move(int curIndex, int newIndex);
    void Clear();
    // The file bytes of image index; false when out of range.
    bool GetBitmap(int index, std::string& bytes) const;
    // The file bytes of image index ("" when out of range).
    const std::string& Image(int index) const;

    // The KIL1 stream of the list (what a layout's Bitmap property holds).
    std::string SaveToStream() const;
    // Replaces the list by a KIL1 stream; EReadError with the reason when it is refused.
    void LoadFromStream(std::string_view stream);

    // Grows with every change, so the window system knows when its decoded copies are stale.
    int ChangeCount() const { return m_changeCount; }
    // A number no other image list has (keys the window system's cache).
    unsigned Serial() const { return m_serial; }
    // Calls fn after each change until RemoveChangeListener(client).
    void AddChangeListener(const void* client, std::function<void()> fn);
    void RemoveChangeListener(const void* client);

    void Assign(const TPersistent* source) override;
    bool ReadProperty(std::string_view name, const objtext::Value& value) override;

    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    void checkIndex(int index) const;
    static void checkImage(std::string_view bytes);

    int m_width = 16;
    int m_height = 16;
    std::vector<std::string> m_images;
    int m_changeCount = 0;
    unsigned m_serial;
    std::vector<std::pair<const void*, std::function<void()>>> m_listeners;
};

class TImageList : public TCustomImageList {
    RT_CLASS(TImageList, TCustomImageList)
public:
    using TCustomImageList::TCustomImageList;
};

// Holds what one image-list property refers to, with its change listener, and forgets the
// list when it is freed. owner gets the free notification and must pass it on to Notify.
class TImageListRef {
public:
    TImageListRef(TComponent* owner, std::function<void()> changed)
        : m_owner(owner), m_changed(std::move(changed)) {}
    // Leaves the list without telling the owner (which is going away).
    ~TImageListRef() {
        m_changed = nullptr;
        Set(nullptr);
    }
    TImageListRef(const TImageListRef&) = delete;
    TImageListRef& operator=(const TImageListRef&) = delete;

    TCustomImageList* Get() const { return m_list; }
    void Set(TCustomImageList* list);
    // From owner's Notification: true when the freed component was the list.
    bool Notify(TComponent* component, TOperation operation);

private:
    TComponent* m_owner;
    std::function<void()> m_changed;
    TCustomImageList* m_list = nullptr;
};

// A picture: the bytes of one image file.
class TPicture : public TPersistent {
    RT_CLASS(TPicture, TPersistent)
public:
    TPicture() = default;

    // EFOpenError when the file cannot be read, EInvalidGraphic when it is not an image.
    void LoadFromFile(std::string_view fileName);
    void SaveToFile(std::string_view fileName) const;
    const std::string& Data() const { return m_data; }
    // EInvalidGraphic for bytes that are not a PNG or BMP file ("" empties the picture).
    void SetData(std::string_view bytes);
    bool Empty() const { return m_data.empty(); }
    // The decoded size (0 without a window system or picture).
    int Width() const;
    int Height() const;

    void Assign(const TPersistent* source) override;
    bool ReadProperty(std::string_view name, const objtext::Value& value) override;

    TNotifyEvent OnChange;

private:
    struct Size {
        int width = 0;
        int height = 0;
    };
    // The decoded size, kept once the window system measured the bytes (decoding is slow).
    Size size() const;

    std::string m_data;
    mutable std::optional<Size> m_size;
};

namespace imagewindow {
// Set by the window system: the size of decoded image bytes; false when they do not decode.
using Measure = bool (*)(std::string_view bytes, int& width, int& height);
void SetWindowHooks(Measure measure);
// Measures through the hook; false without one or when the bytes do not decode.
bool MeasureImage(std::string_view bytes, int& width, int& height);
bool HasWindowHooks();
} // namespace imagewindow

} // namespace rt
