#pragma once

// Archives and compressed files made in memory for the tests, with libarchive's writer:
// ZIP and tar archives (plain or compressed) and compressed streams of one file.

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarnwell::testing {

enum class Container { Zip, Tar, Raw };
enum class Compressor { None, Gzip, Bzip2, Xz, Zstd, Lz4 };

// `entries` are name and content; a Raw container (a compressed stream) takes one entry.
inline std::string MakeArchive(Container container, Compressor compressor,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
    struct archive* writer = archive_write_new();
    switch (container) {
        case Container::Zip:
            archive_write_set_format_zip(writer);
            break;
        case Container::Tar:
            archive_write_set_format_pax_restricted(writer);
            break;
        case Container::Raw:
            archive_write_set_format_raw(writer);
            break;
    }
    switch (compressor) {
        case Compressor::None:
            break;
        case Compressor::Gzip:
            archive_write_add_filter_gzip(writer);
            break;
        case Compressor::Bzip2:
            archive_write_add_filter_bzip2(writer);
            break;
        case Compressor::Xz:
            archive_write_add_filter_xz(writer);
            break;
        case Compressor::Zstd:
            archive_write_add_filter_zstd(writer);
            break;
        case Compressor::Lz4:
            archive_write_add_filter_lz4(writer);
            break;
    }
    std::string bytes(std::size_t(4) << 20, '\0');
    std::size_t used = 0;
    archive_write_set_bytes_in_last_block(writer, 1);
    if (archive_write_open_memory(writer, bytes.data(), bytes.size(), &used) != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(writer));
    }
    for (const auto& [name, content] : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, content.data(), content.size());
        archive_entry_free(entry);
    }
    if (archive_write_close(writer) != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(writer));
    }
    archive_write_free(writer);
    bytes.resize(used);
    return bytes;
}

}  // namespace tarnwell::testing
