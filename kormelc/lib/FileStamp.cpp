// File stamps from stat(2).

#include "lib/FileStamp.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "rt/FileUtils.h"

namespace kc {

namespace {

// A change this long before the stamp cannot share its file time with a later change.
constexpr std::int64_t kSettleNs = 1'000'000'000;

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

FileStamp FileStamp::Of(std::string_view fileName) {
    // The clock is read first: a change after it never counts as settled.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    FileStamp stamp;
    struct stat st {};
    if (::stat(rt::ToOsPath(fileName).c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::int64_t>(st.st_size);
    stamp.modifiedNs = nanoseconds(st.st_mtim);
    stamp.changedNs = nanoseconds(st.st_ctim);
    stamp.settled = nanoseconds(now) - std::max(stamp.modifiedNs, stamp.changedNs) >= kSettleNs;
    return stamp;
}

bool FileStamp::SameFile(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

} // namespace kc
