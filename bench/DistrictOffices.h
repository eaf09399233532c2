/*
 * Loads one YAML file with libyaml into a document tree and walks it: the root is read as a
 * sequence of people, each person's "offices" value as a sequence of mappings, and each such
 * mapping becomes one map from key text to value text. A root or "offices" value that is not a
 * sequence gives no offices; only a file that cannot be opened or parsed throws.
 */
#pragma once

// The district offices of the shared corpus's YAML file (read with libyaml), for the
// benchmarks that make letters of real US addresses.

#include <yaml.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell::bench {

// An office's fields: address, suite, building, city, state, zip, phone, fax ...
using Office = std::map<std::string, std::string>;

// The offices of the file: every mapping under a person's "offices", as text fields.
inline std::vector<Office> ReadOffices(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path);
    yaml_parser_t parser;
    yaml_document_t document;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_file(&parser, file);
    // Only the first document of the stream is loaded; it stays usable after the parser and file
    // are freed and is released last with yaml_document_delete.
    const bool loaded = yaml_parser_load(&parser, &document) != 0;
    yaml_parser_delete(&parser);
    std::fclose(file);
    if (!loaded) throw std::runtime_error("cannot parse " + path);

    const auto text = [&](yaml_node_t* node) {
        // Null and non-scalar nodes, such as a nested list, read as an empty string.
        if (!node || node->type != YAML_SCALAR_NODE) return std::string();
        return std::string(reinterpret_cast<const char*>(node->data.scalar.value),
                           node->data.scalar.length);
    };
    const auto valueOf = [&](yaml_node_t* mapping, std::string_view key) -> yaml_node_t* {
        if (!mapping || mapping->type != YAML_MAPPING_NODE) return nullptr;
        // Linear scan; the first pair whose key text matches wins.
        for (yaml_node_pair_t* pair = mapping->data.mapping.pairs.start;
             pair < mapping->data.mapping.pairs.top; ++pair) {
            if (text(yaml_document_get_node(&document, pair->key)) == key) {
                return yaml_document_get_node(&document, pair->value);
            }
        }
        return nullptr;
    };
    const auto items = [&](yaml_node_t* sequence) {
        std::vector<yaml_node_t*> nodes;
        if (!sequence || sequence->type != YAML_SEQUENCE_NODE) return nodes;
        for (yaml_node_item_t* item = sequence->data.sequence.items.start;
             item < sequence->data.sequence.items.top; ++item) {
            nodes.push_back(yaml_document_get_node(&document, *item));
        }
        return nodes;
    };

    std::vector<Office> offices;
    for (yaml_node_t* person : items(yaml_document_get_root_node(&document))) {
        for (yaml_node_t* office : items(valueOf(person, "offices"))) {
            Office fields;
            for (yaml_node_pair_t* pair = office->data.mapping.pairs.start;
                 pair < office->data.mapping.pairs.top; ++pair) {
                // A key repeated within one office keeps its later value.
                fields[text(yaml_document_get_node(&document, pair->key))] =
                    text(yaml_document_get_node(&document, pair->value));
            }
            offices.push_back(std::move(fields));
        }
    }
    yaml_document_delete(&document);
    return offices;
}

}  // namespace tarnwell::bench
