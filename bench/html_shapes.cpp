// How long the HTML converter takes on pages of about 1 MB built to be slow for an HTML5
// parser (deep nesting that the depth estimate must see through, many attributes on one
// element, formatting elements reopened again and again), against ordinary pages of the
// same size. Each line: the shape, its size, the time, and what became of it. Prints
// "over" and ends with status 1 when a page takes more than the bound (default 1 s).
//   html_shapes [BOUND_SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/documents/Converters.h"

namespace {

using tarnwell::documents::DocumentError;

std::string Fill(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const double bound = argc > 1 ? std::atof(argv[1]) : 1.0;
    constexpr std::size_t kSize = std::size_t(1) << 20;
    const struct {
        const char* name;
        std::string page;
    } shapes[] = {
        {"<div/> repeated", Fill("<div/>", kSize)},
        {"<div></b> repeated", Fill("<div></b>", kSize)},
        {"<div> then </i>", Fill("<div>", 9000) + Fill("</i>", kSize - 9000)},
        {"<div> then <i></i>", Fill("<div>", 9000) + Fill("<i></i>", kSize - 9000)},
        {"one element, many attributes", "<p " + Fill("a ", kSize) + ">"},
        {"many elements of 1,000 attributes", Fill("<p " + Fill("a ", 2000) + ">", kSize)},
        {"<b a=N> then <p>x</p>",
         [] {
             std::string page;
             for (int i = 0; page.size() < kSize / 2; ++i)
                 page += "<b a=" + std::to_string(i) + ">";
             return page + Fill("<p>x</p>", kSize / 2);
         }()},
        {"<p><b>x</p> repeated", Fill("<p><b>x</p>", kSize)},
        {"<b><p>x</b>y</p> repeated", Fill("<b><p>x</b>y</p>", kSize)},
        {"nested tables", Fill("<table><tr><td>", kSize)},
        {"<br> repeated", Fill("<br>", kSize)},
        {"<i>x</i> repeated", Fill("<i>x</i>", kSize)},
        {"<p>x repeated", Fill("<p>x", kSize)},
        {"ordinary paragraphs",
         Fill("<p>Dear customer, 12 Elm St, Springfield IL 62704</p>\n", kSize)},
        {"ordinary table",
         "<table>" + Fill("<tr><td>12 Elm St</td><td>Springfield IL 62704</td></tr>\n", kSize) +
             "</table>"},
    };
    int status = 0;
    for (const auto& shape : shapes) {
        const auto start = std::chrono::steady_clock::now();
        std::string outcome;
        try {
            outcome =
                std::to_string(
                    tarnwell::documents::HtmlToText(shape.page, std::size_t(4) << 30).size()) +
                " bytes of text";
        } catch (const DocumentError& e) {
            outcome = std::string("refused: ") + e.what();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool over = seconds > bound;
        status |= over ? 1 : 0;
        std::printf("%-36s %8zu bytes %7.3f s %s%s\n", shape.name, shape.page.size(), seconds,
                    over ? "over  " : "", outcome.c_str());
    }
    return status;
}
