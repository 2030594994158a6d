// Constants of the Excel 97-2003 workbook format (BIFF8, and the BIFF5/7
// records we also read), shared by the workbook reader and writer.
#ifndef DORVESTA_PLATFORM_XLS_WORKBOOK_FORMAT_H_
#define DORVESTA_PLATFORM_XLS_WORKBOOK_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/base/color.h"

namespace dorvesta::biff {

// Record identifiers.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kPalette = 0x0092;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kDefColWidth = 0x0055;
constexpr std::uint16_t kStandardWidth = 0x0099;
constexpr std::uint16_t kDefaultRowHeight = 0x0225;
constexpr std::uint16_t kColInfo = 0x007D;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kMulBlank = 0x00BE;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::uint16_t kMergedCells = 0x00E5;

// BOF versions and sub-stream types.
constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;
constexpr std::uint16_t kGlobals = 0x0005;
constexpr std::uint16_t kWorksheet = 0x0010;

// A record holds at most this many bytes; longer data goes on in CONTINUE.
constexpr std::size_t kMaxRecordData = 8224;
// Sheet limits of the format.
constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;
constexpr int kMaxChars = 32767;
// Code page of a BIFF8 workbook whose texts are UTF-16.
constexpr std::uint16_t kCodePageUtf16 = 1200;

// Colour indices: 0 to 7 are fixed, 8 to 63 come from the palette, 64 and
// above (and 0x7FFF, "automatic") are the system's default colours.
constexpr int kFirstPaletteIndex = 8;
constexpr int kPaletteSize = 56;
constexpr std::uint16_t kDefaultForeground = 64;
constexpr std::uint16_t kDefaultBackground = 65;
constexpr std::array<Rgb, 8> kFixedColors = {{{0, 0, 0},
                                              {255, 255, 255},
                                              {255, 0, 0},
                                              {0, 255, 0},
                                              {0, 0, 255},
                                              {255, 255, 0},
                                              {255, 0, 255},
                                              {0, 255, 255}}};
// The palette of a workbook that has no PALETTE record.
constexpr std::array<Rgb, kPaletteSize> kDefaultPalette = {{
    {0, 0, 0},       {255, 255, 255}, {255, 0, 0},     {0, 255, 0},     {0, 0, 255},
    {255, 255, 0},   {255, 0, 255},   {0, 255, 255},   {128, 0, 0},     {0, 128, 0},
    {0, 0, 128},     {128, 128, 0},   {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
    {128, 128, 128}, {153, 153, 255}, {153, 51, 102},  {255, 255, 204}, {204, 255, 255},
    {102, 0, 102},   {255, 128, 128}, {0, 102, 204},   {204, 204, 255}, {0, 0, 128},
    {255, 0, 255},   {255, 255, 0},   {0, 255, 255},   {128, 0, 128},   {128, 0, 0},
    {0, 128, 128},   {0, 0, 255},     {0, 204, 255},   {204, 255, 255}, {204, 255, 204},
    {255, 255, 153}, {153, 204, 255}, {255, 153, 204}, {204, 153, 255}, {255, 204, 153},
    {51, 102, 255},  {51, 204, 204},  {153, 204, 0},   {255, 204, 0},   {255, 153, 0},
    {255, 102, 0},   {102, 102, 153}, {150, 150, 150}, {0, 51, 102},    {51, 153, 102},
    {0, 51, 0},      {51, 51, 0},     {153, 51, 0},    {153, 51, 102},  {51, 51, 153},
    {51, 51, 51},
}};

// Horizontal alignment codes of an XF.
constexpr int kAlignGeneral = 0;
constexpr int kAlignLeft = 1;
constexpr int kAlignCenter = 2;
constexpr int kAlignRight = 3;
constexpr int kAlignCenterAcross = 6;
// Fill pattern of a plain coloured background.
constexpr int kSolidFill = 1;
// A FONT weight from which the font counts as bold.
constexpr int kBoldWeight = 700;

// Sizes. The grid counts pixels at 96 DPI; the workbook counts twips
// (1/20 point, 15 twips a pixel) for row heights and font heights, and
// 1/256 of the digit width of the standard font (Arial 10: 7 pixels) for
// column widths. Both directions round, so that pixels survive a round trip.
constexpr int kTwipsPerPixel = 15;
constexpr int kDigitWidthPixels = 7;
constexpr int TwipsFromPixels(int pixels) { return pixels * kTwipsPerPixel; }
constexpr int PixelsFromTwips(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }
constexpr int ColumnUnitsFromPixels(int pixels) {
  return (pixels * 256 * 2 + kDigitWidthPixels) / (2 * kDigitWidthPixels);
}
constexpr int PixelsFromColumnUnits(int units) { return (units * kDigitWidthPixels + 128) / 256; }

}  // namespace dorvesta::biff

#endif  // DORVESTA_PLATFORM_XLS_WORKBOOK_FORMAT_H_
