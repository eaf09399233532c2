// The look at a page's shape before it is parsed: the depth it finds is the depth the tree
// builder reaches, never less, for the shapes that nest, close or only seem to.
#include <gtest/gtest.h>

#include <string>

#include "engine/documents/HtmlShape.h"

namespace tarnwell::documents {
namespace {

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The html and body elements are always open: a page of text alone is 2 deep.
TEST(HtmlShapeTest, DepthAsTheTreeBuilderBuildsIt) {
    const struct {
        std::string page;
        std::size_t deepest;
    } cases[] = {
        {"just text", 2},
        {"<!DOCTYPE html><html><head><title>t</title></head><body><p>a</p></body></html>", 3},
        {Repeat("<div>", 50), 52},
        // a self-closing slash does not close an HTML element; it does in foreign content
        {Repeat("<div/>", 50), 52},
        {"<svg>" + Repeat("<g/>", 50) + "</svg>", 3},
        {"<svg><foreignObject>" + Repeat("<div/>", 50), 54},
        {"<svg><g><g><div/><div/>", 5},  // div leaves the foreign content, then nests
        // end tags of elements that are not open close nothing
        {Repeat("<div></b>", 50), 52},
        {Repeat("<div></span>", 50), 52},
        {"<span><div></span>", 4},  // a block stops a stray end tag
        {Repeat("<div></div>", 50), 3},
        // paragraphs, list items, cells and options end by the next of their kind
        {Repeat("<p>a", 50), 3},
        {Repeat("<p>a<li>b", 50), 4},
        {"<ul>" + Repeat("<li>a", 50), 4},
        {"<dl>" + Repeat("<dt>a<dd>b", 50), 4},
        {"<table>" + Repeat("<tr><td>a<td>b", 50) + "</table>", 6},
        {Repeat("<table><tr><td>", 10), 2 + 4 * 10},
        {"<select>" + Repeat("<option>a", 50), 4},
        {Repeat("<h1>a<h2>b", 50), 3},
        // void elements and raw text
        {Repeat("<br><img src=x><input>", 50), 2},
        {"<script>" + Repeat("<div>", 50) + "</script><div>", 3},
        {"<textarea>" + Repeat("<div>", 50) + "</textarea>", 3},
        {"<!--" + Repeat("<div>", 50) + "-->", 2},
        {"<div title=\"a>" + Repeat("<div>", 5) + "\">", 3},
        // formatting elements: nested they nest; closed by a block they are opened again
        {Repeat("<b>", 50), 52},
        {Repeat("<p><b>x</p>", 50), 7},  // three alike are opened again, and one more
        {Repeat("<b><p>x</b>y</p>", 50), 4},
    };
    for (const auto& c : cases) {
        const HtmlShape shape = MeasureHtml(c.page);
        EXPECT_EQ(shape.deepest, c.deepest) << c.page.substr(0, 80);
        EXPECT_FALSE(shape.cut) << c.page.substr(0, 80);
    }
}

TEST(HtmlShapeTest, StopsAtEachLimit) {
    HtmlLimits limits;
    limits.depth = 100;
    EXPECT_TRUE(MeasureHtml(Repeat("<div/>", 200), limits).cut);
    EXPECT_FALSE(MeasureHtml(Repeat("<p/>", 200), limits).cut);

    limits = HtmlLimits{};
    limits.attributes = 10;
    const HtmlShape many = MeasureHtml("<p " + Repeat("a ", 11) + ">", limits);
    EXPECT_TRUE(many.cut);
    EXPECT_EQ(many.mostAttributes, 11u);
    EXPECT_EQ(MeasureHtml("<p a='1' b=\"2 3\" c=4 d>", limits).mostAttributes, 4u);

    // Work that grows with the depth at every tag, below any depth limit.
    limits = HtmlLimits{};
    limits.work = HtmlWorkLimit(0);
    EXPECT_FALSE(MeasureHtml(Repeat("<div>", 2000) + Repeat("<i></i>", 2000), limits).cut);
    EXPECT_TRUE(MeasureHtml(Repeat("<div>", 5000) + Repeat("<i></i>", 20000), limits).cut);
}

}  // namespace
}  // namespace tarnwell::documents
