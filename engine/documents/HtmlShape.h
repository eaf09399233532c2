#pragma once

// A linear look at an HTML page before it is parsed: how deep its elements nest as an
// HTML5 tree builder builds them, how many attributes its busiest element carries, and how
// much work the builder's walks over its stack of open elements and list of formatting
// elements will take. The parser's time grows with the depth at every tag and with the
// square of an element's attributes, so a page is refused on these figures before it could
// take minutes.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwell::documents {

struct HtmlShape {
    std::size_t deepest = 0;         // the most elements open at once
    std::size_t mostAttributes = 0;  // of one tag
    std::uint64_t work = 0;          // steps of the builder's walks, about
    bool cut = false;                // the look stopped at a limit before the end
};

struct HtmlLimits {
    std::size_t depth = 10000;
    std::size_t attributes = 1024;
    std::uint64_t work = UINT64_MAX;
};

// Follows the tokenizer (tags, attributes, comments, raw text, foreign content) and the
// tree builder's rules for opening and closing elements closely enough that the figures
// are never below what the parser meets: self-closing tags that do not close, end tags
// that close nothing, implied ends of paragraphs, list items and table cells, formatting
// elements reopened after a block closes them, misnested formatting. Stops once a figure
// passes its limit.
HtmlShape MeasureHtml(std::string_view html, const HtmlLimits& limits = {});

// The work the parser may do on a page of `bytes` bytes: what it does in about a second
// per megabyte, and a fixed allowance for small pages.
std::uint64_t HtmlWorkLimit(std::size_t bytes);

}  // namespace tarnwell::documents
