/*
 * Builds the benchmark text from one seeded pseudo-random stream: Random spreads the seed into a
 * 64-bit state and steps it with xorshift, and Writer draws from that generator while appending
 * lines to the caller's string. GenerateCorpus picks block kinds until the string reaches the
 * asked size, then cuts it there. Every choice comes from the same Random in a fixed order, so
 * adding, removing or reordering any draw changes all later bytes for a given seed.
 */
#include "bench/CorpusGenerator.h"

#include <array>
#include <string_view>

namespace tarnwell::bench {
namespace {

class Random {
  public:
    explicit Random(std::uint64_t seed)
        : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    std::uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Returns 0 to n-1 by remainder; n must not be zero.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    template <class Array>
    std::string_view Pick(const Array& items) {
        return items[Below(items.size())];
    }

  private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 16> kFirst = {
    "Rosa",  "Martin", "Alice", "Dwayne", "Priya", "Tomas",  "Grace", "Henry",
    "Leila", "Oscar",  "Nadia", "Victor", "Helen", "Samuel", "Irene", "Curtis"};
constexpr std::array<std::string_view, 16> kLast = {
    "Alvarez", "Kell",   "Whitfield", "Okafor", "Brandt",  "Nguyen", "Moreau", "Lindqvist",
    "Patel",   "Hughes", "Castillo",  "Romero", "Fischer", "Dunn",   "Abbott", "Sorensen"};
constexpr std::array<std::string_view, 12> kStreets = {
    "Birchwood Ave", "Quarry Rd",     "Elm St",  "Lakeview Dr",     "Market St", "Orchard Ln",
    "Harbor Blvd",   "Pine Ridge Ct", "Main St", "Cedar Hollow Rd", "Union Sq",  "Mill Pond Way"};
constexpr std::array<std::string_view, 12> kTowns = {
    "Dayton, OH", "Barre, VT", "Springfield, IL", "Boise, ID",  "Austin, TX", "Salem, OR",
    "Macon, GA",  "Provo, UT", "Albany, NY",      "Duluth, MN", "Tacoma, WA", "Mobile, AL"};
constexpr std::array<std::string_view, 24> kWords = {
    "the",      "order",     "shipment", "invoice",   "arrived",  "please",  "confirm", "account",
    "delivery", "schedule",  "meeting",  "quarterly", "report",   "balance", "payment", "service",
    "customer", "regarding", "attached", "review",    "contract", "office",  "thank",   "you"};

class Writer {
  public:
    Writer(std::string& out, Random& random) : out_(out), random_(random) {}

    void Line(std::string_view text) {
        out_.append(text);
        out_.append(crlf_ ? "\r\n" : "\n");
    }
    void Number(std::size_t digits) {
        for (std::size_t i = 0; i < digits; ++i) out_.push_back(char('0' + random_.Below(10)));
    }
    std::string Name() {
        return std::string(random_.Pick(kFirst)) + " " + std::string(random_.Pick(kLast));
    }
    // Three lines: a name, a street number from 10 to 9009 with one chance in four of an "Apt 1B"
    // to "Apt 40B" suffix, then town, state and ZIP.
    void AddressBlock() {
        Line(Name());
        std::string street =
            std::to_string(10 + random_.Below(9000)) + " " + std::string(random_.Pick(kStreets));
        if (random_.Below(4) == 0) street += ", Apt " + std::to_string(1 + random_.Below(40)) + "B";
        Line(street);
        std::string town = std::string(random_.Pick(kTowns)) + " ";
        Line(town + Zip());
    }
    // Five digits from 10000 to 99998, e.g. a draw of 52345 gives "62345"; one call in three adds
    // a hyphen and four digits from 1000 to 9998.
    std::string Zip() {
        std::string zip = std::to_string(10000 + random_.Below(89999));
        if (random_.Below(3) == 0) zip += "-" + std::to_string(1000 + random_.Below(8999));
        return zip;
    }
    // Each line holds 6 to 15 words joined by single spaces and closed with a period, so no prose
    // line ends in a digit.
    void Prose(std::size_t lines) {
        for (std::size_t l = 0; l < lines; ++l) {
            std::string text;
            const std::size_t words = 6 + random_.Below(10);
            for (std::size_t w = 0; w < words; ++w) {
                if (w) text.push_back(' ');
                text.append(random_.Pick(kWords));
            }
            text.push_back('.');
            Line(text);
        }
    }
    void Letter() {
        Line("Dear " + std::string(random_.Pick(kFirst)) + ",");
        Line("");
        Prose(3 + random_.Below(6));
        Line("");
        AddressBlock();
        Line("");
        Line("Sincerely,");
        Line(Name());
        // The phone and page lines end in digits but carry no five-digit number.
        Line("Tel 555-" + std::to_string(1000 + random_.Below(8999)));
        Line("Page " + std::to_string(1 + random_.Below(12)));
        Line("");
    }
    void CustomerList() {
        // Between 3 and 10 rows, each a whole address on one line ending in the ZIP.
        const std::size_t rows = 3 + random_.Below(8);
        for (std::size_t i = 0; i < rows; ++i) {
            Line(Name() + ", " + std::to_string(10 + random_.Below(9000)) + " " +
                 std::string(random_.Pick(kStreets)) + ", " + std::string(random_.Pick(kTowns)) +
                 " " + Zip());
        }
        Line("");
    }
    void SetCrlf(bool on) { crlf_ = on; }

  private:
    std::string& out_;
    Random& random_;
    bool crlf_ = false;
};

}  // namespace

std::string GenerateCorpus(std::size_t bytes, std::uint64_t seed) {
    std::string out;
    // The last block is written whole and usually runs past bytes before the cut, hence the
    // headroom.
    out.reserve(bytes + 4096);
    Random random(seed);
    Writer writer(out, random);
    while (out.size() < bytes) {
        // One block in four gets CRLF ends; the choice holds for the whole block.
        writer.SetCrlf(random.Below(4) == 0);
        // Letters come 2 times in 5; customer lists, prose and lone address blocks 1 in 5 each.
        switch (random.Below(5)) {
            case 0:
            case 1:
                writer.Letter();
                break;
            case 2:
                writer.CustomerList();
                break;
            case 3:
                writer.Prose(4 + random.Below(12));
                writer.Line("");
                break;
            default:
                writer.AddressBlock();
                writer.Line("");
                break;
        }
    }
    // The cut can fall mid-line or between a CR and its LF; a size of 0 skips the loop and gives
    // an empty string.
    out.resize(bytes);
    return out;
}

}  // namespace tarnwell::bench
