#include "output/OutputTarget.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tarnwell {

BufferedOutput& FileTarget::Create() {
    out_.reset();
    file_.reset();
    file_.emplace(path_);
    out_.emplace(file_->fd());
    return *out_;
}

void FileTarget::Close() {
    if (!out_) throw std::system_error(EBADF, std::generic_category());
    out_->Flush();
    file_->Commit();
}

void WriteBlanks(BufferedOutput& out, std::size_t count) {
    static const std::string kBlanks(4096, ' ');
    while (count > 0) {
        const std::size_t n = std::min(count, kBlanks.size());
        out.Write(std::string_view(kBlanks).substr(0, n));
        count -= n;
    }
}

void ThrowIfFailed(BufferedOutput& out) {
    if (out.Failed()) out.Flush();
}

}  // namespace tarnwell
