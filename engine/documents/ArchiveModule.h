#pragma once

// The archive readers (libarchive) live in a module of their own, loaded on the first
// archive, so that other runs do not pay for loading libarchive and its libraries. The
// calls across the module's edge throw nothing: failures come back as descriptions.

#include <cstddef>
#include <string>

#include "engine/documents/Archives.h"

namespace tarnwell::documents {

struct ArchiveModule {
    // A reader over `size` bytes at `bytes`, or over `input` when `bytes` is null; null
    // with `error` set when the bytes are no archive or stream this reads.
    void* (*open)(const char* bytes, std::size_t size, ArchiveInput* input, std::string* error);
    // 1 with `name` set at the next regular member, 0 after the last, -1 with `error` set.
    int (*next)(void* reader, std::string* name, std::string* error);
    // The bytes read into `into` (0 at the member's end), or -1 with `error` set.
    long (*read)(void* reader, char* into, std::size_t capacity, std::string* error);
    bool (*isCompressedStream)(void* reader);
    // How many containers the reader opened in one (filters and the archive in them).
    int (*levels)(void* reader);
    void (*close)(void* reader);
    // A reader over `file`, read at offsets (a ZIP archive's directory is read from its end);
    // null with `error` set as for open.
    void* (*openFile)(ArchiveFile* file, std::string* error);
};

inline constexpr const char* kArchiveModuleName = "libtarnwell-archives.so";
inline constexpr const char* kArchiveModuleSymbol = "tarnwell_archive_module";

}  // namespace tarnwell::documents

extern "C" const tarnwell::documents::ArchiveModule* tarnwell_archive_module();
