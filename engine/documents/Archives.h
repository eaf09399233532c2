#pragma once

// ZIP and tar archives (also compressed, .tar.gz and the like) and compressed streams
// (gzip, bzip2, xz, zstd, lz4), read through libarchive in the archives module. Members
// are read one after the other, in memory: nothing is ever written to disk.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwell::documents {

// True when the first bytes are those of a compressed stream or of a tar archive. A ZIP
// archive is detected apart (Format::Zip), since it may be a DOCX or ODT text.
bool IsArchiveOrCompressed(std::string_view head);

// Where an archive's bytes come from: reads up to `capacity` bytes, 0 at the end; throws
// what the source throws.
using ArchiveInput = std::function<std::size_t(char* into, std::size_t capacity)>;

// An archive read at offsets (a ZIP archive in a file): reads up to `capacity` bytes from
// `offset`, fewer only at the end; throws what the source throws.
struct ArchiveFile {
    std::function<std::size_t(std::uint64_t offset, char* into, std::size_t capacity)> readAt;
    std::uint64_t size = 0;
};

// The members of an archive, read front to back. A compressed stream that holds no
// archive has one member, its content.
class ArchiveReader {
  public:
    virtual ~ArchiveReader() = default;
    // Moves to the next member that is a regular file; false after the last. Throws
    // DocumentError when the archive is damaged.
    virtual bool Next(std::string& name) = 0;
    // Reads the current member's bytes; 0 at its end. Throws DocumentError.
    virtual std::size_t Read(char* into, std::size_t capacity) = 0;
    // The input is a compressed stream, not an archive: its one member is its content.
    // Known once Next was called.
    virtual bool IsCompressedStream() const = 0;
    // How many containers were opened in one: each filter (a gzip file in a gzip file is
    // two) and the archive inside them, a compressed tar archive counting as one. Known once
    // Next was called.
    virtual int Levels() const = 0;
};

// An archive in memory (the bytes must outlive the reader) or read from `input`.
// Throws DocumentError when the bytes are no archive or stream this reads.
std::unique_ptr<ArchiveReader> OpenArchive(std::string_view bytes);
std::unique_ptr<ArchiveReader> OpenArchive(ArchiveInput input);
// An archive in memory or a ZIP archive read from `file` where it needs: its members one at a
// time, its directory from the end, never the whole archive held.
std::unique_ptr<ArchiveReader> OpenArchive(ArchiveFile file);

}  // namespace tarnwell::documents
