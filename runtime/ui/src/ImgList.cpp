// Image lists and pictures: image file bytes, the layout stream, and change listeners.

#include "rt/ui/ImgList.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/ObjectText.h"
#include "rt/SysUtils.h"

namespace rt {

// Width and Height are stored with a default of 16; setting either of them through the property
// drops the images (see SetWidth).
RT_REGISTER_CLASS(TCustomImageList, [](ClassBuilder<TCustomImageList>& b) {
    b.integer("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).SetDefault(16);
    b.integer("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).SetDefault(16);
    b.event("OnChange", &TCustomImageList::OnChange);
})

RT_REGISTER_CLASS(TImageList)

RT_REGISTER_CLASS(TPicture)

namespace {

// A function-local static: it is null until SetWindowHooks is called, and while it is null nothing
// can be measured.
imagewindow::Measure& measureHook() {
    static imagewindow::Measure hook = nullptr;
    return hook;
}

std::string readFile(std::string_view fileName) {
    std::optional<AnsiString> bytes = ReadFileBytes(fileName);
    if (!bytes)
        throw EFOpenError("Cannot open file \"" + AnsiString(fileName) + "\"");
    return std::move(*bytes);
}

// Shared by all image lists; the first list created gets 1.
unsigned nextSerial() {
    static unsigned serial = 0;
    return ++serial;
}

// Sizes measured before, by the image's bytes: the same small glyphs are set again on every
// form that shows them, and decoding them is what measuring costs.
struct MeasuredSizes {
    struct Size {
        bool decoded = false;
        int width = 0;
        int height = 0;
    };
    // Only images up to 16 KiB are cached; larger ones reach the hook every time.
    static constexpr std::size_t kMaxBytes = 16 * 1024;
    // Once the cache holds this many entries it is emptied completely rather than losing one entry
    // at a time.
    static constexpr std::size_t kMaxEntries = 512;
    std::mutex lock;
    // Keyed by a full copy of the image bytes, so equal glyphs share one entry wherever they come
    // from.
    std::unordered_map<std::string, Size> sizes;
};

MeasuredSizes& measuredSizes() {
    static MeasuredSizes measured;
    return measured;
}

} // namespace

namespace imagewindow {
void SetWindowHooks(Measure measure) {
    measureHook() = measure;
    MeasuredSizes& measured = measuredSizes();
    std::lock_guard guard(measured.lock);
    // The cached sizes came from the previous hook, so they are dropped together with it.
    measured.sizes.clear();
}
bool HasWindowHooks() {
    return measureHook() != nullptr;
}
bool MeasureImage(std::string_view bytes, int& width, int& height) {
    // Width and height are 0 on every path that returns false.
    width = height = 0;
    const Measure hook = measureHook();
    // Without a hook the answer is false; checkImage and SetData only treat false as an error when
    // HasWindowHooks() is true.
    if (!hook)
        return false;
    if (bytes.size() > MeasuredSizes::kMaxBytes)
        return hook(bytes, width, height);
    MeasuredSizes& measured = measuredSizes();
    const std::string key(bytes);
    {
        std::lock_guard guard(measured.lock);
        if (const auto it = measured.sizes.find(key); it != measured.sizes.end()) {
            width = it->second.width;
            height = it->second.height;
            // Failed decodes are cached too, so the same bad bytes return false at once.
            return it->second.decoded;
        }
    }
    // The hook runs outside the lock so a slow decode does not block other callers; if two threads
    // measure the same bytes, emplace keeps the entry stored first.
    MeasuredSizes::Size size;
    size.decoded = hook(bytes, size.width, size.height);
    width = size.width;
    height = size.height;
    std::lock_guard guard(measured.lock);
    if (measured.sizes.size() >= MeasuredSizes::kMaxEntries)
        measured.sizes.clear();
    measured.sizes.emplace(key, size);
    return size.decoded;
}
} // namespace imagewindow

// ---- TCustomImageList ------------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner), m_serial(nextSerial()) {}

TCustomImageList::~TCustomImageList() = default;

// The signature is always checked; full decoding only happens once a window system has installed
// its hook, so before that any bytes with a known signature are accepted.
void TCustomImageList::checkImage(std::string_view bytes) {
    if (ImageFormatOf(bytes) == TImageFormat::Unknown)
        throw EInvalidGraphic("Image is neither PNG nor BMP");
    int w = 0;
    int h = 0;
    if (imagewindow::HasWindowHooks() && !imagewindow::MeasureImage(bytes, w, h))
        throw EInvalidGraphic("Image data cannot be decoded");
}

void TCustomImageList::checkIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("Invalid image list index (" + IntToStr(index) + ")");
}

// Listeners run before OnChange, each change increments m_changeCount, and every mutator calls
// this only after the images already hold their new state.
void TCustomImageList::Change() {
    ++m_changeCount;
    // A copy: a listener may remove itself.
    auto listeners = m_listeners;
    for (auto& [client, fn] : listeners)
        fn();
    OnChange(this);
}

void TCustomImageList::SetWidth(int v) {
    // Out-of-range values are clamped: 0 becomes 1. A new size drops every image, since the images
    // were made for the old size; a value equal to the current one changes nothing.
    v = std::clamp(v, 1, MaxImageListSide);
    if (v == m_width)
        return;
    m_width = v;
    m_images.clear();
    Change();
}

void TCustomImageList::SetHeight(int v) {
    v = std::clamp(v, 1, MaxImageListSide);
    if (v == m_height)
        return;
    m_height = v;
    m_images.clear();
    Change();
}

// Validated before it is stored, so a rejected image leaves the list untouched; the new image's
// index is returned.
int TCustomImageList::Add(std::string_view imageBytes) {
    checkImage(imageBytes);
    m_images.emplace_back(imageBytes);
    Change();
    return Count() - 1;
}

int TCustomImageList::AddFromFile(std::string_view fileName) {
    return Add(readFile(fileName));
}

// The other list's images are copied without checking them again; a null list or the list itself
// is ignored.
void TCustomImageList::AddImages(const TCustomImageList* other) {
    if (!other || other == this)
        return;
    m_images.insert(m_images.end(), other->m_images.begin(), other->m_images.end());
    Change();
}

void TCustomImageList::Replace(int index, std::string_view imageBytes) {
    checkIndex(index);
    checkImage(imageBytes);
    m_images[static_cast<std::size_t>(index)] = std::string(imageBytes);
    Change();
}

void TCustomImageList::Delete(int index) {
    checkIndex(index);
    m_images.erase(m_images.begin() + index);
    Change();
}

// The image is removed first and then inserted into the shorter vector: Move(0, 2) on [a, b, c]
// gives [b, c, a].
void TCustomImageList::Move(int curIndex, int newIndex) {
    checkIndex(curIndex);
    checkIndex(newIndex);
    std::string image = std::move(m_images[static_cast<std::size_t>(curIndex)]);
    m_images.erase(m_images.begin() + curIndex);
    m_images.insert(m_images.begin() + newIndex, std::move(image));
    Change();
}

// Clearing an empty list sends no change.
void TCustomImageList::Clear() {
    if (m_images.empty())
        return;
    m_images.clear();
    Change();
}

// Copies the bytes out; on a bad index it returns false and leaves bytes as they were.
bool TCustomImageList::GetBitmap(int index, std::string& bytes) const {
    if (index < 0 || index >= Count())
        return false;
    bytes = m_images[static_cast<std::size_t>(index)];
    return true;
}

// A bad index yields a shared empty string instead of throwing; a reference to a real entry stays
// valid only until the list changes.
const std::string& TCustomImageList::Image(int index) const {
    static const std::string none;
    return index >= 0 && index < Count() ? m_images[static_cast<std::size_t>(index)] : none;
}

std::string TCustomImageList::SaveToStream() const {
    return EncodeImageListStream(TImageListData{m_width, m_height, m_images});
}

// The stream is decoded and every image is checked before any member is touched, so a failed load
// leaves the list as it was.
void TCustomImageList::LoadFromStream(std::string_view stream) {
    TImageStreamResult r = DecodeImageListStream(stream);
    if (!r)
        throw EReadError("Invalid image list data: " + r.Error + " (offset " +
                         IntToStr(static_cast<int>(r.Offset)) + ")");
    for (const std::string& image : r.Data.Images)
        checkImage(image);
    m_width = r.Data.Width;
    m_height = r.Data.Height;
    m_images = std::move(r.Data.Images);
    Change();
}

// One listener per client: adding again with the same client replaces the earlier function.
void TCustomImageList::AddChangeListener(const void* client, std::function<void()> fn) {
    RemoveChangeListener(client);
    m_listeners.emplace_back(client, std::move(fn));
}

void TCustomImageList::RemoveChangeListener(const void* client) {
    std::erase_if(m_listeners, [client](const auto& l) { return l.first == client; });
}

// Copies another list's size and images without checking them again; other sources go to
// TComponent::Assign.
void TCustomImageList::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TCustomImageList*>(source)) {
        m_width = other->m_width;
        m_height = other->m_height;
        m_images = other->m_images;
        Change();
        return;
    }
    TComponent::Assign(source);
}

