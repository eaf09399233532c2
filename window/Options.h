#pragma once

#include <string>

#include "engine/ModeSource.h"
#include "inputs/Settings.h"
#include "platform/Platform.h"
#include "window/ErrorReport.h"

namespace tarnwell {

inline constexpr int kOptionCount = 10;
inline constexpr const char* kMustBeNumeric = "Must be a numeric entry.";
inline constexpr const char* kOutOfCountRange = "Must be a number from -2147483648 to 2147483647.";

// Why a count box's text is refused (kMustBeNumeric, kOutOfCountRange), or nothing when it
// is taken: a number that rounds to a 32-bit whole number, as the command line's --above
// and --below take it.
const char* CountBoxProblem(const std::string& text);

// The ten mode buttons and the two count boxes, as the window shows them.
class OptionControls {
  public:
    virtual ~OptionControls() = default;
    virtual bool IsSelected(int n) = 0;  // Option1..Option10
    // Selects n and clears the others; runs no handler.
    virtual void Select(int n) = 0;
    virtual std::string BoxText(int box) = 0;  // 1 = Text1, 2 = Text2
    // Runs no handler.
    virtual void SetBoxText(int box, const std::string& text) = 0;
    virtual void FocusBox(int box) = 0;
    // The check box "Strict US ZIP codes"; setting it runs no handler.
    virtual bool IsStrictZipChecked() = 0;
    virtual void SetStrictZipChecked(bool checked) = 0;
    // Moves whenever a mode button, a count box or the check box changes, however it was
    // changed; nothing where the controls cannot tell.
    virtual std::optional<std::uint64_t> ChangeCount() { return std::nullopt; }
};

// The behaviour of the "Extract Options" frame: the store mirrors the controls after every
// change. Also the mode source of the run, read live from the controls (the scan reads
// again whenever the controls' change count has moved).
class Options : public ModeSource {
  public:
    Options(OptionControls& controls, Settings& settings, platform::Dialogs& dialogs);

    // A click on any mode button writes all ten mode keys.
    void OptionClicked();
    // Every change of a box's text, by the user or the program, stores it unchanged.
    void BoxChanged(int box);
    // A box left with a text that is not numeric, or out of range, says so and takes the
    // focus back.
    void BoxLostFocus(int box);
    // A click on the strict check box stores its new state.
    void StrictZipClicked();
    // The start-up restore, statements 134 to 158 of the start-up.
    void Restore(Trap& formLoadTrap);

    int SelectedOption() override;
    std::string Text1() override;
    std::string Text2() override;
    bool StrictZip() override;
    std::optional<std::uint64_t> ChangeCount() override { return controls_.ChangeCount(); }

  private:
    OptionControls& controls_;
    Settings& settings_;
    platform::Dialogs& dialogs_;
};

}  // namespace tarnwell
