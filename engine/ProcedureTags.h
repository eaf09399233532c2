/*
 * Every tag is an inline constexpr string_view, so each file that includes this header shares one
 * definition of it without a separate source file, and each text ends in a space.
 */
#pragma once

#include <string_view>

namespace tarnwell {

// The location tags that the error report names, one per guarded procedure. Each procedure
// names itself when it reports, wherever its code lives.
namespace tags {
inline constexpr std::string_view kFormLoad = "in Pellucor2021/08/31.Form1.Form_Load ";
// The ten button tags differ only in the button's number; a tag for another button follows the
// same text pattern, ending in the same trailing space.
inline constexpr std::string_view kPushButton1 = "in Pellucor2021/08/31.Form1.PushButton1_Click ";
inline constexpr std::string_view kPushButton2 = "in Pellucor2021/08/31.Form1.PushButton2_Click ";
inline constexpr std::string_view kPushButton3 = "in Pellucor2021/08/31.Form1.PushButton3_Click ";
inline constexpr std::string_view kPushButton4 = "in Pellucor2021/08/31.Form1.PushButton4_Click ";
inline constexpr std::string_view kPushButton5 = "in Pellucor2021/08/31.Form1.PushButton5_Click ";
inline constexpr std::string_view kPushButton6 = "in Pellucor2021/08/31.Form1.PushButton6_Click ";
inline constexpr std::string_view kPushButton7 = "in Pellucor2021/08/31.Form1.PushButton7_Click ";
inline constexpr std::string_view kPushButton8 = "in Pellucor2021/08/31.Form1.PushButton8_Click ";
inline constexpr std::string_view kPushButton9 = "in Pellucor2021/08/31.Form1.PushButton9_Click ";
inline constexpr std::string_view kPushButton10 = "in Pellucor2021/08/31.Form1.PushButton10_Click ";
// This one text begins with a different prefix from every other tag here, so a report carrying it
// stands apart from the rest.
inline constexpr std::string_view kGetSubDirectories =
    "in Ostrevane2021/08/31.AddFolder.GetSubDirectories2016 ";
inline constexpr std::string_view kSaveComma =
    "in Pellucor2021/08/31.SaveComma.SaveListviewAsCommaDelimToFile ";
inline constexpr std::string_view kSaveList =
    "in Pellucor2021/08/31.SaveList.SaveListviewProperlySpaced ";
// The two Zip tags share the same text up to the procedure's name.
inline constexpr std::string_view kHasZipCode = "in Pellucor2021/08/31.Zip.hasZipCode ";
inline constexpr std::string_view kFindELines = "in Pellucor2021/08/31.Zip.FindELines ";
}  // namespace tags

}  // namespace tarnwell