// Handles only a binary Bitmap property, loaded as an image list stream; returning false leaves
// other names to the caller.
bool TCustomImageList::ReadProperty(std::string_view name, const objtext::Value& value) {
    if (!SameIdent(name, "Bitmap"))
        return false;
    if (value.kind != objtext::ValueKind::Binary)
        throw EReadError("Bitmap expects binary data {...}");
    LoadFromStream(value.text);
    return true;
}

// ---- TImageListRef ---------------------------------------------------------------------------

void TImageListRef::Set(TCustomImageList* list) {
    // Setting the same list does nothing, so m_changed is not called.
    if (list == m_list)
        return;
    if (m_list) {
        // The old list is detached from both the change listener and the free notification before
        // the pointer moves.
        m_list->RemoveChangeListener(this);
        m_list->RemoveFreeNotification(m_owner);
    }
    m_list = list;
    if (m_list) {
        m_list->FreeNotification(m_owner);
        // Registered under this, the same key that RemoveChangeListener uses in Set.
        m_list->AddChangeListener(this, [this] {
            if (m_changed)
                m_changed();
        });
    }
    // Called once after any switch, including the switch to no list.
    if (m_changed)
        m_changed();
}

// Reacts only to the removal of the current list; the list is going away, so its listeners are not
// removed, and true tells the caller the reference was cleared.
bool TImageListRef::Notify(TComponent* component, TOperation operation) {
    if (operation != opRemove || !m_list || component != m_list)
        return false;
    m_list = nullptr;
    if (m_changed)
        m_changed();
    return true;
}

