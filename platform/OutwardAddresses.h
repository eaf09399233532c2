#pragma once

// Every address the program shows or opens, in one place. They live under the
// reserved domain quenbry.example, so nothing ever reaches a real host by accident.
namespace tarnwell::addresses {

inline constexpr const char* kSupportEmail = "support@quenbry.example";
inline constexpr const char* kHomePage = "https://www.quenbry.example/";
inline constexpr const char* kContactPage = "https://www.quenbry.example/contact";
inline constexpr const char* kContactExtractorPage =
    "https://www.quenbry.example/contact-extractor";

}  // namespace tarnwell::addresses
