#pragma once

// Archives and compressed files made in memory for the tests, with libarchive's writer:
// ZIP and tar archives (plain or compressed) and compressed streams of one file.

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarnwell::testing {

enum class Container { Zip, Tar, Raw };
enum class Compressor { None, Gzip, Bzip2, Xz, Zstd, Lz4 };

// `entries` are name and content; a Raw container (a compressed stream) takes one entry.
// A ZIP archive's members are deflated.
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
        // A name ending in '/' is a folder.
        archive_entry_set_filetype(entry, name.back() == '/' ? AE_IFDIR : AE_IFREG);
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

// A ZIP archive of stored members whose names are the bytes given, with the UTF-8 flag set
// on every member or on none, as archivers write it.
inline std::string MakeStoredZip(const std::vector<std::pair<std::string, std::string>>& entries,
                                 bool utf8Flag) {
    const auto crc32 = [](const std::string& bytes) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const unsigned char c : bytes) {
            crc ^= c;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        return ~crc;
    };
    const auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const std::uint32_t flags = utf8Flag ? 0x0800 : 0;
    std::string local, central;
    for (const auto& [name, content] : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
        const std::uint32_t crc = crc32(content);
        const auto size = static_cast<std::uint32_t>(content.size());
        const auto length = static_cast<std::uint32_t>(name.size());
        put(local, 0x04034B50, 4);
        put(local, 20, 2);  // version needed
        put(local, flags, 2);
        put(local, 0, 2);  // stored
        put(local, 0, 4);  // time and date
        put(local, crc, 4);
        put(local, size, 4);
        put(local, size, 4);
        put(local, length, 2);
        put(local, 0, 2);
        local += name + content;
        put(central, 0x02014B50, 4);
        put(central, 20, 2);  // made by
        put(central, 20, 2);
        put(central, flags, 2);
        put(central, 0, 2);
        put(central, 0, 4);
        put(central, crc, 4);
        put(central, size, 4);
        put(central, size, 4);
        put(central, length, 2);
        put(central, 0, 2);  // extra
        put(central, 0, 2);  // comment
        put(central, 0, 2);  // disk
        put(central, 0, 2);  // internal attributes
        put(central, 0, 4);  // external attributes
        put(central, offset, 4);
        central += name;
    }
    std::string zip = local + central;
    put(zip, 0x06054B50, 4);
    put(zip, 0, 4);
    put(zip, static_cast<std::uint32_t>(entries.size()), 2);
    put(zip, static_cast<std::uint32_t>(entries.size()), 2);
    put(zip, static_cast<std::uint32_t>(central.size()), 4);
    put(zip, static_cast<std::uint32_t>(local.size()), 4);
    put(zip, 0, 2);
    return zip;
}

}  // namespace tarnwell::testing