// ---- TPicture --------------------------------------------------------------------------------

void TPicture::LoadFromFile(std::string_view fileName) {
    SetData(readFile(fileName));
}

void TPicture::SaveToFile(std::string_view fileName) const {
    switch (WriteFileBytes(fileName, m_data)) {
    case TFileWrite::Written:
        return;
    case TFileWrite::NotCreated:
        throw EFCreateError("Cannot create file \"" + AnsiString(fileName) + "\"");
    case TFileWrite::NotWritten:
        throw EFilerError("Stream write error");
    }
}

// Bytes are validated before anything is assigned, so a rejected picture keeps its old data. Empty
// bytes clear the picture with a known size of 0 by 0. Without a window hook the size stays
// unknown and is measured later by size().
void TPicture::SetData(std::string_view bytes) {
    std::optional<Size> size;
    if (bytes.empty()) {
        size = Size{};
    } else {
        if (ImageFormatOf(bytes) == TImageFormat::Unknown)
            throw EInvalidGraphic("Image is neither PNG nor BMP");
        if (imagewindow::HasWindowHooks()) {
            Size measured;
            if (!imagewindow::MeasureImage(bytes, measured.width, measured.height))
                throw EInvalidGraphic("Image data cannot be decoded");
            size = measured;
        }
    }
    m_data = std::string(bytes);
    m_size = size;
    OnChange(this);
}

// Measures lazily: a failed measurement returns 0 by 0 and is retried on the next call.
TPicture::Size TPicture::size() const {
    if (m_size)
        return *m_size;
    Size measured;
    // Kept only when it decoded: bytes set before a window system was there may not.
    if (imagewindow::MeasureImage(m_data, measured.width, measured.height))
        m_size = measured;
    return measured;
}

int TPicture::Width() const {
    return size().width;
}

int TPicture::Height() const {
    return size().height;
}

// Measured bytes with a hook installed are copied as they are; otherwise SetData validates them
// again. A null source clears the picture.
void TPicture::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TPicture*>(source)) {
        if (other->m_size && imagewindow::HasWindowHooks()) {
            // Measured bytes decode: SetData would measure them again to the same size.
            m_data = other->m_data;
            m_size = other->m_size;
            OnChange(this);
        } else {
            SetData(other->m_data);
        }
        return;
    }
    if (!source) {
        SetData("");
        return;
    }
    TPersistent::Assign(source);
}

// Only a binary Data property is read here; it goes through SetData, so it is validated like any
// other assignment.
bool TPicture::ReadProperty(std::string_view name, const objtext::Value& value) {
    if (!SameIdent(name, "Data"))
        return false;
    if (value.kind != objtext::ValueKind::Binary)
        throw EReadError("Picture data expects binary data {...}");
    SetData(value.text);
    return true;
}

} // namespace rt
