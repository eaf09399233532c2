#include "window/Options.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/Zip.h"

namespace tarnwell {

const char* CountBoxProblem(const std::string& text) {
    const std::optional<double> value = Zip::NumericValue(text);
    if (!value) return kMustBeNumeric;
    const double rounded = std::nearbyint(*value);
    if (!(rounded >= double(std::numeric_limits<std::int32_t>::min()) &&
          rounded <= double(std::numeric_limits<std::int32_t>::max()))) {
        return kOutOfCountRange;
    }
    return nullptr;
}

Options::Options(OptionControls& controls, Settings& settings, platform::Dialogs& dialogs)
    : controls_(controls), settings_(settings), dialogs_(dialogs) {}

void Options::OptionClicked() {
    for (int n = 1; n <= kOptionCount; ++n) settings_.SetOption(n, controls_.IsSelected(n));
}

void Options::BoxChanged(int box) {
    const std::string text = controls_.BoxText(box);
    if (box == 1) {
        settings_.SetText1(text);
    } else {
        settings_.SetText2(text);
    }
}

void Options::BoxLostFocus(int box) {
    const char* problem = CountBoxProblem(controls_.BoxText(box));
    if (!problem) return;
    dialogs_.Message(problem);
    controls_.FocusBox(box);
}

void Options::StrictZipClicked() {
    settings_.SetStrictZip(controls_.IsStrictZipChecked());
}

void Options::Restore(Trap& formLoadTrap) {
    for (int n = 1; n <= kOptionCount; ++n) {
        formLoadTrap(132 + 2 * n, [&] {
            // Selecting a button counts as a click on it: every key is written then, with
            // the buttons not yet restored still clear. A false value changes nothing.
            if (ToTruthValue(settings_.OptionText(n)) && !controls_.IsSelected(n)) {
                controls_.Select(n);
                OptionClicked();
            }
        });
    }
    // Putting the stored text into a box counts as a change and writes it back, so both
    // keys exist after start-up whatever text the box showed before.
    formLoadTrap(154, [&] {
        controls_.SetBoxText(1, settings_.Text1());
        BoxChanged(1);
    });
    formLoadTrap(156, [&] {
        controls_.SetBoxText(2, settings_.Text2());
        BoxChanged(2);
    });
    // The check box is only set: its key is written when the user changes it.
    formLoadTrap(158,
                 [&] { controls_.SetStrictZipChecked(ToTruthValue(settings_.StrictZipText())); });
}

int Options::SelectedOption() {
    for (int n = 1; n <= kOptionCount; ++n) {
        if (controls_.IsSelected(n)) return n;
    }
    return 0;
}

std::string Options::Text1() {
    return controls_.BoxText(1);
}
std::string Options::Text2() {
    return controls_.BoxText(2);
}
bool Options::StrictZip() {
    return controls_.IsStrictZipChecked();
}

}  // namespace tarnwell
