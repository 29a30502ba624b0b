#pragma once

// Numeric constants of the spreadsheet object model, with the values callers pass through
// automation (alignment, border, pattern, window and error numbers).

namespace spreadsheet::xl {

// Error numbers raised as platform::ComError.
inline constexpr long ErrSubscriptOutOfRange = 9;
inline constexpr long ErrTypeMismatch = 13;
inline constexpr long ErrObjectNotSet = 91;
inline constexpr long ErrCannotCreateObject = 429;
inline constexpr long ErrAppDefined = 1004;
// A reference to a closed workbook or a deleted sheet.
inline constexpr long ErrObjectDeleted = -2147221080;  // 0x800401A8
// A reference to an application that has quit.
inline constexpr long ErrDisconnected = -2147417848;  // 0x80010108

// Horizontal and vertical alignment.
inline constexpr int General = 1;
inline constexpr int Left = -4131;
inline constexpr int Center = -4108;
inline constexpr int Right = -4152;
inline constexpr int Fill = 5;
inline constexpr int Justify = -4130;
inline constexpr int CenterAcrossSelection = 7;
inline constexpr int Distributed = -4117;
inline constexpr int Top = -4160;
inline constexpr int Bottom = -4107;

// Text orientation.
inline constexpr int Horizontal = -4128;
inline constexpr int Vertical = -4166;
inline constexpr int Upward = -4171;
inline constexpr int Downward = -4170;

// Colour indexes and line styles.
inline constexpr int ColorIndexAutomatic = -4105;
inline constexpr int ColorIndexNone = -4142;
inline constexpr int LineStyleNone = -4142;
inline constexpr int Continuous = 1;
inline constexpr int Dash = -4115;
inline constexpr int Dot = -4118;
inline constexpr int DashDot = 4;
inline constexpr int DashDotDot = 5;
inline constexpr int SlantDashDot = 13;
inline constexpr int Double = -4119;

// Border weights.
inline constexpr int Hairline = 1;
inline constexpr int Thin = 2;
inline constexpr int Medium = -4138;
inline constexpr int Thick = 4;

// Border items.
inline constexpr int DiagonalDown = 5;
inline constexpr int DiagonalUp = 6;
inline constexpr int EdgeLeft = 7;
inline constexpr int EdgeTop = 8;
inline constexpr int EdgeBottom = 9;
inline constexpr int EdgeRight = 10;
inline constexpr int InsideVertical = 11;
inline constexpr int InsideHorizontal = 12;

// Font underline styles.
inline constexpr int UnderlineStyleNone = -4142;
inline constexpr int UnderlineStyleSingle = 2;
inline constexpr int UnderlineStyleDouble = -4119;
inline constexpr int UnderlineStyleSingleAccounting = 4;
inline constexpr int UnderlineStyleDoubleAccounting = 5;

// Interior patterns.
inline constexpr int PatternNone = -4142;
inline constexpr int PatternSolid = 1;
inline constexpr int PatternAutomatic = -4105;
inline constexpr int PatternGray50 = -4125;
inline constexpr int PatternGray75 = -4126;
inline constexpr int PatternGray25 = -4124;
inline constexpr int PatternGray16 = 17;
inline constexpr int PatternGray8 = 18;
inline constexpr int PatternHorizontal = -4128;
inline constexpr int PatternVertical = -4166;
inline constexpr int PatternDown = -4121;
inline constexpr int PatternUp = -4162;
inline constexpr int PatternChecker = 9;
inline constexpr int PatternSemiGray75 = 10;
inline constexpr int PatternLightHorizontal = 11;
inline constexpr int PatternLightVertical = 12;
inline constexpr int PatternLightDown = 13;
inline constexpr int PatternLightUp = 14;
inline constexpr int PatternGrid = 15;
inline constexpr int PatternCrissCross = 16;

// Application window states.
inline constexpr int Normal = -4143;
inline constexpr int Maximized = -4137;
inline constexpr int Minimized = -4140;

// Worksheet visibility.
inline constexpr int SheetVisible = -1;
inline constexpr int SheetHidden = 0;
inline constexpr int SheetVeryHidden = 2;

// File formats for SaveAs.
inline constexpr int OpenXMLWorkbook = 51;
inline constexpr int OpenXMLWorkbookMacroEnabled = 52;
inline constexpr int OpenXMLTemplateMacroEnabled = 53;
inline constexpr int OpenXMLTemplate = 54;

// Sheet limits.
inline constexpr int MaxRows = 1048576;
inline constexpr int MaxColumns = 16384;

}  // namespace spreadsheet::xl
