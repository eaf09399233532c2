#include "engine/documents/ScanPages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarnwell::documents {
namespace {

struct PixFree {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

// The gray level between paper and print (Otsu's threshold) over every third pixel of every
// third row.
int InkThreshold(Pix* gray) {
    std::array<double, 256> counts{};
    const int width = pixGetWidth(gray), height = pixGetHeight(gray), wpl = pixGetWpl(gray);
    const l_uint32* data = pixGetData(gray);
    double total = 0;
    for (int y = 0; y < height; y += 3) {
        const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        for (int x = 0; x < width; x += 3) ++counts[GET_DATA_BYTE(line, x)];
    }
    double sum = 0;
    for (int level = 0; level < 256; ++level) {
        total += counts[level];
        sum += level * counts[level];
    }
    double below = 0, belowSum = 0, best = -1;
    int threshold = 128;
    for (int level = 0; level < 255; ++level) {
        below += counts[level];
        belowSum += level * counts[level];
        const double above = total - below;
        if (below == 0 || above == 0) continue;
        const double gap = belowSum / below - (sum - belowSum) / above;
        const double between = below * above * gap * gap;
        if (between > best) {
            best = between;
            threshold = level + 1;
        }
    }
    return threshold;
}

// Where each pixel of a line of `to` pixels takes its value from a line of `from` pixels
// (to < from): the source pixels it covers and their weights in 256ths, which add up to 256.
struct Taps {
    std::vector<int> first;             // the first source pixel of each target pixel
    std::vector<int> count;             // how many source pixels it covers
    std::vector<std::uint16_t> weight;  // kMostTaps per target pixel
};
constexpr int kMostTaps = 8;

Taps AreaTaps(int from, int to) {
    Taps taps;
    taps.first.resize(static_cast<std::size_t>(to));
    taps.count.resize(static_cast<std::size_t>(to));
    taps.weight.assign(static_cast<std::size_t>(to) * kMostTaps, 0);
    const double step = double(from) / to;  // source pixels per target pixel, under kMostTaps - 1
    for (int t = 0; t < to; ++t) {
        const double start = t * step, end = std::min(double(from), (t + 1) * step);
        const int first = static_cast<int>(start);
        const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
        int given = 0, largest = 0;
        std::uint16_t* weights = &taps.weight[static_cast<std::size_t>(t) * kMostTaps];
        for (int i = first; i <= last && i - first < kMostTaps; ++i) {
            const double covered = std::min(end, i + 1.0) - std::max(start, double(i));
            weights[i - first] = static_cast<std::uint16_t>(std::lround(covered / step * 256));
            given += weights[i - first];
            if (weights[i - first] > weights[largest]) largest = i - first;
        }
        weights[largest] = static_cast<std::uint16_t>(weights[largest] + 256 - given);
        taps.first[static_cast<std::size_t>(t)] = first;
        taps.count[static_cast<std::size_t>(t)] = std::min(last - first + 1, kMostTaps);
    }
    return taps;
}

// A gray image scaled down by area mapping: each pixel the mean of the source pixels it
// covers, those at its edges by the part covered. Rows first, into 16-bit sums, then
// columns; some ten instructions a source pixel.
Pix* ShrinkGray(Pix* gray, float scaleX, float scaleY) {
    const int width = pixGetWidth(gray), height = pixGetHeight(gray);
    const int toWidth = std::max(1, static_cast<int>(std::lround(width * double(scaleX))));
    const int toHeight = std::max(1, static_cast<int>(std::lround(height * double(scaleY))));
    if (toWidth > width || toHeight > height) return nullptr;
    const Taps across = AreaTaps(width, toWidth), down = AreaTaps(height, toHeight);
    Pix* shrunk = pixCreate(toWidth, toHeight, 8);
    if (!shrunk) return nullptr;
    const int wpl = pixGetWpl(gray), toWpl = pixGetWpl(shrunk);
    const l_uint32* data = pixGetData(gray);
    l_uint32* toData = pixGetData(shrunk);
    const auto rowLength = static_cast<std::size_t>(toWidth);
    std::vector<std::uint16_t> rows(rowLength * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        std::uint16_t* row = &rows[rowLength * static_cast<std::size_t>(y)];
        for (int x = 0; x < toWidth; ++x) {
            const std::uint16_t* weights = &across.weight[static_cast<std::size_t>(x) * kMostTaps];
            const int first = across.first[static_cast<std::size_t>(x)];
            unsigned sum = 0;
            for (int i = 0; i < across.count[static_cast<std::size_t>(x)]; ++i) {
                sum += weights[i] * GET_DATA_BYTE(line, first + i);
            }
            row[x] = static_cast<std::uint16_t>(sum);  // at most 255 * 256
        }
    }
    std::vector<std::uint32_t> sums(rowLength);
    for (int y = 0; y < toHeight; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const std::uint16_t* weights = &down.weight[static_cast<std::size_t>(y) * kMostTaps];
        const int first = down.first[static_cast<std::size_t>(y)];
        for (int i = 0; i < down.count[static_cast<std::size_t>(y)]; ++i) {
            const std::uint16_t* row = &rows[rowLength * static_cast<std::size_t>(first + i)];
            for (std::size_t x = 0; x < rowLength; ++x)
                sums[x] += std::uint32_t(weights[i]) * row[x];
        }
        l_uint32* line = toData + static_cast<std::ptrdiff_t>(y) * toWpl;
        for (int x = 0; x < toWidth; ++x) {
            SET_DATA_BYTE(line, x, (sums[static_cast<std::size_t>(x)] + 32768) >> 16);
        }
    }
    return shrunk;
}

}  // namespace

Pix* AtReadResolution(Pix* pix) {
    const int xres = pixGetXRes(pix);
    const int yres = pixGetYRes(pix) < 70 ? xres : pixGetYRes(pix);
    if (xres < 70 || (xres <= kMostReadDpi && yres <= kMostReadDpi)) return nullptr;
    // Past kMostTaps - 1 source pixels per pixel (some 1,400 dpi) the page is read as it is.
    if (std::max(xres, yres) >= (kMostTaps - 1) * kReadDpi) return nullptr;
    const float scaleX = xres > kMostReadDpi ? float(kReadDpi) / float(xres) : 1.0f;
    const float scaleY = yres > kMostReadDpi ? float(kReadDpi) / float(yres) : 1.0f;
    Pix* scaled = nullptr;
    if (pixGetDepth(pix) == 1 && scaleX == scaleY) {
        scaled = pixScaleToGray(pix, scaleX);  // black and white becomes gray, as scanned
    } else if (pixGetDepth(pix) == 32 && !pixGetColormap(pix)) {
        scaled = pixScaleAreaMap(pix, scaleX, scaleY);  // colour stays colour
    } else {
        // Area mapping averages every source pixel into the smaller image: no stroke is lost
        // between samples.
        PixPtr converted;
        Pix* source = pix;
        if (pixGetColormap(pix) || pixGetDepth(pix) != 8) {
            converted.reset(pixConvertTo8(pix, 0));
            if (!converted) return nullptr;
            source = converted.get();
        }
        scaled = ShrinkGray(source, scaleX, scaleY);
    }
    if (scaled) {
        pixSetResolution(scaled, static_cast<l_int32>(std::lround(xres * scaleX)),
                         static_cast<l_int32>(std::lround(yres * scaleY)));
    }
    return scaled;
}

// The page is cut into strips a twentieth of an inch high and cells a twenty-fifth of an
// inch wide; a cell holds ink when a tenth of its pixels are darker than the threshold.
// A strip is looked at where it holds at least half the ink of the densest of the two above
// and the two below it (the body of a line, not its fringe). Between each two runs of its
// inked cells (a run narrower than two cells is a speck and is passed over), the gap is the
// widest stretch blank in all five strips: ascenders and descenders of the line count with
// its letters. Text stands side by side when a few strips have a gap wider than any between
// words (0.3 inch), or when the same place lies in a gap of at least 0.1 inch over an inch
// of the page's height: the gutter between columns.
bool TextSideBySide(Pix* pix) {
    PixPtr converted;
    Pix* gray = pix;
    if (pixGetDepth(pix) != 8 || pixGetColormap(pix)) {
        converted.reset(pixConvertTo8(pix, 0));
        if (!converted) return true;  // the recogniser's own layout analysis decides
        gray = converted.get();
    }
    const int width = pixGetWidth(gray), height = pixGetHeight(gray), wpl = pixGetWpl(gray);
    const int dpi = pixGetXRes(pix) >= 70 ? pixGetXRes(pix) : 300;
    const int cell = std::max(2, dpi / 25), strip = std::max(2, dpi / 20);
    const int cells = (width + cell - 1) / cell;
    const int leastInk = std::max(1, cell * strip / 10);
    const int wideGap = (dpi * 3 / 10 + cell - 1) / cell;
    const int gutterGap = (dpi / 10 + cell - 1) / cell;
    constexpr int kReach = 2, kWindow = 2 * kReach + 1;
    constexpr int kLeastRun = 2, kWideGaps = 2, kGutterStrips = 20;
    const auto threshold = static_cast<l_uint32>(InkThreshold(gray));
    const l_uint32* data = pixGetData(gray);

    const auto count = static_cast<std::size_t>(cells);
    // The inked cells of the last kWindow strips (strip n at n % kWindow) and how many.
    std::vector<std::vector<char>> inked(kWindow, std::vector<char>(count, 0));
    std::array<int, kWindow> inkedCells{};
    std::vector<int> ink(count), gutterRun(count, 0);
    std::vector<char> around(count);
    int wideGaps = 0;
    const int strips = (height + strip - 1) / strip;
    for (int n = 0; n < strips + kReach; ++n) {
        std::vector<char>& row = inked[static_cast<std::size_t>(n % kWindow)];
        int& rowCells = inkedCells[static_cast<std::size_t>(n % kWindow)];
        std::fill(ink.begin(), ink.end(), 0);
        for (int y = n * strip; y < std::min(height, (n + 1) * strip); ++y) {
            const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
            for (int c = 0, x = 0; c < cells; ++c) {
                int dark = 0;
                for (const int end = std::min(width, x + cell); x < end; ++x) {
                    dark += GET_DATA_BYTE(line, x) < threshold;
                }
                ink[static_cast<std::size_t>(c)] += dark;
            }
        }
        rowCells = 0;
        for (std::size_t c = 0; c < count; ++c) {
            row[c] = ink[c] >= leastInk;
            rowCells += row[c];
        }
        // The strip kReach above this one, with the strips around it.
        const int center = n - kReach;
        if (center < 0) continue;
        int densest = 0;
        for (int k = std::max(0, center - kReach); k <= n; ++k) {
            densest = std::max(densest, inkedCells[static_cast<std::size_t>(k % kWindow)]);
        }
        const int centerCells = inkedCells[static_cast<std::size_t>(center % kWindow)];
        if (centerCells == 0 || centerCells * 2 < densest) continue;
        std::fill(around.begin(), around.end(), 0);
        for (int k = std::max(0, center - kReach); k <= n; ++k) {
            const std::vector<char>& other = inked[static_cast<std::size_t>(k % kWindow)];
            for (std::size_t c = 0; c < count; ++c) around[c] |= other[c];
        }
        // The runs of the strip's own ink (specks left out) and the widest blank between
        // each two of them across the strips around: a gap the ascenders of the next line
        // fill is none.
        const std::vector<char>& own = inked[static_cast<std::size_t>(center % kWindow)];
        int lastEnd = -1;  // where the last run kept ends, -1 before the first
        for (int c = 0; c < cells;) {
            if (!own[static_cast<std::size_t>(c)]) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < cells && own[static_cast<std::size_t>(c)]) ++c;
            if (c - start < kLeastRun) continue;
            int blankStart = lastEnd, widest = 0, widestStart = 0;
            for (int g = std::max(lastEnd, 0); lastEnd >= 0 && g <= start; ++g) {
                if (g < start && !around[static_cast<std::size_t>(g)]) continue;
                if (g - blankStart > widest) {
                    widest = g - blankStart;
                    widestStart = blankStart;
                }
                blankStart = g + 1;
            }
            if (widest >= gutterGap) {
                if (widest >= wideGap && ++wideGaps >= kWideGaps) return true;
                for (int g = widestStart; g < widestStart + widest; ++g) {
                    if (++gutterRun[static_cast<std::size_t>(g)] >= kGutterStrips) return true;
                }
            }
            for (int g = start; g < c; ++g) gutterRun[static_cast<std::size_t>(g)] = 0;
            lastEnd = c;
        }
    }
    return false;
}

}  // namespace tarnwell::documents
