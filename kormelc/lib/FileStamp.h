#pragma once
// What a file looked like when it was looked at, so that a cache built from its contents can
// tell later, with one stat, whether the file changed since.

#include <cstdint>
#include <string_view>

namespace kc {

struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // last change of the contents
    std::int64_t changedNs = 0;  // last change of the contents or of the entry
    // True when the file's last change lies far enough before the stamp was taken that any
    // later change carries another time (file times are coarser than the clock). A cache may
    // trust only settled stamps: a file written twice within one tick of the file-time clock,
    // with the same size, keeps its stamp.
    bool settled = true;

    // The stamp of fileName (a framework path; '\' separates folders) now.
    static FileStamp Of(std::string_view fileName);

    // Equal stamps without the settledness, which says only when the stamp was taken.
    bool SameFile(const FileStamp& other) const;
};

} // namespace kc
