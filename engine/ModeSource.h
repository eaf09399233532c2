#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwell {

// The extraction mode as the window shows it at this moment: which option button is
// selected (1 to 10, 0 when none is) and the texts of the two count boxes. The scan asks
// at the moments the mode matters, so a change made during a run takes effect at once.
class ModeSource {
  public:
    virtual ~ModeSource() = default;
    virtual int SelectedOption() = 0;
    virtual std::string Text1() = 0;  // count of lines above, used by option 4
    virtual std::string Text2() = 0;  // count of lines below, used by option 7
    // Whether a line needs a state and a 5- or 9-digit ZIP code to count (read per file).
    virtual bool StrictZip() { return false; }
    // False when nothing can change the answers during a run (the command line): a scan
    // then keeps only the lines the mode needs, even where it could not read them again.
    virtual bool CanChangeDuringRun() const { return true; }
    // A count that moves whenever the answers may have changed, where the source can tell
    // (nothing where it cannot): while it stands still, answers read before still hold.
    virtual std::optional<std::uint64_t> ChangeCount() { return std::nullopt; }
};

// A fixed mode, for the command line and the tests.
class FixedModeSource : public ModeSource {
  public:
    FixedModeSource(int option, std::string text1, std::string text2, bool strictZip = false)
        : option_(option),
          text1_(std::move(text1)),
          text2_(std::move(text2)),
          strictZip_(strictZip) {}
    int SelectedOption() override { return option_; }
    std::string Text1() override { return text1_; }
    std::string Text2() override { return text2_; }
    bool StrictZip() override { return strictZip_; }
    bool CanChangeDuringRun() const override { return false; }

    int option_;
    std::string text1_;
    std::string text2_;
    bool strictZip_;
};

inline bool IsBelowGroup(int option) {
    return option == 7 || option == 8 || option == 9 || option == 10;
}

inline constexpr int kParagraphOption = 6;
// The mode whose window is every line below its ZIP line.
inline constexpr int kAllBelowOption = 10;

}  // namespace tarnwell
