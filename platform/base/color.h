// RGB colours, and the named colours the system uses.
#ifndef DORVESTA_PLATFORM_BASE_COLOR_H_
#define DORVESTA_PLATFORM_BASE_COLOR_H_

#include <cstdint>
#include <string>

namespace dorvesta {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

constexpr Rgb kBlack{0x00, 0x00, 0x00};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kRed{0xFF, 0x00, 0x00};
constexpr Rgb kSilver{0xC0, 0xC0, 0xC0};
constexpr Rgb kSalmon{0xFC, 0xD7, 0xCA};         // Fy, Yga and MNS columns
constexpr Rgb kWebDarkOrange{0xFF, 0x8C, 0x00};  // heterozygous antigen met
// System colours of a classic Windows desktop.
constexpr Rgb kButtonFace{0xF0, 0xF0, 0xF0};  // window and header background
constexpr Rgb k3DLight{0xE3, 0xE3, 0xE3};     // reactive cell rows
constexpr Rgb kGrayText{0x6D, 0x6D, 0x6D};    // caption labels
constexpr Rgb kWindowText = kBlack;

// "#RRGGBB", for messages and tests.
std::string ToHex(Rgb color);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_BASE_COLOR_H_
