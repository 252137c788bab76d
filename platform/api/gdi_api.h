// Device contexts, text and brushes.
#pragma once

#include "platform/api/types.h"

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set for a variable-pitch font, as Win32 has it
constexpr BYTE ANSI_CHARSET = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct TEXTMETRICA {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 96;
    LONG tmDigitizedAspectY = 96;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

// The client area's DC in its default state; null when none can be had.
HDC GetDC(HWND window);
// The whole window's DC, non-client area included.
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, int* widths);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int GetClipBox(HDC dc, RECT* rect);

// The system colours of the scheme in use (classic, or high contrast when
// the desktop asks for it); 0 for an index that names none.
COLORREF GetSysColor(int index);
// The brush of a system colour, painting in the scheme of the moment; null
// for an index that names none. It is never deleted.
HBRUSH GetSysColorBrush(int index);

// A brush is a system colour (COLOR_ + 1, as class backgrounds give it), a
// system colour brush, or a solid brush made here.
HBRUSH CreateSolidBrush(COLORREF color);
BOOL DeleteObject(HBRUSH brush);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int ERROR_REGION = 0;
